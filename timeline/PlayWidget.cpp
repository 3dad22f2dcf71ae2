/*
 * Drives the engine's single preview renderer from the player's buttons, seeks and item selection,
 * and shows what it draws. The renderer reports frames and the end of play through a static
 * callback on its own threads. rendererMessage finds the player through s_activePlayer and queues
 * frameReady_slots or endReached_slots onto the GUI thread, where showFrame copies the frame into
 * frameView. While playing, a 100 ms timer copies the renderer's clock into the time labels and
 * the timeline cursor. Pausing or seeking stops that timer and starts an idle renderer paused, so
 * a still frame is drawn.
 */
#include "timeline/PlayWidget.h"

#include "app/services/MainWindowServices.h"
#include "app/services/MediaOperations.h"
#include "common/IconHelper.h"
#include "common/QCommonUtils.h"
#include "engine/CConvertInterface.h"
#include "engine/CItemBaseInterface.h"
#include "engine/CRenderInterface.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "timeline/RenderVideo4QWidget.h"
#include "timeline/TimeLineWidget.h"
#include "widgets/BgIconButton.h"

#include <QLabel>
#include <QTimer>

using MyQtCustom::QCommonUtils;
using MyQtCustom::UiScale;
using VESDKManager::CRenderInterface;

// The player that renderer callbacks go to. startRenderer sets it, and the destructor of the
// player it points to clears it. It is atomic because the renderer's threads read it.
std::atomic<PlayWidget *> PlayWidget::s_activePlayer{nullptr};

namespace {

CRenderInterface *renderer()
{
    return CRenderInterface::getInstance();
}

// Null when the main window services are not up; callers then leave the cursor alone.
TimeLineWidget *timeline()
{
    MainWindowServices *services = MainWindowServices::instance();
    return services ? services->timeline() : nullptr;
}

QString skinValue(const char *section, const char *key)
{
    return SkinHelper_QSetting::GetInstance()->GetValue(section, key);
}

} // namespace

// The widgets are made here but placed by Layout and styled by initUI and retranslateUi. frameView
// is a child of videoView, so it moves with it.
PlayWidget::PlayWidget(QWidget *parent) : QWidget(parent)
{
    bgWidget = new QWidget(this);
    viewContainer = new QWidget(this);
    videoView = new QWidget(this);
    frameView = new RenderVideo4QWidget(videoView);
    controlBar = new QWidget(this);
    currentTimeLabel = new QLabel(controlBar);
    playButton = new MyQtCustom::BgIconButton(controlBar);
    pauseButton = new MyQtCustom::BgIconButton(controlBar);
    durationLabel = new QLabel(controlBar);
    m_timer = new QTimer(this);
    connect(m_timer, SIGNAL(timeout()), this, SLOT(m_timer_slots()));
    connect(playButton, SIGNAL(clicked()), this, SLOT(playButton_slots()));
    connect(pauseButton, SIGNAL(clicked()), this, SLOT(pauseButton_slots()));
    updatePlayButtons();
}

PlayWidget::~PlayWidget()
{
    // The renderer's threads call back into this player while it plays.
    PlayWidget *self = this;
    // Only the player still registered stops the renderer. The exchange clears the pointer, so no
    // later callback reaches this player, and a player that was replaced leaves the other's
    // playback running.
    if (s_activePlayer.compare_exchange_strong(self, nullptr) && renderer()->isPlaying())
        renderer()->Stop();
}

