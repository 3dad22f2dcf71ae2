/*
 * Drives the speech-to-subtitle pages end to end: GenVideoSubtitlesWidget with its
 * GenVideoSubtitleItemData rows, and OneClickGenVideoWidget. Clips come from ffmpeg, spoken ones
 * voiced by flite, and the helper is reached through the link data/edgetts in a temporary
 * application folder, pointing at the real helper or at a fake one steered by FAKEHELPER_*
 * variables: a call log, injected failures, a canned result, a go token that holds each call, a
 * pid file. init gives each test a fresh work folder and clears the output type and those
 * variables; cleanup deletes the page and folder and empties the main temp folder.
 */
#include "BatchPages.h"
#include "FakePrograms.h"
#include "TestSupport.h"

#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "tools/GenVideoSubtitleItemData.h"
#include "tools/GenVideoSubtitleItemWidget.h"
#include "tools/GenVideoSubtitlesWidget.h"
#include "tools/OneClickGenVideoItemData.h"
#include "tools/OneClickGenVideoWidget.h"
#include "widgets/LabelButton.h"
#include "widgets/MyTableListWidget.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

#include <atomic>

#include <sys/resource.h>

class TestSpeechToText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void outputNaming_data();
    void outputNaming();
    void languageChoiceResetsRowsAndRetranslationResetsLanguage();
    void spokenClipBecomesSubtitles();
    void spokenClipBecomesTranslatedSubtitles();
    void failingRecognitionAlternatesServicesThenFails_data();
    void failingRecognitionAlternatesServicesThenFails();
    void missingHelperEndsTheItemFailed();
    void stopRemovesWorkFilesAndRestartRunsAfresh();
    void helperGetsTheWindowsShareOfTheProcessor();
    void existingOutputIsReportedNotSucceeded();
    void deletingRunningItemKillsItsHelperAndStartsNext();
    void oneClickWritesSrtAndKeepsPace();
    void sameClipTwiceRunsAsTwoRows();
    void runTakesNothingLeftUnderItsNames();
    void outputThatCannotBeWrittenIsReported_data();
    void outputThatCannotBeWrittenIsReported();
    void clipInAFolderWithABackslash_data();
    void clipInAFolderWithABackslash();
    void outputThatCannotBeMadeIsSaidFirst_data();
    void outputThatCannotBeMadeIsSaidFirst();
    void rowsOfOneFileTryTheirOutputAtOnce();
    void longestNameIsWritten();

private:
    void useHelper(const QString &program);
    bool makeSpokenClip(const QString &path, const QString &text);
    GenVideoSubtitlesWidget *makePage(const QStringList &files);
    GenVideoSubtitleItemData *itemAt(int index) const;
    void chooseLanguage(const QString &code);
    QStringList helperCalls() const;

    QTemporaryDir m_app;
    // Made fresh in init and deleted in cleanup, so no test sees another's clips, logs or outputs.
    QTemporaryDir *m_work = nullptr;
    // The page under test; cleanup deletes it, so makePage and the one-click test store theirs
    // here.
    GenVideoSubtitlesWidget *m_page = nullptr;
};

void TestSpeechToText::initTestCase()
{
    // Resources, application names and skin are set once; the pages read them when built.
    halcrestInitResources();
    MyQtCustom::QCommonUtils::InitName(QStringLiteral("Velmorin"), QStringLiteral("Halcrest"));
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
    QVERIFY(m_app.isValid());
    // The data folder is where useHelper puts the helper link.
    QVERIFY(QDir().mkpath(m_app.filePath("data")));
    g_AppDirPath = m_app.path();
}

void TestSpeechToText::init()
{
    m_work = new QTemporaryDir;
    QVERIFY(m_work->isValid());
    // 0 writes outputs beside the clip, as outputNaming's rows show; several tests switch to 1, so
    // each test starts from 0.
    ToolsBaseWidget::s_outputType = 0;
    // Clears every variable a test may have set for the fake helper, then points its log at this
    // test's folder, where helperCalls reads it.
    for (const char *name :
         {"FAKEHELPER_LOG", "FAKEHELPER_FAIL_FIRST", "FAKEHELPER_OUTPUT_FROM", "FAKEHELPER_CONTROL",
          "FAKEHELPER_COUNTER", "FAKEHELPER_PIDFILE", "FAKEHELPER_GO_TOKEN"})
        qunsetenv(name);
    qputenv("FAKEHELPER_LOG", m_work->filePath("helper.log").toUtf8());
}

void TestSpeechToText::cleanup()
{
    delete m_page;
    m_page = nullptr;
    delete m_work;
    m_work = nullptr;
    // A folder answer of "" would be the working folder.
    const QString temp = MyQtCustom::QCommonUtils::GetMainTempFolder("temp");
    QVERIFY(!temp.isEmpty());
    // Empties the temp folder so leftovers cannot show up in a later test, several of which check
    // that it is empty.
    QDir(temp).removeRecursively();
}

void TestSpeechToText::useHelper(const QString &program)
{
    // The helper is a symbolic link; the old one is removed first, since QFile::link fails on an
    // existing name.
    const QString link = m_app.filePath("data/edgetts");
    QFile::remove(link);
    QVERIFY(QFile::link(program, link));
}

