#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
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

namespace MyUtilsDecoder {
struct VACoderINFO;
}

namespace VESDKManager {
class CItemBaseInterface;
class CItemlistInterface;
} // namespace VESDKManager

// One row of the timeline: the items of one engine track list, placed along
// the row by time. It owns the engine list and its row header, places, sorts
// and snaps items, loads large lists through a delayed loader, and takes
// drags of its own items and of media descriptions.
//
// The engine list, kept in order of start, is the row's one list of items:
// every edit of the row goes through the row's own methods, which change the
// engine list and keep the widgets and the panel's ruler in step with it. A
// subtitle has a widget only while it lies in the part of the row the panel
// shows (with a margin) or while it is selected, dragged or pressed; a widget
// that leaves that part goes back to a pool and serves the next subtitle that
// comes into view. Media items keep a widget each. The row finds the items of
// a span by a binary search on their start, so a scroll or a zoom does work
// in proportion to what is in view, whatever the row's size.
//
// Whatever has been in view, the row's candidates for a snap or a choice are
// searched in one order: by right edge, then by their order in the engine
// list.
//
// The delayed loader adds saved items in slices of a few milliseconds each
// and lets the event loop run between them, behind a "Loading..." cover that
// shows how far it got. Until it is done, the items it still holds belong to
// the row: saves ask for them (pendingItemJsons), and clearing the row drops
// them.
class TrackLine : public QWidget
{
    Q_OBJECT

public:
    // Work the loader does before it lets the event loop run again.
    static constexpr int kLoaderSliceMs = 8;
    // The least time the loader's cover stays up.
    static constexpr int kCoverMinimumMs = 50;
    // Saved rows of up to this many items are filled at once, larger ones by
    // the loader.
    static constexpr int kAtOnceLimit = 10;
    // The most widgets one turn of the event loop gives to subtitles that
    // came into view; the rest follow at the next turns.
    static constexpr int kWidgetsPerTurn = 150;

    // A subtitle to add: its text and its times (µs).
    struct Subtitle
    {
        QString text;
        qint64 start = 0;
        qint64 end = 0;
    };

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

    // The row's items: its engine list, in order of start.
    const std::vector<VESDKManager::CItemBaseInterface *> &items() const;
    int itemCount() const;
    // No item, and none waiting in the loader.
    bool isEmpty() const { return itemCount() == 0 && pendingCount() == 0; }

    // Edits of the row's items. Each changes the engine list, gives the items
    // in view their widgets and tells the panel when the row's extent changed.
    VESDKManager::CItemBaseInterface *addItem4Json(const QString &json);
    VESDKManager::CItemBaseInterface *addSubtitle(const QString &text, qint64 start, qint64 end);
    // An item made again from its item JSON, standing after `rank` of the
    // items that share its start (see rankAmongEqualStarts); null when the
    // engine refuses the text.
    VESDKManager::CItemBaseInterface *restoreItem4Json(const QString &json, int rank);
    // The item leaves the row and the engine (which frees it).
    void removeItem(VESDKManager::CItemBaseInterface *item);
    // Sets an item's times from item JSON, standing after `rank` of the items
    // that share its new start; false when the engine refuses it. Without a
    // rank it keeps its order with them: after those that stood before it in
    // the list, before those that stood after it.
    bool setItemTimes4Json(VESDKManager::CItemBaseInterface *item, const QString &json,
                           int rank = -1);
    // How many items that share the item's start stand before it in the
    // engine list; -1 when it is not the row's.
    int rankAmongEqualStarts(VESDKManager::CItemBaseInterface *item) const;
    // Every item of the row gives way to these subtitles, in one step: any
    // range of values with `text`, `start` and `end` (µs), as Subtitle has.
    template <typename Subtitles> void replaceWithSubtitles(const Subtitles &subtitles)
    {
        std::vector<VESDKManager::CItemBaseInterface *> made;
        made.reserve(size_t(subtitles.size()));
        for (const auto &subtitle : subtitles)
            made.push_back(newSubtitle(subtitle.text, subtitle.start, subtitle.end));
        replaceWithItems(std::move(made));
    }
    // As replaceWithSubtitles, for subtitle items made beforehand and of no
    // list (CItemlistInterface::NewSubTitleItem), which the row takes over.
    void replaceWithItems(std::vector<VESDKManager::CItemBaseInterface *> subtitles);
    // Every item of the row gives way to one media item made from the file;
    // null, with the row as it was, when the engine makes none.
    VESDKManager::CItemBaseInterface *replaceWithMedia(const QString &path,
                                                       MyUtilsDecoder::VACoderINFO *info,
                                                       const QString &thumbName);

