#include "timeline/TrackLine.h"

#include "app/services/MainWindowServices.h"
#include "engine/CItemBaseInterface.h"
#include "engine/CItemlistInterface.h"
#include "engine/CMediaManagerInterface.h"
#include "engine/CVideoItemInterface.h"
#include "engine/EngineUtils.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "timeline/CTrackItem.h"
#include "timeline/JsonRecord.h"
#include "timeline/TimeLineGraduation.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackHeader.h"
#include "timeline/TrackItem_Audio.h"
#include "timeline/TrackItem_Subtitle.h"
#include "timeline/TrackItem_Video.h"
#include "widgets/LoadingWidget.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMovie>
#include <QTimer>
#include <QtDebug>

#include <algorithm>
#include <utility>

using MyQtCustom::UiScale;
using VESDKManager::CItemBaseInterface;
using VESDKManager::CItemlistInterface;
using VESDKManager::CVideoItemInterface;

namespace {

constexpr int kNoSnap = -10000;
// Subtitle widgets kept for reuse beyond those the row shows: a view zoomed
// far out holds a thousand and more.
constexpr size_t kPoolLimit = 1500;
// Of a pile of subtitles that start at the same pixel, the topmost so many
// get a widget (the last in the list, as later subtitles lie on top), and so
// does any beneath them that reaches past all those above it, as its end
// shows. The others are hidden; a double-click brings them up.
constexpr size_t kPileDepth = 8;
// However far the view is zoomed out, no more subtitle widgets than this.
constexpr int kMostWidgets = 4000;
// The time a turn of the event loop may take to give out its widgets
// (TrackLine::kWidgetsPerTurn at most); more follow at the next turns, so a
// jump of a view zoomed far out does not hold the window (a new widget is
// polished and shown, which costs far more than one taken from the pool).
constexpr qint64 kWidgetStepNs = 12 * 1000 * 1000;

const char *const kLineBackgroundName = "trackLineBackground";

QString skinValue(const char *key)
{
    return SkinHelper_QSetting::GetInstance()->GetValue("TimeLine", key);
}

// The one style sheet of a row: its background, the look of its items
// (normal and selected) and their text. Items are styled by object name, so
// a row of thousands of items parses one sheet, not one per item.
QString rowStyleSheet()
{
    const QString line = QString(kLineBackgroundName);
    const QString background = QString("QWidget#") + CTrackItem::kBackgroundName;
    const QString selected = skinValue("Itembordercolor_selected");
    return "QWidget#" + line + "{border-top: 1px solid " + skinValue("Trackbordercolor") +
           "; background-color:" + skinValue("Trackbgcolor") + ";}" + background +
           "{border: 1px solid " + skinValue("Itembordercolor") +
           "; border-radius:6px; background-color:" + skinValue("Itemcolor_bgnormal") + ";}" +
           background + "[" + CTrackItem::kSelectedProperty + "=\"true\"]{border-left: 3px solid " +
           selected + ";border-right: 3px solid " + selected + "; border-top: 1px solid " +
           selected + "; border-bottom: 1px solid " + selected +
           "; border-radius:6px; background-color:" + skinValue("Itemcolor_selected") + ";}" +
           "QLabel#" + TrackItem_Subtitle::kTextName +
           "{font-size:" + QString::number(UiScale::scaled(12)) + "px;color:" +
           skinValue("TrackTextcolor") + ";}";
}

} // namespace

TrackLine::TrackLine(int type, QWidget *headerParent, QWidget *parent) : QWidget(parent)
{
    setStyleSheet(rowStyleSheet());
    bgWidget = new QWidget(this);
    bgWidget->setObjectName(kLineBackgroundName);
    trackHeader = new TrackHeader(type, headerParent);
    trackHeader->trackLine = this;
    trackHeader->show();
    setLineType(type, true);
    trackHeader->resize(headerParent ? headerParent->width() : trackHeader->width(),
                        heightForType(type));
    SDKTracklist = VESDKManager::CMediaManagerInterface::getInstance()->addTimeLine();
    setAcceptDrops(true);
}

TrackLine::~TrackLine()
{
    // The header lives in the panel's header column, not under the line.
    delete trackHeader;
    // The line owns its engine list: it leaves the media manager with the line.
    if (SDKTracklist) {
        SDKTracklist->ClearAllItem(true);
        VESDKManager::CMediaManagerInterface::getInstance()->deleteTimeLine(SDKTracklist);
        delete SDKTracklist;
    }
}

int TrackLine::heightForType(int type)
{
    switch (type) {
    case 1:
        return UiScale::scaled(90);
    case 3:
        return UiScale::scaled(40);
    default:
        return UiScale::scaled(60);
    }
}

int TrackLine::getLineType4Item(CItemBaseInterface *item)
{
    if (!item)
        return 0;
    switch (item->MediaType) {
    case 2:
        return 3;
    case 1:
    case 3:
        return 1;
    case 0:
        break;
    default:
        return 0;
    }
    auto *media = dynamic_cast<CVideoItemInterface *>(item);
    const auto *info = media ? media->getMediaInfo() : nullptr;
    if (!info)
        return 0;
    if (info->bVideoStream)
        return 1;
    return info->bAudioStream ? 2 : 0;
}

void TrackLine::setLineType(int type, bool store)
{
    if (store)
        lineType = type;
    const int h = heightForType(type);
    resize(width(), h);
    trackHeader->resize(trackHeader->width(), h);
    trackHeader->setType(type);
}

void TrackLine::showTypeLook(int type)
{
    setLineType(type, false);
    emit updatelayout_onlyTimeline();
}

