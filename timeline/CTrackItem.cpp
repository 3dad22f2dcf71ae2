/*
 * A timeline widget for one engine item: its x and width are the item's TimeLineStartPos and
 * TimeLineEndPos converted through pixels per second. Child widgets are made lazily; realize,
 * reached from setVisible(true) and selectItem, builds the background, applies the stored
 * selection, lays it out, loads thumbnails and joins the track line. Hovering sets editMode (0
 * left edge, 1 right edge, 2 middle). A press then snapshots the item's JSON and rank, moves trim
 * an edge or start a drag, and releasing after an edge trim pushes a Change_attribute undo record
 * holding the before and after states. The context menu toggles audio or video for items with both
 * streams, and asks for removal through deleteItem.
 */
#include "timeline/CTrackItem.h"

#include "app/services/MainWindowServices.h"
#include "engine/CItemBaseInterface.h"
#include "engine/CItemlistInterface.h"
#include "engine/CVideoItemInterface.h"
#include "engine/SDKUtils.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "timeline/JsonRecord.h"
#include "timeline/MediaPictures.h"
#include "timeline/TimeLineGraduation.h"
#include "timeline/TrackDragData.h"
#include "timeline/TrackLine.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QEvent>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>

#include <cstdlib>

using MyQtCustom::UiScale;
using VESDKManager::CItemBaseInterface;
using VESDKManager::CVideoItemInterface;

namespace {

// The ceiling of a right-edge trim when the source length is unknown
// (subtitles): 10,000 s.
constexpr qint64 kUnboundedSource = 10000000000LL;

// Microseconds to whole pixels, truncated: 2,500,000 µs at 30 px/s gives 75.
int timeToPixels(qint64 us, double pps)
{
    return int(qint64(double(us) / 1000000.0 * pps));
}

// The inverse: 75 px at 30 px/s gives 2,500,000 µs.
qint64 pixelsToTime(double px, double pps)
{
    return qint64(px / pps * 1000000.0);
}

} // namespace

const char *const CTrackItem::kBackgroundName = "trackItemBackground";
const char *const CTrackItem::kSelectedProperty = "selected";

CTrackItem::CTrackItem(QWidget *parent) : QWidget(parent)
{
    // Takes the parent's height so the item fills its track row; the width is set later from the
    // item's times.
    resize(width(), parent ? parent->height() : height());
}

void CTrackItem::createContent()
{
    // Hover picks the edit mode, so moves arrive without a button held; only
    // a shown item gets them.
    setMouseTracking(true);
    bgWidget = new QWidget(this);
    bgWidget->setObjectName(kBackgroundName);
    bgWidget->setProperty(kSelectedProperty, selectState != 0);
    // The background lets the mouse pass, so hover and presses reach the item itself and edge
    // zones are measured in the item's coordinates.
    letMouseThrough(bgWidget);
}

// Builds children only. Afterwards realize returns early, so selection, layout, thumbnails and
// joining the line are left to the caller.
void CTrackItem::createContentNow()
{
    if (m_realized)
        return;
    m_realized = true;
    createContent();
}

// The flag is set first, so a nested call returns at once. createContent must come before
// setSelected and layoutBg, which both do nothing while bgWidget is null. The line connects last,
// once the item is complete.
void CTrackItem::realize()
{
    if (m_realized)
        return;
    m_realized = true;
    createContent();
    setSelected(selectState);
    layoutBg();
    loadThumbnails();
    contentStale = false;
    if (joinedLine && trackLine)
        trackLine->connectItem(this, true);
}

void CTrackItem::setVisible(bool visible)
{
    // Realizing before showing means the first shown frame already has its content.
    if (visible)
        realize();
    QWidget::setVisible(visible);
}

bool CTrackItem::event(QEvent *event)
{
    // Every new widget asks to be polished; an item out of view is polished
    // when it is first shown instead.
    if (event->type() == QEvent::PolishRequest && isHidden())
        return true;
    return QWidget::event(event);
}

// Built on the first request and reused afterwards. The string-based connects depend on the slot
// names declared for this class.
QMenu *CTrackItem::contextMenu()
{
    if (itemMenu)
        return itemMenu;
    itemMenu = new QMenu(this);
    audioAction = new QAction(this);
    videoAction = new QAction(this);
    removeAction = new QAction(this);
    itemMenu->addAction(audioAction);
    itemMenu->addAction(videoAction);
    itemMenu->addAction(removeAction);
    connect(audioAction, SIGNAL(triggered(bool)), this, SLOT(disableAudioAction_slots()));
    connect(videoAction, SIGNAL(triggered(bool)), this, SLOT(disableVideoAction_slots()));
    connect(removeAction, SIGNAL(triggered(bool)), this, SLOT(removeAction_slots()));
    return itemMenu;
}