    // Widgets of the row: a widget made for an engine item (createTrackItem),
    // then taken into the row (addTrackItem), and let go (removeTrackItem).
    CTrackItem *createTrackItem(VESDKManager::CItemBaseInterface *item, int x = -1000000);
    CTrackItem *createTmpTrackItem(const QString &json, int x);
    void addTrackItem(CTrackItem *item);
    void removeTrackItem(CTrackItem *item);
    // Removes every item of the row, those the loader still holds included,
    // from the widgets and from the engine list.
    void removeAllTrackItems();
    void removeTmpTrackItem();

    // Saved items: up to kAtOnceLimit at once, more through the delayed loader.
    void loadItems(const QList<QString> &jsons);
    // Adds items from their item JSON texts through the delayed loader.
    void delayAddItems(const QList<QString> &jsons);
    // The loader's slices end after this many items (0, the default: after
    // kLoaderSliceMs), which makes a load's steps the same on any machine.
    void setLoaderSliceItems(int items) { m_sliceItems = items; }
    bool isLoading() const { return loadingWidget != nullptr; }
    // The item JSON texts the loader has not added yet, in their order.
    QList<QString> pendingItemJsons() const;
    int pendingCount() const { return int(m_pending.size()) - m_pendingNext; }

    // Lookups in the engine list; they make no widget.
    VESDKManager::CItemBaseInterface *findItem4ID(int id) const;
    VESDKManager::CItemBaseInterface *findItem4Json(const QString &json) const;
    VESDKManager::CItemBaseInterface *findItem4FileName(const QString &fileName) const;
    // The widget of an item found as above, made for it when it has none
    // (for a caller that needs the widget itself, as a selection does).
    CTrackItem *getTrackItem4ID(int id);
    CTrackItem *getTrackItem4SDKItem(VESDKManager::CItemBaseInterface *item);
    CTrackItem *getTrackItem4Json(const QString &json);
    CTrackItem *getTrackItem4FileName(const QString &fileName);
    // The widget an item has now, or null.
    CTrackItem *widgetOf(VESDKManager::CItemBaseInterface *item) const;

    bool isTimeOutsideItems(qint64 time) const;
    // The largest right edge (pixels) of the row's items, 0 without items.
    int getItemsRightEdge() const;
    // The latest end of the row's items (µs), 0 without items.
    qint64 itemsEnd() const;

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

    // The part of the line the panel shows, with its margin (line
    // coordinates). Subtitles outside it have no widget; media items outside
    // it are kept hidden.
    void setVisibleRange(int left, int right);
    // The widgets a turn gives out: 0, the default, kWidgetsPerTurn in at
    // most a few milliseconds; n, n however long they take, which makes the
    // steps of a scroll or a fill the same on any machine.
    void setWidgetsPerTurn(int widgets) { m_widgetsPerTurn = widgets; }
    // Subtitles in view still wait for their widgets (the next turns of the
    // event loop give them out).
    bool widgetsPending() const { return m_widgetsOwed; }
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
    // The widgets the row's items have now (see above), in the order
    // sortItemsByPos leaves them.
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
    // The end of the row's last item moved: the ruler may have to follow.
    void extentChanged();

public slots:
    void TrackItem_clicked_slots(void *item);
    void TrackItem_Doubleclicked(void *item, QPoint pos);
    void delayAddItems_slots();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    using Item = VESDKManager::CItemBaseInterface;
    using ItemIterator = std::vector<Item *>::const_iterator;

    // An item as a candidate for a snap or a choice: candidates are
    // searched by right edge, then by their place in the engine list.
    struct Candidate
    {
        Item *item = nullptr;
        int right = 0;
        size_t index = 0;
        bool precedes(const Candidate &other) const
        {
            return !other.item || right < other.right ||
                   (right == other.right && index < other.index);
        }
    };

