#include "TimelineTestSupport.h"

#include "engine/CItemlistInterface.h"
#include "engine/CSubTitleItem.h"
#include "engine/VACoderINFO.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "timeline/CTrackItem.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackLine.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

#include <cjson/cJSON.h>

namespace TimelineTest {

void initResources()
{
    halcrestInitResources();
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
}

// Press and double-click add the pressed button to the held buttons, and a move carries no button.
// A release keeps the buttons as given, none by default.
void sendMouse(QWidget *widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
        buttons |= button;
    if (type == QEvent::MouseMove)
        button = Qt::NoButton;
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

QString subtitleJson(const QString &text, int64_t start, int64_t end)
{
    // The item is built with 0, and only its text and times are set before it writes its JSON.
    VESDKManager::CSubTitleItem item(0);
    item.text = text.toStdString();
    item.TimeLineStartPos = start;
    item.TimeLineEndPos = end;
    return QString::fromStdString(item.getItem4Json());
}

// cJSON keeps members in text order, unlike QJsonObject. Text that fails to parse gives an empty
// list, and the parsed tree is freed before returning.
QStringList keysInOrder(const QString &json)
{
    QStringList keys;
    const QByteArray text = json.toUtf8();
    cJSON *root = cJSON_ParseWithLength(text.constData(), size_t(text.size()));
    if (!root)
        return keys;
    for (const cJSON *member = root->child; member; member = member->next)
        keys << QString::fromUtf8(member->string);
    cJSON_Delete(root);
    return keys;
}

CTrackItem *addSubtitle(TrackLine *line, const QString &text, int64_t start, int64_t end)
{
    // The line creates the engine subtitle, and its widget is then looked up from that engine
    // item.
    return line->getTrackItem4SDKItem(line->addSubtitle(text, start, end));
}

CTrackItem *addMedia(TrackLine *line, int64_t start, int64_t sourceLength, bool video, bool audio)
{
    // Only the duration, stream flags and a 1920x1080 size are filled in; the path names no real
    // file.
    MyUtilsDecoder::VACoderINFO info;
    info.Duration = sourceLength;
    info.bVideoStream = video ? 1 : 0;
    info.bAudioStream = audio ? 1 : 0;
    info.Width = 1920;
    info.Height = 1080;
    VESDKManager::CItemBaseInterface *item =
        line->SDKTracklist->AddVideoItem("/nonexistent/clip.mp4", &info, start);
    CTrackItem *widget = line->createTrackItem(item);
    line->addTrackItem(widget);
    return widget;
}

PanelFixture::PanelFixture(int width, int height)
{
    // The window is 40 pixels larger than the panel each way. Skin, texts and layout are set
    // before the window is shown.
    panel = new TimeLineWidget(&services.window);
    services.timeLineWidget = panel;
    services.window.resize(width + 40, height + 40);
    panel->setGeometry(0, 0, width, height);
    panel->loadSkin();
    panel->retranslateUi();
    panel->resetLayout();
    services.window.show();
}

PanelFixture::~PanelFixture()
{
    // The panel is deleted here, before services and the window it sits in are destroyed.
    delete panel;
}

TrackLine *PanelFixture::subtitleLine() const
{
    return panel->GetTrackLine4ID(TimeLineWidget::kSubtitleListId);
}

TrackLine *PanelFixture::videoLine() const
{
    return panel->GetTrackLine4ID(TimeLineWidget::kVideoListId);
}

QString scrollToLastItem(TimeLineWidget *panel, TrackLine *line)
{
    // Both the row check and the view check use the last item of the engine list, not the last
    // widget.
    if (line->SDKTracklist->getItemList()->empty())
        return QStringLiteral("the row is empty");
    CTrackItem *last = line->getTrackItem4SDKItem(line->SDKTracklist->getItemList()->back());
    if (!last)
        return QStringLiteral("the last item has no widget");
    QScrollBar *scroll = panel->scrollArea->horizontalScrollBar();
    // Scrolls to the item's x, capped at the scroll bar's maximum.
    scroll->setValue(std::min(scroll->maximum(), last->x()));
    QWidget *viewport = panel->scrollArea->viewport();
    const QRect onScreen(last->mapTo(viewport, QPoint(0, 0)), last->size());
    // The item must lie inside its row and, mapped into viewport coordinates, inside the viewport.
    // Otherwise the item's x and the row width are reported.
    if (line->rect().contains(last->geometry()) && viewport->rect().contains(onScreen))
        return QString();
    return QString("item at %1, row %2 wide").arg(last->x()).arg(line->width());
}

} // namespace TimelineTest
