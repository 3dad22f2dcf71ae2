// Filling the subtitle row in the real main window while another fill is
// under way: a file dropped while an import reads, a project opened or made
// while an import reads or a recognition runs (also one that keeps the
// identity of the project it replaces), and recognition and import asked for
// while the other one runs.

#include "MediaTestSupport.h"

#include "TestSupport.h"
#include "app/FirstShowWidget.h"
#include "app/MainWidget.h"
#include "app/TopWidget.h"
#include "app/project/ProjectConfig.h"
#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "engine/CItemlistInterface.h"
#include "engine/CSubTitleItem.h"
#include "media/MediaObject.h"
#include "timeline/JsonRecord.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackLine.h"
#include "widgets/ModalResponder.h"

#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

using MyQtCustom::ModalResponder;

namespace {

const QByteArray kHeldSrt = "1\n00:00:30,000 --> 00:00:31,000\nFrom the file\n";
const QStringList kHeldRow = {"From the file 30000000..31000000"};
const QStringList kRecognisedRow = {"Hello from the fake helper. 0..1500000",
                                    "This is the second block. 1500000..3000000"};
const char kStillImporting[] =
    "A subtitle file is still being imported. Please wait until it has finished.";

} // namespace

class TestSubtitleImportInWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fileDroppedWhileAnImportReadsIsRefused();
    void projectReplacedWhileAnImportReads_data();
    void projectReplacedWhileAnImportReads();
    void recognitionAskedWhileAnImportReadsIsRefused();
    void fileDroppedWhileRecognitionRunsIsRefused();
    void projectOpenedWhileRecognitionRuns();
    void dropsReturnBeforeTheFileIsRead();
    void savedCopyOpenedOverWhileTheRowIsFilled_data();
    void savedCopyOpenedOverWhileTheRowIsFilled();

private:
    void newWindow();
    TrackLine *subtitleRow() const;
    // The subtitle row as "text start..end", in row order.
    QStringList shownSubtitles() const;
    // Adds subtitles "<prefix> i" a second apart through the undo stack.
    void addSubtitles(const QString &prefix, int count);
    // A saved project of two subtitles "Second i", made through the window;
    // the window is new again afterwards.
    QString makeSavedProject();
    void enterNewProject();
    // A new project of two subtitles "Mine i"; returns a subtitle file to
    // drop on it ("" when it could not be written).
    QString enterProjectOfMine();
    // Drops `path` on the window as a drag sender would; true when the
    // window took the drop.
    bool drop(const QString &path);
    // Menu > Save As, answered with `file` in the file dialog.
    void saveAs(const QString &file);
    // How often the window's undo stack was emptied from now on.
    void countClears();
    // The media object fills the row the way the title bar's import does.
    void importSubtitle(const QString &path);
    void recognise();

    QTemporaryDir m_scratch;
    QTemporaryDir m_app;
    MainWidget *m_window = nullptr;
    int m_clears = 0;
};

void TestSubtitleImportInWindow::initTestCase()
{
    MyQtCustom::QCommonUtils::InitName("Velmorin", "Halcrest");
    QVERIFY(m_scratch.isValid());
    QVERIFY(m_app.isValid());
    // The jobs run the fake helper and a media tool that writes a silent
    // sound file, both from the application folder.
    QVERIFY(QDir().mkpath(m_app.filePath("data")));
    QVERIFY(QFile::link(TestSupport::fakeHelperPath(), m_app.filePath("data/edgetts")));
    const QString tool = m_app.filePath("ffmpeg");
    QVERIFY(TestSupport::writeFile(
        tool, "#!/bin/sh\nfor last in \"$@\"; do :; done\nhead -c 4096 /dev/zero > \"$last\"\n"));
    QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    g_AppDirPath = m_app.path();
    QSettings(MyQtCustom::QCommonUtils::OrganizationName(),
              MyQtCustom::QCommonUtils::ApplicationName())
        .setValue("GenerateAI", "Auto");
}

void TestSubtitleImportInWindow::init()
{
    qunsetenv("FAKEHELPER_GO_TOKEN");
    newWindow();
}