// The bar is 34 px high (46 when the main window is maximized) before scaling, with a 12 px margin
// all round, and the view container takes what is above the bar less a margin. For example, at
// scale 1 a 640 x 400 player gets a 616 x 34 bar at y 354 and a 616 x 330 container at (12, 12).
void PlayWidget::Layout()
{
    const int w = width();
    const int h = height();
    MainWindowServices *services = MainWindowServices::instance();
    const bool maximized = services && services->isMaximizedWindow();
    const int bar = UiScale::scaled(maximized ? 46 : 34);
    const int margin = UiScale::scaled(12);
    bgWidget->setGeometry(0, 0, w, h);
    controlBar->setGeometry(margin, h - margin - bar, w - 2 * margin, bar);
    viewContainer->setGeometry(margin, margin, w - 2 * margin, controlBar->y() - 2 * margin);
    const int barWidth = controlBar->width();
    const int barHeight = controlBar->height();
    const int button = UiScale::scaled(24);
    const int labelWidth = UiScale::scaled(200);
    currentTimeLabel->setGeometry(0, 0, labelWidth, barHeight);
    // Play and pause share one centred spot, and updatePlayButtons shows only one of them.
    playButton->setGeometry((barWidth - button) / 2, (barHeight - button) / 2, button, button);
    pauseButton->setGeometry((barWidth - button) / 2, (barHeight - button) / 2, button, button);
    durationLabel->setGeometry(barWidth - labelWidth, (barHeight - button) / 2, labelWidth, button);
    fitVideoView();
}

// Letterboxes the video. The view takes the container's height and the width the frame's aspect
// ratio gives; if that is too wide, it takes the container's width and the matching height. For
// example, a 1920 x 1080 frame in a 616 x 330 container gives 1920*330/1080 = 586, which fits, so
// the view is 586 x 330 with 15 px on either side.
void PlayWidget::fitVideoView()
{
    const QRect container = viewContainer->geometry();
    MainWindowServices *services = MainWindowServices::instance();
    MediaOperations *media = services ? services->mediaOperations() : nullptr;
    // Without the media operations, a 1920 x 1080 frame is assumed.
    const int frameWidth = media ? media->videoWidth() : 1920;
    const int frameHeight = media ? media->videoHeight() : 1080;
    int viewWidth = container.width();
    int viewHeight = container.height();
    // A frame size under 2 x 2 counts as unknown, and the view then fills the container.
    if (frameWidth >= 2 && frameHeight >= 2) {
        // The product is widened to 64 bits so it cannot overflow int.
        viewWidth = int(qint64(frameWidth) * viewHeight / frameHeight);
        // A frame wider than the container is fitted to its width instead of
        // spilling over the player's sides.
        if (viewWidth > container.width()) {
            viewWidth = container.width();
            viewHeight = int(qint64(frameHeight) * viewWidth / frameWidth);
        }
    }
    videoView->setGeometry(container.x() + (container.width() - viewWidth) / 2,
                           container.y() + (container.height() - viewHeight) / 2, viewWidth,
                           viewHeight);
    videoView->raise();
    videoView->show();
    if (frameView)
        frameView->resizeRender(viewWidth, viewHeight);
}

void PlayWidget::initUI()
{
    bgWidget->setStyleSheet(
        "QWidget{border: 0px solid " + skinValue("main", "bgbordercolor") +
        ";border-radius: 8px; background-color:" + skinValue("main", "bgcolor") + ";}");
    viewContainer->setStyleSheet("QWidget{background-color:#000000;}");
    videoView->setStyleSheet("QWidget{background-color:#000000;}");
    QPalette black = frameView->palette();
    black.setColor(QPalette::Window, Qt::black);
    frameView->setPalette(black);
    // The glyphs are drawn at the play button's current height, so they only fit once Layout has
    // sized the buttons.
    const int side = playButton->height();
    auto glyph = [&](int code, const char *key) {
        return MyQtCustom::IconHelper::getPixmap(MyQtCustom::ImageFontAwesome,
                                                 QColor(skinValue("Button1", key)), code,
                                                 UiScale::scaled(18), side, side);
    };
    for (auto pair : {qMakePair(playButton, 0xF04B), qMakePair(pauseButton, 0xF04C)}) {
        const QPixmap normal = glyph(pair.second, "txtcolor_normal");
        pair.first->setIconPixmap(normal, glyph(pair.second, "txtcolor_light"),
                                  glyph(pair.second, "txtcolor_disabled"), normal);
        pair.first->setEnabled(pair.first->isButtonEnabled());
    }
    updatePlayButtons();
}

