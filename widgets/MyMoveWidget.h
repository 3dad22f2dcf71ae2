#pragma once

#include <QString>
#include <QWidget>

namespace MyQtCustom {

// Plays the busy pictures ":/images/move2/1.png" .. "24.png" as its
// background, one every 60 ms, while its owner's work runs.
class MyMoveWidget : public QWidget
{
public:
    explicit MyMoveWidget(QWidget *parent = nullptr);

    // Restarts the ticking; the pictures go on from where they stopped.
    void start();
    void stop();
    bool isRunning() const { return m_timerId != -1; }
    // The number of the picture the next tick shows.
    int currentFrame() const { return m_currentFrame; }
    // Shows the current picture and advances, as each tick does.
    void showNextFrame();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    int m_timerId = -1;
    int m_currentFrame = 1;
    QString m_folder = QStringLiteral(":/images/move2/");
    int m_firstFrame = 1;
    int m_lastFrame = 24;
};

} // namespace MyQtCustom