bool TestSpeechToText::makeSpokenClip(const QString &path, const QString &text)
{
    const QString speech = m_work->filePath("speech.wav");
    // flite speaks the text into a WAV with its slt voice; if it fails, no clip is made and false
    // is returned.
    if (TestSupport::runProgram("flite", {"-voice", "slt", "-t", text, "-o", speech}) != 0)
        return false;
    // A black 160x120, 10 fps picture under the speech, cut by -shortest to the sound's length,
    // encoded as H.264 with AAC.
    return TestSupport::makeMedia(path, {"-f", "lavfi", "-i", "color=c=black:s=160x120:r=10", "-i",
                                         speech, "-shortest", "-c:v", "libx264", "-c:a", "aac"});
}

GenVideoSubtitlesWidget *TestSpeechToText::makePage(const QStringList &files)
{
    m_page = new GenVideoSubtitlesWidget;
    // Shown, laid out, styled and given its texts, as a window is before use.
    m_page->resize(1100, 640);
    m_page->show();
    m_page->layoutWidgets();
    m_page->updateStyleSheet();
    m_page->retranslateUi();
    if (!files.isEmpty()) {
        // Rows appear only after the files are probed, so this waits for one row per file; on
        // timeout it only warns, and callers check items().size() themselves.
        m_page->addFiles(files);
        const int count = files.size();
        if (!FakePrograms::waitUntil([&] { return m_page->items().size() == count; }))
            qWarning("the probe gave no items");
    }
    return m_page;
}

GenVideoSubtitleItemData *TestSpeechToText::itemAt(int index) const
{
    // value() gives null past the end, and qobject_cast gives null for another item type.
    return qobject_cast<GenVideoSubtitleItemData *>(m_page->items().value(index));
}

void TestSpeechToText::chooseLanguage(const QString &code)
{
    // The combo box stores language codes as item data, so the entry is found by code; an unknown
    // code fails the test here.
    const int index = m_page->languageComboBox->findData(code);
    QVERIFY(index >= 0);
    m_page->languageComboBox->setCurrentIndex(index);
    // The change slot is called directly after the index is set.
    m_page->translateLangComboBox_slots();
}

QStringList TestSpeechToText::helperCalls() const
{
    // One line per helper call as the fake helper logs it, empty lines dropped.
    return QString::fromUtf8(FakePrograms::readAll(m_work->filePath("helper.log")))
        .split('\n', Qt::SkipEmptyParts);
}

void TestSpeechToText::outputNaming_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("fixedFolder");
    QTest::addColumn<QString>("output");
    // Rows map clip, language code and output mode to the SRT path: the code goes before ".srt",
    // every suffix of the name is dropped ("clip.mp4.mp4" gives "clip.srt"), and a name without
    // one just gains ".srt".
    QTest::newRow("beside, no language") << "/v/talk.mp4"
                                         << "" << false << "/v/talk.srt";
    QTest::newRow("beside, French") << "/v/talk.mp4"
                                    << "fr" << false << "/v/talk.fr.srt";
    QTest::newRow("suffix twice") << "/v/clip.mp4.mp4"
                                  << "" << false << "/v/clip.srt";
    // fixedFolder sets s_outputType to 1, which sends the output into s_outFolder, "/out".
    QTest::newRow("fixed folder") << "/v/talk.mkv"
                                  << "en" << true << "/out/talk.en.srt";
    QTest::newRow("no suffix") << "/v/talk"
                               << "" << false << "/v/talk.srt";
    // A backslash in the folder is kept as an ordinary character of the path.
    QTest::newRow("backslash in the folder") << "/v/p% \\ d/talk.mp4"
                                             << "" << false << "/v/p% \\ d/talk.srt";
}

void TestSpeechToText::outputNaming()
{
    QFETCH(QString, input);
    QFETCH(QString, code);
    QFETCH(bool, fixedFolder);
    QFETCH(QString, output);
    ToolsBaseWidget::s_outputType = fixedFolder ? 1 : 0;
    ToolsBaseWidget::s_outFolder = "/out";
    // outputPathFor reads the static output settings, so they are set just before.
    QCOMPARE(GenVideoSubtitleItemData::outputPathFor(input, code), output);
}

void TestSpeechToText::languageChoiceResetsRowsAndRetranslationResetsLanguage()
{
    GenVideoSubtitlesWidget *page = makePage({});
    // Twelve entries, "Auto" first and "ja" at index 4.
    QCOMPARE(page->languageComboBox->count(), 12);
    QCOMPARE(page->languageComboBox->itemText(0), QStringLiteral("Auto"));
    QCOMPARE(page->languageComboBox->itemData(4).toString(), QStringLiteral("ja"));
    // Hidden while the list is empty, shown once rows are added.
    QVERIFY(page->languageComboBox->isHidden());
    // These clips are never made, so the run below ends each row failed.
    page->addItemsFromPaths({m_work->filePath("a.mp4"), m_work->filePath("b.mp4")});
    QVERIFY(!page->languageComboBox->isHidden());
    page->convertButton_slots();
    // Waits until the second row has failed, so both rows carry a finished state for the language
    // change to reset.
    QVERIFY(FakePrograms::waitUntil([&] { return itemAt(1)->state == VoiceData::StateFailed; }));

    // Choosing a language sets g_GenVideoLanguage and returns every row to StateNew, ready to run
    // again.
    chooseLanguage("fr");
    QCOMPARE(g_GenVideoLanguage, QStringLiteral("fr"));
    QCOMPARE(itemAt(0)->state, int(VoiceData::StateNew));
    QCOMPARE(itemAt(1)->state, int(VoiceData::StateNew));
    // Retranslating clears the language and brings the combo box back to its first entry.
    page->retranslateUi();
    QCOMPARE(g_GenVideoLanguage, QString());
    QCOMPARE(page->languageComboBox->currentIndex(), 0);
    // The hint names the only speech language recognised offline.
    QVERIFY(page->helpNoteLabel->text().contains("in English only"));
    QVERIFY(!page->helpNoteLabel->text().contains("Chinese"));
}

