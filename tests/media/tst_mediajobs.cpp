// The editor's helper jobs on a real timeline panel: speech recognition into
// the subtitle row and translation of the row, against the tests' fake helper
// for the faults and the real helper for one run of each.

#include "DiskFaults.h"
#include "MediaShapes.h"
#include "MediaTestSupport.h"

#include "TestSupport.h"
#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "common/SoundExtraction.h"
#include "engine/CItemlistInterface.h"
#include "engine/CSubTitleItem.h"
#include "media/MediaJobProcess.h"
#include "media/MediaObject.h"
#include "timeline/CTrackItem.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackLine.h"
#include "widgets/ModalResponder.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using MediaTest::chooseFile;
using MediaTest::readAll;
using MyQtCustom::ModalResponder;
using MyQtCustom::QCommonUtils;

namespace {

// Writes `body` after a shell line so the file runs under /bin/sh, then makes it readable,
// writable and runnable by its owner only. It returns false if either the write or the permission
// change fails, which every caller turns into a failed check.
bool writeScript(const QString &path, const QByteArray &body)
{
    return TestSupport::writeFile(path, "#!/bin/sh\n" + body) &&
           QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void setSetting(const QString &key, const QString &value)
{
    // The QSettings object is made and dropped in one statement, under the program's organisation
    // and application names. Its destructor writes the value out, so the job under test reads it
    // at once.
    QSettings(QCommonUtils::OrganizationName(), QCommonUtils::ApplicationName())
        .setValue(key, value);
}

// Every fake helper variable a test may have set.
const char *const kFakeHelperVariables[] = {
    "FAKEHELPER_LOG",           "FAKEHELPER_FAIL_FIRST",
    "FAKEHELPER_COUNTER",       "FAKEHELPER_OUTPUT_FROM",
    "FAKEHELPER_NO_OUTPUT",     "FAKEHELPER_SLEEP_MS",
    "FAKEHELPER_PIDFILE",       "FAKEHELPER_SPAWN_CHILD",
    "FAKEHELPER_CHILD_PIDFILE", "FAKEHELPER_CHILD_NEW_GROUP",
    "FAKEHELPER_STARTUP_ERROR", "FAKEHELPER_FAIL_STATUS",
    "FAKEHELPER_GO_TOKEN"};

// Gone, or a zombie waiting for its parent.
bool processGone(qint64 pid)
{
    // Linux keeps each process's state in /proc/<pid>/stat. A file that cannot be opened means the
    // process no longer exists.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // The state letter follows the command name in parentheses, and that name may itself hold ')',
    // so only the text after the last ')' is looked at. 'Z' marks a process that has ended but was
    // not yet reaped, which counts as gone.
    return !stat.open(QIODevice::ReadOnly) ||
           stat.readAll().split(')').last().trimmed().startsWith('Z');
}

// Exactly 32 bytes: 29 for the time line, then a line feed, "A" and a line feed. It is one cue
// from 1 s to 2 s, which the row shows as 1000000-2000000 in microseconds; the size test cuts one
// byte from it.
const QByteArray kOneCue32 = "00:00:01,000 --> 00:00:02,000\nA\n";

} // namespace

// Qt Test runs the private slots in declared order, with init before and cleanup after each one. A
// slot with a _data twin runs once per row of that table.
class TestMediaJobs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void recognitionAttemptsFollowTheSetting_data();
    void recognitionAttemptsFollowTheSetting();
    void extractionNeedsAnAudioFile_data();
    void extractionNeedsAnAudioFile();
    void soundCutShortIsNotRecognised_data();
    void soundCutShortIsNotRecognised();
    void resultNeedsItsSizeAndACue_data();
    void resultNeedsItsSizeAndACue();
    void helperFailuresSayWhy_data();
    void helperFailuresSayWhy();
    void staleResultOfAnEarlierRunIsIgnored();
    void recognitionEntryChecks();
    void recognisesRealSpeech();
    void recognitionTakesEveryValidShape_data();
    void recognitionTakesEveryValidShape();
    void translationAppliesOnlyMatchingResults_data();
    void translationAppliesOnlyMatchingResults();
    void translatorFollowsTheSetting_data();
    void translatorFollowsTheSetting();
    void translationOfEmptyRowRunsNothing();
    void translationWorkFileOnAFullDisk();
    void itemDeletedDuringTranslationIsSkipped();
    void translatesWithTheRealHelper();
    void closingTheWindowKillsTheHelperTree();

private:
    // The timeline row that holds subtitles, which both jobs read from and write to.
    TrackLine *line() const { return m_fixture->subtitleLine(); }
    QStringList translations() const;
    void useHelper(const QString &program);
    void useFakeMediaTool(int size);
    QStringList helperCalls() const;

    // Stands in as the program's own folder for the whole run: the jobs find the helper at
    // data/edgetts and the media tool beside it here.
    QTemporaryDir m_app;
    // A fresh folder per test for logs, counters and media, so no test reads another's helper log.
    QScopedPointer<QTemporaryDir> m_work;
    // Owned here: made in init and deleted in cleanup.
    MediaTest::MediaFixture *m_fixture = nullptr;
    // Points into the fixture, so it is cleared together with it.
    MediaObject *m_media = nullptr;
};

void TestMediaJobs::initTestCase()
{
    TimelineTest::initResources();
    // setSetting keys every value by these names, so they are set before any test writes a
    // setting.
    QCommonUtils::InitName("Velmorin", "Halcrest");
    QVERIFY(m_app.isValid());
    // data must exist before useHelper can place the edgetts link inside it.
    QVERIFY(QDir().mkpath(m_app.filePath("data")));
    // Points the program at the temporary folder, so the tools planted there by useHelper and
    // useFakeMediaTool are the ones the jobs run.
    g_AppDirPath = m_app.path();
}

