#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

class MediaPicturesRepair;
class QAction;
class QMenu;
class QMimeData;
class TimeLineGraduation;
class TimeLineWidget;
class TrackLine;

namespace VESDKManager {
class CItemBaseInterface;
class CVideoItemInterface;
} // namespace VESDKManager

// The widget of one engine item on a track line: a box whose x and width are
// the item's start and length times the ruler's zoom. It selects on a press,
// trims on a drag of either edge, moves by drag and drop from its body, and
// offers a context menu. Base of the media and subtitle items.
//
// A row may hold tens of thousands of items, most of them out of view, so an
// item costs little until it is first shown: the children that draw it and
// its line's connections are made then (realize), its look comes from the
// row's one style sheet, and its context menu is made when it is asked for.
class CTrackItem : public QWidget
{
    Q_OBJECT

public:
    // Object names the row's style sheet styles the items by.
    static const char *const kBackgroundName;
    // The dynamic property of the background that marks the selected look.
    static const char *const kSelectedProperty;

    explicit CTrackItem(QWidget *parent);

    // Makes the children that draw the item and lays them out; showing an
    // item realizes it. Does nothing the second time.
    void realize();
    bool isRealized() const { return m_realized; }
    void setVisible(bool visible) override;
    // The context menu, made on first use.
    QMenu *contextMenu();

    virtual void layoutBg();
    // Fills a drop preview from a media drag payload.
    virtual void setJsonData(const QString &json);
    // Loads what the item shows: pictures, waveform, labels, text.
    virtual void loadThumbnails();
    virtual void setSDKItem(VESDKManager::CItemBaseInterface *item);
    virtual void setSelected(int selected);
    virtual void selectItem();
    virtual void setAudioDisable(bool disable);
    virtual void setVideoDisable(bool disable);
    virtual void updateDurationText();
    virtual void leftEdgeTrimmed(int dx);
    virtual void rightEdgeTrimmed(int dx);

    void pushChangeAttributeCommand();
    // The drag payload of this item grabbed at `grab` (item coordinates).
    QMimeData *createDragData(QPoint grab) const;
    Qt::DropAction startDrag(QPoint grab);
    void trimEdge(int dx);

    // The engine item as a media item, or null for subtitles and drop previews.
    VESDKManager::CVideoItemInterface *mediaItem() const;
    // Hidden by a drag over another line; such an item stays hidden even when
    // it is scrolled into view.
    void setHeldHidden(bool held);
    bool isHeldHidden() const { return m_heldHidden; }

    int editMode = -1; // -1 nothing, 0 left edge, 1 right edge, 2 move
    bool pressActive = false;
    QPoint pressPos;
    QString oldSDKInfo;
    // Its place among the items of equal start when the press began.
    int oldRank = -1;
    int selectState = 0;
    VESDKManager::CItemBaseInterface *sdkItem = nullptr;
    TimeLineGraduation *graduation = nullptr;
    TimeLineWidget *timeLineWidget = nullptr;
    TrackLine *trackLine = nullptr;
    int passOverCount = 0;
    QString fileName;
    QString thumbName;
    int pictureMode = 0;
    // Placed while out of view: its background and content are laid out
    // when it is next shown.
    bool contentStale = false;
    // Set while the item is one of its line's items. The line hears the
    // item's signals from the time the item is realized: an item never shown
    // has not been clicked, trimmed or asked for its menu.
    bool joinedLine = false;
    // Null until the item is realized.
    QWidget *bgWidget = nullptr;
    // Null until the context menu is first asked for.
    QMenu *itemMenu = nullptr;
    QAction *removeAction = nullptr;
    QAction *audioAction = nullptr;
    QAction *videoAction = nullptr;

signals:
    void clicked(void *item);
    void doubleclicked(void *item, QPoint pos);
    void deleteItem(void *item);
    void timeValueChanged(int direction);

public slots:
    void removeAction_slots();
    void disableAudioAction_slots();
    void disableVideoAction_slots();

protected:
    // Makes the item's children; the base makes the background. Runs once,
    // from realize().
    virtual void createContent();
    // For items that are always drawn (clips, one a row): makes the children
    // at construction, without laying anything out yet.
    void createContentNow();

    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

    // Children that only show something: mouse events pass through them to
    // the item, so hover and trims see the item's own coordinates.
    static void letMouseThrough(QWidget *child);
    // Takes file name, thumbnail base and width from a media drag payload of
    // the given "TYPE"; false when the payload is of another kind.
    bool fillFromMediaPayload(const QString &json, const QString &type);
    double pixelsPerSecond() const;
    // Media items: the clip's pictures that are missing or cannot be read
    // are made again in the background, and loaded once they are there.
    void repairPictures();
    // Loads the pictures again after some were made.
    virtual void picturesRemade();

private:
    // What one trim step starts from.
    struct TrimState
    {
        int minWidth = 0;
        int x = 0;
        int width = 0;
        double pps = 0;
        qint64 start = 0;
        qint64 end = 0;
        qint64 offset = 0;
        VESDKManager::CVideoItemInterface *media = nullptr;
    };
    TrimState trimState() const;
    void trimRightEdge(int dx, const TrimState &state);
    void trimLeftEdge(int dx, const TrimState &state);
    void finishTrim(const TrimState &state, qint64 start, qint64 end, qint64 offset, int direction);

    bool m_heldHidden = false;
    bool m_realized = false;
    // The engine's thumbnail name as last checked for its file.
    QString m_checkedThumbName;
    // Null until a media item first loads its pictures.
    MediaPicturesRepair *m_pictureRepair = nullptr;
};