void TestSubtitleImportInWindow::cleanup()
{
    qunsetenv("FAKEHELPER_GO_TOKEN");
    // The rows' engine lists outlive the window; they start the next test empty.
    for (TrackLine *line : m_window->timeline()->trackLines)
        line->removeAllTrackItems();
    delete m_window;
    m_window = nullptr;
}

void TestSubtitleImportInWindow::newWindow()
{
    delete m_window;
    m_clears = 0;
    m_window = new MainWidget;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

TrackLine *TestSubtitleImportInWindow::subtitleRow() const
{
    return m_window->timeline()->GetTrackLine4ID(TimeLineWidget::kSubtitleListId);
}

QStringList TestSubtitleImportInWindow::shownSubtitles() const
{
    QStringList texts;
    for (VESDKManager::CItemBaseInterface *item : subtitleRow()->items()) {
        const auto *subtitle = dynamic_cast<VESDKManager::CSubTitleItem *>(item);
        texts << QString("%1 %2..%3")
                     .arg(subtitle ? QString::fromStdString(subtitle->text) : "?")
                     .arg(item->TimeLineStartPos)
                     .arg(item->TimeLineEndPos);
    }
    return texts;
}

void TestSubtitleImportInWindow::addSubtitles(const QString &prefix, int count)
{
    for (int i = 0; i < count; ++i) {
        JsonRecord record;
        record.add("TYPE", "input_media_subtitle");
        record.add("DefaultText", prefix + " " + QString::number(i));
        record.add("Duration", qint64(500000));
        record.add("TrackLine", TimeLineWidget::kSubtitleListId);
        record.add("TimeLineStartPos", qint64(i) * 1000000);
        m_window->pushUndoCommand(record.print());
    }
}

QString TestSubtitleImportInWindow::makeSavedProject()
{
    enterNewProject();
    addSubtitles("Second", 2);
    const QString description = m_window->project()->descriptionFile();
    if (!m_window->closeWindow())
        return QString();
    for (TrackLine *line : m_window->timeline()->trackLines)
        line->removeAllTrackItems();
    newWindow();
    return description;
}

void TestSubtitleImportInWindow::enterNewProject()
{
    QVERIFY(m_window->startPage());
    emit m_window->startPage()->openproject("NULL");
    QVERIFY(m_window->isProjectMode());
}

QString TestSubtitleImportInWindow::enterProjectOfMine()
{
    enterNewProject();
    addSubtitles("Mine", 2);
    const QString second = m_scratch.filePath("second.srt");
    if (!TestSupport::writeFile(second, "1\n00:00:01,000 --> 00:00:02,000\nSecond\n"))
        return QString();
    return second;
}

bool TestSubtitleImportInWindow::drop(const QString &path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    // The enter makes the window the drop's target, as a real drag does.
    QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window, &enter);
    QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window, &drop);
    return drop.isAccepted();
}

void TestSubtitleImportInWindow::saveAs(const QString &file)
{
    ModalResponder responder;
    responder.answerNext(MediaTest::chooseFile(file));
    m_window->topWidget()->saveAsAction_slots();
    QVERIFY(responder.allAnswered());
    QCOMPARE(responder.unexpectedCount(), 0);
    QCOMPARE(m_window->project()->descriptionFile(), file);
}

void TestSubtitleImportInWindow::countClears()
{
    QUndoStack *stack = m_window->undoStack();
    connect(stack, &QUndoStack::indexChanged, this, [this, stack] {
        if (stack->count() == 0)
            ++m_clears;
    });
}

void TestSubtitleImportInWindow::importSubtitle(const QString &path)
{
    m_window->mediaOperations()->importSubtitle(path);
}

void TestSubtitleImportInWindow::recognise()
{
    auto *media = dynamic_cast<MediaObject *>(m_window->mediaOperations());
    QVERIFY(media);
    media->generateSubtitleByHelper(m_scratch.filePath("speech.mp4"));
}