void TestMediaJobs::init()
{
    // Replacing the folder deletes the previous test's folder, and its logs with it.
    m_work.reset(new QTemporaryDir);
    // Clears whatever an earlier test set, so a fault injected there does not reach this test.
    for (const char *name : kFakeHelperVariables)
        qunsetenv(name);
    // The fake helper appends each call's arguments to this log, and helperCalls reads them back.
    qputenv("FAKEHELPER_LOG", m_work->filePath("helper.log").toUtf8());
    // Each test starts from the automatic choice of recognition and translation service.
    setSetting("GenerateAI", "Auto");
    setSetting("TranslateAI", "Auto");
    useHelper(TestSupport::fakeHelperPath());
    // A media tool that writes 4096 bytes of sound, above the 512 that extractionNeedsAnAudioFile
    // shows is the least accepted.
    useFakeMediaTool(4096);
    m_fixture = new MediaTest::MediaFixture(m_work->filePath("P"));
    m_media = &m_fixture->media;
}

void TestMediaJobs::cleanup()
{
    // The fixture goes before the work folder is checked, so the check sees what remains once the
    // whole panel is gone.
    delete m_fixture;
    m_fixture = nullptr;
    m_media = nullptr;
    // Every job leaves its work folder as it found it.
    const QStringList left =
        QDir(QCommonUtils::GetMainTempFolder("temp")).entryList(QDir::Files | QDir::NoDotAndDotDot);
    // Job work files carry '-' in their names (a 32-digit hash followed by two numbers, or
    // tmptranslate followed by two numbers), so any such name is a file a job did not remove. A
    // result named by a hash alone has none.
    for (const QString &name : left)
        QVERIFY2(!name.contains('-'), qPrintable("work file left: " + name));
}

QStringList TestMediaJobs::translations() const
{
    // Each subtitle item gives "language|text", and one never translated gives "|". The order
    // follows the row's item list.
    QStringList texts;
    for (VESDKManager::CItemBaseInterface *item : *line()->SDKTracklist->getItemList()) {
        auto *subtitle = dynamic_cast<VESDKManager::CSubTitleItem *>(item);
        texts << QString::fromStdString(subtitle->transtate_lang) + "|" +
                     QString::fromStdString(subtitle->transtate_text);
    }
    return texts;
}

void TestMediaJobs::useHelper(const QString &program)
{
    // The jobs run the helper from data/edgetts, so this link decides which helper runs.
    const QString link = m_app.filePath("data/edgetts");
    // QFile::link does not replace an existing file, so the old link goes first. An empty program
    // leaves no helper installed at all.
    QFile::remove(link);
    if (!program.isEmpty())
        QVERIFY(QFile::link(program, link));
}

// A media tool that logs its arguments and writes `size` bytes to its last one.
void TestMediaJobs::useFakeMediaTool(int size)
{
    // Replaces the media tool found in the program folder.
    const QString tool = m_app.filePath("ffmpeg");
    QFile::remove(tool);
    // Each run appends its arguments as one line to ffmpeg.log. The loop leaves the last argument,
    // the output file, in `last`, and that file is filled with `size` zero bytes, so only its size
    // is real.
    QVERIFY(writeScript(tool, "printf '%s\\n' \"$*\" >> \"" +
                                  m_work->filePath("ffmpeg.log").toUtf8() +
                                  "\"\nfor last in \"$@\"; do :; done\nhead -c " +
                                  QByteArray::number(size) + " /dev/zero > \"$last\"\n"));
}

QStringList TestMediaJobs::helperCalls() const
{
    // One line per helper call, its arguments joined by spaces; with no calls the list is empty.
    const QString text = QString::fromUtf8(readAll(m_work->filePath("helper.log")));
    return text.split('\n', Qt::SkipEmptyParts);
}

void TestMediaJobs::recognitionAttemptsFollowTheSetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("actions");
    // Each row gives the GenerateAI setting and the recognition actions of the two attempts, in
    // order. Auto and any unknown value try bcutasr and then jianyingasr, and a named server is
    // tried twice. The match ignores case.
    QTest::newRow("Auto") << "Auto" << QStringList{"bcutasr", "jianyingasr"};
    QTest::newRow("Online-Server2")
        << "Online-Server2" << QStringList{"jianyingasr", "jianyingasr"};
    QTest::newRow("Online-Server1") << "Online-Server1" << QStringList{"bcutasr", "bcutasr"};
    QTest::newRow("Server2 in other case")
        << "online-server2" << QStringList{"jianyingasr", "jianyingasr"};
    QTest::newRow("unknown value") << "Something" << QStringList{"bcutasr", "jianyingasr"};
    // Offline-Whisper runs no helper at all.
    QTest::newRow("Offline-Whisper") << "Offline-Whisper" << QStringList();
}

void TestMediaJobs::recognitionAttemptsFollowTheSetting()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, actions);
    setSetting("GenerateAI", setting);
    // The first two helper calls fail, so both attempts run and both show up in the log. The
    // counter file carries the call count from one helper process to the next.
    qputenv("FAKEHELPER_FAIL_FIRST", "2");
    qputenv("FAKEHELPER_COUNTER", m_work->filePath("counter").toUtf8());
    // A subtitle already on the row, which a failed job must leave as it was.
    m_fixture->fillSubtitleRow({"kept"});
    const QStringList before = m_fixture->subtitleRow();
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    // media.mp4 does not exist; the fake media tool writes the sound anyway.
    QVERIFY(!m_media->generateSubtitleByHelper(m_work->filePath("media.mp4")));
    QVERIFY(responder.allAnswered());
    // The last attempt's own words, or nothing to tell when none ran.
    QVERIFY2(responder.seenTexts().value(0).contains(
                 actions.isEmpty()
                     ? QString("(AI generation failed.)")
                     : QString("(The helper program failed: fakehelper: injected failure of call "
                               "%1)")
                           .arg(actions.size())),
             qPrintable(responder.seenTexts().join(" | ")));
    QStringList seen;
    for (const QString &call : helperCalls()) {
        // Every call has exactly six arguments: --action and its value, --input and the sound,
        // --output and the result. The action is the second.
        const QStringList arguments = call.split(' ');
        QCOMPARE(arguments.size(), 6);
        QCOMPARE(arguments.at(0), QString("--action"));
        QCOMPARE(arguments.at(2), QString("--input"));
        QCOMPARE(arguments.at(4), QString("--output"));
        seen << arguments.at(1);
    }
    QCOMPARE(seen, actions);
    QCOMPARE(m_fixture->subtitleRow(), before);
    // For Offline-Whisper the list is empty and value(0) gives an empty string, so the first
    // action must be empty too.
    QCOMPARE(MediaObject::recognitionAction(setting, 0), actions.value(0));
}

