/*
 * Runs Qt Test checks on the subtitle translation page. Each test builds a
 * TranstalteSubtitlesWidget over SRT files written into its own temporary work folder, starts the
 * jobs with convertButton_slots, and then checks item states, output files, status text and the
 * helper program's log. The helper is whatever the data/edgetts link under the temporary app
 * folder points to. useHelper repoints that link, by default to a fake helper that FAKEHELPER_*
 * environment variables steer and that writes one line per call to helper.log. initTestCase sets
 * process-wide state once, and init and cleanup give every test a fresh work folder, reset shared
 * statics and environment, and empty the main temp folder.
 */
#include "BatchPages.h"
#include "FakePrograms.h"
#include "TestSupport.h"

#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "common/SrtFormat.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "tools/GenVideoSubtitleItemData.h"
#include "tools/TranslateSubtitleItemData.h"
#include "tools/TranstalteSubtitlesWidget.h"
#include "tools/VoiceItemWidget.h"
#include "widgets/BgIconTextButton.h"
#include "widgets/LabelButton.h"
#include "widgets/MyTableListWidget.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <cerrno>
#include <cstring>

// Qt Test runs each private slot as a test, calling init before it and cleanup after it; a slot
// ending in _data supplies the rows for the test of the same name.
class TestTranslateTool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void namingTable_data();
    void namingTable();
    void pageOffersElevenLanguagesAndResetsToChinese();
    void translatesIntoTheChosenLanguage();
    void inputIsCopiedAfreshForEachJob();
    void missingInputFailsTheItem();
    void failingHelperAlternatesServicesThenFails();
    void existingOutputIsDoneAtOnce();
    void realHelperTranslatesIntoSpanish();
    void sameFileTwiceRunsAsTwoRows();
    void startUpCleanUpSparesTheRunningJob();
    void stopWhileTheInputIsCopiedStartsNoHelper();
    void outputThatCannotBeWrittenIsReported_data();
    void outputThatCannotBeWrittenIsReported();
    void fileInAFolderWithABackslash();
    void outputThatCannotBeMadeIsSaidFirst_data();
    void outputThatCannotBeMadeIsSaidFirst();
    void longestNameIsWritten();
    void copyOfTheInputIsWholeOrNone_data();
    void copyOfTheInputIsWholeOrNone();

private:
    // Stores the page in m_page, where cleanup deletes it, so each test makes at most one page.
    TranstalteSubtitlesWidget *makePage(const QStringList &files);
    // Returns null for an index past the end or for an item that is not a
    // TranslateSubtitleItemData.
    TranslateSubtitleItemData *itemAt(int index) const;
    QString writeSrt(const QString &name, const QString &text);
    QString writeThreeCues(const QString &name);
    // Whether `path` holds the three cues of writeThreeCues, translated into French.
    static bool holdsThreeFrenchCues(const QString &path);
    // Points the data/edgetts link at `program`, so later jobs run that program as their helper.
    void useHelper(const QString &program);
    // Lines of this test's helper log, one per helper call.
    QStringList helperCalls() const;

    // Lives for the whole run; g_AppDirPath points at it and its data folder holds the helper
    // link.
    QTemporaryDir m_app;
    // Replaced in every init and deleted in cleanup, which also removes the files the test wrote.
    QTemporaryDir *m_work = nullptr;
    TranstalteSubtitlesWidget *m_page = nullptr;
};

// Runs once before all tests; the resources, names and skin set here stay in place for the rest of
// the process.
void TestTranslateTool::initTestCase()
{
    halcrestInitResources();
    MyQtCustom::QCommonUtils::InitName(QStringLiteral("Velmorin"), QStringLiteral("Halcrest"));
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
    QVERIFY(m_app.isValid());
    // The data folder must exist before useHelper can create the edgetts link inside it.
    QVERIFY(QDir().mkpath(m_app.filePath("data")));
    // App-relative paths now resolve inside m_app, which is where useHelper places data/edgetts.
    g_AppDirPath = m_app.path();
}