void TrackLine::setLineType4Item(CItemBaseInterface *item)
{
    const int type = getLineType4Item(item);
    if (type != lineType) {
        setLineType(type, true);
        emit updatelayout_onlyTimeline();
    }
}

bool TrackLine::isAcceptItem(CItemBaseInterface *item) const
{
    return lineType == 0 || getLineType4Item(item) == lineType;
}

bool TrackLine::isAcceptType(const QString &type) const
{
    switch (lineType) {
    case 0:
        return true;
    case 1:
        return type == "input_media_video" || type == "input_media_image" ||
               type == "input_media_transition";
    case 2:
        return type == "input_media_audio";
    case 3:
        return type == "input_media_subtitle";
    default:
        return false;
    }
}

double TrackLine::pixelsPerSecond() const
{
    return graduation ? graduation->pixelsPerSecond : double(UiScale::scaled(30));
}

int TrackLine::listId() const
{
    return SDKTracklist ? SDKTracklist->getListID() : -1;
}

const std::vector<CItemBaseInterface *> &TrackLine::items() const
{
    static const std::vector<CItemBaseInterface *> none;
    return SDKTracklist ? *SDKTracklist->getItemList() : none;
}

int TrackLine::itemCount() const
{
    return int(items().size());
}

// ---- Edits of the row's items ------------------------------------------------

CItemBaseInterface *TrackLine::takeNewItem(CItemBaseInterface *item, uint64_t before)
{
    if (!item)
        return nullptr;
    noteAdded(item, before);
    takeItem(item);
    return item;
}

CItemBaseInterface *TrackLine::addEngineItem(const QString &json)
{
    if (!SDKTracklist)
        return nullptr;
    const uint64_t before = SDKTracklist->getRevision();
    return takeNewItem(SDKTracklist->AddItem(json.toUtf8().toStdString()), before);
}

CItemBaseInterface *TrackLine::addItem4Json(const QString &json)
{
    CItemBaseInterface *item = addEngineItem(json);
    if (item)
        itemAdded(item);
    return item;
}

CItemBaseInterface *TrackLine::addSubtitle(const QString &text, qint64 start, qint64 end)
{
    if (!SDKTracklist)
        return nullptr;
    const uint64_t before = SDKTracklist->getRevision();
    CItemBaseInterface *item =
        takeNewItem(SDKTracklist->AddSubTitleItem(text.toUtf8().toStdString(), start, end), before);
    if (item)
        itemAdded(item);
    return item;
}

CItemBaseInterface *TrackLine::restoreItem4Json(const QString &json, int rank)
{
    if (!SDKTracklist)
        return nullptr;
    CItemBaseInterface *item = SDKTracklist->AddItem(json.toUtf8().toStdString());
    if (!item)
        return nullptr;
    // The engine puts a new item after every other of its start.
    if (rank >= 0)
        SDKTracklist->PlaceAmongEqualStarts(item, rank);
    takeItem(item);
    itemAdded(item);
    return item;
}

void TrackLine::removeItem(CItemBaseInterface *item)
{
    if (!item || !SDKTracklist)
        return;
    if (CTrackItem *widget = widgetOf(item)) {
        const bool selected = timeLineWidget && timeLineWidget->selectedItem == widget;
        trackItems.removeOne(widget);
        releaseWidget(widget, false);
        if (selected)
            emit TrackItem_clicked(this, nullptr);
    }
    m_passOver.remove(item);
    SDKTracklist->DeleteItem(item, true);
    rowChanged();
}

bool TrackLine::setItemTimes4Json(CItemBaseInterface *item, const QString &json, int rank)
{
    if (!item || !item->setTimes4Json(json.toUtf8().toStdString()))
        return false;
    // The engine's sort keeps the moved item in its old order with the items
    // of its new start; the rank says where among them it stands.
    if (rank >= 0 && SDKTracklist)
        SDKTracklist->PlaceAmongEqualStarts(item, rank);
    if (CTrackItem *widget = widgetOf(item))
        updateTrackItemPos(widget, true);
    // It may have moved out of view, or into it.
    syncWidgets();
    rowChanged();
    return true;
}

int TrackLine::rankAmongEqualStarts(CItemBaseInterface *item) const
{
    return SDKTracklist ? SDKTracklist->RankAmongEqualStarts(item) : -1;
}

CItemBaseInterface *TrackLine::newSubtitle(const QString &text, qint64 start, qint64 end)
{
    return CItemlistInterface::NewSubTitleItem(text.toStdString(), start, end);
}

void TrackLine::replaceWithItems(std::vector<CItemBaseInterface *> subtitles)
{
    releaseAllWidgets();
    if (!SDKTracklist) {
        for (CItemBaseInterface *subtitle : subtitles)
            delete subtitle;
        return;
    }
    {
        VESDKManager::DurationRefreshBatch batch;
        SDKTracklist->ClearAllItem(true);
        if (!subtitles.empty())
            takeTypeOf(subtitles.front());
        SDKTracklist->AddItems(std::move(subtitles));
    }
    syncWidgets();
    rowChanged();
}

