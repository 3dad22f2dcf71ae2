#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class CTrackItem;
class QLabel;
class QScrollArea;
class TimeLineGraduation;
class TrackHeader;
class TrackLine;

namespace MyQtCustom {
class BgIconButton;
}

namespace VESDKManager {
class CItemBaseInterface;
}

// The timeline editor panel: the time ruler, a column of track headers, the
// scrolling rows of track lines with their items, the play-head cursor and
// the snap guide. It keeps the selection (one item or one line), maps cursor
// positions to times and back, follows and drives the preview player,
// reorders rows by header drags and sizes the timeline to its items.
class TimeLineWidget : public QWidget
{
    Q_OBJECT

public:
    // Engine list ids by which every part of the program finds the two rows.
    static const int kVideoListId = 100;
    static const int kSubtitleListId = 10001;

    explicit TimeLineWidget(QWidget *parent = nullptr);

    void resetLayout();
    void loadSkin();
    void retranslateUi();

    TrackLine *GetTrackLine4Type(int type) const;
    TrackLine *GetTrackLine4ID(int listId) const;
    qint64 getCursorTime() const;
    void setCursorTime(qint64 time);
    void moveCursorTo(int x);
    void setScale(int pixelsPerSecond);
    // Sets the ruler's length, lengthened where a row's items run past it.
    void setTimelineLength(qint64 length);
    // Lengthens the ruler to reach every row's items (never shortens it):
    // an item past the ruler's end could not be scrolled to. Each row asks
    // for it when its extent changes.
    void coverItems();
    void setTrackHintVisible(int type, bool visible);
    void deleteTrackItem();
    void pushDeleteItemCommand(TrackLine *line, CTrackItem *item);
    void pushCutItemCommand();
    TrackLine *addTrackLine(int type);
    void relayoutTrackLines(bool repositionItems);

    TrackLine *addUntypedTrackLine();
    void clearSelection();
    void selectItem4SDKItem(VESDKManager::CItemBaseInterface *item);
    int countLines4FileName(const QString &fileName) const;
    bool isFirstTrackLine(TrackLine *line) const;
    bool isLastTrackLine(TrackLine *line) const;
    void setTrackLineShown(int listId, bool shown);
    void moveTrackLine(TrackLine *line, int direction);

    bool cursorDragging = false;
    TrackHeader *draggedHeader = nullptr;
    int draggedLineIndex = 0;
    CTrackItem *selectedItem = nullptr;
    TrackLine *currentLine = nullptr;
    TrackLine *pendingLine = nullptr;
    QWidget *bgWidget = nullptr;
    QWidget *headerColumn = nullptr;
    QWidget *headerColumnBg = nullptr;
    QWidget *cornerWidget = nullptr;
    QWidget *headerContainer = nullptr;
    QWidget *rightArea = nullptr;
    TimeLineGraduation *graduation = nullptr;
    QLabel *cursorLine = nullptr;
    MyQtCustom::BgIconButton *cursorButton = nullptr;
    QLabel *cursorTimeLabel = nullptr;
    QLabel *autoAlignLine = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollContent = nullptr;
    QList<TrackLine *> trackLines;
    QLabel *subtitleHintLabel = nullptr;
    QLabel *videoHintLabel = nullptr;

signals:
    void currentSelectItem(CTrackItem *item, TrackLine *trackline);

public slots:
    void deleteTrackItem_slots();

private slots:
    void cursorButton_pressclicked_slots();
    void cursorButton_clicked_slots();
    void graduationLine_seek_slots(double time);
    void ShowScrollArea_horizontalScrollBar_valueChanged(int value);
    void ShowScrollArea_verticalScrollBar_valueChanged(int value);
    void TrackHeader_PressClicked_slots(TrackHeader *headeritem);
    void autoAglinLineWidgetShow_slots(bool showflags, int posx);
    void updateTimelineLen_slots(bool flags);
    void TrackItem_clicked_slots(void *tline, void *item);
    void TrackLine_clicked_slots(TrackLine *tline);
    void TrackLine_DragCancel_slots(int org_itemid);
    void TrackLine_updatelayout_slots();
    void TrackLine_cleanOtherTmpTrackItem_slots(TrackLine *tline);
    void current_selectitem_timeValueChanged_slots(int dxy);
    void OpenUrl_slots(QString str);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A time held at a place in the view while the view changes (zoom,
    // resize): the cursor's time where the cursor shows, else the time at
    // the centre.
    struct ViewAnchor
    {
        double seconds = 0.0;
        double viewX = 0.0;
        bool atCursor = false;
    };

    // The largest right edge (pixels) of every row's items.
    int itemsRightEdge() const;
    // Lengthens the ruler's length to reach every row's items; true if it did.
    bool lengthenToItems();
    void dragCursorTo(int mouseX);
    void moveTrackByHeader(int mouseY);
    void relayoutOtherLines();
    void updateCursorTimeLabel();
    // Ruler back over the scrolled content, cursor at the time it showed.
    void realignRulerAndCursor();
    void placeCursorAtTime(qint64 time);
    void updateVisibleRanges();
    int viewWidth() const;
    ViewAnchor viewAnchor() const;
    // Hides the rows' items until scrollToAnchor, so that re-placing them
    // lays none out for the part of the timeline the view is leaving.
    void parkRows();
    // Scrolls the anchor's time to its place (a centre anchor to the new
    // centre), as near as the content allows, and shows the rows' view.
    void scrollToAnchor(const ViewAnchor &anchor);
    void seekPlayer(qint64 time);
    void refreshToolBarButtons();
    void clearItemSelection();
    QString hintText(const QString &link, const QString &tail) const;

    // The exact time the cursor was last put at; a zoom or resize re-places
    // the cursor there rather than keeping its pixel x.
    qint64 m_cursorTime = 0;
    // The anchor last scrolled to and the view it was placed in. While the
    // view stays as it was left, the next zoom holds the same exact time, so
    // repeated zooms do not drift by the rounding of scroll positions.
    ViewAnchor m_anchor;
    int m_anchorScroll = -1;
    double m_anchorPps = 0.0;
    int m_anchorViewWidth = -1;
    qint64 m_anchorCursorTime = -1;
    bool m_rowsParked = false;
};