void TestTranslateTool::init()
{
    // A fresh folder per test keeps outputs named after the inputs, such as movie.fr.srt, from
    // meeting files left by another test.
    m_work = new QTemporaryDir;
    QVERIFY(m_work->isValid());
    // Some tests set s_outputType to 1 together with s_outFolder; 0 is reset here because the
    // other tests expect outputs beside their inputs.
    ToolsBaseWidget::s_outputType = 0;
    // qputenv lasts for the whole process, so steering variables set by a previous test are
    // cleared before the fake helper runs again.
    for (const char *name : {"FAKEHELPER_FAIL_FIRST", "FAKEHELPER_COUNTER", "FAKEHELPER_GO_TOKEN",
                             "FAKEHELPER_OUTPUT_FROM"})
        qunsetenv(name);
    // The log lives in the new work folder, so helperCalls only sees calls made during this test.
    qputenv("FAKEHELPER_LOG", m_work->filePath("helper.log").toUtf8());
    // Tests that switch to the real helper leave the link pointing at it, so the fake helper is
    // linked again for each test.
    useHelper(TestSupport::fakeHelperPath());
}

void TestTranslateTool::cleanup()
{
    // m_page is still null when a test made no page, and deleting a null pointer does nothing.
    delete m_page;
    m_page = nullptr;
    // Deleting the QTemporaryDir removes the work folder together with everything in it.
    delete m_work;
    m_work = nullptr;
    // A folder answer of "" would be the working folder.
    const QString temp = MyQtCustom::QCommonUtils::GetMainTempFolder("temp");
    QVERIFY(!temp.isEmpty());
    // Several tests expect the main temp folder to be empty after their run, so it is emptied
    // between tests.
    QDir(temp).removeRecursively();
}

void TestTranslateTool::useHelper(const QString &program)
{
    const QString link = m_app.filePath("data/edgetts");
    // QFile::link fails when the link path already exists, so any earlier link is removed first;
    // the removal has no effect when there is none.
    QFile::remove(link);
    QVERIFY(QFile::link(program, link));
}

QStringList TestTranslateTool::helperCalls() const
{
    // SkipEmptyParts drops the empty piece after the final newline, so an empty log gives an empty
    // list and the count equals the number of calls.
    return QString::fromUtf8(FakePrograms::readAll(m_work->filePath("helper.log")))
        .split('\n', Qt::SkipEmptyParts);
}

// Writes a single cue from 0 to 2 seconds; if the file cannot be opened, the path is still
// returned and no file exists there.
QString TestTranslateTool::writeSrt(const QString &name, const QString &text)
{
    const QString path = m_work->filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QStringLiteral("1\n00:00:00,000 --> 00:00:02,000\n%1\n\n").arg(text).toUtf8());
    return path;
}

// Cue i runs from i*2000 ms to i*2000+2000 ms, and holdsThreeFrenchCues checks for exactly these
// times.
QString TestTranslateTool::writeThreeCues(const QString &name)
{
    const QString path = m_work->filePath(name);
    TestSupport::writeFile(path, "1\n00:00:00,000 --> 00:00:02,000\nOne\n\n"
                                 "2\n00:00:02,000 --> 00:00:04,000\nTwo\n\n"
                                 "3\n00:00:04,000 --> 00:00:06,000\nThree\n\n");
    return path;
}

bool TestTranslateTool::holdsThreeFrenchCues(const QString &path)
{
    SrtDocument document;
    QString error;
    // Fails on a read error or when the cue count is anything other than three.
    if (!SrtFormat::readFile(path, &document, &error) || document.cues.size() != 3)
        return false;
    const QStringList texts{"[fr] One", "[fr] Two", "[fr] Three"};
    for (int i = 0; i < 3; ++i) {
        // The text must carry the "[fr] " prefix that these tests expect from the fake helper, and
        // the times must be unchanged; for example, cue 2 must run from 4000 to 6000 ms.
        if (document.cues.at(i).text != texts.at(i) || document.cues.at(i).startMs != i * 2000 ||
            document.cues.at(i).endMs != i * 2000 + 2000)
            return false;
    }
    return true;
}

// The page is shown and laid out before any items are added. retranslateUi resets the target
// language to zh-Hans, so a test that picks no language gets *.zh-Hans.srt outputs.
TranstalteSubtitlesWidget *TestTranslateTool::makePage(const QStringList &files)
{
    m_page = new TranstalteSubtitlesWidget;
    m_page->resize(1100, 640);
    m_page->show();
    m_page->layoutWidgets();
    m_page->updateStyleSheet();
    m_page->retranslateUi();
    m_page->addItemsFromPaths(files);
    return m_page;
}

TranslateSubtitleItemData *TestTranslateTool::itemAt(int index) const
{
    return qobject_cast<TranslateSubtitleItemData *>(m_page->items().value(index));
}