CItemBaseInterface *TrackLine::replaceWithMedia(const QString &path,
                                                MyUtilsDecoder::VACoderINFO *info,
                                                const QString &thumbName)
{
    CItemBaseInterface *item =
        SDKTracklist ? SDKTracklist->AddVideoItem(path.toUtf8().toStdString(), info, 0) : nullptr;
    auto *media = dynamic_cast<CVideoItemInterface *>(item);
    if (!media) {
        if (item)
            SDKTracklist->DeleteItem(item, true);
        return nullptr;
    }
    // The row's other items give way only now that the new one exists.
    releaseAllWidgets();
    std::vector<CItemBaseInterface *> others;
    for (CItemBaseInterface *other : items()) {
        if (other != item)
            others.push_back(other);
    }
    SDKTracklist->DeleteItems(others, true);
    VESDKManager::CMediaManagerInterface::getInstance()->setMainVideoItem(media);
    media->setThumbName(thumbName.toUtf8().toStdString());
    media->setTimeLineStartPos(0);
    takeItem(item);
    rowChanged();
    return item;
}

void TrackLine::takeTypeOf(CItemBaseInterface *item)
{
    const int type = getLineType4Item(item);
    if (type != lineType) {
        setLineType(type, true);
        emit updatelayout_onlyTimeline();
    }
}

void TrackLine::takeItem(CItemBaseInterface *item)
{
    takeTypeOf(item);
    // Media items keep a widget each; a subtitle gets one when it is in view
    // (syncWidgets, once the edit is done).
    if (item->MediaType != 2)
        bindWidget(item);
}

void TrackLine::itemAdded(CItemBaseInterface *item)
{
    if (item->MediaType == 2 && isSpanInView(spanOf(item)))
        syncWidgets();
    rowChanged();
}

CTrackItem *TrackLine::bindWidget(CItemBaseInterface *item)
{
    CTrackItem *widget = nullptr;
    if (item->MediaType == 2 && !m_pool.empty()) {
        widget = m_pool.back();
        m_pool.pop_back();
        widget->setSDKItem(item);
        // On top of what was there before, as a new widget would be.
        widget->raise();
    } else {
        widget = createTrackItem(item);
    }
    addTrackItem(widget);
    return widget;
}

void TrackLine::releaseWidget(CTrackItem *widget, bool toPool)
{
    if (widget->sdkItem && m_widgets.value(widget->sdkItem) == widget) {
        m_widgets.remove(widget->sdkItem);
    } else {
        // A widget whose item went first is found by the widget itself.
        for (auto it = m_widgets.begin(); it != m_widgets.end();) {
            it = it.value() == widget ? m_widgets.erase(it) : std::next(it);
        }
    }
    widget->joinedLine = false;
    connectItem(widget, false);
    if (dragTrackItem == widget)
        dragTrackItem = nullptr;
    widget->hide();
    widget->sdkItem = nullptr;
    if (toPool && m_pool.size() < kPoolLimit && qobject_cast<TrackItem_Subtitle *>(widget)) {
        // Ready for another subtitle: nothing of the last one stays with it.
        widget->setSelected(0);
        widget->passOverCount = 0;
        widget->editMode = -1;
        widget->pressActive = false;
        widget->oldSDKInfo.clear();
        widget->oldRank = -1;
        m_pool.push_back(widget);
        return;
    }
    widget->deleteLater();
}

void TrackLine::releaseAllWidgets()
{
    stopLoader();
    m_passOver.clear();
    // Nothing is left to give widgets to.
    if (m_syncTimer)
        m_syncTimer->stop();
    m_givenThisTurn = 0;
    m_widgetsOwed = false;
    const QList<CTrackItem *> widgets = std::exchange(trackItems, {});
    bool selectionGone = false;
    for (CTrackItem *widget : widgets) {
        if (timeLineWidget && timeLineWidget->selectedItem == widget)
            selectionGone = true;
        releaseWidget(widget, false);
    }
    m_widgets.clear();
    if (selectionGone)
        emit TrackItem_clicked(this, nullptr);
}

bool TrackLine::isPinned(const CTrackItem *widget) const
{
    // The selection, a press, a drag and a drag's hidden item all hold on
    // to their widget, wherever the row is scrolled.
    return widget == dragTrackItem || widget->pressActive || widget->selectState != 0 ||
           widget->isHeldHidden() || (timeLineWidget && timeLineWidget->selectedItem == widget);
}

