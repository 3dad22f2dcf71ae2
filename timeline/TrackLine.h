#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <climits>
#include <utility>
#include <vector>

class CTrackItem;
class JsonRecord;
class TimeLineGraduation;
class TimeLineWidget;
class TrackHeader;
class QTimer;

namespace MyQtCustom {
class LoadingWidget;
}

namespace VESDKManager {
class CItemBaseInterface;
class CItemlistInterface;
} // namespace VESDKManager

// One row of the timeline: the item widgets of one engine track list, placed
// along the row by time. It owns the engine list and its row header, places,
// sorts and snaps items, loads large lists through a delayed loader, and
// takes drags of its own items and of media descriptions.
//
// The delayed loader adds items in slices of a few milliseconds each and lets
// the event loop run between them, behind a "Loading..." cover that shows how
// far it got. Until it is done, the items it still holds belong to the row:
// saves ask for them (pendingItemJsons), and clearing the row drops them.
//
// A subtitle gets its widget when it first comes into view, or when anything
// looks it up; until then it is an engine item of the row only (an unseen
// subtitle). The row's whole-row operations (count, emptiness, clearing,
// shifting, its right edge, snapping) take those in as well, so a row of a
// hundred thousand subtitles makes the few dozen widgets it shows.
class TrackLine : public QWidget
{
    Q_OBJECT

public:
    // Work the loader does before it lets the event loop run again.
    static constexpr int kLoaderSliceMs = 8;
    // The least time the loader's cover stays up.
    static constexpr int kCoverMinimumMs = 50;
    // Rows of up to this many items are filled at once, larger ones by the loader.
    static constexpr int kAtOnceLimit = 10;

    TrackLine(int type, QWidget *headerParent, QWidget *parent);
    ~TrackLine() override;

    // Height of a line of the type (the header gets the same).
    static int heightForType(int type);
    // The track type an engine item belongs on: 3 subtitle, 1 video, 2 audio, 0 none.
    static int getLineType4Item(VESDKManager::CItemBaseInterface *item);

    void setLineType(int type, bool store);
    void setLineType4Item(VESDKManager::CItemBaseInterface *item);
    bool isAcceptItem(VESDKManager::CItemBaseInterface *item) const;
    bool isAcceptType(const QString &type) const;
    // The engine list's id, -1 for a line without list.
    int listId() const;

    VESDKManager::CItemBaseInterface *addItem4Json(const QString &json);
    CTrackItem *createTrackItem(VESDKManager::CItemBaseInterface *item, int x = -1000000);
    CTrackItem *createTmpTrackItem(const QString &json, int x);
    void addTrackItem(CTrackItem *item);
    void removeTrackItem(CTrackItem *item);
    // Removes every item of the row, those the loader still holds and the
    // unseen subtitles included, from the widgets and from the engine list.
    void removeAllTrackItems();
    void removeTmpTrackItem();
    // Adds items from their item JSON texts through the delayed loader.
    void delayAddItems(const QList<QString> &jsons);
    // Gives items already in the row's engine list their widgets: at once
    // for a few, else through the delayed loader.
    void delayShowItems(const std::vector<VESDKManager::CItemBaseInterface *> &items);
    bool isLoading() const { return loadingWidget != nullptr; }
    // The item JSON texts the loader has not added yet, in their order.
    QList<QString> pendingItemJsons() const;
    int pendingCount() const { return int(m_pending.size()) - m_pendingNext; }

    // The lookups make the widget of an unseen subtitle they find.
    CTrackItem *getTrackItem4ID(int id);
    CTrackItem *getTrackItem4SDKItem(VESDKManager::CItemBaseInterface *item);
    CTrackItem *getTrackItem4Json(const QString &json);
    CTrackItem *getTrackItem4FileName(const QString &fileName);
    // The row's items: those with a widget and the unseen subtitles.
    int itemCount() const { return trackItems.size() + unseenCount(); }
    int unseenCount() const { return int(m_unseen.size() - m_unseenGone); }
    // No item, none unseen and none waiting in the loader.
    bool isEmpty() const { return itemCount() == 0 && pendingCount() == 0; }
    bool isTimeOutsideItems(qint64 time) const;
    // The largest right edge (pixels) of the row's items, 0 without items.
    int getItemsRightEdge() const;

    void updateTrackItemPos(CTrackItem *item, bool reload);
    void updateAllItemsPos(bool reload);
    void updateLayout(bool repositionItems);
    void sortItemsByPos();
    CTrackItem *commitDraggedItem();
    int getAutoAlignPos(int x, CTrackItem *moving, int mode) const;
    // Lines `item` up with the media items it overlaps: it is moved to end
    // where such an item ends, and a media item right after it (at most a
    // second away) is pulled to its start.
    void adjustOverlaps(CTrackItem *item);
    // Moves items by `offset` µs: with mode 1 those starting after `pivot`,
    // with -1 those starting before it, otherwise (or without pivot) all.
    void shiftItems(qint64 offset, CTrackItem *pivot, int mode);

    void setLineDisabled(bool disabled);
    void setAudioDisable(bool disable);
    void setVideoDisable(bool disable);
    void updateHeaderText();

    // The part of the line the panel shows (line coordinates). Items outside
    // it are kept hidden, so zooming and painting a line of thousands of
    // items only touches the few in view.
    void setVisibleRange(int left, int right);
    // The ruler's zoom (its default before the panel sets the ruler).
    double pixelsPerSecond() const;

    // Connects (or disconnects) the signals of one of the line's items to
    // the line; items are connected once they are realized.
    void connectItem(CTrackItem *item, bool connectIt);