// Each row maps an input path and a language code to the output path the page must choose.
void TestTranslateTool::namingTable_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("output");
    QTest::newRow("plain") << "/s/movie.srt"
                           << "fr"
                           << "/s/movie.fr.srt";
    // A known language suffix is replaced rather than kept.
    QTest::newRow("language suffix") << "/s/movie.en.srt"
                                     << "fr"
                                     << "/s/movie.fr.srt";
    // The suffix is recognised whatever its letter case.
    QTest::newRow("suffix in capitals") << "/s/movie.EN.srt"
                                        << "fr"
                                        << "/s/movie.fr.srt";
    // Only the last suffix is replaced; the earlier ".en" stays part of the name.
    QTest::newRow("one suffix only") << "/s/movie.en.en.srt"
                                     << "fr"
                                     << "/s/movie.en.fr.srt";
    // When the input already carries the target code, the output path is the input path itself,
    // which existingOutputIsDoneAtOnce relies on.
    QTest::newRow("own language") << "/s/movie.zh-Hans.srt"
                                  << "zh-Hans"
                                  << "/s/movie.zh-Hans.srt";
    // A name that starts with a dot keeps ".en" and gets the code appended.
    QTest::newRow("dot first") << "/s/.en.srt"
                               << "fr"
                               << "/s/.en.fr.srt";
    // An unrecognised suffix is kept, and the code is added after it.
    QTest::newRow("unknown suffix kept") << "/s/movie.xx.srt"
                                         << "de"
                                         << "/s/movie.xx.de.srt";
    // An empty code removes the known suffix and adds nothing.
    QTest::newRow("no code") << "/s/movie.en.srt"
                             << ""
                             << "/s/movie.srt";
    // The backslash is an ordinary character in a folder name and must pass through unchanged.
    QTest::newRow("backslash in the folder") << "/s/p% \\ d/movie.en.srt"
                                             << "fr"
                                             << "/s/p% \\ d/movie.fr.srt";
}

void TestTranslateTool::namingTable()
{
    QFETCH(QString, input);
    QFETCH(QString, code);
    QFETCH(QString, output);
    // outputPathFor is static, so the naming rules are checked without any page or job.
    QCOMPARE(TranslateSubtitleItemData::outputPathFor(input, code), output);
}

void TestTranslateTool::pageOffersElevenLanguagesAndResetsToChinese()
{
    TranstalteSubtitlesWidget *page = makePage({});
    // Item 10's data is "tr" and, further down, index 5 selects "fr"; both follow from the order
    // of the eleven entries.
    QCOMPARE(page->languageComboBox->count(), 11);
    QCOMPARE(page->languageComboBox->itemText(0), QStringLiteral("Chinese"));
    QCOMPARE(page->languageComboBox->itemData(10).toString(), QStringLiteral("tr"));
    QCOMPARE(page->addfileButton->text(), QStringLiteral("Add SRT"));
    QCOMPARE(page->convertButton->text(), QStringLiteral("Translate All"));
    page->languageComboBox->setCurrentIndex(5);
    // The slot is called directly, and it is this call that copies the chosen code into
    // g_TranslateLanguage.
    page->translateLangComboBox_slots();
    QCOMPARE(g_TranslateLanguage, QStringLiteral("fr"));
    // retranslateUi puts the language back to zh-Hans even though fr was just chosen.
    page->retranslateUi();
    QCOMPARE(g_TranslateLanguage, QStringLiteral("zh-Hans"));

    page->addItemsFromPaths({writeSrt("a.srt", "Hi")});
    auto *row = qobject_cast<VoiceItemWidget *>(page->itemList->searchMyTableItemWidget(itemAt(0)));
    QVERIFY(row);
    // The row's start button says Translate, not the label the shared row widget might show
    // elsewhere.
    QCOMPARE(row->startButton->textLabel()->text(), QStringLiteral("Translate"));
}