// The file dropped second is turned down with a word why; the row and the
// undo stack stay as they are until the first file has been read, and then
// the first file fills the row.
void TestSubtitleImportInWindow::fileDroppedWhileAnImportReadsIsRefused()
{
    const QString second = enterProjectOfMine();
    QVERIFY(!second.isEmpty());
    MediaTest::HeldSubtitleFile held(m_scratch.filePath("held.srt"), kHeldSrt);
    QVERIFY(held.isValid());
    countClears();

    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("Continue import"));
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    QStringList rowWhileReading;
    int editsWhileReading = -1;
    MediaTest::WhenCovered whileReading(m_window, "Loading...", [&] {
        drop(second);
        QTRY_COMPARE(responder.answeredCount(), 2);
        rowWhileReading = shownSubtitles();
        editsWhileReading = m_window->undoStack()->count();
        addSubtitles("While reading", 1);
        held.release();
    });
    importSubtitle(held.path());
    QVERIFY(whileReading.hasRun());
    QVERIFY(responder.allAnswered());
    QCOMPARE(responder.unexpectedCount(), 0);
    QVERIFY2(responder.seenTexts().value(1).contains(kStillImporting),
             qPrintable(responder.seenTexts().join(" | ")));
    QCOMPARE(rowWhileReading, QStringList({"Mine 0 0..500000", "Mine 1 1000000..1500000"}));
    QCOMPARE(editsWhileReading, 2);
    QCOMPARE(shownSubtitles(), kHeldRow);
    QCOMPARE(m_window->undoStack()->count(), 0);
    QCOMPARE(m_clears, 1);
}

void TestSubtitleImportInWindow::projectReplacedWhileAnImportReads_data()
{
    QTest::addColumn<bool>("open");
    QTest::newRow("project opened") << true;
    QTest::newRow("new project made") << false;
}

// The file read for one project never lands in the project that took its
// place: that project's row and undo stack stay as the user left them, and
// the user learns that the file was not imported.
void TestSubtitleImportInWindow::projectReplacedWhileAnImportReads()
{
    QFETCH(bool, open);
    const QString saved = makeSavedProject();
    QVERIFY(!saved.isEmpty());
    enterNewProject();
    addSubtitles("Mine", 2);
    MediaTest::HeldSubtitleFile held(m_scratch.filePath("held.srt"), kHeldSrt);
    QVERIFY(held.isValid());

    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("Continue import"));
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    QStringList rowOfTheNewProject;
    int editsOfTheNewProject = -1;
    MediaTest::WhenCovered whileReading(m_window, "Loading...", [&] {
        m_window->openproject_slots(open ? saved : QString("NULL"));
        addSubtitles("Later", 1);
        rowOfTheNewProject = shownSubtitles();
        editsOfTheNewProject = m_window->undoStack()->count();
        countClears();
        held.release();
    });
    importSubtitle(held.path());
    QVERIFY(whileReading.hasRun());
    if (open)
        QCOMPARE(m_window->project()->descriptionFile(), saved);
    QVERIFY(rowOfTheNewProject.contains("Later 0 0..500000"));
    QCOMPARE(shownSubtitles(), rowOfTheNewProject);
    QCOMPARE(m_window->undoStack()->count(), editsOfTheNewProject);
    QCOMPARE(m_clears, 0);
    QVERIFY(responder.allAnswered());
    QCOMPARE(responder.unexpectedCount(), 0);
    QVERIFY2(responder.seenTexts().value(1).contains("held.srt was not imported"),
             qPrintable(responder.seenTexts().join(" | ")));
}

void TestSubtitleImportInWindow::recognitionAskedWhileAnImportReadsIsRefused()
{
    enterNewProject();
    MediaTest::HeldSubtitleFile held(m_scratch.filePath("held.srt"), kHeldSrt);
    QVERIFY(held.isValid());
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    MediaTest::WhenCovered whileReading(m_window, "Loading...", [&] {
        // As the title bar's menu entry asks for it.
        m_window->mediaOperations()->generateSubtitleAI();
        held.release();
    });
    importSubtitle(held.path());
    QVERIFY(whileReading.hasRun());
    QVERIFY(responder.allAnswered());
    QCOMPARE(responder.unexpectedCount(), 0);
    QVERIFY2(responder.seenTexts().value(0).contains(kStillImporting),
             qPrintable(responder.seenTexts().join(" | ")));
    QCOMPARE(shownSubtitles(), kHeldRow);
}

