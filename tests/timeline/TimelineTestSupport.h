#pragma once

#include "TestMainWindowServices.h"
#include "TestSupport.h"

#include "app/services/MediaOperations.h"

#include <QEvent>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>

class CTrackItem;
class TimeLineWidget;
class TrackLine;
class QWidget;

namespace MyUtilsDecoder {
struct VACoderINFO;
}

namespace TimelineTest {

// Resources and the default skin, once per test program.
void initResources();

// Sends a mouse event through the application, so ignored events travel to
// the parents as they do for real input.
void sendMouse(QWidget *widget, QEvent::Type type, QPoint pos,
               Qt::MouseButton button = Qt::LeftButton, Qt::MouseButtons buttons = Qt::NoButton);

// The item JSON the engine writes for a subtitle with these times.
QString subtitleJson(const QString &text, int64_t start, int64_t end);

// The keys of a JSON object text, in the order the text holds them.
QStringList keysInOrder(const QString &json);

// Adds a subtitle to the line; returns its widget, made for it when the
// subtitle lies out of view (the row lets it go again at its next scroll).
CTrackItem *addSubtitle(TrackLine *line, const QString &text, int64_t start, int64_t end);

// Adds a media item (no file behind it) with the given streams and source
// length to the line.
CTrackItem *addMedia(TrackLine *line, int64_t start, int64_t sourceLength, bool video, bool audio);

// Scrolls the panel as far towards the last item of the line's engine list as
// it goes; empty when the line then shows that item in the panel's view, else
// what stands in the way.
QString scrollToLastItem(TimeLineWidget *panel, TrackLine *line);

// Media operations that only write down what they were asked:
// "media:<path>", "subtitle:<path>", "generate", "translate:<language>".
class RecordingMedia : public MediaOperations
{
public:
    void importMedia(const QString &path) override { calls << "media:" + path; }
    void importSubtitle(const QString &path) override { calls << "subtitle:" + path; }
    void generateSubtitleAI() override { calls << "generate"; }
    void translateSubtitleAI(const QString &language) override { calls << "translate:" + language; }
    int videoWidth() const override { return 1920; }
    int videoHeight() const override { return 1080; }
    QStringList calls;
};

// A main window stand-in with the timeline panel in it, laid out, styled and
// shown at the given size.
class PanelFixture
{
public:
    explicit PanelFixture(int width = 1058, int height = 204);
    ~PanelFixture();

    TrackLine *subtitleLine() const;
    TrackLine *videoLine() const;

    TestMainWindowServices services;
    TimeLineWidget *panel = nullptr;
};

} // namespace TimelineTest