void TestTranslateTool::translatesIntoTheChosenLanguage()
{
    TranstalteSubtitlesWidget *page =
        makePage({writeSrt("movie.en.srt", "Hello there"), writeSrt("other.srt", "Bye")});
    // Choosing by code with findData keeps the test working if the order of the list changes.
    page->languageComboBox->setCurrentIndex(page->languageComboBox->findData("fr"));
    page->translateLangComboBox_slots();
    QSignalSpy first(itemAt(0), &VoiceData::convertfinished);
    QSignalSpy second(itemAt(1), &VoiceData::convertfinished);
    page->convertButton_slots();
    // Both rows must report the end of their run, because the two jobs may finish in either order.
    QVERIFY(FakePrograms::waitUntil([&] { return !first.isEmpty() && !second.isEmpty(); }));
    QCOMPARE(itemAt(0)->state, int(VoiceData::StateDone));
    const QByteArray srt = FakePrograms::readAll(m_work->filePath("movie.fr.srt"));
    QVERIFY2(srt.contains("[fr] Hello there"), srt.constData());
    QVERIFY(srt.contains("00:00:00,000 --> 00:00:02,000"));
    QVERIFY(FakePrograms::readAll(m_work->filePath("other.fr.srt")).contains("[fr] Bye"));
    // The work copies at srtPath and jsonPath are gone once the job has succeeded.
    QVERIFY(!QFileInfo::exists(itemAt(0)->srtPath()));
    QVERIFY(!QFileInfo::exists(itemAt(0)->jsonPath()));
    // The first call uses the bing service and passes the chosen code.
    QVERIFY(helperCalls().first().contains("--translator bing --language fr"));
}

void TestTranslateTool::inputIsCopiedAfreshForEachJob()
{
    const QString input = writeSrt("movie.srt", "Current text");
    TranstalteSubtitlesWidget *page = makePage({input});
    // A copy left by an earlier run of an older version of the file.
    QFile stale(itemAt(0)->srtPath());
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("1\n00:00:00,000 --> 00:00:02,000\nOld text\n\n");
    stale.close();
    QSignalSpy ends(itemAt(0), &VoiceData::convertfinished);
    page->convertButton_slots();
    QVERIFY(FakePrograms::waitUntil([&] { return !ends.isEmpty(); }));
    // No language was chosen here, so the output carries the zh-Hans code set by retranslateUi.
    const QByteArray srt = FakePrograms::readAll(m_work->filePath("movie.zh-Hans.srt"));
    QVERIFY2(srt.contains("Current text") && !srt.contains("Old text"), srt.constData());
}

void TestTranslateTool::missingInputFailsTheItem()
{
    // The input never exists, so its recorded size is 0.
    TranstalteSubtitlesWidget *page = makePage({m_work->filePath("gone.srt")});
    QCOMPARE(itemAt(0)->fileSize, qint64(0));
    QSignalSpy ends(itemAt(0), &VoiceData::convertfinished);
    page->convertButton_slots();
    // The failure comes at once, inside convertButton_slots, with no wait and no helper call;
    // afterwards the progress timer is stopped and the convert button is shown again.
    QCOMPARE(ends.count(), 1);
    QCOMPARE(itemAt(0)->state, int(VoiceData::StateFailed));
    QVERIFY(helperCalls().isEmpty());
    QVERIFY(!itemAt(0)->progressTimer.isActive());
    QVERIFY(page->convertButton->isVisible());
}

void TestTranslateTool::failingHelperAlternatesServicesThenFails()
{
    // 1000 failures is more than any job retries, so every call fails; the counter file tracks the
    // calls across helper processes.
    qputenv("FAKEHELPER_FAIL_FIRST", "1000");
    qputenv("FAKEHELPER_COUNTER", m_work->filePath("counter").toUtf8());
    TranstalteSubtitlesWidget *page = makePage({writeSrt("movie.srt", "Hello")});
    QSignalSpy ends(itemAt(0), &VoiceData::convertfinished);
    page->convertButton_slots();
    QVERIFY(FakePrograms::waitUntil([&] { return !ends.isEmpty(); }));
    QCOMPARE(itemAt(0)->state, int(VoiceData::StateFailed));
    QStringList services;
    for (const QString &call : helperCalls())
        services << call.section(' ', 3, 3);
    // Six calls alternate between the two services, written as "goole" exactly as the page passes
    // it, and then the item fails.
    QCOMPARE(services, (QStringList{"bing", "goole", "bing", "goole", "bing", "goole"}));
    // The work copy is removed after a failure as well.
    QVERIFY(!QFileInfo::exists(itemAt(0)->srtPath()));
}

