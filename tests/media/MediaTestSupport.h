#pragma once

#include "TimelineTestSupport.h"
#include "media/MediaObject.h"
#include "widgets/ModalResponder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

class TrackLine;

// What the media object's tests, benchmarks and gallery share.
namespace MediaTest {

QByteArray readAll(const QString &path);

// Types `path` into the file dialog and accepts it; `proposal` (when given)
// gets the name the dialog offered first. Any other window is turned down.
MyQtCustom::ModalResponder::Answer chooseFile(const QString &path, QString *proposal = nullptr);

double median(QVector<double> values);

// Runs a program to its end, with no time limit; true for exit code 0.
bool runToEnd(const QString &program, const QStringList &arguments);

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
