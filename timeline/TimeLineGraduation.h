#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

// The time ruler above the track rows. It holds the two numbers every
// timeline geometry comes from, the zoom in pixels per second and the length
// in seconds, draws second ticks and hh:mm:ss labels whose density follows the
// zoom, and turns a click into a seek request. Its own x is a timeline x.
class TimeLineGraduation : public QWidget
{
    Q_OBJECT

public:
    // What is drawn at one whole second.
    struct Mark
    {
        bool longTick = false;
        bool shortTick = false;
        bool halfTick = false; // a short tick half a second later
        bool label = false;
    };

    explicit TimeLineGraduation(QWidget *parent = nullptr);

    void setScale(double pixelsPerSecond);

    // The tick and label schedule for second `second` at the given zoom.
    static Mark markAt(int second, double pixelsPerSecond);
    // "hh:mm:ss" of a time in milliseconds; hours are not wrapped.
    static QString msToString(qint64 milliseconds);
    // Where the label of a tick at `x` goes on a ruler `rulerWidth` wide and
    // `height` high: its box and its alignment.
    static QRect labelBox(int x, int rulerWidth, int height, int *alignment);

    double pixelsPerSecond;
    double lengthSeconds;

signals:
    void seek(double time);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