void TrackLine::syncWidgets()
{
    // Making a widget may lay the row out again, which lands here once more.
    if (m_syncing)
        return;
    m_syncing = true;
    // The subtitles in view that get a widget: all of them, but for the
    // hidden part of a pile and past the most a view may hold.
    QSet<const CItemBaseInterface *> wanted;
    const std::pair<int, int> view = viewRange();
    // The pile that starts at pileX, as far as the walk got: its top, and
    // those whose ends show, with their right edges, bottom first (each
    // reaches further than all those after it).
    int pileX = INT_MIN;
    std::vector<CItemBaseInterface *> pileTop;
    std::vector<std::pair<CItemBaseInterface *, int>> pileEnds;
    const auto takePile = [&] {
        for (auto it = pileTop.rbegin(); it != pileTop.rend() && wanted.size() < kMostWidgets; ++it)
            wanted.insert(*it);
        // An end shows from where the one above it stops to its own right
        // edge (all of them reach into the view): one that starts past the
        // view needs no widget, nor do those beneath it, which lie further
        // right still.
        for (size_t i = pileEnds.size(); i-- > 0 && wanted.size() < kMostWidgets;) {
            const int shownFrom = i + 1 < pileEnds.size() ? pileEnds[i + 1].second : pileX;
            if (shownFrom > view.second)
                break;
            wanted.insert(pileEnds[i].first);
        }
        pileTop.clear();
        pileEnds.clear();
    };
    forEachStartingIn(qint64(view.first) - reachInPixels(), view.second,
                      [&](CItemBaseInterface *item, std::pair<int, int> span, size_t) {
                          if (!isSpanInView(span) || wanted.size() >= kMostWidgets)
                              return;
                          if (span.first != pileX) {
                              takePile();
                              pileX = span.first;
                          }
                          if (pileTop.size() == kPileDepth)
                              pileTop.erase(pileTop.begin());
                          pileTop.push_back(item);
                          // The new top covers the ends that reach no further.
                          const int right = span.first + span.second;
                          while (!pileEnds.empty() && pileEnds.back().second <= right)
                              pileEnds.pop_back();
                          pileEnds.emplace_back(item, right);
                      });
    takePile();
    QList<CTrackItem *> kept;
    kept.reserve(trackItems.size());
    std::vector<CTrackItem *> leaving;
    for (CTrackItem *widget : qAsConst(trackItems)) {
        const CItemBaseInterface *item = widget->sdkItem;
        if (item && item->MediaType == 2 && !wanted.contains(item) && !isPinned(widget))
            leaving.push_back(widget);
        else
            kept.append(widget);
    }
    if (!leaving.empty()) {
        trackItems = kept;
        for (CTrackItem *widget : leaving)
            releaseWidget(widget, true);
    }
    // The middle of the range first (the panel's margins lie either side),
    // each part in the order of the list, so later subtitles lie on top.
    std::vector<CItemBaseInterface *> middle;
    std::vector<CItemBaseInterface *> margins;
    const qint64 third = (qint64(view.second) - view.first) / 3;
    forEachStartingIn(qint64(view.first) - reachInPixels(), view.second,
                      [&](CItemBaseInterface *item, std::pair<int, int> span, size_t) {
                          if (!wanted.contains(item) || m_widgets.contains(item))
                              return;
                          const bool inMiddle =
                              qint64(span.first) + span.second >= view.first + third &&
                              span.first <= view.second - third;
                          (inMiddle ? middle : margins).push_back(item);
                      });
    std::vector<CItemBaseInterface *> coming = std::move(middle);
    coming.insert(coming.end(), margins.begin(), margins.end());
    const int perTurn = m_widgetsPerTurn > 0 ? m_widgetsPerTurn : kWidgetsPerTurn;
    const bool timed = m_widgetsPerTurn <= 0;
    m_widgetsOwed = false;
    for (CItemBaseInterface *item : coming) {
        if (m_givenThisTurn >= perTurn ||
            (timed && m_givenThisTurn > 0 && m_turnClock.nsecsElapsed() >= kWidgetStepNs)) {
            m_widgetsOwed = true;
            break;
        }
        if (m_givenThisTurn == 0)
            m_turnClock.start();
        bindWidget(item);
        ++m_givenThisTurn;
    }
    // The next turn of the event loop gives out what is left.
    if (m_givenThisTurn > 0) {
        if (!m_syncTimer) {
            m_syncTimer = new QTimer(this);
            m_syncTimer->setSingleShot(true);
            connect(m_syncTimer, &QTimer::timeout, this, [this] {
                m_givenThisTurn = 0;
                syncWidgets();
            });
        }
        if (!m_syncTimer->isActive())
            m_syncTimer->start(0);
    }
    m_syncing = false;
}

void TrackLine::rowChanged()
{
    if (isEmpty() != m_hintShown)
        setHintVisible(isEmpty());
    noteExtent();
}

qint64 TrackLine::itemsEnd() const
{
    return measures().lastEnd;
}

void TrackLine::noteExtent()
{
    const qint64 end = itemsEnd();
    if (end == m_toldExtent)
        return;
    m_toldExtent = end;
    emit extentChanged();
}

const TrackLine::Measures &TrackLine::measures() const
{
    const uint64_t revision = SDKTracklist ? SDKTracklist->getRevision() : 0;
    if (m_measures.revision != revision) {
        Measures fresh;
        fresh.revision = revision;
        for (const CItemBaseInterface *item : items()) {
            fresh.longest =
                std::max<qint64>(fresh.longest, item->TimeLineEndPos - item->TimeLineStartPos);
            fresh.lastEnd = std::max<qint64>(fresh.lastEnd, item->TimeLineEndPos);
        }
        m_measures = fresh;
    }
    return m_measures;
}

void TrackLine::noteAdded(const CItemBaseInterface *item, uint64_t before)
{
    // An item added to measures that were up to date keeps them so, without
    // a walk of the whole list.
    const uint64_t now = SDKTracklist->getRevision();
    if (m_measures.revision != before || now != before + 1)
        return;
    m_measures.revision = now;
    m_measures.longest =
        std::max<qint64>(m_measures.longest, item->TimeLineEndPos - item->TimeLineStartPos);
    m_measures.lastEnd = std::max<qint64>(m_measures.lastEnd, item->TimeLineEndPos);
}

qint64 TrackLine::reachInPixels() const
{
    return qint64(double(measures().longest) / 1000000.0 * pixelsPerSecond()) + 2;
}

std::pair<int, int> TrackLine::spanOf(const CItemBaseInterface *item) const
{
    const double pps = pixelsPerSecond();
    const qint64 start = item->TimeLineStartPos;
    const qint64 end = item->TimeLineEndPos;
    // The width comes from the length, not from two truncated edges.
    return {int(qint64(double(start) / 1000000.0 * pps)),
            int(qint64(double(end - start) / 1000000.0 * pps))};
}