void TestMediaJobs::extractionNeedsAnAudioFile_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("accepted");
    // 511 bytes of sound is refused and 512 accepted, pinning the least size an extracted sound
    // must have.
    QTest::newRow("511 bytes") << 511 << false;
    QTest::newRow("512 bytes") << 512 << true;
}

void TestMediaJobs::extractionNeedsAnAudioFile()
{
    QFETCH(int, size);
    QFETCH(bool, accepted);
    // Overwrites the tool from init with one that writes `size` bytes.
    useFakeMediaTool(size);
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    // A relative media path reaches the media tool as an absolute one.
    QDir::setCurrent(m_work->path());
    QCOMPARE(m_media->generateSubtitleByHelper("media.mp4"), accepted);
    QVERIFY(responder.allAnswered());
    const QStringList tool =
        QString::fromUtf8(readAll(m_work->filePath("ffmpeg.log"))).split('\n', Qt::SkipEmptyParts);
    // One extraction run, however the job ends.
    QCOMPARE(tool.size(), 1);
    const QStringList arguments = tool.first().split(' ');
    // The editor hears what the batch tools hear, from the absolute path.
    QCOMPARE(arguments,
             SoundExtraction::arguments(m_work->filePath("media.mp4"), arguments.last()));
    // The sound goes to a .wav in the work folder, which cleanup then checks for leftovers.
    QVERIFY(arguments.last().startsWith(QCommonUtils::GetMainTempFolder("temp") + "/"));
    QVERIFY(arguments.last().endsWith(".wav"));
    if (accepted) {
        QCOMPARE(helperCalls().size(), 1);
        QVERIFY(responder.seenTexts().value(0).contains("Subtitle generate success."));
        // The fake helper's default result: two cues, 0 to 1.5 s and 1.5 to 3 s, shown in
        // microseconds on the row.
        QCOMPARE(m_fixture->subtitleRow(),
                 (QStringList{"0-1500000:Hello from the fake helper.",
                              "1500000-3000000:This is the second block."}));
    } else {
        // A refused sound never reaches the helper.
        QVERIFY(helperCalls().isEmpty());
        QVERIFY(responder.seenTexts().value(0).contains("(Extracting audio stream failed.)"));
    }
}

void TestMediaJobs::soundCutShortIsNotRecognised_data()
{
    // The real media tool, as it is (0) or cut short by a full disk: by a
    // stand-in that cuts its output and says so or not, by a limit on the
    // size of the files it writes, or by a small disk under the work folder.
    QTest::addColumn<int>("cut");
    QTest::addColumn<bool>("said");
    QTest::addColumn<int>("room");
    QTest::addColumn<int>("disk");
    // What the box says of the extraction, as a pattern.
    QTest::addColumn<QString>("reason");
    // The sound's work file, named whole.
    const auto notWritten = [](const QString &why) {
        return "\\(Extracting audio stream failed: The file " +
               QRegularExpression::escape(QCommonUtils::GetMainTempFolder("temp")) +
               "/[0-9A-F]{32}-\\d+-\\d+\\.wav could not be written: " + why + "\\)";
    };
    // The real tool's output is cut to 16384 bytes, and its own full-disk line follows on stderr.
    // The job reports that reason against the named work file.
    QTest::newRow("the tool says the disk is full")
        << 16384 << true << 0 << 0 << notWritten("No space left on device");
    // The same cut with nothing said: the job measures the sound itself and finds 0.5 s of the
    // media's 3 s.
    QTest::newRow("cut short without a word")
        << 16384 << false << 0 << 0
        << "\\(Extracting audio stream failed: The extracted sound is cut short \\(0\\.5 s of "
           "3\\.0 s\\)\\)";
    // A file size limit of 16384 bytes on the tool makes its write fail with "File too large".
    QTest::newRow("a limit on the file size")
        << 0 << false << 16384 << 0 << notWritten("File too large");
    // A 16384-byte disk mounted over the work folder.
    QTest::newRow("a full disk") << 0 << false << 0 << 16384
                                 << notWritten("No space left on device");
    // No cut, no limit and no disk: the job must succeed.
    QTest::newRow("room to spare") << 0 << false << 0 << 0 << "";
}

void TestMediaJobs::soundCutShortIsNotRecognised()
{
    QFETCH(int, cut);
    QFETCH(bool, said);
    QFETCH(int, room);
    QFETCH(int, disk);
    QFETCH(QString, reason);
    const QString media = m_work->filePath("talk.mp4");
    // A 3 s tone in AAC, made by the real media tool. Its length is what the cut-short message
    // compares against.
    QVERIFY(TestSupport::makeMedia(
        media, {"-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-c:a", "aac"}));
    const QString realTool = QStandardPaths::findExecutable("ffmpeg");
    QVERIFY(!realTool.isEmpty());
    const QString tool = m_app.filePath("ffmpeg");
    QFile::remove(tool);
    // A write past the size limit fails as on a full disk, without its signal.
    QByteArray script = "trap '' XFSZ\nfor last in \"$@\"; do :; done\n\"" + realTool.toUtf8() +
                        "\" \"$@\" || exit $?\n";
    // truncate keeps only the first `cut` bytes of a finished output, as if the disk had filled
    // during the write.
    if (cut > 0)
        script += "truncate -s " + QByteArray::number(cut) + " \"$last\"\n";
    if (said)
        script += "echo \"Error writing trailer of $last: No space left on device\" >&2\n";
    QVERIFY(writeScript(tool, script));
    m_fixture->fillSubtitleRow({"kept"});
    const QStringList before = m_fixture->subtitleRow();

    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    bool generated = false;
    {
        // The block limits the size limit and the small disk to the job alone; each is set only
        // for its own row.
        std::unique_ptr<TestSupport::FileSizeLimit> limit;
        if (room > 0)
            limit = std::make_unique<TestSupport::FileSizeLimit>(room);
        const QString workFolder = QCommonUtils::GetMainTempFolder("temp");
        std::unique_ptr<DiskFaults::SmallDisk> small;
        if (disk > 0) {
            small = std::make_unique<DiskFaults::SmallDisk>(workFolder, disk);
            // The mount needs the namespace that main enters; without it the row is skipped rather
            // than failed.
            if (!small->isMounted())
                QSKIP("needs a mount namespace of the test's own to mount a small disk");
        }
        generated = m_media->generateSubtitleByHelper(media);
        // Nothing is left on the small disk either.
        if (small)
            QCOMPARE(QDir(workFolder).entryList(QDir::Files), QStringList());
    }
    QVERIFY(responder.allAnswered());
    const QString shown = MediaTest::shownText(responder.seenTexts().value(0));
    if (reason.isEmpty()) {
        QVERIFY2(generated && shown.contains("Subtitle generate success."), qPrintable(shown));
        QCOMPARE(helperCalls().size(), 1);
        return;
    }
    QVERIFY(!generated);
    // The reason follows the generic failure line, so the pattern anchors on that line.
    QVERIFY2(QRegularExpression("Subtitle generation failed\\. " + reason).match(shown).hasMatch(),
             qPrintable(shown));
    // A sound found cut short never reaches the helper, and the old row stays.
    QVERIFY(helperCalls().isEmpty());
    QCOMPARE(m_fixture->subtitleRow(), before);
}