void TestSpeechToText::spokenClipBecomesSubtitles()
{
    // The real helper from the application folder, not the fake one.
    useHelper(TestSupport::appDir() + "/data/edgetts");
    const QString clip = m_work->filePath("talk.mp4");
    // Spoken English, so recognition has words to find, "test" among them.
    QVERIFY(makeSpokenClip(clip, "Hello world. This is a short test of speech."));
    GenVideoSubtitlesWidget *page = makePage({clip});
    QCOMPARE(page->items().size(), 1);
    // The probe read a length for the clip.
    QVERIFY(itemAt(0)->duration > 0);
    // The spy exists before the run starts, so the finish cannot be missed.
    QSignalSpy ends(itemAt(0), &VoiceData::convertfinished);
    page->convertButton_slots();
    QVERIFY(FakePrograms::waitUntil([&] { return !ends.isEmpty(); }));
    QCOMPARE(itemAt(0)->state, int(VoiceData::StateDone));
    const QByteArray srt = FakePrograms::readAll(m_work->filePath("talk.srt"));
    // The result must hold subtitle blocks with timings and the spoken word.
    QVERIFY2(GenVideoSubtitleItemData::hasSubtitleBlocks(srt), srt.constData());
    QVERIFY(srt.contains(" --> "));
    QVERIFY(QString::fromUtf8(srt).contains("test", Qt::CaseInsensitive));
    // The step results are gone; the row says so.
    QVERIFY(!QFileInfo::exists(itemAt(0)->wavPath()));
    QVERIFY(!QFileInfo::exists(itemAt(0)->srtPath()));
    // The row's widget is looked up through the item it shows.
    auto *row = qobject_cast<VoiceItemWidget *>(page->itemList->searchMyTableItemWidget(itemAt(0)));
    QVERIFY(row);
    QCOMPARE(row->statusLabel->text(), QStringLiteral("Success"));
    // The convert button is visible again after the run.
    QVERIFY(page->convertButton->isVisible());
}

void TestSpeechToText::spokenClipBecomesTranslatedSubtitles()
{
    useHelper(TestSupport::appDir() + "/data/edgetts");
    const QString clip = m_work->filePath("talk.mp4");
    QVERIFY(makeSpokenClip(clip, "Good morning. The house is big."));
    GenVideoSubtitlesWidget *page = makePage({clip});
    // Spanish is chosen, so the output is talk.es.srt and no talk.srt is made.
    chooseLanguage("es");
    QSignalSpy ends(itemAt(0), &VoiceData::convertfinished);
    page->convertButton_slots();
    QVERIFY(FakePrograms::waitUntil([&] { return !ends.isEmpty(); }));
    QCOMPARE(itemAt(0)->state, int(VoiceData::StateDone));
    QVERIFY(!QFileInfo::exists(m_work->filePath("talk.srt")));
    const QByteArray srt = FakePrograms::readAll(m_work->filePath("talk.es.srt"));
    QVERIFY2(GenVideoSubtitleItemData::hasSubtitleBlocks(srt), srt.constData());
    // The blocks hold the translation alone.
    QVERIFY2(!QString::fromUtf8(srt).contains("morning", Qt::CaseInsensitive), srt.constData());
    // The translation's intermediate JSON is removed as well.
    QVERIFY(!QFileInfo::exists(itemAt(0)->jsonPath()));
}

void TestSpeechToText::failingRecognitionAlternatesServicesThenFails_data()
{
    QTest::addColumn<QString>("behaviour");
    QTest::addColumn<QString>("shown");
    // "fail" makes every call fail; the shown message names call 6, the last one made.
    QTest::newRow("helper fails") << "fail"
                                  << "Failed: fakehelper: injected failure of call 6";
    // An empty result and one whose block has no timing line both count as no subtitles.
    QTest::newRow("empty result") << "empty"
                                  << "Failed: The speech recognition gave no subtitles";
    QTest::newRow("result without blocks") << "garbage"
                                           << "Failed: The speech recognition gave no subtitles";
}

void TestSpeechToText::failingRecognitionAlternatesServicesThenFails()
{
    QFETCH(QString, behaviour);
    QFETCH(QString, shown);
    useHelper(TestSupport::fakeHelperPath());
    if (behaviour == "fail") {
        // FAKEHELPER_FAIL_FIRST at 1000 makes more calls fail than the six made, and the counter
        // file lets the helper number its calls.
        qputenv("FAKEHELPER_FAIL_FIRST", "1000");
        qputenv("FAKEHELPER_COUNTER", m_work->filePath("counter").toUtf8());
    } else {
        const QString result = m_work->filePath("result.srt");
        QFile file(result);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An empty file for "empty"; a block without a timing line for "garbage".
        if (behaviour == "garbage")
            file.write("1\nno timing here\n\n");
        file.close();
        // The fake helper answers every call with this file's content.
        qputenv("FAKEHELPER_OUTPUT_FROM", result.toUtf8());
    }
    const QString clip = m_work->filePath("talk.mp4");
    // A one-second 440 Hz tone as the clip's only stream.
    QVERIFY(TestSupport::makeMedia(clip, {"-f", "lavfi", "-i", "sine=frequency=440:duration=1"}));
    GenVideoSubtitlesWidget *page = makePage({clip});
    QSignalSpy ends(itemAt(0), &VoiceData::convertfinished);
    page->convertButton_slots();
    QVERIFY(FakePrograms::waitUntil([&] { return !ends.isEmpty(); }));
    // Retries do not end the item on the way: it finishes once.
    QCOMPARE(ends.count(), 1);
    QCOMPARE(itemAt(0)->state, int(VoiceData::StateFailed));
    QStringList services;
    // The second word of each logged call is the service; traced, six calls alternate bcutasr and
    // jianyingasr, three each, before the item fails.
    for (const QString &call : helperCalls())
        services << call.section(' ', 1, 1);
    QCOMPARE(services, (QStringList{"bcutasr", "jianyingasr", "bcutasr", "jianyingasr", "bcutasr",
                                    "jianyingasr"}));
    QVERIFY(!QFileInfo::exists(itemAt(0)->wavPath()));
    QVERIFY(!QFileInfo::exists(m_work->filePath("talk.srt")));
    // retryCount is back at 0 once the item has failed.
    QCOMPARE(itemAt(0)->retryCount, 0);
    auto *row = qobject_cast<VoiceItemWidget *>(page->itemList->searchMyTableItemWidget(itemAt(0)));
    // Row text and tooltip both carry the full reason.
    QCOMPARE(row->statusLabel->text(), shown);
    QCOMPARE(row->statusLabel->toolTip(), shown);
}