std::pair<int, int> TrackLine::viewRange() const
{
    // After a zoom and before the panel says what it shows, the same times
    // stay in view.
    const double pps = pixelsPerSecond();
    if (m_viewLeft == INT_MIN || m_viewRight == INT_MAX || m_viewPps <= 0 || pps == m_viewPps)
        return {m_viewLeft, m_viewRight};
    const double factor = pps / m_viewPps;
    const auto scaled = [factor](int x) {
        return int(std::clamp(double(x) * factor, double(INT_MIN + 1), double(INT_MAX - 1)));
    };
    return {scaled(m_viewLeft), scaled(m_viewRight)};
}

bool TrackLine::isSpanInView(std::pair<int, int> span) const
{
    const std::pair<int, int> view = viewRange();
    return qint64(span.first) + span.second >= view.first && span.first <= view.second;
}

TrackLine::ItemIterator TrackLine::firstAtOrAfter(qint64 x) const
{
    // x grows with the start.
    const std::vector<CItemBaseInterface *> &list = items();
    return std::partition_point(list.begin(), list.end(), [&](const CItemBaseInterface *item) {
        return spanOf(item).first < x;
    });
}

void TrackLine::forEachStartingIn(
    qint64 fromX, qint64 toX,
    const std::function<void(CItemBaseInterface *, std::pair<int, int>, size_t)> &visit) const
{
    const std::vector<CItemBaseInterface *> &list = items();
    for (auto it = firstAtOrAfter(fromX); it != list.end(); ++it) {
        const std::pair<int, int> span = spanOf(*it);
        if (span.first > toX)
            break;
        visit(*it, span, size_t(it - list.begin()));
    }
}

int TrackLine::indexOf(const CItemBaseInterface *item) const
{
    const std::vector<CItemBaseInterface *> &list = items();
    const qint64 start = item->TimeLineStartPos;
    auto it =
        std::partition_point(list.begin(), list.end(), [start](const CItemBaseInterface *other) {
            return other->TimeLineStartPos < start;
        });
    for (; it != list.end() && (*it)->TimeLineStartPos == start; ++it) {
        if (*it == item)
            return int(it - list.begin());
    }
    return -1;
}

// ---- Widgets ---------------------------------------------------------------------

CTrackItem *TrackLine::newItemWidget(int type)
{
    // The line shows the type of the item it is about to hold, without
    // taking it on until the item is added.
    if (lineType != type)
        showTypeLook(type);
    CTrackItem *widget = nullptr;
    if (type == 1)
        widget = new TrackItem_Video(this);
    else if (type == 2)
        widget = new TrackItem_Audio(this);
    else
        widget = new TrackItem_Subtitle(this);
    widget->timeLineWidget = timeLineWidget;
    widget->graduation = graduation;
    widget->trackLine = this;
    return widget;
}

void TrackLine::showNewItem(CTrackItem *widget, int x)
{
    widget->move(x, 0);
    widget->layoutBg();
    widget->loadThumbnails();
    widget->show();
    widget->raise();
}

CTrackItem *TrackLine::createTrackItem(CItemBaseInterface *item, int x)
{
    if (!item)
        return nullptr;
    int type = 0;
    if (item->MediaType == 2) {
        type = 3;
    } else if (item->MediaType == 0) {
        auto *media = dynamic_cast<CVideoItemInterface *>(item);
        const auto *info = media ? media->getMediaInfo() : nullptr;
        // Media without a picture, even without sound, is shown as audio.
        type = info && info->bVideoStream ? 1 : 2;
    } else {
        return nullptr;
    }
    CTrackItem *widget = newItemWidget(type);
    widget->setSDKItem(item);
    if (x == -1000000)
        x = int(qint64(double(item->TimeLineStartPos / 1000000) * pixelsPerSecond()));
    widget->move(x, 0);
    // Only an item in view is drawn now; the others when they scroll in.
    if (isInView(widget))
        showNewItem(widget, x);
    else
        widget->contentStale = true;
    return widget;
}

CTrackItem *TrackLine::createTmpTrackItem(const QString &json, int x)
{
    const QString type = GetJsonItemType(json);
    int lookType = 0;
    if (type == "input_media_video")
        lookType = 1;
    else if (type == "input_media_audio")
        lookType = 2;
    else if (type == "input_media_subtitle")
        lookType = 3;
    else
        return nullptr;
    CTrackItem *widget = newItemWidget(lookType);
    widget->setJsonData(json);
    showNewItem(widget, x);
    return widget;
}

void TrackLine::connectItem(CTrackItem *item, bool connectIt)
{
    if (!connectIt) {
        item->disconnect(this);
        return;
    }
    connect(item, &CTrackItem::clicked, this, &TrackLine::TrackItem_clicked_slots);
    connect(item, &CTrackItem::deleteItem, this, &TrackLine::TrackItem_deleteItem);
    connect(item, &CTrackItem::doubleclicked, this, &TrackLine::TrackItem_Doubleclicked);
    connect(item, &CTrackItem::timeValueChanged, this, &TrackLine::timeValueChanged);
}

void TrackLine::addTrackItem(CTrackItem *item)
{
    if (!item || trackItems.contains(item))
        return;
    takeTypeOf(item->sdkItem);
    if (item->sdkItem) {
        // An item has one widget: one made anew takes the place of the old.
        CTrackItem *old = m_widgets.value(item->sdkItem);
        if (old && old != item) {
            trackItems.removeOne(old);
            releaseWidget(old, false);
        }
        m_widgets.insert(item->sdkItem, item);
    }
    item->joinedLine = true;
    if (item->isRealized())
        connectItem(item, true);
    trackItems.append(item);
    // The other items keep their engine times, so only the new one is placed;
    // a zoom or a change of height re-places them all (updateLayout).
    if (item->sdkItem) {
        placeItem(item);
        item->layoutBg();
    }
    setHintVisible(false);
}