    // What the row works out from its engine list, while the list's revision
    // stays the same.
    struct Measures
    {
        uint64_t revision = UINT64_MAX;
        // The longest item (µs): how far before a span an item reaching into
        // it may start.
        qint64 longest = 0;
        // The latest end of an item (µs), 0 without items.
        qint64 lastEnd = 0;
    };

    static VESDKManager::CItemBaseInterface *newSubtitle(const QString &text, qint64 start,
                                                         qint64 end);
    void startLoader();
    // Adds an item from its JSON to the engine list and the row, without
    // the follow-up of itemAdded; null when the engine refuses it.
    Item *addEngineItem(const QString &json);
    // The row takes an item the engine list has just added (at revision
    // `before`); null stays null.
    Item *takeNewItem(Item *item, uint64_t before);
    // The first item of the list that matches, or null.
    template <typename Match> Item *findItem(Match matches) const;
    void addPendingItem(const QString &json);
    // The row takes the type of an item it holds.
    void takeTypeOf(Item *item);
    // The row takes an item added to its engine list: its type, and a
    // widget at once for a media item.
    void takeItem(Item *item);
    // After one item was added: its widget when it is in view, the hint and
    // the panel's ruler.
    void itemAdded(Item *item);
    // A widget for the item, from the pool when there is one, taken into the row.
    CTrackItem *bindWidget(Item *item);
    // The widget lets go of its item (the caller takes it out of
    // trackItems): back to the pool, or deleted later.
    void releaseWidget(CTrackItem *widget, bool toPool);
    // Every widget lets go of its item, and the loader of what it holds.
    void releaseAllWidgets();
    // A widget that must stay with its item wherever it lies.
    bool isPinned(const CTrackItem *widget) const;
    // Subtitles in view get widgets; those that left it give theirs back.
    void syncWidgets();
    // After an edit: the hint follows, and the panel's ruler.
    void rowChanged();
    void noteExtent();
    const Measures &measures() const;
    // Keeps the measures up to date after `item` was added to the engine
    // list at revision `before`.
    void noteAdded(const Item *item, uint64_t before);
    // How far (pixels) before a span an item reaching into it may start.
    qint64 reachInPixels() const;
    // The visible range, in the pixels of the current zoom.
    std::pair<int, int> viewRange() const;
    // Where an engine item is drawn (x, width), as placeItem places it.
    std::pair<int, int> spanOf(const Item *item) const;
    bool isSpanInView(std::pair<int, int> span) const;
    // The first item of the list whose x is at least `x` (pixels).
    ItemIterator firstAtOrAfter(qint64 x) const;
    // Calls visit(item, span, index in the list) for every item whose x lies
    // in [fromX, toX], in the order of the list.
    void
    forEachStartingIn(qint64 fromX, qint64 toX,
                      const std::function<void(Item *, std::pair<int, int>, size_t)> &visit) const;
    // The item's place in the engine list, -1 when it is not there.
    int indexOf(const Item *item) const;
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

    // The item JSON texts the loader holds; those before m_pendingNext are done.
    std::vector<QString> m_pending;
    int m_pendingNext = 0;
    int m_sliceItems = 0;
    QTimer *m_loaderTimer = nullptr;
    // Since the loader's cover went up.
    QElapsedTimer m_coverClock;
    // The widget of each item that has one.
    QHash<const Item *, CTrackItem *> m_widgets;
    // Subtitle widgets without an item, hidden, ready for the next one.
    std::vector<CTrackItem *> m_pool;
    bool m_syncing = false;
    // Widgets given out since the event loop last turned, and the timer that
    // gives out the rest at its next turn.
    int m_givenThisTurn = 0;
    int m_widgetsPerTurn = 0;
    bool m_widgetsOwed = false;
    // Since the first widget of this turn was given out.
    QElapsedTimer m_turnClock;
    QTimer *m_syncTimer = nullptr;
    // How often each item under a double-click was passed over.
    QHash<const Item *, int> m_passOver;
    mutable Measures m_measures;
    // The extent the panel was last told of.
    qint64 m_toldExtent = 0;
    // Whether the row last showed the panel's hint for an empty row.
    bool m_hintShown = true;
    int m_viewLeft = INT_MIN;
    int m_viewRight = INT_MAX;
    // The zoom the visible range was given at.
    double m_viewPps = 0;
    bool m_dragAccepted = false;
};