void TestMediaJobs::resultNeedsItsSizeAndACue_data()
{
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<QStringList>("expected");
    // Only a 32-byte result with a cue is applied; in any other row the "kept" cue from 0 to 0.9 s
    // stays.
    QTest::newRow("32 bytes with a cue") << kOneCue32 << QStringList{"1000000-2000000:A"};
    // left(31) drops the final line feed, one byte below the least size.
    QTest::newRow("31 bytes") << kOneCue32.left(31) << QStringList{"0-900000:kept"};
    // At 43 bytes it is above the size, but with no time line it has no cue.
    QTest::newRow("no cue") << QByteArray("This is not a subtitle file at all, sorry.\n")
                            << QStringList{"0-900000:kept"};
}

void TestMediaJobs::resultNeedsItsSizeAndACue()
{
    QFETCH(QByteArray, result);
    QFETCH(QStringList, expected);
    QVERIFY(TestSupport::writeFile(m_work->filePath("result.srt"), result));
    // The fake helper hands back this file as its output.
    qputenv("FAKEHELPER_OUTPUT_FROM", m_work->filePath("result.srt").toUtf8());
    m_fixture->fillSubtitleRow({"kept"});
    // The job succeeds exactly in the rows whose expected row is not the kept one.
    const bool accepted = expected.first() != "0-900000:kept";
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    QCOMPARE(m_media->generateSubtitleByHelper(m_work->filePath("media.mp4")), accepted);
    QVERIFY(responder.allAnswered());
    QCOMPARE(m_fixture->subtitleRow(), expected);
    // A result too small is tried once more; one without a cue is not.
    QCOMPARE(helperCalls().size(), result.size() < 32 ? 2 : 1);
}

void TestMediaJobs::helperFailuresSayWhy_data()
{
    // Each row gives the job, which helper is installed (missing, broken, fake or real), the
    // translation language, what the fake helper prints at startup with its exit status, the
    // expected message, and how many times the helper was started.
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("helper");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QByteArray>("failure"); // what the fake helper says, and its exit status
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("runs");

    const QString recognition = "Subtitle generation failed. (%1)";
    const QString translation = "Subtitle Translate failed. (%1)";
    QTest::newRow("recognition: no helper installed")
        << "recognition"
        << "missing" << QString() << QByteArray() << 0
        << recognition.arg("The helper program is missing") << 0;
    QTest::newRow("recognition: a helper that cannot be run")
        << "recognition"
        << "broken" << QString() << QByteArray() << 0
        << recognition.arg("edgetts cannot be started") << 0;
    // The fake helper prints "edgetts: error: ..." and the message keeps only what follows. A
    // failing helper is run twice.
    QTest::newRow("recognition: the helper's own reason, tried twice")
        << "recognition"
        << "fake" << QString() << QByteArray("edgetts: error: the decoder could not load its model")
        << 1 << recognition.arg("The helper program failed: the decoder could not load its model")
        << 2;
    // The real helper on silence: one run, with no retry.
    QTest::newRow("recognition: no speech in the sound, real helper")
        << "recognition"
        << "real" << QString() << QByteArray() << 0 << recognition.arg("No speech was recognised")
        << 1;
    QTest::newRow("translation: no helper installed")
        << "translation"
        << "missing"
        << "es" << QByteArray() << 0 << translation.arg("The helper program is missing") << 0;
    // Quotes and angle brackets in the helper's text reach the box as HTML entities, so they show
    // as text rather than markup.
    QTest::newRow("translation: the helper's reason, markup shown as text")
        << "translation"
        << "fake"
        << "es" << QByteArray("edgetts: error: cannot write \"<b>out</b>.json\"") << 1
        << translation.arg("The helper program failed: cannot write "
                           "&quot;&lt;b&gt;out&lt;/b&gt;.json&quot;")
        << 2;
    QTest::newRow("translation: German is not available offline, real helper")
        << "translation"
        << "real"
        << "de" << QByteArray() << 0 << translation.arg("German is not available offline") << 1;
}