void TrackLine::removeTrackItem(CTrackItem *item)
{
    if (!item || !trackItems.removeOne(item))
        return;
    const bool selected = timeLineWidget && timeLineWidget->selectedItem == item;
    releaseWidget(item, false);
    if (selected)
        emit TrackItem_clicked(this, nullptr);
    if (isEmpty())
        setHintVisible(true);
}

void TrackLine::removeAllTrackItems()
{
    releaseAllWidgets();
    if (SDKTracklist)
        SDKTracklist->ClearAllItem(true);
    rowChanged();
}

void TrackLine::removeTmpTrackItem()
{
    if (!tmpTrackItem)
        return;
    tmpTrackItem->hide();
    tmpTrackItem->deleteLater();
    tmpTrackItem = nullptr;
}

void TrackLine::setHintVisible(bool visible)
{
    if (!timeLineWidget)
        return;
    m_hintShown = visible;
    // A media row shows the media hint in its video look and its sound look.
    if (lineType == 3)
        timeLineWidget->setTrackHintVisible(3, visible);
    else if (lineType == 1 || lineType == 2)
        timeLineWidget->setTrackHintVisible(1, visible);
}

// ---- The delayed loader ------------------------------------------------------

void TrackLine::loadItems(const QList<QString> &jsons)
{
    if (isLoading() || jsons.size() > kAtOnceLimit) {
        delayAddItems(jsons);
        return;
    }
    for (const QString &json : jsons)
        addPendingItem(json);
    updateAllItemsPos(true);
    rowChanged();
}

void TrackLine::delayAddItems(const QList<QString> &jsons)
{
    m_pending.reserve(m_pending.size() + size_t(jsons.size()));
    for (const QString &json : jsons)
        m_pending.push_back(json);
    startLoader();
}

QList<QString> TrackLine::pendingItemJsons() const
{
    QList<QString> jsons;
    jsons.reserve(pendingCount());
    for (size_t i = size_t(m_pendingNext); i < m_pending.size(); ++i)
        jsons << m_pending[i];
    return jsons;
}

void TrackLine::startLoader()
{
    // One loader per line: a second load joins the queue of the running one.
    if (loadingWidget)
        return;
    QWidget *cover =
        MainWindowServices::instance() ? MainWindowServices::instance()->mainWindow() : window();
    loadingWidget = new MyQtCustom::LoadingWidget(cover, ":/images/login/loading.gif");
    loadingWidget->setbgWidgetShow(false);
    loadingWidget->movie()->start();
    loadingWidget->updateText(tr("Loading..."));
    loadingWidget->show();
    loadingWidget->raise();
    if (!m_loaderTimer) {
        m_loaderTimer = new QTimer(this);
        m_loaderTimer->setSingleShot(true);
        connect(m_loaderTimer, &QTimer::timeout, this, &TrackLine::delayAddItems_slots);
    }
    // The first slice runs as soon as the event loop is back: the cover is
    // painted after it, as after every slice.
    m_coverClock.start();
    m_loaderTimer->start(0);
}

void TrackLine::delayAddItems_slots()
{
    QElapsedTimer slice;
    slice.start();
    int added = 0;
    const auto sliceLeft = [&] {
        return m_sliceItems > 0 ? added < m_sliceItems : slice.elapsed() < kLoaderSliceMs;
    };
    {
        // One refresh of the preview's length a slice, not one an item.
        VESDKManager::DurationRefreshBatch batch;
        while (m_pendingNext < int(m_pending.size()) && sliceLeft()) {
            const QString json = std::move(m_pending[size_t(m_pendingNext)]);
            ++m_pendingNext;
            addPendingItem(json);
            ++added;
        }
    }
    if (added > 0) {
        syncWidgets();
        rowChanged();
    }
    if (m_pendingNext < int(m_pending.size())) {
        showLoaderProgress();
        // Input and painting get their turn before the next slice.
        m_loaderTimer->start(0);
        return;
    }
    // A cover that came and went at once would only flicker: it stays up for
    // a moment even when the items took less.
    const qint64 shown = m_coverClock.isValid() ? m_coverClock.elapsed() : kCoverMinimumMs;
    if (loadingWidget && shown < kCoverMinimumMs) {
        m_loaderTimer->start(int(kCoverMinimumMs - shown));
        return;
    }
    finishLoader();
}

void TrackLine::addPendingItem(const QString &json)
{
    if (!addEngineItem(json))
        emit itemRefused(json);
}

void TrackLine::showLoaderProgress()
{
    if (!loadingWidget || m_pending.empty())
        return;
    const int percent = int(qint64(m_pendingNext) * 100 / qint64(m_pending.size()));
    loadingWidget->updateText(tr("Loading... %1%").arg(percent));
}

void TrackLine::finishLoader()
{
    const bool wasLoading = loadingWidget != nullptr;
    stopLoader();
    updateAllItemsPos(true);
    rowChanged();
    if (wasLoading)
        emit delayedLoadFinished();
}

void TrackLine::stopLoader()
{
    m_pending.clear();
    m_pendingNext = 0;
    if (m_loaderTimer)
        m_loaderTimer->stop();
    if (loadingWidget) {
        loadingWidget->movie()->stop();
        loadingWidget->hide();
        loadingWidget->deleteLater();
        loadingWidget = nullptr;
    }
}

// ---- Lookups -------------------------------------------------------------------