void PlayWidget::retranslateUi()
{
    // Start-up finds an empty timeline and shows zeros; a later texts pass
    // (a language switch) keeps showing where the play head stands, also
    // while an export or an import has the preview stopped.
    if (!m_timer->isActive())
        showTimes();
    currentTimeLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    durationLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The label style is rebuilt on each pass with the scaled font size and the skin's text
    // colour.
    const QString sheet =
        "QLabel{border: 0px solid #ffffff; font-size:" + QString::number(UiScale::scaled(12)) +
        "px;color:" + skinValue("main", "txtcolor1") + ";}";
    currentTimeLabel->setStyleSheet(sheet);
    durationLabel->setStyleSheet(sheet);
}

// The action follows whichever button is showing. The play button is visible unless the renderer
// is running unpaused.
void PlayWidget::togglePlayPause()
{
    if (!playButton->isHidden())
        playButton_slots();
    else
        pauseButton_slots();
}

void PlayWidget::startRenderer(bool paused)
{
    // A stopped renderer has dropped its message callback: set it again
    // before starting, so every frame reaches this view.
    s_activePlayer = this;
    CRenderInterface *render = renderer();
    render->setMsgCallBack(&PlayWidget::rendererMessage);
    if (paused)
        render->StartPaused();
    else
        render->StartRender();
}

void PlayWidget::holdStillFrame()
{
    // An idle renderer draws nothing, so a paused or seeked player would stay
    // black: start it paused, and it draws the frame at its play position.
    if (renderer()->isPlaying() || !hasTimeline())
        return;
    startRenderer(true);
    updateTimeLabels();
}

bool PlayWidget::hasTimeline()
{
    // An empty timeline reports the 1 µs floor of its length.
    return renderer()->getDuration() > 1;
}

// Starts a stopped renderer or resumes a paused one, and leaves a running one as it is. The 100 ms
// timer then moves the labels and the timeline cursor along.
void PlayWidget::playButton_slots()
{
    CRenderInterface *render = renderer();
    if (!render->isPlaying()) {
        startRenderer(false);
    } else if (render->isPaused()) {
        render->Resume();
    }
    updatePlayButtons();
    if (!m_timer->isActive())
        m_timer->start(100);
}

// An idle renderer is first started paused so it holds a frame to show, then Pause halts a running
// one. The cursor timer stops so the cursor stays where play stopped.
void PlayWidget::pauseButton_slots()
{
    holdStillFrame();
    renderer()->Pause();
    updatePlayButtons();
    if (m_timer->isActive())
        m_timer->stop();
}

void PlayWidget::pause()
{
    pauseButton_slots();
}

void PlayWidget::play()
{
    playButton_slots();
}

// Unlike pause, this stops the renderer outright. frameView keeps painting the last frame it was
// given.
void PlayWidget::stop()
{
    if (m_timer->isActive())
        m_timer->stop();
    renderer()->Stop();
    updatePlayButtons();
}

// Records the target in seekTime, seeks the renderer and makes an idle renderer draw the new
// position. The labels are refreshed 2 ms later through willseektime_slots, after the event loop
// has run.
void PlayWidget::seekTo(qint64 time)
{
    seekTime = time;
    renderer()->Seek(time);
    holdStillFrame();
    QTimer::singleShot(2, this, SLOT(willseektime_slots()));
}

void PlayWidget::willseektime_slots()
{
    // The time labels follow a seek even while paused, when no tick runs.
    updateTimeLabels();
}