void TestMediaJobs::helperFailuresSayWhy()
{
    QFETCH(QString, job);
    QFETCH(QString, helper);
    QFETCH(QString, language);
    QFETCH(QByteArray, failure);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(int, runs);

    // Removes the link from init, so the only helper installed is the one written below, or none.
    useHelper(QString());
    const QString installed = m_app.filePath("data/edgetts");
    if (helper == "broken") {
        // Executable, but its interpreter does not exist: the start fails.
        QVERIFY(TestSupport::writeFile(installed, "#!/nonexistent/interpreter\n"));
        QVERIFY(QFile::setPermissions(installed,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    } else if (helper == "fake" || helper == "real") {
        // The helper behind a wrapper that notes each run.
        const QString program = helper == "fake" ? TestSupport::fakeHelperPath()
                                                 : TestSupport::appDir() + "/data/edgetts";
        // The wrapper appends its arguments to runs.log and then execs the helper, which replaces
        // the shell. The job therefore sees the helper's own output and exit status.
        QVERIFY(writeScript(installed, "echo \"$*\" >> \"" + m_work->filePath("runs.log").toUtf8() +
                                           "\"\nexec \"" + program.toUtf8() + "\" \"$@\"\n"));
    }
    if (!failure.isEmpty()) {
        // The fake helper prints this at startup and exits with `status`.
        qputenv("FAKEHELPER_STARTUP_ERROR", failure);
        qputenv("FAKEHELPER_FAIL_STATUS", QByteArray::number(status));
    }
    const QStringList kept{"0-900000:kept"};
    m_fixture->fillSubtitleRow({"kept"});
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    if (job == "recognition") {
        QString media = m_work->filePath("media.mp4");
        if (helper == "real") {
            // A second of silence, through the real media tool.
            QFile::remove(m_app.filePath("ffmpeg"));
            media = m_work->filePath("silence.mp4");
            QVERIFY(TestSupport::makeMedia(media, {"-f", "lavfi", "-i", "anullsrc=r=16000:cl=mono",
                                                   "-t", "1", "-c:a", "aac"}));
        }
        QVERIFY(!m_media->generateSubtitleByHelper(media));
        QCOMPARE(m_fixture->subtitleRow(), kept);
    } else {
        QVERIFY(!m_media->translateSubtitleByHelper(language));
        // The row's single subtitle is still untranslated.
        QCOMPARE(translations(), QStringList{"|"});
    }
    QVERIFY(responder.allAnswered());
    QVERIFY2(responder.seenTexts().value(0).contains(message),
             qPrintable(responder.seenTexts().join(" | ")));
    const QByteArray log = readAll(m_work->filePath("runs.log"));
    // Each line of runs.log is one run. With no wrapper (missing or broken) the file is never
    // written and the count is zero.
    QCOMPARE(log.count('\n'), runs);
}

void TestMediaJobs::staleResultOfAnEarlierRunIsIgnored()
{
    // Where a result of this media would have been kept between runs.
    const QString media = m_work->filePath("media.mp4");
    const QString stale = QCommonUtils::PathInFolder(QCommonUtils::GetMainTempFolder("temp"),
                                                     QCommonUtils::GetStringMD5(media) + ".srt");
    // A cue at 5 to 6 s that must not appear: the job runs the helper even though this file
    // exists.
    QVERIFY(TestSupport::writeFile(stale, "1\n00:00:05,000 --> 00:00:06,000\nStale words\n"));
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    QVERIFY(m_media->generateSubtitleByHelper(media));
    // Removed before the checks, because the work folder lasts for the whole run and the file
    // would otherwise reach later tests.
    QFile::remove(stale);
    QCOMPARE(helperCalls().size(), 1);
    QCOMPARE(m_fixture->subtitleRow(), (QStringList{"0-1500000:Hello from the fake helper.",
                                                    "1500000-3000000:This is the second block."}));
}

void TestMediaJobs::recognitionEntryChecks()
{
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    // With nothing on the timeline the job stops at once with a message.
    m_media->generateSubtitleAI();
    QVERIFY(responder.seenTexts().value(0).contains("There is no video/audio"));

    // A 5 s clip whose last flag is false; the job refuses it for lack of an audio stream.
    TimelineTest::addMedia(m_fixture->videoLine(), 0, 5000000, true, false);
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    m_media->generateSubtitleAI();
    QVERIFY(responder.seenTexts().value(1).contains("does not have an audio stream"));
    // The clip goes, so the next one, which has sound, is the only media.
    m_fixture->videoLine()->removeAllTrackItems();

    TimelineTest::addMedia(m_fixture->videoLine(), 0, 5000000, true, true);
    m_fixture->fillSubtitleRow({"kept"});
    // Existing subtitles lead to a question, and "No" cancels the job without touching the row.
    responder.answerNext(ModalResponder::clickButtonWithText("No"));
    m_media->generateSubtitleAI();
    QVERIFY(responder.allAnswered());
    // seenTexts builds up across answers, so index 2 is the third box shown.
    QVERIFY(responder.seenTexts().value(2).contains("subtitle items on the original timeline"));
    QCOMPARE(m_fixture->subtitleRow(), QStringList{"0-900000:kept"});
    // A row whose subtitles all lie out of view (no widget yet) is asked for
    // just the same.
    line()->removeAllTrackItems();
    // From 7200 s to 7201 s, far past the 5 s clip, so the widget row has no item for it although
    // the SDK list does.
    line()->addSubtitle("far", 7200000000LL, 7201000000LL);
    QVERIFY(line()->trackItems.isEmpty());
    responder.answerNext(ModalResponder::clickButtonWithText("No"));
    m_media->generateSubtitleAI();
    QVERIFY(responder.allAnswered());
    QVERIFY(responder.seenTexts().value(3).contains("subtitle items on the original timeline"));
    QCOMPARE(m_fixture->subtitleRow(), QStringList{"7200000000-7201000000:far"});
    // No path reached the helper, nor even the sound extraction, whose log would exist had the
    // fake media tool run.
    QVERIFY(helperCalls().isEmpty());
    QVERIFY(!QFile::exists(m_work->filePath("ffmpeg.log")));
}

void TestMediaJobs::recognisesRealSpeech()
{
    const QString helper = TestSupport::appDir() + "/data/edgetts";
    // The helper shipped with the program must be present and runnable.
    QVERIFY(QFileInfo(helper).isExecutable());
    useHelper(helper);
    QFile::remove(m_app.filePath("ffmpeg"));
    const QString speech = m_work->filePath("speech.wav");
    // flite speaks the sentence into a WAV file.
    QCOMPARE(
        TestSupport::runProgram("flite", {"-voice", "slt", "-t",
                                          "Hello world. The weather is nice today.", "-o", speech}),
        0);
    const QString clip = m_work->filePath("spoken.mp4");
    // Black 160x120 pictures at 10 fps with the speech as AAC; -shortest ends the clip when the
    // speech ends.
    QVERIFY(TestSupport::makeMedia(clip, {"-f", "lavfi", "-i", "color=c=black:s=160x120:r=10", "-i",
                                          speech, "-shortest", "-c:v", "libx264", "-c:a", "aac"}));
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    QVERIFY(m_media->generateSubtitleByHelper(clip));
    QVERIFY(responder.seenTexts().value(0).contains("Subtitle generate success."));
    const QStringList texts = m_fixture->subtitleRow();
    QVERIFY(!texts.isEmpty());
    const QString all = texts.join(' ').toLower();
    // Two words of the sentence, in lower case, anywhere in the joined cues.
    QVERIFY2(all.contains("hello") && all.contains("weather"), qPrintable(all));
    for (VESDKManager::CItemBaseInterface *item : *line()->SDKTracklist->getItemList()) {
        // Each cue has a positive length and ends by 5 s.
        QVERIFY(item->TimeLineStartPos < item->TimeLineEndPos);
        QVERIFY(item->TimeLineEndPos <= 5000000);
    }
}

void TestMediaJobs::recognitionTakesEveryValidShape_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("suffix");
    // How long after the picture the speech begins, in seconds.
    QTest::addColumn<double>("delay");
    // What the message says when the job fails; "" when it succeeds.
    QTest::addColumn<QString>("failure");
    // The "late" rows delay the sound by `delay` seconds in each container.
    QTest::newRow("sound 2 s late, MP4") << "late"
                                         << "mp4" << 2.0 << "";
    QTest::newRow("sound 0.3 s late, MKV") << "late"
                                           << "mkv" << 0.3 << "";
    QTest::newRow("sound 2 s late, MKV") << "late"
                                         << "mkv" << 2.0 << "";
    // Transport and program streams start their clock at the first packet
    // of the streams read.
    QTest::newRow("sound 2 s late, MPEG-TS") << "late"
                                             << "ts" << 2.0 << "";
    QTest::newRow("sound 0.3 s late, MPEG-PS") << "late"
                                               << "mpg" << 0.3 << "";
    QTest::newRow("two sound tracks, MKV") << "two tracks"
                                           << "mkv" << 0.0 << "";
    // Not a valid shape: the media tool fails, and says why, before its
    // output holds anything.
    QTest::newRow("a sound track that cannot be decoded")
        << "damaged"
        << "mkv" << 0.0
        << "Subtitle generation failed. (Extracting audio stream failed: Invalid extradata size";
    // What the offer after an import runs on a clip without sound.
    QTest::newRow("a picture without sound")
        << "silent"
        << "mp4" << 0.0 << "Subtitle generation failed. (No audio stream)";
}

// The real media tool and the real helper program, on media of the shapes
// the check of the extracted sound must take as they are.
void TestMediaJobs::recognitionTakesEveryValidShape()
{
    QFETCH(QString, shape);
    QFETCH(QString, suffix);
    QFETCH(double, delay);
    QFETCH(QString, failure);
    useHelper(TestSupport::appDir() + "/data/edgetts");
    // With the fake tool gone, the real media tool does the extraction.
    QFile::remove(m_app.filePath("ffmpeg"));
    const QString speech = m_work->filePath("speech.wav");
    QVERIFY(MediaShapes::speech(speech, "Hello world. The weather is nice today."));
    // Where the speech starts within the WAV, in milliseconds; it is turned into microseconds
    // below. A negative value means it was not found.
    const qint64 spoken = MediaShapes::soundStart(speech);
    QVERIFY(spoken >= 0);
    const QString clip = m_work->filePath("spoken." + suffix);
    // Each shape is built on its own; any shape not named here is the damaged track.
    if (shape == "late")
        QVERIFY(MediaShapes::lateSound(clip, speech, delay));
    else if (shape == "two tracks")
        QVERIFY(MediaShapes::twoSoundTracks(clip, 4, speech, 4.5));
    else if (shape == "silent")
        QVERIFY(TestSupport::makeMedia(
            clip, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=1"}));
    else
        QVERIFY(MediaShapes::damagedSoundTrack(clip));
    m_fixture->fillSubtitleRow({"kept"});
    const QStringList before = m_fixture->subtitleRow();

    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    const bool generated = m_media->generateSubtitleByHelper(clip);
    QVERIFY(responder.allAnswered());
    const QString told = responder.seenTexts().value(0);
    if (!failure.isEmpty()) {
        QVERIFY(!generated);
        QVERIFY2(told.contains(failure), qPrintable(told));
        QCOMPARE(m_fixture->subtitleRow(), before);
        return;
    }
    QVERIFY2(generated && told.contains("Subtitle generate success."), qPrintable(told));
    const QStringList texts = m_fixture->subtitleRow();
    QVERIFY2(texts.join(' ').contains("weather", Qt::CaseInsensitive), qPrintable(texts.join(' ')));
    // The first words are heard where they are spoken in the media.
    const qint64 firstCue = line()->SDKTracklist->getItemList()->front()->TimeLineStartPos;
    // For example, a 2 s delay with speech starting 300 ms into the WAV puts the first words at
    // 2000000 + 300000 = 2300000 us. The cue may be off by up to 250000 us either way.
    const qint64 spokenInMedia = qRound64(delay * 1000000) + spoken * 1000;
    QVERIFY2(qAbs(firstCue - spokenInMedia) <= 250000,
             qPrintable(QString("cue at %1 us, spoken at %2 us").arg(firstCue).arg(spokenInMedia)));
}

void TestMediaJobs::translationAppliesOnlyMatchingResults_data()
{
    // Each row gives the helper's JSON, each item's lang|text afterwards, and the message. The row
    // holds One, Two and Three, and the second item already carries "old" as its translation.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("message");
    // Entries are keyed by the item's position counted from 1, with its source text and
    // translation.
    const QByteArray one =
        "\"1\": {\"original_subtitle\": \"One\", \"translated_subtitle\": \"Uno\"}";
    const QByteArray two =
        "\"2\": {\"original_subtitle\": \"Two\", \"translated_subtitle\": \"Dos\"}";
    const QByteArray three =
        "\"3\": {\"original_subtitle\": \"Three\", \"translated_subtitle\": \"Tres\"}";
    QTest::newRow("all matching") << "{" + one + "," + two + "," + three + "}"
                                  << QStringList{"es|Uno", "es|Dos", "es|Tres"}
                                  << "3 subtitle(s) translated.";
    // Item 2's source text does not match "Two", so its result is dropped and "old" stays.
    QTest::newRow("source text differs")
        << "{" + one +
               ",\"2\": {\"original_subtitle\": \"Deux\", \"translated_subtitle\": "
               "\"Dos\"}," +
               three + "}"
        << QStringList{"es|Uno", "|old", "es|Tres"} << "2 subtitle(s) translated, 1 could not";
    // Without translated_subtitle, item 2 keeps "old".
    QTest::newRow("translation missing")
        << "{" + one + ",\"2\": {\"original_subtitle\": \"Two\"}," + three + "}"
        << QStringList{"es|Uno", "|old", "es|Tres"} << "1 could not be translated";
    // Only key 1 applies: 4 is past the three items, 0 and -1 come before the first, and "two" is
    // not a number. Items 2 and 3 count as not translated.
    QTest::newRow("past the end, zero, negative, words")
        << "{" + one +
               ",\"4\": {\"original_subtitle\": \"Two\", \"translated_subtitle\": \"X\"},"
               "\"0\": {\"original_subtitle\": \"One\", \"translated_subtitle\": \"X\"},"
               "\"-1\": {\"original_subtitle\": \"One\", \"translated_subtitle\": \"X\"},"
               "\"two\": {\"original_subtitle\": \"Two\", \"translated_subtitle\": \"X\"}}"
        << QStringList{"es|Uno", "|old", "|"} << "1 subtitle(s) translated, 2 could not";
    // A top-level array has no keys, so nothing applies and the job fails. Text that is not JSON
    // fails the same way.
    QTest::newRow("nothing applies") << QByteArray("[{\"original_subtitle\": \"One\"}, 1, 2, 3]")
                                     << QStringList{"|", "|old", "|"} << "(AI translate failed.)";
    QTest::newRow("not JSON") << QByteArray("this is not json at all, not even close")
                              << QStringList{"|", "|old", "|"} << "(AI translate failed.)";
}

void TestMediaJobs::translationAppliesOnlyMatchingResults()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);
    m_fixture->fillSubtitleRow({"One", "Two", "Three"});
    // The second item gets a translation text beforehand, so if its result is not applied it shows
    // as "|old", not "|".
    dynamic_cast<VESDKManager::CSubTitleItem *>(
        *std::next(line()->SDKTracklist->getItemList()->begin()))
        ->transtate_text = "old";
    QVERIFY(TestSupport::writeFile(m_work->filePath("result.json"), json));
    qputenv("FAKEHELPER_OUTPUT_FROM", m_work->filePath("result.json").toUtf8());
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    m_media->translateSubtitleAI("es");
    QVERIFY(responder.allAnswered());
    QVERIFY2(responder.seenTexts().value(0).contains(message),
             qPrintable(responder.seenTexts().join(" | ")));
    QCOMPARE(translations(), expected);
    // The panel is refreshed once per run, even when nothing applied.
    QCOMPARE(m_fixture->services().refreshCount, 1);
    const QStringList arguments = helperCalls().value(0).split(' ');
    // The first six arguments: the action, the translator chosen by the Auto setting (bing first)
    // and the language. More arguments follow.
    QCOMPARE(arguments.mid(0, 6),
             (QStringList{"--action", "srttranlate", "--translator", "bing", "--language", "es"}));
}

void TestMediaJobs::translatorFollowsTheSetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("translators");
    // Auto tries bing and then goole, a named service is used for both attempts, and case is
    // ignored.
    QTest::newRow("Auto") << "Auto" << QStringList{"bing", "goole"};
    QTest::newRow("Online-Server1") << "Online-Server1" << QStringList{"bing", "bing"};
    QTest::newRow("Google in lower case") << "online-googleserver" << QStringList{"goole", "goole"};
}