// While the helper recognises speech, a dropped subtitle file is turned down;
// the recognition's result then fills the row.
void TestSubtitleImportInWindow::fileDroppedWhileRecognitionRunsIsRefused()
{
    enterNewProject();
    const QString token = m_scratch.filePath("go");
    qputenv("FAKEHELPER_GO_TOKEN", token.toUtf8());
    const QString second = m_scratch.filePath("second.srt");
    QVERIFY(TestSupport::writeFile(second, "1\n00:00:01,000 --> 00:00:02,000\nSecond\n"));
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    QStringList rowWhileRecognising;
    MediaTest::WhenCovered whileRecognising(m_window, "Generating", [&] {
        drop(second);
        QTRY_COMPARE(responder.answeredCount(), 1);
        rowWhileRecognising = shownSubtitles();
        QVERIFY(TestSupport::writeFile(token, "go"));
    });
    recognise();
    QVERIFY(whileRecognising.hasRun());
    QVERIFY(responder.allAnswered());
    QCOMPARE(responder.unexpectedCount(), 0);
    const QStringList seen = responder.seenTexts();
    QVERIFY2(seen.value(0).contains("Subtitles are still being generated. Please wait until the "
                                    "generation has finished."),
             qPrintable(seen.join(" | ")));
    QVERIFY2(seen.value(1).contains("Subtitle generate success."), qPrintable(seen.join(" | ")));
    QCOMPARE(rowWhileRecognising, QStringList());
    QCOMPARE(shownSubtitles(), kRecognisedRow);
}

// A recognition whose project was replaced while the helper ran leaves the
// new project's row alone and says that it failed, and why.
void TestSubtitleImportInWindow::projectOpenedWhileRecognitionRuns()
{
    const QString saved = makeSavedProject();
    QVERIFY(!saved.isEmpty());
    enterNewProject();
    const QString token = m_scratch.filePath("go");
    qputenv("FAKEHELPER_GO_TOKEN", token.toUtf8());
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    QStringList rowOfTheOpenedProject;
    MediaTest::WhenCovered whileRecognising(m_window, "Generating", [&] {
        m_window->openproject_slots(saved);
        addSubtitles("Later", 1);
        rowOfTheOpenedProject = shownSubtitles();
        countClears();
        QVERIFY(TestSupport::writeFile(token, "go"));
    });
    recognise();
    QVERIFY(whileRecognising.hasRun());
    QCOMPARE(m_window->project()->descriptionFile(), saved);
    QCOMPARE(rowOfTheOpenedProject.size(), 3);
    QCOMPARE(shownSubtitles(), rowOfTheOpenedProject);
    QCOMPARE(m_window->undoStack()->count(), 1);
    QCOMPARE(m_clears, 0);
    QVERIFY(responder.allAnswered());
    QCOMPARE(responder.unexpectedCount(), 0);
    QVERIFY2(responder.seenTexts().value(0).contains(
                 "Subtitle generation failed. (Another project was opened while the subtitles "
                 "were generated.)"),
             qPrintable(responder.seenTexts().join(" | ")));
}

// A drag sender hears that its drop is done as soon as the window has taken
// it, before the file is read or anything is asked; a second file dropped
// while the first is read is taken as well, then turned down with a word why.
void TestSubtitleImportInWindow::dropsReturnBeforeTheFileIsRead()
{
    const QString second = enterProjectOfMine();
    QVERIFY(!second.isEmpty());
    MediaTest::HeldSubtitleFile held(m_scratch.filePath("held.srt"), kHeldSrt);
    QVERIFY(held.isValid());

    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("Continue import"));
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    bool firstDropReturned = false;
    bool firstReturnedBeforeTheRead = false;
    bool secondTaken = false;
    int answeredWhenTheSecondReturned = -1;
    MediaTest::WhenCovered whileReading(m_window, "Loading...", [&] {
        firstReturnedBeforeTheRead = firstDropReturned;
        secondTaken = drop(second);
        answeredWhenTheSecondReturned = responder.answeredCount();
        // The refusal comes once the second drop is done, and the first file
        // is still being read.
        QTRY_COMPARE(responder.answeredCount(), 2);
        held.release();
    });
    const bool firstTaken = drop(held.path());
    firstDropReturned = true;
    // Nothing has been asked yet: the import runs after the drop.
    QCOMPARE(responder.answeredCount(), 0);
    QVERIFY(firstTaken);
    QTRY_VERIFY(whileReading.hasRun());
    QVERIFY(firstReturnedBeforeTheRead);
    QVERIFY(secondTaken);
    QCOMPARE(answeredWhenTheSecondReturned, 1);
    QTRY_COMPARE(shownSubtitles(), kHeldRow);
    QVERIFY(responder.allAnswered());
    QCOMPARE(responder.unexpectedCount(), 0);
    QVERIFY2(responder.seenTexts().value(1).contains(kStillImporting),
             qPrintable(responder.seenTexts().join(" | ")));
    QCOMPARE(m_window->undoStack()->count(), 0);
}

