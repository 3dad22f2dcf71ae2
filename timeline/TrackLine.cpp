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
using VESDKManager::CVideoItemInterface;

namespace {

constexpr int kNoSnap = -10000;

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

CItemBaseInterface *TrackLine::addItem4Json(const QString &json)
{
    if (!SDKTracklist)
        return nullptr;
    CItemBaseInterface *item = SDKTracklist->AddItem(json.toUtf8().toStdString());
    if (!item)
        return nullptr;
    takeItem(item);
    return item;
}

void TrackLine::takeItem(CItemBaseInterface *item)
{
    if (item->MediaType != 2 || isSpanInView(spanOf(item))) {
        if (CTrackItem *widget = createTrackItem(item))
            addTrackItem(widget);
        return;
    }
    // As addTrackItem does: the row takes the type of what it holds.
    if (lineType != 3) {
        setLineType(3, true);
        emit updatelayout_onlyTimeline();
    }
    // Rows arrive in order of start; anything else is sorted when next needed
    // (the place of a realized subtitle tells nothing of the order).
    if (!m_unseen.empty() &&
        (!m_unseen.back() || m_unseen.back()->TimeLineStartPos > item->TimeLineStartPos))
        m_unseenSorted = false;
    m_unseen.push_back(item);
    m_unseenLongest =
        std::max(m_unseenLongest, qint64(item->TimeLineEndPos - item->TimeLineStartPos));
    setHintVisible(false);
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

bool TrackLine::isSpanInView(std::pair<int, int> span) const
{
    return qint64(span.first) + span.second >= m_viewLeft && span.first <= m_viewRight;
}

CTrackItem *TrackLine::realizeUnseen(size_t index)
{
    CItemBaseInterface *item = std::exchange(m_unseen[index], nullptr);
    ++m_unseenGone;
    CTrackItem *widget = createTrackItem(item);
    if (widget)
        addTrackItem(widget);
    return widget;
}

template <typename Match> CTrackItem *TrackLine::findTrackItem(Match matches)
{
    for (CTrackItem *item : qAsConst(trackItems)) {
        if (item->sdkItem && matches(item->sdkItem))
            return item;
    }
    for (size_t i = 0; i < m_unseen.size(); ++i) {
        if (m_unseen[i] && matches(m_unseen[i]))
            return realizeUnseen(i);
    }
    return nullptr;
}

void TrackLine::tidyUnseen()
{
    if (m_unseenGone > 0) {
        m_unseen.erase(std::remove(m_unseen.begin(), m_unseen.end(), nullptr), m_unseen.end());
        m_unseenGone = 0;
    }
    if (!m_unseenSorted) {
        std::stable_sort(m_unseen.begin(), m_unseen.end(),
                         [](const CItemBaseInterface *a, const CItemBaseInterface *b) {
                             return a->TimeLineStartPos < b->TimeLineStartPos;
                         });
        m_unseenSorted = true;
    }
}

void TrackLine::realizeUnseenInView()
{
    // Making a widget may lay the row out again, which lands here once more.
    if (m_unseen.size() == m_unseenGone || m_realizingUnseen)
        return;
    m_realizingUnseen = true;
    tidyUnseen();
    // x grows with the start, and no unseen subtitle is wider than the
    // longest one: the search starts that far before the view.
    const double pps = pixelsPerSecond();
    const qint64 reach = qint64(double(m_unseenLongest) / 1000000.0 * pps) + 2;
    const qint64 firstX = qint64(m_viewLeft) - reach;
    auto it =
        std::partition_point(m_unseen.begin(), m_unseen.end(), [&](const CItemBaseInterface *item) {
            return spanOf(item).first < firstX;
        });
    for (size_t i = size_t(it - m_unseen.begin()); i < m_unseen.size(); ++i) {
        const std::pair<int, int> span = spanOf(m_unseen[i]);
        if (span.first > m_viewRight)
            break;
        if (isSpanInView(span))
            realizeUnseen(i);
    }
    m_realizingUnseen = false;
}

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
    if (!item)
        return;
    const int type = getLineType4Item(item->sdkItem);
    if (type != lineType) {
        setLineType(type, true);
        emit updatelayout_onlyTimeline();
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
    item->joinedLine = false;
    connectItem(item, false);
    if (dragTrackItem == item)
        dragTrackItem = nullptr;
    if (timeLineWidget && timeLineWidget->selectedItem == item)
        emit TrackItem_clicked(this, nullptr);
    item->hide();
    item->deleteLater();
    if (itemCount() == 0)
        setHintVisible(true);
}

void TrackLine::removeAllTrackItems()
{
    // One walk of the engine list and of the widgets, whatever the row holds.
    std::vector<CItemBaseInterface *> engineItems;
    for (size_t i = size_t(m_pendingNext); i < m_pending.size(); ++i) {
        if (m_pending[i].item)
            engineItems.push_back(m_pending[i].item);
    }
    const bool hadUnseen = unseenCount() > 0;
    for (CItemBaseInterface *item : m_unseen) {
        if (item)
            engineItems.push_back(item);
    }
    m_unseen.clear();
    m_unseenGone = 0;
    m_unseenSorted = true;
    m_unseenLongest = 0;
    stopLoader();
    const QList<CTrackItem *> items = std::exchange(trackItems, {});
    for (CTrackItem *item : items) {
        if (item->sdkItem)
            engineItems.push_back(item->sdkItem);
        item->sdkItem = nullptr;
    }
    if (SDKTracklist)
        SDKTracklist->DeleteItems(engineItems, true);
    bool selectionGone = false;
    m_retired.reserve(m_retired.size() + size_t(items.size()));
    for (CTrackItem *item : items) {
        item->joinedLine = false;
        connectItem(item, false);
        if (dragTrackItem == item)
            dragTrackItem = nullptr;
        if (timeLineWidget && timeLineWidget->selectedItem == item)
            selectionGone = true;
        item->hide();
        m_retired.push_back(item);
    }
    if (!items.isEmpty()) {
        if (!m_retireTimer) {
            m_retireTimer = new QTimer(this);
            m_retireTimer->setSingleShot(true);
            connect(m_retireTimer, &QTimer::timeout, this, &TrackLine::deleteRetiredItems_slots);
        }
        m_retireTimer->start(0);
    }
    if (selectionGone)
        emit TrackItem_clicked(this, nullptr);
    if (!items.isEmpty() || hadUnseen)
        setHintVisible(true);
}

void TrackLine::deleteRetiredItems_slots()
{
    QElapsedTimer slice;
    slice.start();
    while (m_retiredNext < m_retired.size() && slice.elapsed() < kLoaderSliceMs)
        delete m_retired[m_retiredNext++];
    if (m_retiredNext < m_retired.size()) {
        m_retireTimer->start(0);
        return;
    }
    m_retired.clear();
    m_retiredNext = 0;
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
    // A media row shows the media hint in its video look and its sound look.
    if (lineType == 3)
        timeLineWidget->setTrackHintVisible(3, visible);
    else if (lineType == 1 || lineType == 2)
        timeLineWidget->setTrackHintVisible(1, visible);
}

void TrackLine::delayAddItems(const QList<QString> &jsons)
{
    m_pending.reserve(m_pending.size() + size_t(jsons.size()));
    for (const QString &json : jsons)
        m_pending.push_back({json, nullptr});
    startLoader();
}

void TrackLine::delayShowItems(const std::vector<CItemBaseInterface *> &items)
{
    if (!loadingWidget && items.size() <= size_t(kAtOnceLimit)) {
        for (CItemBaseInterface *item : items)
            takeItem(item);
        return;
    }
    m_pending.reserve(m_pending.size() + items.size());
    for (CItemBaseInterface *item : items)
        m_pending.push_back({QString(), item});
    startLoader();
}

QList<QString> TrackLine::pendingItemJsons() const
{
    QList<QString> jsons;
    for (size_t i = size_t(m_pendingNext); i < m_pending.size(); ++i) {
        if (!m_pending[i].item)
            jsons << m_pending[i].json;
    }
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
    {
        // One refresh of the preview's length a slice, not one an item.
        VESDKManager::DurationRefreshBatch batch;
        while (m_pendingNext < int(m_pending.size()) && slice.elapsed() < kLoaderSliceMs) {
            const PendingItem pending = std::move(m_pending[size_t(m_pendingNext)]);
            ++m_pendingNext;
            addPendingItem(pending);
        }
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

void TrackLine::addPendingItem(const PendingItem &pending)
{
    if (pending.item) {
        takeItem(pending.item);
        return;
    }
    if (!addItem4Json(pending.json))
        emit itemRefused(pending.json);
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

CTrackItem *TrackLine::getTrackItem4ID(int id)
{
    return findTrackItem([id](const CItemBaseInterface *item) { return item->id == id; });
}

CTrackItem *TrackLine::getTrackItem4SDKItem(CItemBaseInterface *sdkItem)
{
    if (!sdkItem)
        return nullptr;
    return findTrackItem([sdkItem](const CItemBaseInterface *item) { return item == sdkItem; });
}

CTrackItem *TrackLine::getTrackItem4Json(const QString &json)
{
    const std::string wanted = json.toStdString();
    return findTrackItem(
        [&wanted](CItemBaseInterface *item) { return item->getItem4Json() == wanted; });
}

CTrackItem *TrackLine::getTrackItem4FileName(const QString &fileName)
{
    const std::string wanted = fileName.toStdString();
    return findTrackItem(
        [&wanted](CItemBaseInterface *item) { return item->getFileName() == wanted; });
}

bool TrackLine::isTimeOutsideItems(qint64 time) const
{
    if (itemCount() == 0)
        return true;
    const auto outside = [time](const CItemBaseInterface *item) {
        return item->TimeLineStartPos > time || item->TimeLineEndPos < time;
    };
    for (CTrackItem *item : trackItems) {
        if (item->sdkItem && outside(item->sdkItem))
            return true;
    }
    return std::any_of(m_unseen.begin(), m_unseen.end(),
                       [&](const CItemBaseInterface *item) { return item && outside(item); });
}

int TrackLine::getItemsRightEdge() const
{
    int right = 0;
    for (CTrackItem *item : trackItems)
        right = std::max(right, item->x() + item->width());
    for (const CItemBaseInterface *item : m_unseen) {
        if (item) {
            const std::pair<int, int> span = spanOf(item);
            right = std::max(right, span.first + span.second);
        }
    }
    return right;
}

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
    return item->x() + item->width() >= m_viewLeft && item->x() <= m_viewRight;
}

void TrackLine::setVisibleRange(int left, int right)
{
    if (left == m_viewLeft && right == m_viewRight)
        return;
    m_viewLeft = left;
    m_viewRight = right;
    for (CTrackItem *item : qAsConst(trackItems))
        applyVisibility(item);
    realizeUnseenInView();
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
    realizeUnseenInView();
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
    std::stable_sort(trackItems.begin(), trackItems.end(), [](CTrackItem *a, CTrackItem *b) {
        return a->x() + a->width() < b->x() + b->width();
    });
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
    CTrackItem *placed = getTrackItem4SDKItem(item);
    if (placed) {
        placeItem(placed);
        placed->layoutBg();
    }
    sortItemsByPos();
    emit updateTimelineLen(false);
    return placed;
}

int TrackLine::getAutoAlignPos(int x, CTrackItem *moving, int mode) const
{
    const int d = UiScale::scaled(20);
    if (x < d)
        return 0;
    // The edge of an item at left..right that x snaps to, or kNoSnap.
    const auto snap = [&](int left, int right) {
        if (mode == 0) {
            if (std::abs(x - right) < d)
                return right;
            if (std::abs(left - x) < d)
                return left;
        } else if (mode == 1 && moving) {
            const int w = moving->width();
            if (std::abs(left - (x + w)) < d)
                return left - w;
            if (std::abs(right - (x + w)) < d)
                return right - w;
        }
        return kNoSnap;
    };
    for (CTrackItem *item : trackItems) {
        if (item == moving)
            continue;
        const int found = snap(item->x(), item->x() + item->width());
        if (found != kNoSnap)
            return found;
    }
    for (const CItemBaseInterface *item : m_unseen) {
        if (!item)
            continue;
        const std::pair<int, int> span = spanOf(item);
        const int found = snap(span.first, span.first + span.second);
        if (found != kNoSnap)
            return found;
    }
    return kNoSnap;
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
    CTrackItem *chosen = nullptr;
    for (CTrackItem *item : qAsConst(trackItems)) {
        if (item == clicked || !item->sdkItem)
            continue;
        if (item->x() < x && x < item->x() + item->width()) {
            ++item->passOverCount;
            if (!chosen || item->passOverCount > chosen->passOverCount)
                chosen = item;
        }
    }
    if (!chosen)
        return;
    clicked->setSelected(false);
    chosen->raise();
    emit TrackItem_clicked(this, chosen);
    chosen->setSelected(true);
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