void TestSpeechToText::missingHelperEndsTheItemFailed()
{
    // No helper at data/edgetts at all.
    QFile::remove(m_app.filePath("data/edgetts"));
    const QString clip = m_work->filePath("talk.mp4");
    QVERIFY(TestSupport::makeMedia(clip, {"-f", "lavfi", "-i", "sine=frequency=440:duration=1"}));
    GenVideoSubtitlesWidget *page = makePage({clip});
    QSignalSpy ends(itemAt(0), &VoiceData::convertfinished);
    page->convertButton_slots();
    QVERIFY(FakePrograms::waitUntil([&] { return !ends.isEmpty(); }));
    // Waits further for the item to settle, so the count below would also catch a second finish.
    QVERIFY(FakePrograms::waitUntilSettled(itemAt(0)));
    QCOMPARE(ends.count(), 1);
    QCOMPARE(itemAt(0)->state, int(VoiceData::StateFailed));
    QVERIFY(page->convertButton->isVisible());
    auto *row = qobject_cast<VoiceItemWidget *>(page->itemList->searchMyTableItemWidget(itemAt(0)));
    QCOMPARE(row->statusLabel->text(), QStringLiteral("Failed: The helper program is missing"));
}

void TestSpeechToText::stopRemovesWorkFilesAndRestartRunsAfresh()
{
    useHelper(TestSupport::fakeHelperPath());
    // A go token that never comes: the helper runs until it is stopped.
    const QString control = m_work->filePath("control");
    // The control file hands the helper its go token by path; "never" names a file nobody creates.
    QVERIFY(TestSupport::writeFile(
        control, "FAKEHELPER_GO_TOKEN=" + m_work->filePath("never").toUtf8() + "\n"));
    qputenv("FAKEHELPER_CONTROL", control.toUtf8());
    // The helper writes its process id here, so the test can check later that it is gone.
    qputenv("FAKEHELPER_PIDFILE", m_work->filePath("helper.pid").toUtf8());
    const QString clip = m_work->filePath("talk.mp4");
    QVERIFY(TestSupport::makeMedia(clip, {"-f", "lavfi", "-i", "sine=frequency=440:duration=1"}));
    GenVideoSubtitlesWidget *page = makePage({clip});
    GenVideoSubtitleItemData *item = itemAt(0);
    page->convertButton_slots();
    // Both together: the row is in recognition and the helper has started and written its id.
    QVERIFY(FakePrograms::waitUntil([&] {
        return item->stage == VoiceData::StageRecognition &&
               QFileInfo::exists(m_work->filePath("helper.pid"));
    }));
    const qint64 helperPid = FakePrograms::readAll(m_work->filePath("helper.pid")).toLongLong();
    // Progress has moved, so the stop below can be seen to reset it.
    QVERIFY(item->progress > 0);
    // What the real helper, killed outright, leaves beside its output: its
    // engine's folder and its result's temporary file.
    const QString partial = VoiceData::partialPathFor(item->srtPath());
    QVERIFY(TestSupport::writeFile(partial + ".engine/model", "weights"));
    QVERIFY(TestSupport::writeFile(partial + ".Xq3f9a", "half"));

    QSignalSpy stopEnd(item, &VoiceData::convertfinished);
    // Aborting sets Stopped and progress 0 at once, before the helper has ended.
    page->abortButton_slots();
    QCOMPARE(item->state, int(VoiceData::StateStopped));
    QCOMPARE(item->progress, 0);
    // The window does not wait for the helper: its end is reported once it is gone.
    QVERIFY(FakePrograms::waitUntil([&] { return !stopEnd.isEmpty(); }));
    // The helper process is killed, not left running.
    QVERIFY(!FakePrograms::processAlive(helperPid));
    // Nothing of the stopped job stays in the work folder.
    QVERIFY(!QFileInfo::exists(item->wavPath()));
    // Hidden entries included, the temp folder is empty, so the extracted sound and other work
    // files are gone.
    QCOMPARE(QDir(MyQtCustom::QCommonUtils::GetMainTempFolder("temp"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    // Neither the step's SRT nor its partial path remains.
    QVERIFY(!QFileInfo::exists(item->srtPath()));
    QVERIFY(!QFileInfo::exists(VoiceData::partialPathFor(item->srtPath())));
    auto *row = qobject_cast<VoiceItemWidget *>(page->itemList->searchMyTableItemWidget(item));
    QCOMPARE(row->statusLabel->text(), QStringLiteral("Stopped"));
    QVERIFY(page->convertButton->isVisible());

    // Without the control file the helper no longer waits, so the restart runs through.
    QFile::remove(control);
    QSignalSpy ends(item, &VoiceData::convertfinished);
    // Restarted from the row's own start button.
    row->startButton_slots();
    QVERIFY(FakePrograms::waitUntil([&] { return !ends.isEmpty(); }));
    QCOMPARE(item->state, int(VoiceData::StateDone));
    // The sound was extracted again for the second recognition call.
    const QStringList calls = helperCalls();
    // One logged call from the stopped run and one from the restart.
    QCOMPARE(calls.size(), 2);
    QVERIFY(calls.at(1).contains("--action bcutasr"));
    QVERIFY(FakePrograms::readAll(m_work->filePath("talk.srt")).contains("fake helper"));
}

void TestSpeechToText::helperGetsTheWindowsShareOfTheProcessor()
{
    useHelper(TestSupport::fakeHelperPath());
    // Every helper call waits for this token, which keeps the helper running while its priority is
    // read.
    const QString token = m_work->filePath("go");
    qputenv("FAKEHELPER_GO_TOKEN", token.toUtf8());
    const QString clip = m_work->filePath("talk.mp4");
    QVERIFY(TestSupport::makeMedia(clip, {"-f", "lavfi", "-i", "sine=frequency=440:duration=1"}));
    GenVideoSubtitlesWidget *page = makePage({clip});
    GenVideoSubtitleItemData *item = itemAt(0);
    QSignalSpy ends(item, &VoiceData::convertfinished);
    page->convertButton_slots();
    // Waits until the helper process runs in the recognition step.
    QVERIFY(FakePrograms::waitUntil([&] {
        return item->stage == VoiceData::StageRecognition &&
               item->process.state() == QProcess::Running;
    }));
    // A nicer helper gets next to nothing of a busy machine's processors, and
    // the user waits many times as long for the subtitles.
    QCOMPARE(FakePrograms::niceness(item->process.processId()), ::getpriority(PRIO_PROCESS, 0));
    // Releases the held call so the run can finish.
    QVERIFY(FakePrograms::letOneCallGoOn(token));
    QVERIFY(FakePrograms::waitUntil([&] { return !ends.isEmpty(); }));
    QCOMPARE(item->state, int(VoiceData::StateDone));
}

void TestSpeechToText::deletingRunningItemKillsItsHelperAndStartsNext()
{
    useHelper(TestSupport::fakeHelperPath());
    // Every call waits on a token that never comes, so the rows stay running until deleted or
    // aborted.
    const QString control = m_work->filePath("control");
    QVERIFY(TestSupport::writeFile(
        control, "FAKEHELPER_GO_TOKEN=" + m_work->filePath("never").toUtf8() + "\n"));
    qputenv("FAKEHELPER_CONTROL", control.toUtf8());
    QStringList clips;
    for (const char *name : {"one.mp4", "two.mp4", "three.mp4"}) {
        clips << m_work->filePath(name);
        QVERIFY(TestSupport::makeMedia(clips.last(),
                                       {"-f", "lavfi", "-i", "sine=frequency=440:duration=1"}));
    }
    GenVideoSubtitlesWidget *page = makePage(clips);
    page->convertButton_slots();
    GenVideoSubtitleItemData *first = itemAt(0);
    QVERIFY(FakePrograms::waitUntil([&] {
        return first->stage == VoiceData::StageRecognition &&
               first->process.state() == QProcess::Running;
    }));
    // Kept to check, after the deletion, that this helper is gone.
    const qint64 helperPid = first->process.processId();
    // The third row is still queued.
    QCOMPARE(itemAt(2)->state, int(VoiceData::StateWaiting));

    // Deleting the running first row must kill its helper and let a queued row start.
    page->ItemDeleted_slots(first);
    QCOMPARE(page->items().size(), 2);
    QVERIFY(FakePrograms::waitUntil([&] {
        return !FakePrograms::processAlive(helperPid) &&
               itemAt(1)->state == VoiceData::StateRunning;
    }));
    // After deletion the list is two.mp4 and three.mp4, and the row that was waiting now runs.
    QCOMPARE(itemAt(1)->fileName, QStringLiteral("three.mp4"));
    QCOMPARE(itemAt(1)->state, int(VoiceData::StateRunning));
    // Aborts the remaining rows, whose helpers never get their token.
    page->abortButton_slots();
}

void TestSpeechToText::existingOutputIsReportedNotSucceeded()
{
    useHelper(TestSupport::fakeHelperPath());
    const QString clip = m_work->filePath("talk.mp4");
    QVERIFY(TestSupport::makeMedia(clip, {"-f", "lavfi", "-i", "sine=frequency=440:duration=1"}));
    // A file at the output's name that the job did not make.
    QFile existing(m_work->filePath("talk.srt"));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("someone else's file");
    existing.close();
    GenVideoSubtitlesWidget *page = makePage({clip});
    QSignalSpy ends(itemAt(0), &VoiceData::convertfinished);
    page->convertButton_slots();
    // No wait: the existing file is found as the run starts and the item ends failed at once,
    // before any helper call.
    QCOMPARE(ends.count(), 1);
    QCOMPARE(itemAt(0)->state, int(VoiceData::StateFailed));
    QVERIFY(helperCalls().isEmpty());
    // The existing file keeps its content.
    QCOMPARE(FakePrograms::readAll(m_work->filePath("talk.srt")),
             QByteArray("someone else's file"));
    auto *row = qobject_cast<VoiceItemWidget *>(page->itemList->searchMyTableItemWidget(itemAt(0)));
    QCOMPARE(row->statusLabel->text(), QStringLiteral("Failed: Output file exists"));

    // Another language names another file, which the job does write.
    chooseLanguage("de");
    page->convertButton_slots();
    QVERIFY(FakePrograms::waitUntil([&] { return ends.count() == 2; }));
    QCOMPARE(itemAt(0)->state, int(VoiceData::StateDone));
    // The translated output holds the helper's text marked with the language code.
    QVERIFY(FakePrograms::readAll(m_work->filePath("talk.de.srt")).contains("[de] Hello"));
}

void TestSpeechToText::oneClickWritesSrtAndKeepsPace()
{
    useHelper(TestSupport::fakeHelperPath());
    const QString clip = m_work->filePath("talk.mp4");
    QVERIFY(TestSupport::makeMedia(clip, {"-f", "lavfi", "-i", "sine=frequency=440:duration=1"}));
    // Kept in m_page so cleanup deletes it.
    auto *page = new OneClickGenVideoWidget;
    m_page = page;
    page->resize(1100, 640);
    page->layoutWidgets();
    page->retranslateUi();
    // The one-click page has a help note of its own.
    QVERIFY(page->helpNoteLabel->text().contains("Music type videos"));
    page->addItemsFromPaths({clip});
    auto *item = qobject_cast<OneClickGenVideoItemData *>(page->items().value(0));
    QVERIFY(item);

    // Half pace past the step's mark, and a stop just above 9800.
    item->stage = VoiceData::StageRecognition;
    // Traced: from 6800 one tick adds 2 and the next 1, giving 6803; from 9800 two ticks add only
    // 1 together, giving 9801.
    item->progress = 6800;
    item->m_timer_slots();
    QCOMPARE(item->progress, 6802);
    item->m_timer_slots();
    QCOMPARE(item->progress, 6803);
    item->progress = 9800;
    item->m_timer_slots();
    item->m_timer_slots();
    QCOMPARE(item->progress, 9801);

    // Reset before the real run so the ticks above do not carry over.
    item->progress = 0;
    QSignalSpy ends(item, &VoiceData::convertfinished);
    page->convertButton_slots();
    QVERIFY(FakePrograms::waitUntil([&] { return !ends.isEmpty(); }));
    QCOMPARE(item->state, int(VoiceData::StateDone));
    // Written beside the clip as talk.srt, as s_outputType 0 gives.
    QCOMPARE(item->outputPath, m_work->filePath("talk.srt"));
    QVERIFY(FakePrograms::readAll(item->outputPath).contains("fake helper"));
}

void TestSpeechToText::sameClipTwiceRunsAsTwoRows()
{
    useHelper(TestSupport::fakeHelperPath());
    const QString token = m_work->filePath("go");
    qputenv("FAKEHELPER_GO_TOKEN", token.toUtf8());
    const QString clip = m_work->filePath("talk.mp4");
    QVERIFY(TestSupport::makeMedia(clip, {"-f", "lavfi", "-i", "sine=frequency=440:duration=1"}));
    // The same path twice still makes two rows.
    GenVideoSubtitlesWidget *page = makePage({clip, clip});
    QCOMPARE(page->items().size(), 2);
    // Finds the widget that shows an item through the list's lookup.
    const auto rowOf = [page](VoiceData *item) {
        return qobject_cast<VoiceItemWidget *>(page->itemList->searchMyTableItemWidget(item));
    };

    // The first row writes beside the clip; the second, started while the
    // first recognises, into another folder.
    rowOf(itemAt(0))->startButton_slots();
    // The first row's helper call is logged before the output setting changes.
    QVERIFY(FakePrograms::waitUntil([&] { return helperCalls().size() == 1; }));
    QTemporaryDir elsewhere;
    // The output setting is switched between the two starts, so the second row writes into the
    // other folder.
    ToolsBaseWidget::s_outputType = 1;
    ToolsBaseWidget::s_outFolder = elsewhere.path();
    rowOf(itemAt(1))->startButton_slots();
    QVERIFY(FakePrograms::waitUntil([&] { return helperCalls().size() == 2; }));
    // The first row to end cleans up after itself, and only after itself.
    QVERIFY(FakePrograms::endOneAtATime({itemAt(0), itemAt(1)}, token));
    QCOMPARE(itemAt(0)->state, int(VoiceData::StateDone));
    QCOMPARE(itemAt(1)->state, int(VoiceData::StateDone));
    // Both outputs hold the whole helper result, so one row's clean-up touched none of the other's
    // files.
    for (const QString &output : {m_work->filePath("talk.srt"), elsewhere.filePath("talk.srt")}) {
        const QByteArray srt = FakePrograms::readAll(output);
        QVERIFY2(srt.contains("Hello from the fake helper.") &&
                     srt.contains("This is the second block."),
                 qPrintable(output));
    }
    // The temp folder is empty once both rows have ended.
    QCOMPARE(QDir(MyQtCustom::QCommonUtils::GetMainTempFolder("temp"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

void TestSpeechToText::runTakesNothingLeftUnderItsNames()
{
    useHelper(TestSupport::fakeHelperPath());
    const QString clip = m_work->filePath("talk.mp4");
    QVERIFY(TestSupport::makeMedia(clip, {"-f", "lavfi", "-i", "sine=frequency=440:duration=1"}));
    GenVideoSubtitlesWidget *page = makePage({clip});
    GenVideoSubtitleItemData *item = itemAt(0);
    // A program that had this one's process id before left a sound file
    // under the row's name.
    QVERIFY(TestSupport::writeFile(item->wavPath(), QByteArray(4096, '\0')));
    QSignalSpy ends(item, &VoiceData::convertfinished);
    page->convertButton_slots();
    // The run begins with the extraction of its own sound.
    QCOMPARE(item->stage, int(VoiceData::StageAudio));
    QVERIFY(FakePrograms::waitUntil([&] { return !ends.isEmpty(); }));
    QCOMPARE(item->state, int(VoiceData::StateDone));
}

void TestSpeechToText::outputThatCannotBeWrittenIsReported_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("shown"); // goes on with the output path and the reason
    // The logged line goes on with the step's result and the output path.
    QTest::addColumn<QString>("logged");
    // Without a language only recognition runs and its SRT is copied out; with one, the
    // translation's JSON is converted to SRT at the output.
    QTest::newRow("recognised text") << ""
                                     << "Failed: The subtitle file cannot be written to "
                                     << "Copy failed: ";
    QTest::newRow("translation") << "de"
                                 << "Failed: The translated subtitles cannot be written to "
                                 << "Convert json to srt failed: ";
}

void TestSpeechToText::outputThatCannotBeWrittenIsReported()
{
    QFETCH(QString, code);
    QFETCH(QString, shown);
    QFETCH(QString, logged);
    useHelper(TestSupport::fakeHelperPath());
    const QString token = m_work->filePath("go");
    qputenv("FAKEHELPER_GO_TOKEN", token.toUtf8());
    const QString clip = m_work->filePath("talk.mp4");
    QVERIFY(TestSupport::makeMedia(clip, {"-f", "lavfi", "-i", "sine=frequency=440:duration=1"}));
    GenVideoSubtitlesWidget *page = makePage({clip});
    chooseLanguage(code);
    // Deep enough that the row has no room for the whole message.
    const QString out =
        m_work->filePath(QString("Holiday videos of the summer/").repeated(5) + "out");
    QVERIFY(QDir().mkpath(out));
    ToolsBaseWidget::s_outputType = 1;
    ToolsBaseWidget::s_outFolder = out;
    // Collects log lines from here on, for the logged failure checked below.
    const BatchPages::LogLines log;
    QSignalSpy ends(itemAt(0), &VoiceData::convertfinished);
    page->convertButton_slots();
    // Waits for the first helper call, so the output folder is replaced while the job is under
    // way.
    QVERIFY(FakePrograms::waitUntil([&] { return helperCalls().size() == 1; }));
    // The chosen output folder becomes a file while the helper works:
    // nothing can be written into it any more.
    QVERIFY(QDir(out).removeRecursively());
    QVERIFY(TestSupport::writeFile(out, "mine"));
    // One released call when there is only recognition, two when a translation follows.
    for (int call = 0; call < (code.isEmpty() ? 1 : 2); ++call)
        QVERIFY(FakePrograms::letOneCallGoOn(token));
    QVERIFY(FakePrograms::waitUntil([&] { return !ends.isEmpty(); }));
    QCOMPARE(itemAt(0)->state, int(VoiceData::StateFailed));
    // The tooltip holds the whole message: the prefix, the output path and the system's reason.
    QCOMPARE(BatchPages::statusTip(page, itemAt(0)),
             shown + itemAt(0)->outputPath + ": Not a directory");
    // The row shows why, what it was about giving way.
    const QString line = BatchPages::statusShown(page, itemAt(0));
    // U+2026 is the ellipsis where the row's text was shortened, keeping the start and the reason.
    QVERIFY2(line.startsWith("Failed: ") && line.contains(QChar(0x2026)) &&
                 line.endsWith(": Not a directory"),
             qPrintable(line));
    // The logged line names the step result that was to go to the output: the SRT after
    // recognition, the JSON after translation.
    const QString stepResult = code.isEmpty() ? itemAt(0)->srtPath() : itemAt(0)->jsonPath();
    const QString logLine = logged + stepResult + " -> " + itemAt(0)->outputPath;
    QVERIFY2(log.lines().contains(logLine), qPrintable(log.lines().join('\n')));
    // The file that took the folder's place keeps its content, and no work files stay behind.
    QCOMPARE(FakePrograms::readAll(out), QByteArray("mine"));
    QCOMPARE(QDir(MyQtCustom::QCommonUtils::GetMainTempFolder("temp"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

void TestSpeechToText::clipInAFolderWithABackslash_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("outputName");
    QTest::newRow("recognised text") << ""
                                     << "talk.srt";
    QTest::newRow("translation") << "es"
                                 << "talk.es.srt";
}

void TestSpeechToText::clipInAFolderWithABackslash()
{
    QFETCH(QString, code);
    QFETCH(QString, outputName);
    useHelper(TestSupport::appDir() + "/data/edgetts");
    // A backslash is part of a name here, as any other character.
    const QString folder = m_work->filePath("p% \\ d");
    QVERIFY(QDir().mkpath(folder));
    const QString clip = folder + "/talk.mp4";
    QVERIFY(makeSpokenClip(clip, "Good morning. The house is big."));
    GenVideoSubtitlesWidget *page = makePage({clip});
    QCOMPARE(page->items().size(), 1);
    chooseLanguage(code);
    // convertAndWaitFor starts the row and waits for its end.
    QVERIFY(BatchPages::convertAndWaitFor(page, itemAt(0)));
    QCOMPARE(BatchPages::statusShown(page, itemAt(0)), QStringLiteral("Success"));
    QCOMPARE(itemAt(0)->outputPath, folder + "/" + outputName);
    const QByteArray srt = FakePrograms::readAll(folder + "/" + outputName);
    QVERIFY2(GenVideoSubtitleItemData::hasSubtitleBlocks(srt), srt.constData());
    // No folder was made where the name would part at the backslash.
    QCOMPARE(QDir(m_work->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{"p% \\ d"});
}

void TestSpeechToText::outputThatCannotBeMadeIsSaidFirst_data()
{
    QTest::addColumn<QString>("clipName");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("folderIsAFile");
    QTest::addColumn<QString>("shown");
    // 254 bytes: the clip's name is allowed, its translation's is not.
    QTest::newRow("name too long") << QString(250, 'n') + ".mp4"
                                   << "de" << false << "Failed: File name too long";
    // The fixed output folder is a regular file, so nothing can be made inside it.
    QTest::newRow("output folder is a file") << "talk.mp4"
                                             << "" << true << "Failed: Not a directory";
}

void TestSpeechToText::outputThatCannotBeMadeIsSaidFirst()
{
    QFETCH(QString, clipName);
    QFETCH(QString, code);
    QFETCH(bool, folderIsAFile);
    QFETCH(QString, shown);
    useHelper(TestSupport::fakeHelperPath());
    const QString clip = m_work->filePath(clipName);
    QVERIFY(TestSupport::makeMedia(clip, {"-f", "lavfi", "-i", "sine=frequency=440:duration=1"}));
    GenVideoSubtitlesWidget *page = makePage({clip});
    QCOMPARE(page->items().size(), 1);
    chooseLanguage(code);
    const QString notAFolder = m_work->filePath("not-a-folder");
    // Only for that row the outputs go to a fixed folder that is in fact a file.
    if (folderIsAFile) {
        QVERIFY(TestSupport::writeFile(notAFolder, "mine"));
        ToolsBaseWidget::s_outputType = 1;
        ToolsBaseWidget::s_outFolder = notAFolder;
    }
    // The problem is found before any work: the run ends failed with the system's reason.
    QVERIFY(BatchPages::convertAndWaitFor(page, itemAt(0)));
    // Waits for the item to settle, so a late step would still show in the checks below.
    QVERIFY(FakePrograms::waitUntilSettled(itemAt(0)));
    QCOMPARE(itemAt(0)->state, int(VoiceData::StateFailed));
    QCOMPARE(BatchPages::statusTip(page, itemAt(0)), shown);
    // Said before anything was extracted, recognised or translated.
    QVERIFY(helperCalls().isEmpty());
    QCOMPARE(QDir(MyQtCustom::QCommonUtils::GetMainTempFolder("temp"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
    if (folderIsAFile)
        QCOMPARE(FakePrograms::readAll(notAFolder), QByteArray("mine"));
}

void TestSpeechToText::longestNameIsWritten()
{
    useHelper(TestSupport::fakeHelperPath());
    // 254 bytes, and so is the output's name: the system takes both.
    const QString name = QString(250, 'n');
    const QString clip = m_work->filePath(name + ".mp4");
    QVERIFY(TestSupport::makeMedia(clip, {"-f", "lavfi", "-i", "sine=frequency=440:duration=1"}));
    GenVideoSubtitlesWidget *page = makePage({clip});
    QCOMPARE(page->items().size(), 1);
    QVERIFY(BatchPages::convertAndWaitFor(page, itemAt(0)));
    QCOMPARE(BatchPages::statusShown(page, itemAt(0)), QStringLiteral("Success"));
    QVERIFY(FakePrograms::readAll(m_work->filePath(name + ".srt")).contains("fake helper"));
    // Only the clip and its SRT bear the name, hidden files included, so nothing temporary under a
    // longer name was left.
    QCOMPARE(QDir(m_work->path()).entryList({name + "*"}, QDir::Files | QDir::Hidden),
             (QStringList{name + ".mp4", name + ".srt"}));
}

void TestSpeechToText::rowsOfOneFileTryTheirOutputAtOnce()
{
    // Two rows of one file start together and each tries, on a worker of its
    // own, whether its output can be made: neither may find the other's try
    // in the way, nor a file at the output's name.
    const QString output = m_work->filePath("film.srt");
    // Counts refusals from both threads together.
    std::atomic<int> refused{0};
    std::atomic<bool> nameTaken{false};
    // Each pass asks outputProblem whether the output can be made, then checks no file stays at
    // the name; 500 passes per thread give the two many chances to overlap.
    const auto tryMany = [&] {
        for (int i = 0; i < 500; ++i) {
            if (!GenVideoSubtitleItemData::outputProblem(output).isEmpty())
                ++refused;
            if (QFileInfo::exists(output))
                nameTaken = true;
        }
    };
    // One copy runs on the global thread pool while the other runs here, so the checks interleave.
    QFuture<void> other = QtConcurrent::run(tryMany);
    tryMany();
    other.waitForFinished();
    // No pass may be refused, and no file may be seen at the output's name.
    QCOMPARE(refused.load(), 0);
    QVERIFY(!nameTaken.load());
    // The folder holds no files at the end, hidden ones included, so no trial file stays.
    QCOMPARE(QDir(m_work->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

QTEST_MAIN(TestSpeechToText)
#include "tst_speechtotext.moc"
