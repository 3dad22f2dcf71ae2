#pragma once

#include <QWidget>

#include <atomic>

class QLabel;
class QTimer;
class RenderVideo4QWidget;

namespace MyQtCustom {
class BgIconButton;
}

namespace VESDKManager {
class CItemBaseInterface;
}

// The preview player: a video area showing the renderer's frames and a bar
// with the play time, play/pause and the duration. It drives the engine's
// preview renderer (start, pause, seek, stop) and follows its clock every
// 100 ms into the labels and the timeline cursor.
class PlayWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PlayWidget(QWidget *parent = nullptr);
    ~PlayWidget() override;

    void Layout();
    void initUI();
    void retranslateUi();

    void togglePlayPause();
    void pause();
    void play();
    void stop();
    void seekTo(qint64 time);
    void setCurrentItem(VESDKManager::CItemBaseInterface *item);
    // Shows the renderer's current frame in the view.
    void showFrame();
    // Shows the play head and the timeline's length in the labels, or zeros
    // for an empty timeline; the main window calls it whenever the timeline's
    // length may have changed, also while no tick runs.
    void showTimes();

    // Frames shown, and frames the renderer reported while the previous one
    // was still waiting to be shown (those are skipped, not queued up).
    int framesShown() const { return m_framesShown; }
    int framesSkipped() const { return m_framesSkipped; }

    qint64 seekTime = 0;
    VESDKManager::CItemBaseInterface *currentItem = nullptr;
    RenderVideo4QWidget *frameView = nullptr;
    QWidget *bgWidget = nullptr;
    QWidget *viewContainer = nullptr;
    QWidget *videoView = nullptr;
    QWidget *controlBar = nullptr;
    QLabel *currentTimeLabel = nullptr;
    MyQtCustom::BgIconButton *playButton = nullptr;
    MyQtCustom::BgIconButton *pauseButton = nullptr;
    QLabel *durationLabel = nullptr;
    QTimer *m_timer = nullptr;

public slots:
    void m_timer_slots();
    void playButton_slots();
    void pauseButton_slots();
    void willseektime_slots();

private slots:
    void frameReady_slots();
    void endReached_slots();

private:
    // Runs on the renderer's threads: hands frames and the end over to the
    // GUI thread, at most one frame waiting at a time.
    static void rendererMessage(int code, int value);
    void updatePlayButtons();
    void startRenderer(bool paused);
    // Something on the timeline for the renderer to draw and time.
    static bool hasTimeline();
    void holdStillFrame();
    // Shows the renderer's time and duration; returns the time.
    qint64 updateTimeLabels();
    void fitVideoView();

    static std::atomic<PlayWidget *> s_activePlayer;
    std::atomic<bool> m_framePending{false};
    std::atomic<int> m_framesSkipped{0};
    int m_framesShown = 0;
};