void TestMediaJobs::translatorFollowsTheSetting()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, translators);
    setSetting("TranslateAI", setting);
    // Both calls fail, so the failure reported is the second attempt's (call 2).
    qputenv("FAKEHELPER_FAIL_FIRST", "2");
    qputenv("FAKEHELPER_COUNTER", m_work->filePath("counter").toUtf8());
    m_fixture->fillSubtitleRow({"One"});
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    QVERIFY(!m_media->translateSubtitleByHelper("fr"));
    QVERIFY2(responder.seenTexts().value(0).contains(
                 "(The helper program failed: fakehelper: injected failure of call 2)"),
             qPrintable(responder.seenTexts().join(" | ")));
    QStringList seen;
    for (const QString &call : helperCalls())
        seen << call.split(' ').value(3);
    QCOMPARE(seen, translators);
}

void TestMediaJobs::translationOfEmptyRowRunsNothing()
{
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    // The row is empty after init, so there is nothing to send.
    QVERIFY(!m_media->translateSubtitleByHelper("es"));
    QVERIFY(responder.seenTexts().value(0).contains("(Maybe timeline track not had subtitles.)"));
    QVERIFY(helperCalls().isEmpty());
}

void TestMediaJobs::translationWorkFileOnAFullDisk()
{
    m_fixture->fillSubtitleRow({"One", "Two"});
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    {
        // Sixteen bytes is too little for the work file of two subtitles. isActive makes the test
        // fail, rather than pass, when the limit cannot be set.
        const TestSupport::FileSizeLimit limit(16);
        QVERIFY(limit.isActive());
        QVERIFY(!m_media->translateSubtitleByHelper("es"));
    }
    QVERIFY(responder.allAnswered());
    // The message names the work file that could not be written, and why.
    const QString told = responder.seenTexts().value(0);
    QVERIFY2(
        QRegularExpression("The work file " +
                           QRegularExpression::escape(QCommonUtils::GetMainTempFolder("temp")) +
                           "/tmptranslate-\\d+-\\d+\\.srt for the translation could not be "
                           "written: File too large")
            .match(told)
            .hasMatch(),
        qPrintable(told));
    // The helper never started, and neither item got a translation.
    QVERIFY(helperCalls().isEmpty());
    QCOMPARE(translations(), (QStringList{"|", "|"}));
}