void CTrackItem::letMouseThrough(QWidget *child)
{
    child->setMouseTracking(true);
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

double CTrackItem::pixelsPerSecond() const
{
    // With no graduation the scale falls back to 30 px/s, scaled for the screen.
    return graduation ? graduation->pixelsPerSecond : double(UiScale::scaled(30));
}

// Returns false, changing nothing, for invalid JSON or a type other than the one asked for. Only
// keys that are present overwrite fields, and a present Info sets the width from its Duration.
bool CTrackItem::fillFromMediaPayload(const QString &json, const QString &type)
{
    JsonRecord record(json);
    if (!record.valid() || GetJsonItemType(json) != type)
        return false;
    if (record.hasString("FILENAME"))
        fileName = GetJsonStringValue(json, "FILENAME");
    if (record.hasString("THUMBFOLDER"))
        thumbName = GetJsonStringValue(json, "THUMBFOLDER");
    if (record.hasString("Info")) {
        MyUtilsDecoder::VACoderINFO info;
        VESDKManager::SDKUtils::SetJson_VACoderINFO(&info,
                                                    GetJsonStringValue(json, "Info").toStdString());
        resize(timeToPixels(info.Duration, pixelsPerSecond()), height());
    }
    return true;
}

CVideoItemInterface *CTrackItem::mediaItem() const
{
    // Only items with MediaType 0 that really are CVideoItemInterface; null otherwise, so every
    // media call below is skipped for other items.
    if (!sdkItem || sdkItem->MediaType != 0)
        return nullptr;
    return dynamic_cast<CVideoItemInterface *>(sdkItem);
}

void CTrackItem::setHeldHidden(bool held)
{
    m_heldHidden = held;
    // Unholding goes through setVisible, so an item never shown is realized then.
    setVisible(!held);
}

void CTrackItem::layoutBg()
{
    if (!bgWidget)
        return;
    // Inset 2 px at top and bottom: a 60 px item gets a 56 px background at y 2.
    bgWidget->setGeometry(0, 2, width(), height() - 4);
}

void CTrackItem::setJsonData(const QString &) {}

void CTrackItem::loadThumbnails() {}

// The helper is made once. lookAgain runs this method again so the helper can ask for another
// pass, and picturesMade reloads the thumbnails.
void CTrackItem::repairPictures()
{
    CVideoItemInterface *media = mediaItem();
    if (!media || thumbName.isEmpty())
        return;
    if (!m_pictureRepair) {
        m_pictureRepair = new MediaPicturesRepair(this);
        connect(m_pictureRepair, &MediaPicturesRepair::picturesMade, this,
                &CTrackItem::picturesRemade);
        connect(m_pictureRepair, &MediaPicturesRepair::lookAgain, this,
                &CTrackItem::repairPictures);
    }
    m_pictureRepair->look(media, thumbName);
}

void CTrackItem::picturesRemade()
{
    loadThumbnails();
}

void CTrackItem::setSDKItem(CItemBaseInterface *item)
{
    sdkItem = item;
    if (!item)
        return;
    const double pps = pixelsPerSecond();
    const qint64 start = item->TimeLineStartPos;
    const qint64 end = item->TimeLineEndPos;
    // Start 2 s, end 5 s at 30 px/s gives x 60 and width 90; y and height are kept.
    setGeometry(timeToPixels(start, pps), y(), timeToPixels(end - start, pps), height());
    fileName = QString::fromStdString(item->getFileName());
    thumbName = QString::fromStdString(item->getThumbName());
    // Thumbnails live in the project folder; a project that was moved or
    // copied still names its old folder, so the name is re-rooted there. A
    // name checked once is not looked up again at every refresh of the item.
    if (!thumbName.isEmpty() && thumbName != m_checkedThumbName && !QFile::exists(thumbName)) {
        const QString folder =
            MainWindowServices::instance() ? MainWindowServices::instance()->projectFolder() : "";
        const int at = thumbName.indexOf("/project/");
        // For example "/old/place/project/thumbs/a.png" with folder "/new" becomes
        // "/new/project/thumbs/a.png"; a name without "/project/" simply gets the folder in front.
        thumbName = folder + (at >= 0 ? thumbName.mid(at) : thumbName);
        item->setThumbName(thumbName.toStdString());
    }
    // Stored before the suffix is cut, to match the name the item returns next time.
    m_checkedThumbName = thumbName;
    // Only the picture's own suffix goes: a folder may have ".png" in its name.
    if (thumbName.endsWith(".png"))
        thumbName.chop(4);
}

void CTrackItem::setSelected(int selected)
{
    selectState = selected;
    // The row's style sheet gives both looks; the background only says which.
    if (!bgWidget || bgWidget->property(kSelectedProperty).toBool() == (selected != 0))
        return;
    bgWidget->setProperty(kSelectedProperty, selected != 0);
    // Style sheets read properties at polish time, so the background is repolished for the
    // selector to see the new value. A background not yet polished will read it at its first
    // polish.
    if (bgWidget->testAttribute(Qt::WA_WState_Polished)) {
        bgWidget->style()->unpolish(bgWidget);
        bgWidget->style()->polish(bgWidget);
        bgWidget->update();
    }
}

void CTrackItem::selectItem()
{
    // Its line hears it only once it is realized.
    realize();
    emit clicked(this);
    setSelected(1);
    // Raised above overlapping siblings on the same line.
    raise();
}

void CTrackItem::setAudioDisable(bool disable)
{
    if (CVideoItemInterface *media = mediaItem()) {
        int video = 0;
        int audio = 0;
        // Both flags are read so the one not being changed is written back as it was; arguments go
        // in the order video, audio.
        media->getMediaDisable(&video, &audio);
        media->setMediaDisable(video, disable ? 1 : 0);
    }
}

void CTrackItem::setVideoDisable(bool disable)
{
    if (CVideoItemInterface *media = mediaItem()) {
        int video = 0;
        int audio = 0;
        media->getMediaDisable(&video, &audio);
        media->setMediaDisable(disable ? 1 : 0, audio);
    }
}

void CTrackItem::updateDurationText() {}

void CTrackItem::leftEdgeTrimmed(int) {}

void CTrackItem::rightEdgeTrimmed(int) {}

void CTrackItem::pushChangeAttributeCommand()
{
    JsonRecord record;
    record.add("TYPE", "Change_attribute");
    // -1 stands in wherever the item or the line is missing.
    record.add("ItemID", sdkItem ? qint64(sdkItem->id) : -1);
    record.add("SDKInfo", oldSDKInfo);
    record.add("NewSDKInfo", sdkItem ? QString::fromStdString(sdkItem->getItem4Json()) : QString());
    record.add("TimeLine", trackLine ? trackLine->listId() : -1);
    // Undo and redo put it back in its place among items that share its start.
    record.add("Rank", oldRank);
    record.add("NewRank", trackLine && sdkItem ? trackLine->rankAmongEqualStarts(sdkItem) : -1);
    if (MainWindowServices *services = MainWindowServices::instance())
        services->pushUndoCommand(record.print());
}

QMimeData *CTrackItem::createDragData(QPoint grab) const
{
    JsonRecord payload;
    payload.add("ItemID", sdkItem ? qint64(sdkItem->id) : -1);
    payload.add("SDKInfo", sdkItem ? QString::fromStdString(sdkItem->getItem4Json()) : QString());
    // Where in the item it was grabbed, so a drop can place the item relative to the pointer.
    payload.add("POSX", grab.x());
    payload.add("TimeLine", trackLine ? trackLine->listId() : -1);
    return new TrackDragData(TrackDragData::kItemDrag, payload.print());
}

Qt::DropAction CTrackItem::startDrag(QPoint grab)
{
    QDrag *drag = new QDrag(this);
    drag->setMimeData(createDragData(grab));
    drag->setHotSpot(grab);
    // Blocks until the drop ends; the drag object is parented to this item.
    return drag->exec(Qt::MoveAction);
}

// A snapshot taken before any change; sdkItem must not be null, which trimEdge checks. Offset is 0
// for items with no media.
CTrackItem::TrimState CTrackItem::trimState() const
{
    TrimState state;
    state.minWidth = UiScale::scaled(20);
    state.x = x();
    state.width = width();
    state.pps = pixelsPerSecond();
    state.start = sdkItem->TimeLineStartPos;
    state.end = sdkItem->TimeLineEndPos;
    state.media = mediaItem();
    state.offset = state.media ? state.media->getMediaStartOffset() : 0;
    return state;
}

void CTrackItem::trimEdge(int dx)
{
    if (dx == 0 || !sdkItem)
        return;
    if (editMode == 1)
        trimRightEdge(dx, trimState());
    else if (editMode == 0)
        trimLeftEdge(dx, trimState());
}

// Shrinking refuses a step that leaves less than minWidth, then clamps so the right edge stays at
// least minWidth past the start's pixel. Growing is capped by what is left of the source: length
// 10 s, offset 2 s and current length 5 s leave 3 s, which is 90 px at 30 px/s. An unknown length
// uses kUnboundedSource.
void CTrackItem::trimRightEdge(int dx, const TrimState &state)
{
    const int x = state.x;
    const int w = state.width;
    if (dx < 0) {
        if (w + dx < state.minWidth)
            return;
        const int floorEdge = timeToPixels(state.start, state.pps) + state.minWidth;
        if (floorEdge > x + w + dx)
            dx = qMin(0, floorEdge - (x + w));
    } else {
        const qint64 length = state.media ? state.media->getMediaDuration() : 0;
        const qint64 sourceLength = length > 0 ? length : kUnboundedSource;
        const qint64 room = sourceLength - state.offset - (state.end - state.start);
        if (room <= 0)
            return;
        dx = qMin(dx, timeToPixels(room, state.pps));
    }
    // A step cut down to nothing has no room left and changes nothing.
    if (dx == 0)
        return;
    setGeometry(x, y(), w + dx, height());
    rightEdgeTrimmed(dx);
    // Start and offset stay; only the end moves, to the time of the new right pixel.
    finishTrim(state, state.start, pixelsToTime(x + w + dx, state.pps), state.offset, 1);
}

// Growing left is bounded both by source time before the offset and by x, so the item cannot start
// before 0. With offset 2 s, minimum 0 and 30 px/s, sourceRoom is 60; at x 40 the limit is 40, so
// dx -50 becomes -40 and the offset becomes about 666,666 µs.
void CTrackItem::trimLeftEdge(int dx, const TrimState &state)
{
    const int x = state.x;
    const int w = state.width;
    const double pps = state.pps;
    const qint64 offset = state.offset;
    qint64 newOffset = offset;
    if (dx < 0) {
        // Only a clip can grow to the left, into the part of its source
        // before the offset, and never past its first frame or time 0.
        if (!state.media)
            return;
        const qint64 minPos = qMax<qint64>(0, state.media->getMediaMinPos());
        if (offset <= minPos)
            return;
        const int sourceRoom = timeToPixels(offset - minPos, pps);
        const int limit = qMin(sourceRoom, x);
        if (limit <= 0)
            return;
        if (-dx <= limit) {
            newOffset = qint64(double(offset) - double(-dx) / pps * 1000000.0);
        } else {
            dx = -limit;
            // When the source limit is what clamped, the offset is set exactly to minPos rather
            // than recomputed, so rounding cannot leave it off the first frame.
            newOffset = limit == sourceRoom
                            ? minPos
                            : qint64(double(offset) - double(limit) / pps * 1000000.0);
        }
    } else {
        if (w - dx < state.minWidth)
            return;
        // Shrinking from the left keeps at least minWidth of the item's time span, and the offset
        // advances by the same time the start does.
        dx = qMin(timeToPixels(state.end - state.start, pps) - state.minWidth, dx);
        if (dx <= 0)
            return;
        newOffset = qint64(double(offset) + double(dx) / pps * 1000000.0);
    }
    setGeometry(x + dx, y(), w - dx, height());
    leftEdgeTrimmed(dx);
    finishTrim(state, pixelsToTime(x + dx, pps), state.end, newOffset, -1);
}

void CTrackItem::finishTrim(const TrimState &state, qint64 start, qint64 end, qint64 offset,
                            int direction)
{
    layoutBg();
    sdkItem->setTimeLineStartPos(start);
    sdkItem->setTimeLineEndPos(end);
    if (state.media)
        state.media->setMediaStartOffset(offset);
    updateDurationText();
    emit timeValueChanged(direction);
}

void CTrackItem::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    pressPos = event->localPos().toPoint();
    // Cleared first, so a press without an item, or outside modes 0 to 2, leaves nothing for an
    // undo record.
    oldSDKInfo.clear();
    oldRank = -1;
    if (!sdkItem)
        return;
    if (editMode >= 0 && editMode <= 2) {
        pressActive = true;
        oldSDKInfo = QString::fromStdString(sdkItem->getItem4Json());
        oldRank = trackLine ? trackLine->rankAmongEqualStarts(sdkItem) : -1;
    }
    emit clicked(this);
    setSelected(1);
    raise();
}