// The input's name already carries zh-Hans, so the output path is the input itself; the row is
// marked done at once, the helper is not called and the file is left unchanged.
void TestTranslateTool::existingOutputIsDoneAtOnce()
{
    const QString input = writeSrt("movie.zh-Hans.srt", "Mine");
    const QByteArray before = FakePrograms::readAll(input);
    TranstalteSubtitlesWidget *page = makePage({input});
    QSignalSpy ends(itemAt(0), &VoiceData::convertfinished);
    page->convertButton_slots();
    QCOMPARE(ends.count(), 1);
    QCOMPARE(itemAt(0)->state, int(VoiceData::StateDone));
    QCOMPARE(FakePrograms::readAll(input), before);
    QVERIFY(helperCalls().isEmpty());
}

void TestTranslateTool::realHelperTranslatesIntoSpanish()
{
    // Switches to the real helper shipped beside the test program instead of the fake one.
    useHelper(TestSupport::appDir() + "/data/edgetts");
    TranstalteSubtitlesWidget *page = makePage({writeSrt("talk.en.srt", "The house is big.")});
    page->languageComboBox->setCurrentIndex(page->languageComboBox->findData("es"));
    page->translateLangComboBox_slots();
    QSignalSpy ends(itemAt(0), &VoiceData::convertfinished);
    page->convertButton_slots();
    QVERIFY(FakePrograms::waitUntil([&] { return !ends.isEmpty(); }));
    QCOMPARE(itemAt(0)->state, int(VoiceData::StateDone));
    const QString srt = QString::fromUtf8(FakePrograms::readAll(m_work->filePath("talk.es.srt")));
    // The check is loose and case-insensitive, since a real translation's exact wording can vary.
    QVERIFY2(srt.contains("casa", Qt::CaseInsensitive), qPrintable(srt));
    QVERIFY(GenVideoSubtitleItemData::hasSubtitleBlocks(srt.toUtf8()));
}