void TestMediaJobs::itemDeletedDuringTranslationIsSkipped()
{
    m_fixture->fillSubtitleRow({"One", "Two", "Three"});
    // The fake helper waits for this file to exist before it finishes.
    const QString release = m_work->filePath("release");
    // The fake helper writes its pid here when it starts, the sign that the job is now waiting.
    qputenv("FAKEHELPER_PIDFILE", m_work->filePath("helper.pid").toUtf8());
    qputenv("FAKEHELPER_GO_TOKEN", release.toUtf8());
    // Starts true, so if the poll never fires the check below fails.
    bool timelineTookInput = true;
    // Once the helper runs, the second subtitle goes; then the helper may end.
    QTimer poll;
    // The poll fires only because the job keeps the event loop turning while it waits for the
    // helper.
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!QFile::exists(m_work->filePath("helper.pid")))
            return;
        poll.stop();
        // Read while the helper runs: the panel must be disabled for the whole job.
        timelineTookInput = m_fixture->panel.panel->isEnabled();
        VESDKManager::CItemBaseInterface *second =
            *std::next(line()->SDKTracklist->getItemList()->begin());
        // The second item is removed mid-job, so its result must be skipped.
        line()->removeItem(second);
        QVERIFY(TestSupport::writeFile(release, "go"));
    });
    poll.start(10);
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    QVERIFY(m_media->translateSubtitleByHelper("es"));
    QVERIFY(!timelineTookInput);
    QVERIFY(m_fixture->panel.panel->isEnabled());
    QVERIFY2(responder.seenTexts().value(0).contains("2 subtitle(s) translated, 1 could not"),
             qPrintable(responder.seenTexts().join(" | ")));
    // The fake helper returns "[es] " before each source text. Only the two remaining items get
    // it.
    QCOMPARE(translations(), (QStringList{"es|[es] One", "es|[es] Three"}));
}