template <typename Match> CItemBaseInterface *TrackLine::findItem(Match matches) const
{
    for (CItemBaseInterface *item : items()) {
        if (matches(item))
            return item;
    }
    return nullptr;
}

CItemBaseInterface *TrackLine::findItem4ID(int id) const
{
    return findItem([id](const CItemBaseInterface *item) { return item->id == id; });
}

CItemBaseInterface *TrackLine::findItem4Json(const QString &json) const
{
    const std::string wanted = json.toStdString();
    return findItem([&wanted](CItemBaseInterface *item) { return item->getItem4Json() == wanted; });
}

CItemBaseInterface *TrackLine::findItem4FileName(const QString &fileName) const
{
    const std::string wanted = fileName.toStdString();
    return findItem([&wanted](CItemBaseInterface *item) { return item->getFileName() == wanted; });
}

CTrackItem *TrackLine::widgetOf(CItemBaseInterface *item) const
{
    return item ? m_widgets.value(item) : nullptr;
}

CTrackItem *TrackLine::getTrackItem4SDKItem(CItemBaseInterface *item)
{
    if (!item)
        return nullptr;
    if (CTrackItem *widget = widgetOf(item))
        return widget;
    // Only an item of the row gets a widget here.
    return indexOf(item) >= 0 ? bindWidget(item) : nullptr;
}

CTrackItem *TrackLine::getTrackItem4ID(int id)
{
    return getTrackItem4SDKItem(findItem4ID(id));
}

CTrackItem *TrackLine::getTrackItem4Json(const QString &json)
{
    return getTrackItem4SDKItem(findItem4Json(json));
}

CTrackItem *TrackLine::getTrackItem4FileName(const QString &fileName)
{
    return getTrackItem4SDKItem(findItem4FileName(fileName));
}

bool TrackLine::isTimeOutsideItems(qint64 time) const
{
    for (const CItemBaseInterface *item : items()) {
        if (item->TimeLineStartPos > time || item->TimeLineEndPos < time)
            return true;
    }
    return items().empty();
}

int TrackLine::getItemsRightEdge() const
{
    const std::vector<CItemBaseInterface *> &list = items();
    if (list.empty())
        return 0;
    // No item reaches further right than where its end falls, nor less than
    // two pixels short of it: the rightmost one ends within two pixels of
    // the last end, and so starts at most the longest length before that.
    const Measures &known = measures();
    const qint64 from = known.lastEnd - known.longest - qint64(3000000.0 / pixelsPerSecond()) - 1;
    auto it =
        std::partition_point(list.begin(), list.end(), [from](const CItemBaseInterface *item) {
            return item->TimeLineStartPos < from;
        });
    int right = 0;
    for (; it != list.end(); ++it) {
        const std::pair<int, int> span = spanOf(*it);
        right = std::max(right, span.first + span.second);
    }
    return right;
}

// ---- Placing -------------------------------------------------------------------

void TrackLine::placeItem(CTrackItem *item)
{
    const std::pair<int, int> span = spanOf(item->sdkItem);
    item->setGeometry(span.first, 0, span.second, height());
    applyVisibility(item);
}

void TrackLine::applyVisibility(CTrackItem *item)
{
    if (item == dragTrackItem || item == tmpTrackItem)
        return;
    const bool inView = isInView(item);
    const bool show = inView && !item->isHeldHidden();
    if (show && item->contentStale) {
        item->contentStale = false;
        item->layoutBg();
        item->loadThumbnails();
    }
    if (item->isHidden() == show)
        item->setVisible(show);
}

bool TrackLine::isInView(CTrackItem *item) const
{
    return isSpanInView({item->x(), item->width()});
}

void TrackLine::setVisibleRange(int left, int right)
{
    const double pps = pixelsPerSecond();
    if (left == m_viewLeft && right == m_viewRight && pps == m_viewPps)
        return;
    m_viewLeft = left;
    m_viewRight = right;
    m_viewPps = pps;
    for (CTrackItem *item : qAsConst(trackItems))
        applyVisibility(item);
    syncWidgets();
}

void TrackLine::updateTrackItemPos(CTrackItem *item, bool reload)
{
    if (!item || !item->sdkItem)
        return;
    placeItem(item);
    // An item out of view is laid out when it comes into view.
    if (!isInView(item)) {
        item->contentStale = true;
        return;
    }
    item->layoutBg();
    if (reload)
        item->loadThumbnails();
}

void TrackLine::updateAllItemsPos(bool reload)
{
    for (CTrackItem *item : qAsConst(trackItems))
        updateTrackItemPos(item, reload);
    syncWidgets();
}

void TrackLine::updateLayout(bool repositionItems)
{
    bgWidget->setGeometry(0, 0, width(), height());
    trackHeader->resize(trackHeader->width(), height());
    trackHeader->updateLayout();
    if (repositionItems)
        updateAllItemsPos(true);
}

void TrackLine::sortItemsByPos()
{
    // By right edge, then by the order of the engine list: one order, whatever
    // widgets the row has at the moment.
    std::vector<std::pair<std::pair<qint64, int>, CTrackItem *>> keyed;
    keyed.reserve(size_t(trackItems.size()));
    for (CTrackItem *item : qAsConst(trackItems))
        keyed.push_back(
            {{qint64(item->x()) + item->width(), item->sdkItem ? indexOf(item->sdkItem) : INT_MAX},
             item});
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (int i = 0; i < trackItems.size(); ++i)
        trackItems[i] = keyed[size_t(i)].second;
}