    void pushAddMediaCommand(const QString &json, int x);
    // The record of moving the item of an item payload to this line at x.
    void pushMoveItemCommand(const QString &json, int x);
    void pushDeleteTrackLineCommand();
    void pushCopyTrackLineCommand();
    // Ends the preview of a drag that moved on to another line: the
    // temporary item goes and the guide is switched off.
    void clearDragPreview();

    int lineType = 0;
    // Lives in the panel's header column, which may go before the line does.
    QPointer<TrackHeader> trackHeader;
    bool lineShown = true;
    VESDKManager::CItemlistInterface *SDKTracklist = nullptr;
    TimeLineGraduation *graduation = nullptr;
    TimeLineWidget *timeLineWidget = nullptr;
    QList<CTrackItem *> trackItems;
    MyQtCustom::LoadingWidget *loadingWidget = nullptr;
    CTrackItem *tmpTrackItem = nullptr;
    CTrackItem *dragTrackItem = nullptr;
    int dragPosX = 0;
    // Another line's item, hidden on its line while its drag is over this one.
    QPointer<CTrackItem> hiddenTrackItem;
    bool lineDisabled = false;
    bool lineAudioDisabled = false;
    bool lineVideoDisabled = false;
    QWidget *bgWidget = nullptr;

signals:
    void showAutoaglinLine(bool show, int x);
    void updateTimelineLen(bool flags);
    void TrackItem_clicked(void *line, void *item);
    void TrackItem_deleteItem(void *item);
    void clicked(TrackLine *line);
    void dragCancelItem(int itemId);
    void updatelayout_onlyTimeline();
    void timeValueChanged(int direction);
    void cleanOtherTmpTrackItem(TrackLine *line);
    // The engine refused an item JSON text; the row shows nothing for it.
    void itemRefused(const QString &json);
    // The delayed loader has placed its last item and taken its cover away.
    void delayedLoadFinished();

public slots:
    void TrackItem_clicked_slots(void *item);
    void TrackItem_Doubleclicked(void *item, QPoint pos);
    void delayAddItems_slots();
    // Deletes the widgets of removed items, a slice at a time.
    void deleteRetiredItems_slots();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // An item waiting in the loader: an item JSON text, or an item already
    // in the engine list that waits for its widget.
    struct PendingItem
    {
        QString json;
        VESDKManager::CItemBaseInterface *item = nullptr;
    };

    void startLoader();
    void addPendingItem(const PendingItem &pending);
    // Gives an engine item of the row its widget, or keeps it as an unseen
    // subtitle while it lies out of view.
    void takeItem(VESDKManager::CItemBaseInterface *item);
    // Where an engine item is drawn (x, width), as placeItem places it.
    std::pair<int, int> spanOf(const VESDKManager::CItemBaseInterface *item) const;
    bool isSpanInView(std::pair<int, int> span) const;
    // Makes the widget of the unseen subtitle at `index`.
    CTrackItem *realizeUnseen(size_t index);
    // The first item whose engine item `matches`: a widget of the row, else
    // an unseen subtitle, whose widget is made for it; null when none does.
    template <typename Match> CTrackItem *findTrackItem(Match matches);
    // Makes the widgets of the unseen subtitles now in view.
    void realizeUnseenInView();
    // Unseen subtitles in order of start, without the places of realized ones.
    void tidyUnseen();
    void showLoaderProgress();
    // Places every item, takes the cover away and says so.
    void finishLoader();
    // Drops what the loader still holds and takes the cover away.
    void stopLoader();
    // Places one item from its engine times (x and width from the start and
    // the length), then shows it only while it lies in the visible range.
    void placeItem(CTrackItem *item);
    void applyVisibility(CTrackItem *item);
    bool isInView(CTrackItem *item) const;
    // The line and its header show a type without taking it on.
    void showTypeLook(int type);
    // A new item widget of a track type, sized and linked to this line.
    CTrackItem *newItemWidget(int type);
    void showNewItem(CTrackItem *widget, int x);
    void setHintVisible(bool visible);
    // Takes an item payload of another line's item: a preview of it here,
    // the item itself hidden at home; false when the drop would change nothing.
    bool previewItemOfOtherLine(const QString &payload, int pointerX);
    void showHiddenTrackItem();
    // The item an item payload names, on the panel's line it names; null
    // when either is not there.
    CTrackItem *payloadItem(const QString &payload) const;
    // The time (µs) at x on the line.
    qint64 timeOfX(int x) const;
    void pushLineRecord(const char *type);
    static void pushRecord(const JsonRecord &record);

    std::vector<PendingItem> m_pending;
    // Unseen subtitles; a realized one leaves a null behind until tidyUnseen.
    std::vector<VESDKManager::CItemBaseInterface *> m_unseen;
    size_t m_unseenGone = 0;
    bool m_unseenSorted = true;
    // The longest unseen subtitle (µs): how far before the view one may start.
    qint64 m_unseenLongest = 0;
    bool m_realizingUnseen = false;
    QTimer *m_loaderTimer = nullptr;
    // Since the loader's cover went up.
    QElapsedTimer m_coverClock;
    // Widgets of removed items waiting to be deleted, oldest first: a row of
    // a hundred thousand items goes without holding the window.
    std::vector<CTrackItem *> m_retired;
    size_t m_retiredNext = 0;
    QTimer *m_retireTimer = nullptr;
    int m_pendingNext = 0;
    int m_viewLeft = INT_MIN;
    int m_viewRight = INT_MAX;
    bool m_dragAccepted = false;
};