void CTrackItem::mouseReleaseEvent(QMouseEvent *event)
{
    // Only edge trims push an undo record here; a move in mode 2 pushes none.
    if (pressActive && editMode == 1) {
        pressPos = event->localPos().toPoint();
        pushChangeAttributeCommand();
    } else if (pressActive && editMode == 0) {
        pushChangeAttributeCommand();
    }
    pressActive = false;
}

void CTrackItem::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleclicked(this, event->localPos().toPoint());
}

void CTrackItem::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->localPos().toPoint();
    if (!pressActive) {
        QWidget::mouseMoveEvent(event);
        // Edge zones are 15 px, scaled: on an item 100 px wide, x ≤ 15 picks the left edge and x ≥
        // 85 the right.
        const int edge = UiScale::scaled(15);
        if (pos.x() <= edge) {
            setCursor(Qt::SizeHorCursor);
            editMode = 0;
        } else if (width() - pos.x() <= edge) {
            setCursor(Qt::SizeHorCursor);
            editMode = 1;
        } else {
            setCursor(Qt::SizeAllCursor);
            editMode = 2;
        }
        return;
    }
    // The right edge leaves x in place, so pressPos follows the pointer and each step is
    // incremental. A left trim moves the widget itself by dx, which brings the pointer's local x
    // back to pressPos, so pressPos is kept.
    if (editMode == 1) {
        const int dx = pos.x() - pressPos.x();
        pressPos = pos;
        trimEdge(dx);
    } else if (editMode == 0) {
        trimEdge(pos.x() - pressPos.x());
    } else if (editMode == 2 && (event->buttons() & Qt::LeftButton)) {
        // Once the pointer has moved the platform drag distance, the drag starts. pressActive is
        // cleared so later moves and the release do nothing more.
        if ((pos - pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            startDrag(pos);
            pressActive = false;
        }
    }
}