CTrackItem *TrackLine::commitDraggedItem()
{
    if (!dragTrackItem || !dragTrackItem->sdkItem)
        return nullptr;
    CItemBaseInterface *item = dragTrackItem->sdkItem;
    const double pps = pixelsPerSecond();
    const qint64 oldStart = item->TimeLineStartPos;
    const qint64 duration = item->TimeLineEndPos - oldStart;
    // The move keeps the length: the start moves by the time of the pixels
    // moved, so repeated moves cannot shave time off the item.
    const int oldX = int(qint64(double(oldStart) / 1000000.0 * pps));
    const int movedPixels = dragTrackItem->x() - oldX;
    qint64 start = oldStart + qRound64(double(movedPixels) / pps * 1000000.0);
    if (dragTrackItem->x() <= 0 || start < 0)
        start = 0;
    item->setTimeLineEndPos(start + duration);
    item->setTimeLineStartPos(start);
    CTrackItem *placed = widgetOf(item);
    if (placed) {
        placeItem(placed);
        placed->layoutBg();
    }
    sortItemsByPos();
    syncWidgets();
    rowChanged();
    emit updateTimelineLen(false);
    return placed;
}

int TrackLine::getAutoAlignPos(int x, CTrackItem *moving, int mode) const
{
    const int d = UiScale::scaled(20);
    if (x < d)
        return 0;
    if (items().empty() || !(mode == 0 || (mode == 1 && moving)))
        return kNoSnap;
    const int w = mode == 1 ? moving->width() : 0;
    // The edge that snaps: the left edge in mode 0, the right edge in mode 1.
    const qint64 edge = qint64(x) + w;
    const CItemBaseInterface *skipped = moving ? moving->sdkItem : nullptr;
    Candidate best;
    int result = kNoSnap;
    // Every item with an edge within d of it; the first in the order
    // candidates are searched in wins.
    forEachStartingIn(edge - d - reachInPixels(), edge + d,
                      [&](CItemBaseInterface *item, std::pair<int, int> span, size_t index) {
                          if (item == skipped)
                              return;
                          const int left = span.first;
                          const int right = span.first + span.second;
                          int found = kNoSnap;
                          if (mode == 0) {
                              if (std::abs(x - right) < d)
                                  found = right;
                              else if (std::abs(left - x) < d)
                                  found = left;
                          } else {
                              if (std::abs(left - (x + w)) < d)
                                  found = left - w;
                              else if (std::abs(right - (x + w)) < d)
                                  found = right - w;
                          }
                          const Candidate candidate{item, right, index};
                          if (found != kNoSnap && candidate.precedes(best)) {
                              best = candidate;
                              result = found;
                          }
                      });
    return result;
}

void TrackLine::setLineDisabled(bool disabled)
{
    lineDisabled = disabled;
    setAcceptDrops(!disabled);
    setEnabled(!disabled);
}

void TrackLine::setAudioDisable(bool disable)
{
    lineAudioDisabled = disable;
    for (CTrackItem *item : qAsConst(trackItems)) {
        if (!item->sdkItem)
            continue;
        item->setAudioDisable(disable);
        placeItem(item);
        item->layoutBg();
    }
}

void TrackLine::setVideoDisable(bool disable)
{
    lineVideoDisabled = disable;
    for (CTrackItem *item : qAsConst(trackItems)) {
        if (!item->sdkItem)
            continue;
        item->setVideoDisable(disable);
        placeItem(item);
        item->layoutBg();
    }
}

void TrackLine::updateHeaderText()
{
    trackHeader->setType(lineType);
}

void TrackLine::pushAddMediaCommand(const QString &json, int x)
{
    JsonRecord record(json);
    if (json.isEmpty() || !record.valid())
        return;
    record.add("TrackLine", listId());
    record.add("TimeLineStartPos", timeOfX(x));
    pushRecord(record);
}

void TrackLine::TrackItem_clicked_slots(void *item)
{
    emit TrackItem_clicked(this, item);
}

void TrackLine::TrackItem_Doubleclicked(void *clickedItem, QPoint pos)
{
    auto *clicked = static_cast<CTrackItem *>(clickedItem);
    if (!trackItems.contains(clicked))
        return;
    const int x = clicked->x() + pos.x();
    clicked->passOverCount = 0;
    m_passOver.insert(clicked->sdkItem, 0);
    // Every other item under the point is passed over once more; the one
    // passed over most often comes up, the first in the order candidates are
    // searched in among equals. A pile of thousands gets no widget but the
    // one that comes up.
    Candidate chosen;
    int chosenCount = -1;
    forEachStartingIn(qint64(x) - reachInPixels(), x,
                      [&](CItemBaseInterface *item, std::pair<int, int> span, size_t index) {
                          const int right = span.first + span.second;
                          if (item == clicked->sdkItem || !(span.first < x && x < right))
                              return;
                          const int count = ++m_passOver[item];
                          if (CTrackItem *widget = widgetOf(item))
                              widget->passOverCount = count;
                          const Candidate candidate{item, right, index};
                          if (count > chosenCount ||
                              (count == chosenCount && candidate.precedes(chosen))) {
                              chosen = candidate;
                              chosenCount = count;
                          }
                      });
    CTrackItem *widget = chosen.item ? getTrackItem4SDKItem(chosen.item) : nullptr;
    if (!widget)
        return;
    widget->passOverCount = chosenCount;
    clicked->setSelected(false);
    widget->raise();
    emit TrackItem_clicked(this, widget);
    widget->setSelected(true);
}

void TrackLine::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
}

void TrackLine::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
}

void TrackLine::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    qDebug("TrackLine::mouseReleaseEvent...");
    emit clicked(this);
}