void TestSubtitleImportInWindow::savedCopyOpenedOverWhileTheRowIsFilled_data()
{
    QTest::addColumn<bool>("recognition");
    QTest::addColumn<bool>("copyAgain");
    QTest::newRow("import, the original opened") << false << false;
    QTest::newRow("recognition, the original opened") << true << false;
    QTest::newRow("import, the copy opened again") << false << true;
}

// A project saved as "Original" and then as "Copy" keeps its identity in both
// files. The copy's subtitles, read or recognised while the user opens the
// original (or the copy once more), never land in the project then open: its
// row and undo stack stay, and the user learns why nothing was imported.
void TestSubtitleImportInWindow::savedCopyOpenedOverWhileTheRowIsFilled()
{
    QFETCH(bool, recognition);
    QFETCH(bool, copyAgain);
    QTemporaryDir places;
    QVERIFY(places.isValid());
    QVERIFY(QDir(places.path()).mkpath("original"));
    QVERIFY(QDir(places.path()).mkpath("copy"));
    enterNewProject();
    addSubtitles("Original", 2);
    saveAs(places.filePath("original/Original.stproj"));
    const QString original = m_window->project()->descriptionFile();
    const QString identity = m_window->project()->uuid() + m_window->project()->createDate();
    saveAs(places.filePath("copy/Copy.stproj"));
    const QString copy = m_window->project()->descriptionFile();
    QCOMPARE(m_window->project()->uuid() + m_window->project()->createDate(), identity);

    const QString token = m_scratch.filePath("go");
    if (recognition)
        qputenv("FAKEHELPER_GO_TOKEN", token.toUtf8());
    MediaTest::HeldSubtitleFile held(places.filePath("held.srt"), kHeldSrt);
    QVERIFY(held.isValid());
    ModalResponder responder;
    if (!recognition)
        responder.answerNext(ModalResponder::clickButtonWithText("Continue import"));
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    QStringList rowOfTheOpenedProject;
    int editsOfTheOpenedProject = -1;
    MediaTest::WhenCovered whileFilling(m_window, recognition ? "Generating" : "Loading...", [&] {
        m_window->openproject_slots(copyAgain ? copy : original);
        addSubtitles("Later", 1);
        rowOfTheOpenedProject = shownSubtitles();
        editsOfTheOpenedProject = m_window->undoStack()->count();
        countClears();
        if (recognition)
            QVERIFY(TestSupport::writeFile(token, "go"));
        else
            held.release();
    });
    if (recognition)
        recognise();
    else
        importSubtitle(held.path());
    QVERIFY(whileFilling.hasRun());
    QCOMPARE(m_window->project()->descriptionFile(), copyAgain ? copy : original);
    QCOMPARE(rowOfTheOpenedProject.size(), 3);
    QVERIFY(rowOfTheOpenedProject.contains("Original 1 1000000..1500000"));
    QVERIFY(rowOfTheOpenedProject.contains("Later 0 0..500000"));
    QCOMPARE(shownSubtitles(), rowOfTheOpenedProject);
    QCOMPARE(m_window->undoStack()->count(), editsOfTheOpenedProject);
    QCOMPARE(m_clears, 0);
    QVERIFY(responder.allAnswered());
    QCOMPARE(responder.unexpectedCount(), 0);
    const QString told = responder.seenTexts().join(" | ");
    QVERIFY2(told.contains(recognition ? "Subtitle generation failed. (Another project was opened "
                                         "while the subtitles were generated.)"
                                       : "held.srt was not imported, because another project was "
                                         "opened while it was read."),
             qPrintable(told));
}

QTEST_MAIN(TestSubtitleImportInWindow)
#include "tst_subtitleimportinwindow.moc"