// Selecting an item always leaves the player paused. A newly selected item moves the play head to
// its start unless the head already lies inside it, at least a second before its end. For example,
// for an item from 10 s to 15 s, a cursor at 12 s stays, while a cursor at 14.5 s or 9 s goes to
// 10 s.
void PlayWidget::setCurrentItem(VESDKManager::CItemBaseInterface *item)
{
    VESDKManager::CItemBaseInterface *previous = currentItem;
    currentItem = item;
    // A null item only clears the selection and leaves the renderer as it is.
    if (!item)
        return;
    if (item != previous) {
        TimeLineWidget *line = timeline();
        const qint64 cursor = line ? line->getCursorTime() : 0;
        const qint64 start = item->TimeLineStartPos;
        const qint64 end = item->TimeLineEndPos;
        // The play head stays while it lies inside the item, at least a
        // second before its end.
        if (cursor < start || cursor >= end - 1000000) {
            seekTo(start);
            if (line)
                line->setCursorTime(start);
        }
    }
    holdStillFrame();
    renderer()->Pause();
    updatePlayButtons();
    if (m_timer->isActive())
        m_timer->stop();
    updatePlayButtons();
}

// Reads the renderer's current frame buffer and does nothing when there is none. The frame view is
// resized to videoView first, so a frame after a resize is scaled to the new size.
void PlayWidget::showFrame()
{
    int w = 0;
    int h = 0;
    const uint8_t *frame = renderer()->GetVideoData(&w, &h);
    if (!frame || !frameView)
        return;
    frameView->resizeRender(videoView->width(), videoView->height());
    frameView->setFrameData(frame, w, h);
    frameView->show();
    frameView->raise();
    ++m_framesShown;
}

void PlayWidget::showTimes()
{
    if (hasTimeline()) {
        updateTimeLabels();
    } else {
        currentTimeLabel->setText("00:00:00");
        durationLabel->setText("00:00:00");
    }
}

// Each tick moves the timeline cursor to the renderer's clock.
void PlayWidget::m_timer_slots()
{
    const qint64 t = updateTimeLabels();
    if (TimeLineWidget *line = timeline())
        line->setCursorTime(t);
}

qint64 PlayWidget::updateTimeLabels()
{
    const qint64 duration = renderer()->getDuration();
    const qint64 t = renderer()->getCurrentTime();
    currentTimeLabel->setText(QCommonUtils::TimetoString(t));
    durationLabel->setText(QCommonUtils::TimetoString(duration));
    return t;
}

// Pause shows only while the renderer runs unpaused; stopped and paused both show play.
void PlayWidget::updatePlayButtons()
{
    CRenderInterface *render = renderer();
    const bool running = render->isPlaying() && !render->isPaused();
    pauseButton->setVisible(running);
    playButton->setVisible(!running);
}

// m_framePending lets one frame wait at a time. The first frame queues frameReady_slots, and
// frames reported before that slot runs are only counted as skipped, because showFrame reads
// whatever frame the renderer holds when it runs. The second argument is not used.
void PlayWidget::rendererMessage(int code, int)
{
    PlayWidget *player = s_activePlayer;
    if (!player)
        return;
    if (code == VESDKManager::kMsgNewFrame) {
        if (player->m_framePending.exchange(true))
            ++player->m_framesSkipped;
        else
            QMetaObject::invokeMethod(player, "frameReady_slots", Qt::QueuedConnection);
    } else if (code == VESDKManager::kMsgEnd) {
        QMetaObject::invokeMethod(player, "endReached_slots", Qt::QueuedConnection);
    }
}

void PlayWidget::frameReady_slots()
{
    // The flag is cleared before the frame is read, so a frame reported during showFrame queues
    // another call instead of being dropped.
    m_framePending = false;
    showFrame();
}

void PlayWidget::endReached_slots()
{
    // Playing past the end stops there and goes back to the start, paused.
    pauseButton_slots();
    seekTo(0);
    if (TimeLineWidget *line = timeline())
        line->setCursorTime(0);
}
