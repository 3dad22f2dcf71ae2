// The editor's two long jobs, through the media object as the menus run them:
//  - video export of a 30 s 1080p project with 15 subtitles, against the
//    media tool burning the same subtitles with the same encoder settings;
//  - speech recognition of a spoken clip, in seconds of audio per second
//    (run it as `taskset -c 0,1 bench_mediajobs` for the 2-core figure).
// Not a test: it prints the figures. Boxes and file dialogs are answered by
// the program itself.
//
//   bench_mediajobs [work folder]

#include "MediaTestSupport.h"

#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "engine/CConvertInterface.h"
#include "engine/CMediaManagerInterface.h"
#include "engine/CVideoItemInterface.h"
#include "media/MediaObject.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "style/ProfileIni.h"
#include "style/ProfileItemData.h"
#include "style/StyleHolderAccess.h"
#include "timeline/TimeLineWidget.h"
#include "widgets/ModalResponder.h"

#include "BenchmarkSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QProcess>

#include <cstdio>

using MyQtCustom::ModalResponder;

namespace {

double mediaSeconds(const QString &path)
{
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
                            "default=nw=1:nk=1", path});
    probe.waitForFinished(-1);
    return probe.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    halcrestInitResources();
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
    MyQtCustom::QCommonUtils::InitName("Velmorin", "Halcrest");
    // The application folder of the build: the codec library, the helper, the profiles.
    g_AppDirPath = QDir(QCoreApplication::applicationDirPath() + "/../../bin").absolutePath();
    qputenv("HALCREST_APP_DIR", g_AppDirPath.toUtf8());
    // The work folder is the first argument if one is given, otherwise the shared generated-media
    // folder. mkpath creates any missing parents and does nothing if the folder already exists.
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : BenchmarkSupport::generatedMediaFolder();
    QDir().mkpath(folder);
    const QDir work(folder);

    TestMainWindowServices services;
    auto *timeline = new TimeLineWidget(&services.window);
    services.timeLineWidget = timeline;
    services.folder = work.absoluteFilePath("Project");
    MediaObject media;
    services.media = &media;
    // Static storage keeps the profile alive until the program exits, after every local here is
    // gone, because only a pointer to it is handed over. If the profile file cannot be read,
    // nothing is handed over and the run goes on.
    static ProfileItemData profile;
    if (readProfileIni(&profile, g_AppDirPath + "/profile/BlackEdgedWhite.ini"))
        StyleHolderAccess::handOver(&profile);
    // The responder answers the boxes and dialogs that the media calls open. Each answerNext is
    // queued before the call that raises the box, and answers are used in the order they were
    // queued.
    ModalResponder responder;

    // ---- Export -------------------------------------------------------------
    const QString clip = work.absoluteFilePath("export-1080p-30s.mp4");
    const QString srt = work.absoluteFilePath("export-lines.srt");
    // The clip is made only when it is missing, so later runs reuse it. Its encoder settings do
    // not matter for the comparison, because both sides below re-encode it with the settings the
    // editor derives.
    if (!QFile::exists(clip) &&
        !MediaTest::runToEnd("ffmpeg", {"-v",
                                        "error",
                                        "-y",
                                        "-f",
                                        "lavfi",
                                        "-i",
                                        "testsrc2=size=1920x1080:rate=25:duration=30",
                                        "-f",
                                        "lavfi",
                                        "-i",
                                        "sine=frequency=440:sample_rate=48000:duration=30",
                                        "-ac",
                                        "2",
                                        "-c:v",
                                        "libx264",
                                        "-preset",
                                        "ultrafast",
                                        "-b:v",
                                        "6M",
                                        "-c:a",
                                        "aac",
                                        "-b:a",
                                        "128k",
                                        clip})) {
        std::fprintf(stderr, "could not make the clip\n");
        return 1;
    }
    QFile lines(srt);
    if (!lines.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QVector<SubtitleEntry> entries;
    // Cue i runs from i × 2,000,000 to i × 2,000,000 + 1,900,000, so each cue ends 100,000 before
    // the next begins and the 15 cues never overlap. Cue 15 starts at 28,000,000.
    for (int i = 0; i < 15; ++i)
        entries.append({qint64(i) * 2000000,
                        qint64(i) * 2000000 + 1900000,
                        QString("Subtitle line number %1 on the test clip").arg(i + 1),
                        {}});
    lines.write(SubtitleFileWriter::srtText(entries, 0).toUtf8());
    lines.close();

    // This answer is queued before importMedia, so the first box the import raises is answered
    // "No".
    responder.answerNext(ModalResponder::clickButtonWithText("No"));
    media.importMedia(clip);
    media.importSubtitle(srt);
    VESDKManager::CVideoItemInterface *item =
        VESDKManager::CMediaManagerInterface::getInstance()->getMainVideoItem();
    // A null main item means the import did not place the clip, and nothing after this could be
    // timed.
    if (!item) {
        std::fprintf(stderr, "the import failed\n");
        return 1;
    }
    VESDKManager::ConvertOpts options;
    // The export options come from the imported clip's own media info. They are printed, and the
    // same bit rates, frame rate and sample rate are passed to ffmpeg, so both sides encode to the
    // same targets.
    MediaObject::fillConvertOpts(item->getMediaInfo(), &options);
    std::printf("export settings: %dx%d %d/%d fps, video %d bit/s, audio %d bit/s %d Hz\n",
                options.Width, options.Height, options.FrameRateNum, options.FrameRateDen,
                options.VideoBitRate, options.AudioBitRate, options.SampleRate);

    for (int round = 0; round < 2; ++round) {
        const QString editorOut = work.absoluteFilePath(QString("editor-%1.mp4").arg(round));
        const QString toolOut = work.absoluteFilePath(QString("tool-%1.mp4").arg(round));
        // Old outputs are removed first, so the existence checks below can only succeed on files
        // this round wrote.
        QFile::remove(editorOut);
        QFile::remove(toolOut);
        // Two answers, in order: the save dialog receives the output path, then the next box is
        // answered "No". The timer covers the whole exportVideo call, including both answers.
        responder.answerNext(MediaTest::chooseFile(editorOut));
        responder.answerNext(ModalResponder::clickButtonWithText("No"));
        QElapsedTimer timer;
        timer.start();
        media.exportVideo();
        const double editorSeconds = timer.elapsed() / 1000.0;
        // Only the file's existence is checked; its content is not.
        if (!QFile::exists(editorOut)) {
            std::fprintf(stderr, "the editor's export failed\n");
            return 1;
        }
        timer.restart();
        // ffmpeg burns the same SRT with the subtitles filter and a forced font. The frame rate is
        // passed as a fraction: for FrameRateNum 25 and FrameRateDen 1 it becomes "-r 25/1".
        if (!MediaTest::runToEnd(
                "ffmpeg",
                {"-v",
                 "error",
                 "-y",
                 "-i",
                 clip,
                 "-vf",
                 "subtitles=" + srt + ":force_style='Fontname=Liberation Sans,Fontsize=18'",
                 "-c:v",
                 "libx264",
                 "-b:v",
                 QString::number(options.VideoBitRate),
                 "-r",
                 QString("%1/%2").arg(options.FrameRateNum).arg(options.FrameRateDen),
                 "-c:a",
                 "aac",
                 "-b:a",
                 QString::number(options.AudioBitRate),
                 "-ar",
                 QString::number(options.SampleRate),
                 "-ac",
                 "2",
                 toolOut})) {
            std::fprintf(stderr, "the media tool failed\n");
            return 1;
        }
        const double toolSeconds = timer.elapsed() / 1000.0;
        // A ratio above 1 means the editor was slower. For example, 12.00 s against 8.00 s prints
        // a ratio of 1.50.
        std::printf("export round %d: editor %.2f s | ffmpeg -vf subtitles %.2f s | ratio %.2f\n",
                    round + 1, editorSeconds, toolSeconds, editorSeconds / toolSeconds);
        // Flushing shows each round at once, even when stdout is piped.
        std::fflush(stdout);
    }

    // ---- Recognition -----------------------------------------------------------
    const QString speech = work.absoluteFilePath("speech.wav");
    const QString spoken = work.absoluteFilePath("spoken.mp4");
    // The spoken clip is made once. flite speaks the two sentences repeated eight times. The color
    // source never ends, so -shortest stops the clip at the end of the speech; a black 160×120
    // picture at 10 fps keeps the video side cheap.
    if (!QFile::exists(spoken)) {
        QString text;
        for (int i = 0; i < 8; ++i)
            text += "The quick brown fox jumps over the lazy dog near the river bank. "
                    "Every morning the farmer walks to the market with fresh bread and milk. ";
        if (!MediaTest::runToEnd("flite", {"-voice", "slt", "-t", text, "-o", speech}) ||
            !MediaTest::runToEnd(
                "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=black:s=160x120:r=10",
                           "-i", speech, "-shortest", "-c:v", "libx264", "-c:a", "aac", spoken})) {
            std::fprintf(stderr, "could not make the spoken clip\n");
            return 1;
        }
    }
    const double audioSeconds = mediaSeconds(spoken);
    // "OK" is queued for the first box raised while recognition runs.
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    QElapsedTimer timer;
    timer.start();
    const bool recognised = media.generateSubtitleByHelper(spoken);
    const double seconds = timer.elapsed() / 1000.0;
    // The rate is audio length divided by wall time. For example, 60.0 s of audio recognised in
    // 20.00 s prints 3.00 seconds of audio per second.
    std::printf("recognition: %.1f s of audio in %.2f s = %.2f s of audio per second (%s)\n",
                audioSeconds, seconds, audioSeconds / seconds,
                recognised ? "recognised" : "FAILED");
    // The timeline is deleted while the media object and services still exist. Qt removes it from
    // its parent window's children, so the window does not delete it a second time.
    delete timeline;
    // The exit status reflects only the recognition result. Export failures have already returned
    // 1 above.
    return recognised ? 0 : 1;
}