void TestMediaJobs::translatesWithTheRealHelper()
{
    const QString helper = TestSupport::appDir() + "/data/edgetts";
    QVERIFY(QFileInfo(helper).isExecutable());
    useHelper(helper);
    // Texts as people type them: blanks at a line's end, a final line feed, a
    // blank line, a line that reads like a time line.
    m_fixture->fillSubtitleRow({"Good morning", "The house \nis big", "The dog\n",
                                "The cat\n\nis black", "Score\n\n42", "10:30 --> 11:45 train"});
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    QVERIFY(m_media->translateSubtitleByHelper("es"));
    QVERIFY2(responder.seenTexts().value(0).contains("6 subtitle(s) translated."),
             qPrintable(responder.seenTexts().join(" | ")));
    const QStringList result = translations();
    const QStringList words{"buenos", "casa", "perro", "gato", "42", "tren"};
    QCOMPARE(result.size(), words.size());
    for (int i = 0; i < words.size(); ++i)
        QVERIFY2(result.at(i).startsWith("es|") &&
                     result.at(i).contains(words.at(i), Qt::CaseInsensitive),
                 qPrintable(result.join(" / ")));
}

void TestMediaJobs::closingTheWindowKillsTheHelperTree()
{
    qputenv("FAKEHELPER_PIDFILE", m_work->filePath("helper.pid").toUtf8());
    // The helper writes its pid and starts a child that writes its own. Both sleep 60 s, far
    // longer than QTRY_VERIFY waits, so only a kill ends them in time.
    qputenv("FAKEHELPER_SPAWN_CHILD", "1");
    qputenv("FAKEHELPER_CHILD_PIDFILE", m_work->filePath("child.pid").toUtf8());
    // The child leaves the helper's group: only a walk of the tree finds it.
    qputenv("FAKEHELPER_CHILD_NEW_GROUP", "1");
    qputenv("FAKEHELPER_SLEEP_MS", "60000");
    const QString input = m_work->filePath("in.wav");
    // A 1024-byte input for the helper.
    QVERIFY(TestSupport::writeFile(input, QByteArray(1024, '\0')));
    // The job's window; deleting it is what cancels the job.
    auto *window = new QWidget;
    window->resize(400, 300);
    window->show();
    // The window goes once the helper and its child are both there.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        // Once the child's pid file exists, both processes are running, and the window can go.
        if (QFile::exists(m_work->filePath("child.pid"))) {
            poll.stop();
            delete window;
        }
    });
    poll.start(20);
    // run returns only after the job ends, and it turns the event loop meanwhile so that the poll
    // can fire.
    const MediaJobProcess::Outcome outcome = MediaJobProcess::run(
        TestSupport::fakeHelperPath(),
        {"--action", "bcutasr", "--input", input, "--output", m_work->filePath("out.srt")}, window,
        "Generating", StepFailure::Program::Helper);
    QVERIFY(outcome.started);
    QVERIFY(outcome.cancelled);
    const qint64 helper = readAll(m_work->filePath("helper.pid")).trimmed().toLongLong();
    const qint64 child = readAll(m_work->filePath("child.pid")).trimmed().toLongLong();
    QVERIFY(helper > 0 && child > 0);
    // QTRY_VERIFY retries until the process is gone or its timeout passes; a zombie counts as
    // gone.
    QTRY_VERIFY(processGone(helper));
    QTRY_VERIFY(processGone(child));
    // A cancelled job leaves no result.
    QVERIFY(!QFile::exists(m_work->filePath("out.srt")));
}

int main(int argc, char *argv[])
{
    // Before the first thread: the small disks are the test's own.
    DiskFaults::enterOwnMountNamespace();
    QApplication application(argc, argv);
    TestMediaJobs test;
    // qExec runs the slots, and the command-line arguments can pick the tests or the output.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mediajobs.moc"