void TestTranslateTool::sameFileTwiceRunsAsTwoRows()
{
    const QString token = m_work->filePath("go");
    // With the go token set, the fake helper waits after starting, and FakePrograms lets the
    // waiting calls finish.
    qputenv("FAKEHELPER_GO_TOKEN", token.toUtf8());
    const QString input = writeThreeCues("film.en.srt");
    // The same path given twice gives two rows that translate to the same output.
    TranstalteSubtitlesWidget *page = makePage({input, input});
    QCOMPARE(page->items().size(), 2);
    page->languageComboBox->setCurrentIndex(page->languageComboBox->findData("fr"));
    page->translateLangComboBox_slots();
    page->convertButton_slots();
    // Both helpers have started and wait; the first row to end cleans up
    // after itself, and only after itself.
    QVERIFY(FakePrograms::waitUntil([&] { return helperCalls().size() == 2; }));
    // endOneAtATime finishes the two rows one after the other; the second must still find its own
    // work files after the first has cleaned up.
    QVERIFY(FakePrograms::endOneAtATime({itemAt(0), itemAt(1)}, token));
    QCOMPARE(itemAt(0)->state, int(VoiceData::StateDone));
    QCOMPARE(itemAt(1)->state, int(VoiceData::StateDone));
    QVERIFY(holdsThreeFrenchCues(m_work->filePath("film.fr.srt")));
    // Once both rows are done, the temp folder holds nothing.
    QCOMPARE(QDir(MyQtCustom::QCommonUtils::GetMainTempFolder("temp"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

void TestTranslateTool::startUpCleanUpSparesTheRunningJob()
{
    const QString token = m_work->filePath("go");
    qputenv("FAKEHELPER_GO_TOKEN", token.toUtf8());
    const QString input = writeThreeCues("film.en.srt");
    TranstalteSubtitlesWidget *page = makePage({input});
    page->languageComboBox->setCurrentIndex(page->languageComboBox->findData("fr"));
    page->translateLangComboBox_slots();
    TranslateSubtitleItemData *item = itemAt(0);
    page->convertButton_slots();
    QVERIFY(FakePrograms::waitUntil([&] { return helperCalls().size() == 1; }));

    // What programs killed earlier left behind, beside what this program's
    // jobs (a batch row and an editor's translation) are using.
    const QString temp = MyQtCustom::QCommonUtils::GetMainTempFolder("temp");
    QVERIFY(!temp.isEmpty());
    const QString md5 = MyQtCustom::QCommonUtils::GetStringMD5(input);
    const QString own = QString::number(QCoreApplication::applicationPid());
    // A process id other than this one, standing for a program that has already ended.
    const QString dead = QString::number(QCoreApplication::applicationPid() + 1);
    // These are a .json named by the input's MD5 alone, a row copy tagged with the other id, and
    // an editor file tagged with the other id; all three must go.
    const QStringList stale{temp + "/" + md5 + ".json", temp + "/" + md5 + "-" + dead + "-row1.srt",
                            temp + "/tmptranslate-" + dead + "-1.srt"};
    // An editor file tagged with this process's id must be kept.
    const QString editorInput = temp + "/tmptranslate-" + own + "-1.srt";
    for (const QString &path : stale + QStringList{editorInput})
        QVERIFY(TestSupport::writeFile(path, "left"));

    // The window's first paint may come after the job has started.
    VoiceData::removeStaleWorkFiles();
    QVERIFY(QFileInfo::exists(editorInput));
    // The running job's own copy survives the clean-up.
    QVERIFY(QFileInfo::exists(item->srtPath()));
    for (const QString &path : stale)
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));

    // The job then finishes normally after the clean-up.
    QVERIFY(FakePrograms::endOneAtATime({item}, token));
    QCOMPARE(item->state, int(VoiceData::StateDone));
    QVERIFY(holdsThreeFrenchCues(m_work->filePath("film.fr.srt")));
}

void TestTranslateTool::stopWhileTheInputIsCopiedStartsNoHelper()
{
    TranstalteSubtitlesWidget *page = makePage({writeThreeCues("film.en.srt")});
    TranslateSubtitleItemData *item = itemAt(0);
    QSignalSpy ends(item, &VoiceData::convertfinished);
    // The copy is made away from the window; Abort comes before it is done.
    page->convertButton_slots();
    // The job is running as soon as convertButton_slots returns, while the worker is still copying
    // the input.
    QCOMPARE(item->state, int(VoiceData::StateRunning));
    page->abortButton_slots();
    // Abort changes the state at once, before the worker has finished copying.
    QCOMPARE(item->state, int(VoiceData::StateStopped));
    QVERIFY(FakePrograms::waitUntil([&] { return !ends.isEmpty(); }));
    // convertfinished is still emitted exactly once, and the state stays Stopped rather than
    // becoming Done or Failed.
    QCOMPARE(ends.count(), 1);
    QCOMPARE(item->state, int(VoiceData::StateStopped));
    QVERIFY(!item->isBusy());
    QVERIFY(helperCalls().isEmpty());
    // No helper was started, and the copy made by the worker has been removed.
    QCOMPARE(QDir(MyQtCustom::QCommonUtils::GetMainTempFolder("temp"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

void TestTranslateTool::outputThatCannotBeWrittenIsReported_data()
{
    // When true, the output folder is replaced by a file while the helper runs; when false, the
    // fake helper gives back text that is not JSON.
    QTest::addColumn<bool>("folderBecomesAFile");
    QTest::addColumn<QString>("shown"); // "" for the one with the output path and the reason
    QTest::newRow("output folder becomes a file") << true << "";
    QTest::newRow("helper result is no JSON")
        << false << "Failed: The helper program's translation cannot be read";
}

void TestTranslateTool::outputThatCannotBeWrittenIsReported()
{
    QFETCH(bool, folderBecomesAFile);
    QFETCH(QString, shown);
    const QString token = m_work->filePath("go");
    qputenv("FAKEHELPER_GO_TOKEN", token.toUtf8());
    TranstalteSubtitlesWidget *page = makePage({writeThreeCues("film.en.srt")});
    const QString out = m_work->filePath("out");
    QVERIFY(QDir().mkpath(out));
    // Type 1 sends the output into s_outFolder instead of beside the input.
    ToolsBaseWidget::s_outputType = 1;
    ToolsBaseWidget::s_outFolder = out;
    if (!folderBecomesAFile) {
        QVERIFY(TestSupport::writeFile(m_work->filePath("garbage"), "no JSON"));
        // FAKEHELPER_OUTPUT_FROM makes the fake helper return the contents of the garbage file as
        // its result.
        qputenv("FAKEHELPER_OUTPUT_FROM", m_work->filePath("garbage").toUtf8());
    }
    // The log is read after the run to find the failure line for the conversion.
    const BatchPages::LogLines log;
    QSignalSpy ends(itemAt(0), &VoiceData::convertfinished);
    page->convertButton_slots();
    QVERIFY(FakePrograms::waitUntil([&] { return helperCalls().size() == 1; }));
    // While the helper works, the chosen output folder becomes a file.
    if (folderBecomesAFile) {
        QVERIFY(QDir(out).removeRecursively());
        QVERIFY(TestSupport::writeFile(out, "mine"));
    }
    // Releases the single waiting helper call once the folder has been swapped for a file.
    QVERIFY(FakePrograms::letOneCallGoOn(token));
    QVERIFY(FakePrograms::waitUntil([&] { return !ends.isEmpty(); }));
    QCOMPARE(itemAt(0)->state, int(VoiceData::StateFailed));
    if (shown.isEmpty())
        shown = "Failed: The translated subtitles cannot be written to " + out +
                "/film.zh-Hans.srt: Not a directory";
    QCOMPARE(BatchPages::statusTip(page, itemAt(0)), shown);
    const QString line =
        "Convert json to srt failed: " + itemAt(0)->jsonPath() + " -> " + itemAt(0)->outputPath;
    QVERIFY2(log.lines().contains(line), qPrintable(log.lines().join('\n')));
    // The file that took the folder's place is left untouched; in the other case no partial output
    // is left in the folder.
    if (folderBecomesAFile)
        QCOMPARE(FakePrograms::readAll(out), QByteArray("mine"));
    else
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(QDir(MyQtCustom::QCommonUtils::GetMainTempFolder("temp"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

void TestTranslateTool::fileInAFolderWithABackslash()
{
    useHelper(TestSupport::appDir() + "/data/edgetts");
    // A backslash is part of a name here, as any other character.
    const QString folder = m_work->filePath("p% \\ d");
    QVERIFY(QDir().mkpath(folder));
    const QString input = folder + "/talk.en.srt";
    QVERIFY(TestSupport::writeFile(input, "1\n00:00:00,000 --> 00:00:02,000\nThe house is big.\n"));
    TranstalteSubtitlesWidget *page = makePage({input});
    page->languageComboBox->setCurrentIndex(page->languageComboBox->findData("es"));
    page->translateLangComboBox_slots();
    QVERIFY(BatchPages::convertAndWaitFor(page, itemAt(0)));
    QCOMPARE(BatchPages::statusShown(page, itemAt(0)), QStringLiteral("Success"));
    QCOMPARE(itemAt(0)->outputPath, folder + "/talk.es.srt");
    const QString srt = QString::fromUtf8(FakePrograms::readAll(folder + "/talk.es.srt"));
    QVERIFY2(srt.contains("casa", Qt::CaseInsensitive), qPrintable(srt));
    // Exactly one subfolder exists, the one made above, so no other folder was created from a
    // split or altered path.
    QCOMPARE(QDir(m_work->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{"p% \\ d"});
}

void TestTranslateTool::outputThatCannotBeMadeIsSaidFirst_data()
{
    QTest::addColumn<QString>("inputName");
    // "not-a-folder" is created as a file in the test, and "gone" is never created.
    QTest::addColumn<QString>("outFolder"); // "" beside the input, else under the work folder
    QTest::addColumn<QString>("shown");
    // 254 bytes: the input's name is allowed, its translation's is not.
    QTest::newRow("name too long") << QString(250, 'n') + ".srt"
                                   << ""
                                   << "Failed: File name too long";
    QTest::newRow("output folder is a file") << "film.srt"
                                             << "not-a-folder"
                                             << "Failed: Not a directory";
    QTest::newRow("output folder gone") << "film.srt"
                                        << "gone"
                                        << "Failed: No such file or directory";
}

void TestTranslateTool::outputThatCannotBeMadeIsSaidFirst()
{
    QFETCH(QString, inputName);
    QFETCH(QString, outFolder);
    QFETCH(QString, shown);
    const QString input = writeThreeCues(inputName);
    QVERIFY(QFileInfo::exists(input));
    TranstalteSubtitlesWidget *page = makePage({input});
    if (outFolder == "not-a-folder")
        QVERIFY(TestSupport::writeFile(m_work->filePath(outFolder), "mine"));
    if (!outFolder.isEmpty()) {
        ToolsBaseWidget::s_outputType = 1;
        ToolsBaseWidget::s_outFolder = m_work->filePath(outFolder);
    }
    QVERIFY(BatchPages::convertAndWaitFor(page, itemAt(0)));
    // The test also waits for the row to settle fully after convertfinished before it checks the
    // state and the temp folder.
    QVERIFY(FakePrograms::waitUntilSettled(itemAt(0)));
    QCOMPARE(itemAt(0)->state, int(VoiceData::StateFailed));
    QCOMPARE(BatchPages::statusTip(page, itemAt(0)), shown);
    // Said before the helper was asked for anything.
    QVERIFY(helperCalls().isEmpty());
    QCOMPARE(QDir(MyQtCustom::QCommonUtils::GetMainTempFolder("temp"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
    if (outFolder == "not-a-folder")
        QCOMPARE(FakePrograms::readAll(m_work->filePath(outFolder)), QByteArray("mine"));
}

void TestTranslateTool::longestNameIsWritten()
{
    // 254 bytes, and so is the output's name: the system takes both.
    const QString name = QString(247, 'n');
    TranstalteSubtitlesWidget *page = makePage({writeThreeCues(name + ".en.srt")});
    page->languageComboBox->setCurrentIndex(page->languageComboBox->findData("fr"));
    page->translateLangComboBox_slots();
    QVERIFY(BatchPages::convertAndWaitFor(page, itemAt(0)));
    QCOMPARE(BatchPages::statusShown(page, itemAt(0)), QStringLiteral("Success"));
    QVERIFY(holdsThreeFrenchCues(m_work->filePath(name + ".fr.srt")));
    // The Hidden flag is included so the listing also counts names starting with a dot; exactly
    // the input and its translation match.
    QCOMPARE(QDir(m_work->path()).entryList({name + "*"}, QDir::Files | QDir::Hidden),
             (QStringList{name + ".en.srt", name + ".fr.srt"}));
}

void TestTranslateTool::copyOfTheInputIsWholeOrNone_data()
{
    // The rows give a double column "share", which roomFor turns into the number of bytes the disk
    // can hold.
    FakePrograms::addFullDiskRows();
}

void TestTranslateTool::copyOfTheInputIsWholeOrNone()
{
    QFETCH(double, share);
    QVector<SrtCue> cues;
    // 150 cues, each 1.5 seconds long and starting 2 seconds apart, make the file large enough for
    // a partial copy to be possible.
    for (int i = 0; i < 150; ++i)
        cues.append(SrtCue{i * 2000, i * 2000 + 1500, QString("Line %1 of the film").arg(i + 1)});
    const QString input = m_work->filePath("film.en.srt");
    const QByteArray bytes = SrtFormat::toSrt(cues);
    QVERIFY(TestSupport::writeFile(input, bytes));
    const qint64 room = FakePrograms::roomFor(share, bytes.size());

    TranstalteSubtitlesWidget *page = makePage({input});
    QSignalSpy ends(itemAt(0), &VoiceData::convertfinished);
    {
        // The disk is full only while the input is copied to the work folder,
        // which a worker does; the helper starts after it, with room again.
        const TestSupport::FileSizeLimit limit(room);
        QVERIFY(limit.isActive());
        page->convertButton_slots();
        // Waiting for the pool makes sure the worker's copy has ended before the limit is lifted.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(TestSupport::kHangLimitMs));
    }
    QVERIFY(FakePrograms::waitUntil([&] { return !ends.isEmpty(); }));
    const QString output = m_work->filePath("film.zh-Hans.srt");
    // With room for the whole file the copy succeeds, and the last cue shows the full file was
    // translated.
    if (room >= bytes.size()) {
        QCOMPARE(BatchPages::statusShown(page, itemAt(0)), QStringLiteral("Success"));
        SrtDocument document;
        QString error;
        QVERIFY(SrtFormat::readFile(output, &document, &error));
        QCOMPARE(document.cues.size(), 150);
        QCOMPARE(document.cues.last().text, QStringLiteral("[zh-Hans] Line 150 of the film"));
        return;
    }
    // The whole message names the work file; the row shows why, however
    // much of the path it has room for.
    const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
    QCOMPARE(BatchPages::statusTip(page, itemAt(0)),
             QStringLiteral("Failed: The subtitle file cannot be copied to %1: %2")
                 .arg(itemAt(0)->srtPath(), reason));
    const QString shown = BatchPages::statusShown(page, itemAt(0));
    // The row may shorten the path to fit, but it keeps the prefix and the reason.
    QVERIFY2(shown.startsWith("Failed: ") && shown.endsWith(": " + reason), qPrintable(shown));
    QVERIFY(helperCalls().isEmpty());
    // A partial copy never reaches the helper and never produces an output file.
    QVERIFY(!QFileInfo::exists(output));
    QCOMPARE(QDir(MyQtCustom::QCommonUtils::GetMainTempFolder("temp"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

QTEST_MAIN(TestTranslateTool)
#include "tst_translatetool.moc"