void CTrackItem::enterEvent(QEvent *event)
{
    QWidget::enterEvent(event);
}

void CTrackItem::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
}

void CTrackItem::contextMenuEvent(QContextMenuEvent *event)
{
    QWidget::contextMenuEvent(event);
    QMenu *menu = contextMenu();
    // Hidden by default; only media with both a video and an audio stream show the toggles.
    audioAction->setVisible(false);
    videoAction->setVisible(false);
    removeAction->setText(tr("Remove"));
    CVideoItemInterface *media = mediaItem();
    const auto *info = media ? media->getMediaInfo() : nullptr;
    if (info && info->bVideoStream == 1 && info->bAudioStream == 1) {
        int video = 0;
        int audio = 0;
        media->getMediaDisable(&video, &audio);
        // Deliberately untranslated, as these two texts always were.
        audioAction->setText(audio ? "Enable Audio" : "Disable Audio");
        videoAction->setText(video ? tr("Enable Video") : tr("Disable Video"));
        audioAction->setVisible(true);
        videoAction->setVisible(true);
    }
    menu->setStyleSheet(SkinHelper_QSetting::GetInstance()->GetQMenuQSS(60, 30, 14, "QMenu"));
    // Blocks at the pointer until an action is chosen or the menu closes.
    menu->exec(QCursor::pos());
    event->accept();
}

void CTrackItem::removeAction_slots()
{
    emit deleteItem(this);
}

void CTrackItem::disableAudioAction_slots()
{
    int video = 0;
    int audio = 0;
    if (CVideoItemInterface *media = mediaItem())
        media->getMediaDisable(&video, &audio);
    // Passes the negation of the current flag. Without media the read leaves audio at 0, and
    // setAudioDisable does nothing anyway.
    setAudioDisable(!audio);
}

void CTrackItem::disableVideoAction_slots()
{
    int video = 0;
    int audio = 0;
    if (CVideoItemInterface *media = mediaItem())
        media->getMediaDisable(&video, &audio);
    // Same toggle for the video flag.
    setVideoDisable(!video);
}
