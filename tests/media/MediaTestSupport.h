#pragma once

#include "TimelineTestSupport.h"
#include "media/MediaObject.h"
#include "widgets/ModalResponder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <atomic>
#include <functional>
#include <thread>

class TimeLineWidget;
class TrackItem_Video;
class TrackLine;

// What the media object's tests, benchmarks and gallery share.
namespace MediaTest {

QByteArray readAll(const QString &path);

// A box's rich text as the user reads it: entities decoded, the points where
// a long path may wrap dropped.
QString shownText(const QString &richText);

// Types `path` into the file dialog and accepts it; `proposal` (when given)
// gets the name the dialog offered first. Any other window is turned down.
MyQtCustom::ModalResponder::Answer chooseFile(const QString &path, QString *proposal = nullptr);

double median(QVector<double> values);

// Runs a program to its end, with no time limit; true for exit code 0.
bool runToEnd(const QString &program, const QStringList &arguments);

// Makes a six-second 320x240 clip with a picture and a tone at `path`.
bool makeClip(const QString &path);

// What of its pictures the part of the clip `item` in view on `panel` does
// not draw, as seen on the screen: "" when its strip shows thumbnails and
// the band under it the waveform, each in three quarters of the columns.
QString picturesMissingInView(TimeLineWidget *panel, TrackItem_Video *item);

// A subtitle file whose reading waits until the test lets it go: a named
// pipe, which a reader opens and reads as any file that tells no size, and
// which gets its bytes (and its end) only from release(). While it is held,
// the import that reads it is still reading, on any machine.
class HeldSubtitleFile
{
public:
    HeldSubtitleFile(const QString &path, const QByteArray &bytes);
    // Lets a reader still waiting go, and takes the bytes no reader took.
    ~HeldSubtitleFile();
    HeldSubtitleFile(const HeldSubtitleFile &) = delete;
    HeldSubtitleFile &operator=(const HeldSubtitleFile &) = delete;

    bool isValid() const { return m_valid; }
    QString path() const { return m_path; }
    // Writes the bytes once a reader is there (without waiting for it) and
    // closes the pipe, which ends the reader's file.
    void release();

private:
    QString m_path;
    QByteArray m_bytes;
    bool m_valid = false;
    std::thread m_writer;
    std::atomic<bool> m_written{false};
};

// Runs `step` once, from whichever event loop runs then, as soon as `window`
// shows a busy cover of its own (a direct child) whose text begins with
// `text`: the moment a job that waits behind such a cover is under way.
class WhenCovered
{
public:
    WhenCovered(QWidget *window, const QString &text, std::function<void()> step);

    bool hasRun() const { return m_ran; }

private:
    QTimer m_poll;
    bool m_ran = false;
};

// The timeline panel in a main window stand-in, with a media object
// registered as its media operations and `projectFolder` as the open
// project. Both rows are emptied when it goes, so the engine keeps no media
// item between tests.
class MediaFixture
{
public:
    explicit MediaFixture(const QString &projectFolder);
    ~MediaFixture();

    TrackLine *subtitleLine() const { return panel.subtitleLine(); }
    TrackLine *videoLine() const { return panel.videoLine(); }
    TestMainWindowServices &services() { return panel.services; }

    // The subtitle row's engine items as "start-end:text", in row order.
    QStringList subtitleRow() const;
    // Appends one subtitle a second (0.9 s long) from time 0, with widgets.
    void fillSubtitleRow(const QStringList &texts);

    TimelineTest::PanelFixture panel;
    MediaObject media;
};

} // namespace MediaTest
