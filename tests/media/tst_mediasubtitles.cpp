// The media object's subtitle side on a real timeline panel: the message
// relay, importing SRT and WebVTT files into the subtitle row, and exporting
// the row as SRT, ASS and plain text.

#include "MediaTestSupport.h"

#include "TestSupport.h"
#include "common/QCommonUtils.h"
#include "engine/CConvertInterface.h"
#include "engine/CItemlistInterface.h"
#include "engine/CLibassConvert_Interface.h"
#include "engine/CSubTitleItem.h"
#include "media/LoadingMedia2ProgressWidget.h"
#include "media/MediaObject.h"
#include "style/ProfileIni.h"
#include "style/ProfileItemData.h"
#include "style/StyleHolderAccess.h"
#include "timeline/CTrackItem.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackLine.h"
#include "widgets/ModalResponder.h"

#include <QFileDialog>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QUndoStack>
#include <QtTest>

#include <algorithm>
#include <thread>

using MediaTest::chooseFile;
using MediaTest::readAll;
using MyQtCustom::ModalResponder;

namespace {

// Two SRT blocks; the second has two text lines. The last block ends at the end of the file with
// no blank line after it, so the import must accept a block closed only by end of input.
const QByteArray kSrt = "1\n00:00:01,000 --> 00:00:02,500\nHello\n\n"
                        "2\n00:00:03,000 --> 00:00:04,000\nTwo\nlines\n";
// The row reads as "start-end:text" with times in microseconds, so 00:00:02,500 becomes 2500000. A
// text of several lines keeps its line break inside the entry.
const QStringList kSrtRow = {"1000000-2500000:Hello", "3000000-4000000:Two\nlines"};

} // namespace

// Each test slot runs on its own temporary folder and fixture, which init builds and cleanup
// destroys. The _data slots feed rows to the slot of the same name.
class TestMediaSubtitles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void messagesArriveInOrderOnTheInterfaceThread();
    void finishedMessageTellsTheOutcome_data();
    void finishedMessageTellsTheOutcome();
    void progressWithoutDialogIsDropped();
    void importFillsTheRow_data();
    void importFillsTheRow();
    void fileWithoutCueLeavesTheRow_data();
    void fileWithoutCueLeavesTheRow();
    void damagedBlockIsNamedAndLeftOut();
    void importAsksBeforeReplacing_data();
    void importAsksBeforeReplacing();
    void importDialogRemembersTheFolder();
    void secondImportWhileOneReadsIsRefused_data();
    void secondImportWhileOneReadsIsRefused();
    void largeFileFillsTheRow();
    void scrollingThroughTheRowKeepsItsWidgetsFew();
    void timelineReachesTheLastCue_data();
    void timelineReachesTheLastCue();
    void exportBodiesFollowDisplayMode_data();
    void exportBodiesFollowDisplayMode();
    void textExportShowsNoMarkup();
    void exportOfEmptyRowIsTheMarkOnly();
    void exportProposesFreeNames();
    void exportStartsOnTheDesktopOrAtHome_data();
    void exportStartsOnTheDesktopOrAtHome();
    void exportReplacesALongerFile();
    void exportReportsUnwritableTarget();
    void exportOnAFullDiskKeepsTheEarlierFile();
    void exportThenImportGivesTheSameItems();
    void itemsPastADayKeepTheirTimes();
    void assExportRendersWithTheProfileLook();

private:
    // Filled by widgetsOfTheRow from the scroll position at the moment of the call, so it is read
    // only after the event loop has had time to settle the row.
    struct RowWidgets
    {
        int inView = 0;      // subtitles that lie in the part the panel shows
        QStringList missing; // of those, the ones without a widget
        QStringList far;     // subtitles far out of view that have a widget
    };
    // Checks every engine item of the subtitle row against the viewport and reports which ones
    // lack or keep a widget.
    RowWidgets widgetsOfTheRow() const;
    // Gives the fixture's texts of the row, plus a marker entry when the row's item count
    // disagrees with them.
    QStringList row() const;
    // Valid only between init and cleanup, because the fixture that owns the row is deleted in
    // cleanup.
    TrackLine *line() const { return m_fixture->subtitleLine(); }

    // The path lies inside this test's temporary folder. That folder and its files go away when
    // the next init resets m_work.
    QString work(const QString &name) const { return m_work->filePath(name); }

    // Reset in each init. Deleting the old QTemporaryDir removes the previous test's files with
    // it.
    QScopedPointer<QTemporaryDir> m_work;
    // Owned here: created in init and deleted in cleanup.
    MediaTest::MediaFixture *m_fixture = nullptr;
    // Points into the fixture and is not owned. It is cleared together with the fixture so that no
    // test sees a stale object.
    MediaObject *m_media = nullptr;
};

// Runs once before all tests. The QSettings calls in init and in the tests use the names set here,
// so they reach the same store that the code under test reads.
void TestMediaSubtitles::initTestCase()
{
    TimelineTest::initResources();
    MyQtCustom::QCommonUtils::InitName("Velmorin", "Halcrest");
}

void TestMediaSubtitles::init()
{
    // A fresh folder for each test, so files written by one test never meet the next.
    m_work.reset(new QTemporaryDir);
    QVERIFY(m_work->isValid());
    // The project path ends in P, and the exports propose P as the base name: the tests below
    // expect P.srt, P-1.srt and P.ass or P.txt.
    m_fixture = new MediaTest::MediaFixture(work("Projects/P"));
    m_media = &m_fixture->media;
    // Export dialogs open in this test's folder unless a test sets the key again or removes it.
    // This keeps exports out of the real home folder.
    QSettings(MyQtCustom::QCommonUtils::OrganizationName(),
              MyQtCustom::QCommonUtils::ApplicationName())
        .setValue("lastexportfolder", m_work->path());
    // The libass interface is a single shared instance, and exportBodiesFollowDisplayMode changes
    // its display mode. Each test therefore starts again from mode 0.
    VESDKManager::CLibassConvert_Interface::GetInstance()->setSubtitleShowMode(0);
}

void TestMediaSubtitles::cleanup()
{
    // Deleting the fixture also deletes the media object, since m_media points into it.
    delete m_fixture;
    m_fixture = nullptr;
    m_media = nullptr;
}

QStringList TestMediaSubtitles::row() const
{
    // On a count mismatch a marker is appended, so any comparison against a plain list fails and
    // shows the real count. For example, two texts with three items on the row gives "(3 items on
    // the row)".
    QStringList texts = m_fixture->subtitleRow();
    // Every engine item is one of the row's items (a widget, or a subtitle
    // not yet in view), and nothing else is.
    if (line()->itemCount() != texts.size())
        texts << QStringLiteral("(%1 items on the row)").arg(line()->itemCount());
    return texts;
}

TestMediaSubtitles::RowWidgets TestMediaSubtitles::widgetsOfTheRow() const
{
    // The part of the row the viewport shows, and what lies more than three
    // panel widths beside it: the row's margin of widgets never reaches that.
    QScrollArea *area = m_fixture->panel.panel->scrollArea;
    QWidget *viewport = area->viewport();
    // The viewport's left edge in the row's own coordinates. Because the row scrolls under the
    // viewport, this x grows as the bar moves right.
    const int left = line()->mapFromGlobal(viewport->mapToGlobal(QPoint(0, 0))).x();
    const int right = left + viewport->width();
    // The far margin is three times the wider of the area and its viewport. A viewport of 800 px
    // inside an area of 820 px puts farRight at right + 2460.
    const int farRight = right + 3 * std::max(area->width(), viewport->width());
    // The row's scale, used to turn times in microseconds into pixels.
    const double pps = line()->pixelsPerSecond();
    RowWidgets widgets;
    // Walks every engine item, including those that have no widget yet.
    for (VESDKManager::CItemBaseInterface *item : line()->items()) {
        // Start time in microseconds times pixels per second. A cue at 3000000 shown at 100 px/s
        // lies at x 300.
        const int x = int(double(item->TimeLineStartPos) / 1000000.0 * pps);
        const int width =
            int(double(item->TimeLineEndPos - item->TimeLineStartPos) / 1000000.0 * pps);
        // The start time serves as the item's label in failure messages.
        const QString name = QString::number(item->TimeLineStartPos);
        // An item that overlaps the visible span, touching edges included, counts as in view.
        // Items between the view and the far margin on either side are not checked at all, since
        // the row may keep widgets there.
        if (x + width >= left && x <= right) {
            ++widgets.inView;
            if (!line()->widgetOf(item))
                widgets.missing << name;
        } else if ((x > farRight || x + width < left - (farRight - right)) &&
                   line()->widgetOf(item)) {
            // Far on the left means ending more than the same distance, farRight - right, before
            // the left edge.
            widgets.far << name;
        }
    }
    return widgets;
}

// SDKMsgCallBack is called from a plain std::thread. The relay must hand each message over to the
// application thread in the order it was sent.
void TestMediaSubtitles::messagesArriveInOrderOnTheInterfaceThread()
{
    // A progress dialog is created by hand, because progress messages that arrive while there is
    // no dialog are dropped.
    m_media->m_exportProgress = new LoadingMedia2ProgressWidget(&m_fixture->services().window);
    QList<int> values;
    // Any delivery off the application thread turns this false for good, through the &=.
    bool onInterfaceThread = true;
    connect(m_media->m_exportProgress->progressBar(), &QProgressBar::valueChanged, this,
            [&](int value) {
                values << value;
                onInterfaceThread &= QThread::currentThread() == qApp->thread();
            });
    std::thread worker([] {
        for (int i = 1; i <= 100; ++i)
            SDKMsgCallBack(VESDKManager::kMsgProgress, i * 100);
    });
    // After the join all 100 messages have been sent. QTRY_COMPARE then spins the event loop until
    // the queued deliveries arrive.
    worker.join();
    QTRY_COMPARE(values.size(), 100);
    QList<int> expected;
    // The expected list is 100, 200, ..., 10000, in the order the worker sent them.
    for (int i = 1; i <= 100; ++i)
        expected << i * 100;
    QCOMPARE(values, expected);
    QVERIFY(onInterfaceThread);
    // The member is cleared as well, so the fixture, which still holds the media object, does not
    // keep a pointer to the deleted widget.
    delete m_media->m_exportProgress;
    m_media->m_exportProgress = nullptr;
}

// Columns: the outcome code, the text the box must contain, and the button the responder clicks to
// close it.
void TestMediaSubtitles::finishedMessageTellsTheOutcome_data()
{
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("button");
    // On success the box asks a question; the test answers No.
    QTest::newRow("succeeded") << int(VESDKManager::kConvertSucceeded)
                               << "Conversion succeeded. Do you want open the folder?"
                               << "No";
    QTest::newRow("stopped") << int(VESDKManager::kConvertStopped) << "The export was cancelled."
                             << "OK";
    QTest::newRow("failed") << int(VESDKManager::kConvertFailed) << "conversion error."
                            << "Yes";
}

// A finished message closes the progress dialog and shows a box whose text depends on the outcome.
void TestMediaSubtitles::finishedMessageTellsTheOutcome()
{
    QFETCH(int, outcome);
    QFETCH(QString, text);
    QFETCH(QString, button);
    m_media->m_exportProgress = new LoadingMedia2ProgressWidget(&m_fixture->services().window);
    // A QPointer is used because the widget itself may go later than the member is cleared. The
    // pointer turns null whenever that happens.
    QPointer<LoadingMedia2ProgressWidget> dialog = m_media->m_exportProgress;
    ModalResponder responder;
    // Twice: the second message has no dialog to close and still asks.
    for (int i = 0; i < 2; ++i) {
        // The answer is queued before the message is sent, since the box may open as soon as the
        // message is handled.
        responder.answerNext(ModalResponder::clickButtonWithText(button));
        SDKMsgCallBack(VESDKManager::kMsgFinished, outcome);
        // Waits, because delivery and the box go through the event loop.
        QTRY_COMPARE(responder.answeredCount(), i + 1);
        QTRY_VERIFY(responder.seenTexts().value(i).contains(text));
        // The member is cleared at once on each finished message, whether or not a dialog was
        // there.
        QVERIFY(!m_media->m_exportProgress);
    }
    // Waits, because the widget's deletion may come after the member was cleared.
    QTRY_VERIFY(!dialog);
    QCOMPARE(responder.unexpectedCount(), 0);
}

void TestMediaSubtitles::progressWithoutDialogIsDropped()
{
    QVERIFY(!m_media->m_exportProgress);
    // The slot is called directly on the application thread, without the relay.
    m_media->sdkMsgtodo_slots(VESDKManager::kMsgProgress, 5000);
    // A code the slot does not know is also ignored, and no dialog appears for it.
    m_media->sdkMsgtodo_slots(77, 1);
    QVERIFY(!m_media->m_exportProgress);
}

void TestMediaSubtitles::importFillsTheRow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    // An SRT file fills the row exactly as kSrtRow.
    QTest::newRow("SRT") << "a.srt" << kSrt << kSrtRow;
    // Italic stays: the picture draws it.
    QTest::newRow("WebVTT") << "b.vtt"
                            << QByteArray("WEBVTT\n\n00:01.000 --> 00:02.500\n<i>Hello</i>\n\n"
                                          "00:00:03.000 --> 00:00:04.000 align:start\nTwo\nlines\n")
                            << QStringList{"1000000-2500000:<i>Hello</i>", kSrtRow.at(1)};
    // A capital extension still chooses the WebVTT reader, so the extension is compared without
    // regard to case.
    QTest::newRow("VTT in capitals")
        << "c.VTT" << QByteArray("WEBVTT\n\n00:01.000 --> 00:02.500\nHello\n")
        << QStringList{"1000000-2500000:Hello"};
    // Any extension other than vtt falls back to the SRT reader.
    QTest::newRow("any other extension reads as SRT") << "d.sub" << kSrt << kSrtRow;
}

void TestMediaSubtitles::importFillsTheRow()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    const QString path = work(name);
    QVERIFY(TestSupport::writeFile(path, bytes));
    ModalResponder responder;
    // Given a path, the import opens no file dialog. With an empty row it asks nothing either,
    // which the zero count of unexpected boxes shows.
    m_media->importSubtitle(path);
    QCOMPARE(responder.unexpectedCount(), 0);
    QCOMPARE(row(), expected);
    // The same file again replaces the row (after the question), never adds.
    responder.answerNext(ModalResponder::clickButtonWithText("Continue import"));
    m_media->importSubtitle(path);
    QVERIFY(responder.allAnswered());
    QCOMPARE(row(), expected);
}

void TestMediaSubtitles::largeFileFillsTheRow()
{
    QVector<SubtitleEntry> entries;
    // Cue i runs from i s to i s + 0.9 s, so 2000 cues span nearly 2000 s.
    for (int i = 0; i < 2000; ++i)
        entries.append({i * 1000000LL, i * 1000000LL + 900000, QString("Cue %1").arg(i), {}});
    const QString path = work("large.srt");
    // This file starts with a byte order mark. The first text still reads "Cue 0", so the reader
    // skips the mark.
    QVERIFY(TestSupport::writeFile(
        path, SubtitleFileWriter::withByteOrderMark(SubtitleFileWriter::srtText(entries, 0))));
    ModalResponder responder;
    m_media->importSubtitle(path);
    // The engine holds the whole file at once (preview, export and saves see
    // it); only the cues in view have widgets.
    QCOMPARE(row().size(), 2000);
    QCOMPARE(row().first(), QString("0-900000:Cue 0"));
    // The last cue starts at 1999 s, which is 1999000000 microseconds.
    QCOMPARE(row().last(), QString("1999000000-1999900000:Cue 1999"));
    // Widgets are given out over turns of the event loop, as many in each
    // as time allows: the row has settled once every subtitle in view has one.
    QTRY_VERIFY2_WITH_TIMEOUT(widgetsOfTheRow().missing.isEmpty(),
                              qPrintable(widgetsOfTheRow().missing.join(", ")), 60000);
    // At least ten cues in view shows that the viewport was not empty when the check passed.
    QVERIFY(widgetsOfTheRow().inView >= 10);
    QVERIFY2(widgetsOfTheRow().far.isEmpty(), qPrintable(widgetsOfTheRow().far.join(", ")));
    // Importing it again replaces the row, never adds to it.
    responder.answerNext(ModalResponder::clickButtonWithText("Continue import"));
    m_media->importSubtitle(path);
    QVERIFY(responder.allAnswered());
    QCOMPARE(row().size(), 2000);
    QTRY_VERIFY2_WITH_TIMEOUT(widgetsOfTheRow().missing.isEmpty(),
                              qPrintable(widgetsOfTheRow().missing.join(", ")), 60000);
    QVERIFY(widgetsOfTheRow().inView >= 10);
    QVERIFY2(widgetsOfTheRow().far.isEmpty(), qPrintable(widgetsOfTheRow().far.join(", ")));
    // A cue out of view is found through the row, and gets a widget when
    // something needs one.
    VESDKManager::CItemBaseInterface *last = line()->items().back();
    // The lookup by id goes through the row's engine items, not through its widgets.
    QCOMPARE(line()->findItem4ID(int(last->id)), last);
    QVERIFY(!line()->widgetOf(last));
    // Asking for the widget of an item that has none gives one that is tied to that same item.
    CTrackItem *widget = line()->getTrackItem4SDKItem(last);
    QVERIFY(widget && widget->sdkItem == last);
    QCOMPARE(responder.unexpectedCount(), 0);
}

// A row of 2,000 cues scrolled from its start to its end: what is in view
// has widgets, the selected cue keeps its own, and the cues passed on the way
// leave theirs behind.
void TestMediaSubtitles::scrollingThroughTheRowKeepsItsWidgetsFew()
{
    const int count = 2000;
    QVector<SubtitleEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.append({i * 1000000LL, i * 1000000LL + 900000, QString("Cue %1").arg(i), {}});
    const QString path = work("long.srt");
    // Unlike largeFileFillsTheRow, this file has no byte order mark, so both forms of the file are
    // read.
    QVERIFY(TestSupport::writeFile(path, SubtitleFileWriter::srtText(entries, 0).toUtf8()));
    m_media->importSubtitle(path);
    // Waits until the row's loader has placed every cue.
    QTRY_VERIFY(!line()->isLoading());
    QCOMPARE(m_fixture->subtitleRow().size(), count);

    TimeLineWidget *panel = m_fixture->panel.panel;
    QScrollBar *bar = panel->scrollArea->horizontalScrollBar();
    VESDKManager::CItemBaseInterface *first = line()->SDKTracklist->getItemList()->front();
    // The first cue is in view at the start, so it has a widget to select.
    CTrackItem *chosen = line()->getTrackItem4SDKItem(first);
    QVERIFY(chosen);
    chosen->selectItem();
    QCOMPARE(panel->selectedItem, chosen);
    // Steps one page at a time, so that the positions in between are visited and widgets are
    // handed out and given back along the way.
    for (int value = 0; value < bar->maximum(); value += bar->pageStep())
        bar->setValue(value);
    bar->setValue(bar->maximum());
    // Deferred deletions are flushed so the count below includes only widgets that still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Returns an empty string once the last cue is reached; otherwise it returns why it was not.
    const QString blocked = TimelineTest::scrollToLastItem(panel, line());
    QVERIFY2(blocked.isEmpty(), qPrintable(blocked));
    const int widgets = line()->findChildren<CTrackItem *>().size();
    // Fewer than 500 widgets for 2000 cues after passing the whole row.
    QVERIFY2(widgets < count / 4, qPrintable(QString("%1 widgets").arg(widgets)));

    // Back at the start, the selected cue still has the very same widget, and that widget is still
    // tied to the first engine item.
    bar->setValue(0);
    QCOMPARE(panel->selectedItem, chosen);
    QCOMPARE(chosen->sdkItem, first);
    // selectState still holds the value selectItem gave it.
    QCOMPARE(chosen->selectState, 1);
    QVERIFY(chosen->isVisible());
}

void TestMediaSubtitles::timelineReachesTheLastCue_data()
{
    QTest::addColumn<int>("count");
    // Three and 40 cues; the row names tell which way of placing each count is meant to reach.
    QTest::newRow("placed at once") << 3;
    QTest::newRow("placed by the loader") << 40;
}

void TestMediaSubtitles::timelineReachesTheLastCue()
{
    // Cues from 40 minutes on, past the ruler's first length, with no media.
    QFETCH(int, count);
    QVector<SubtitleEntry> entries;
    for (int i = 0; i < count; ++i) {
        // The first cue starts at 2400000000 microseconds (40 min), and each further cue starts a
        // minute later. With 40 cues the last one starts at 4740 s.
        const qint64 start = 2400000000LL + i * 60000000LL;
        entries.append({start, start + 900000, QString("Cue %1").arg(i), {}});
    }
    const QString path = work("late.srt");
    QVERIFY(TestSupport::writeFile(path, SubtitleFileWriter::srtText(entries, 0).toUtf8()));
    m_media->importSubtitle(path);
    // Waits for the loader, so the count below sees every cue.
    QTRY_VERIFY(!line()->isLoading());
    QCOMPARE(row().size(), count);
    // Scrolled as far towards it as it goes, the timeline shows the last cue.
    const QString blocked = TimelineTest::scrollToLastItem(m_fixture->panel.panel, line());
    QVERIFY2(blocked.isEmpty(), qPrintable(blocked));
}

void TestMediaSubtitles::fileWithoutCueLeavesTheRow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // An empty file and an ASS-like file both give no cue.
    QTest::newRow("empty file") << "empty.srt" << QByteArray() << "No subtitles were found";
    QTest::newRow("another format")
        << "notes.srt" << QByteArray("[Script Info]\nTitle: x\n") << "No subtitles were found";
    // An empty name stands for a path that is never written, so the file does not exist.
    QTest::newRow("missing file") << "" << QByteArray() << "cannot be opened";
    // The bytes are written in the test body, where the file is grown past the size limit.
    QTest::newRow("over 50 MB") << "huge.srt" << QByteArray() << "larger than 50 MB";
}

void TestMediaSubtitles::fileWithoutCueLeavesTheRow()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    // Two items already on the row. They must survive every failed import.
    m_fixture->fillSubtitleRow({"kept one", "kept two"});
    const QStringList before = row();
    QString path = work(name.isEmpty() ? "missing.srt" : name);
    if (!name.isEmpty())
        QVERIFY(TestSupport::writeFile(path, bytes));
    // The file starts with readable SRT, but its size alone, the limit plus 10 bytes, must make
    // the import refuse it.
    if (name == "huge.srt") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write(kSrt);
        QVERIFY(file.resize(SubtitleFileReader::kMaxFileSize + 10));
    }
    ModalResponder responder;
    // Two boxes in order: the replace question, because the row has items, then the error box. The
    // error text is therefore the second one seen.
    responder.answerNext(ModalResponder::clickButtonWithText("Continue import"));
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    m_media->importSubtitle(path);
    QVERIFY(responder.allAnswered());
    QVERIFY2(responder.seenTexts().value(1).contains(message),
             qPrintable(responder.seenTexts().join(" | ")));
    // The user agreed to replace, yet the old items stay, because nothing readable came out of the
    // file.
    QCOMPARE(row(), before);
}

void TestMediaSubtitles::damagedBlockIsNamedAndLeftOut()
{
    const QString path = work("damaged.srt");
    // The second block's end time has a letter where a digit belongs.
    QVERIFY(TestSupport::writeFile(path, "1\n00:00:01,000 --> 00:00:02,000\nA\n\n"
                                         "2\n00:00:03,000 --> 00:00:O4,000\nB\n\n"
                                         "3\n00:00:05,000 --> 00:00:06,000\nC\n"));
    ModalResponder responder;
    // One box lists the damaged block, and the test closes it with OK.
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    m_media->importSubtitle(path);
    QVERIFY(responder.allAnswered());
    QVERIFY2(responder.seenTexts().value(0).contains(
                 "Line 6: cannot read the time line &quot;00:00:03,000 --&gt; 00:00:O4,000&quot;"),
             qPrintable(responder.seenTexts().join(" | ")));
    // The blocks around it are read; its text joins neither.
    QCOMPARE(row(), QStringList({"1000000-2000000:A", "5000000-6000000:C"}));
}

void TestMediaSubtitles::importAsksBeforeReplacing_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("continue") << "Continue import" << true;
    QTest::newRow("cancel") << "Cancel import" << false;
}

// A row that already has items makes the import ask first. Only Continue lets the file replace the
// row.
void TestMediaSubtitles::importAsksBeforeReplacing()
{
    QFETCH(QString, answer);
    QFETCH(bool, replaced);
    m_fixture->fillSubtitleRow({"old"});
    const QStringList before = row();
    const QString path = work("ask.srt");
    QVERIFY(TestSupport::writeFile(path, kSrt));
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText(answer));
    m_media->importSubtitle(path);
    QVERIFY(responder.allAnswered());
    // The question is the first box seen.
    QVERIFY(responder.seenTexts().value(0).contains("already has subtitles"));
    QCOMPARE(row(), replaced ? kSrtRow : before);
}

void TestMediaSubtitles::importDialogRemembersTheFolder()
{
    // A folder apart from the test's own, so the remembered path can be told from it.
    QTemporaryDir folder;
    const QString path = folder.filePath("chosen.srt");
    QVERIFY(TestSupport::writeFile(path, kSrt));
    ModalResponder responder;
    responder.answerNext(chooseFile(path));
    // An empty path opens the file dialog. The responder answers it with the chosen file.
    m_media->importSubtitle(QString());
    QVERIFY(responder.allAnswered());
    QCOMPARE(row(), kSrtRow);
    // The remembered folder is stored with a trailing slash.
    QCOMPARE(MyQtCustom::QCommonUtils::GetUserUsedPath("lastaddvideofolder"), folder.path() + "/");

    // A cancelled dialog changes nothing.
    responder.answerNext(ModalResponder::clickButtonWithText("Continue import"));
    responder.answerNext(ModalResponder::reject());
    m_media->importSubtitle(QString());
    QVERIFY(responder.allAnswered());
    QCOMPARE(row(), kSrtRow);
}

void TestMediaSubtitles::secondImportWhileOneReadsIsRefused_data()
{
    QTest::addColumn<QString>("second");
    QTest::newRow("named file") << "named";
    QTest::newRow("file chosen in the dialog") << "dialog";
    // The SRT reader is called directly, bypassing importSubtitle.
    QTest::newRow("SRT reader") << "reader";
}

// A second import asked for while a first one still reads its file is
// turned down with a word why; the first fills the row when its read ends.
void TestMediaSubtitles::secondImportWhileOneReadsIsRefused()
{
    QFETCH(QString, second);
    m_fixture->fillSubtitleRow({"mine"});
    QUndoStack &stack = m_fixture->services().stack;
    // One edit on the stack before the import, so that clearing the stack can be seen.
    stack.push(new QUndoCommand("an edit before the import"));
    int clears = 0;
    // Counts each time the stack becomes empty.
    connect(&stack, &QUndoStack::indexChanged, this, [&] {
        if (stack.count() == 0)
            ++clears;
    });
    const QString other = work("other.srt");
    QVERIFY(TestSupport::writeFile(other, "1\n00:00:07,000 --> 00:00:08,000\nOther\n"));
    // The callback below releases this file after trying the second import, so the first read ends
    // only then.
    MediaTest::HeldSubtitleFile held(work("held.srt"), kSrt);
    QVERIFY(held.isValid());

    ModalResponder responder;
    // Continue answers the first import's question, since the row has "mine". OK closes the
    // refusal box.
    responder.answerNext(ModalResponder::clickButtonWithText("Continue import"));
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    QStringList rowWhileReading;
    int editsWhileReading = -1;
    // The callback runs while the "Loading..." widget covers the window, that is, during the first
    // read.
    MediaTest::WhenCovered whileReading(&m_fixture->services().window, "Loading...", [&] {
        if (second == "named")
            m_media->importSubtitle(other);
        else if (second == "dialog")
            m_media->importSubtitle(QString());
        else
            m_media->readSrtFile(other);
        // The first item from fillSubtitleRow sits at 0 to 0.9 s. This shows the row is untouched
        // while the file is read.
        rowWhileReading = row();
        // Still one edit, so neither the unfinished read nor the refused import has cleared the
        // stack.
        editsWhileReading = stack.count();
        // An edit pushed during the read. The final count of zero shows it is cleared along with
        // the rest.
        stack.push(new QUndoCommand("an edit while the file is read"));
        held.release();
    });
    m_media->importSubtitle(held.path());
    QVERIFY(whileReading.hasRun());
    QVERIFY(responder.allAnswered());
    QCOMPARE(responder.unexpectedCount(), 0);
    QVERIFY2(responder.seenTexts().value(1).contains(
                 "A subtitle file is still being imported. Please wait until it has finished."),
             qPrintable(responder.seenTexts().join(" | ")));
    QCOMPARE(rowWhileReading, QStringList{"0-900000:mine"});
    QCOMPARE(editsWhileReading, 1);
    QCOMPARE(row(), kSrtRow);
    // Only the import that filled the row emptied the stack.
    QCOMPARE(stack.count(), 0);
    QCOMPARE(clears, 1);
}

void TestMediaSubtitles::exportBodiesFollowDisplayMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("srt");
    QTest::addColumn<QByteArray>("txt");
    // fillSubtitleRow places item i at i s to i s + 0.9 s, which gives these two time lines.
    const QByteArray times1 = "1\n00:00:00,000 --> 00:00:00,900\n";
    const QByteArray times2 = "2\n00:00:01,000 --> 00:00:01,900\n";
    // Mode 0 puts the source text above the translation. Mode 1 reverses them, and modes 2 and 3
    // keep only one of the two.
    QTest::newRow("source on top") << 0 << times1 + "A\nB\n\n" + times2 + "C\n\n"
                                   << QByteArray("A\nB\nC\n");
    QTest::newRow("translation on top") << 1 << times1 + "B\nA\n\n" + times2 + "C\n\n"
                                        << QByteArray("B\nA\nC\n");
    QTest::newRow("source only") << 2 << times1 + "A\n\n" + times2 + "C\n\n"
                                 << QByteArray("A\nC\n");
    QTest::newRow("translation only") << 3 << times1 + "B\n\n" + times2 + "C\n\n"
                                      << QByteArray("B\nC\n");
}

void TestMediaSubtitles::exportBodiesFollowDisplayMode()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, srt);
    QFETCH(QByteArray, txt);
    m_fixture->fillSubtitleRow({"A", "C"});
    // The second item has no translation: its text stands in every mode.
    dynamic_cast<VESDKManager::CSubTitleItem *>(line()->SDKTracklist->getItemList()->front())
        ->transtate_text = "B";
    // Set on the shared instance; init sets it back to 0 for the next test.
    VESDKManager::CLibassConvert_Interface::GetInstance()->setSubtitleShowMode(mode);
    QTemporaryDir folder;
    ModalResponder responder;
    responder.answerNext(chooseFile(folder.filePath("modes.srt")));
    m_media->exportSRT();
    responder.answerNext(chooseFile(folder.filePath("modes.txt")));
    m_media->exportTXT();
    QVERIFY(responder.allAnswered());
    QCOMPARE(responder.unexpectedCount(), 0);
    // Each export starts with the byte order mark and then the body for the mode.
    QCOMPARE(readAll(folder.filePath("modes.srt")), "\xEF\xBB\xBF" + srt);
    QCOMPARE(readAll(folder.filePath("modes.txt")), "\xEF\xBB\xBF" + txt);
}

void TestMediaSubtitles::textExportShowsNoMarkup()
{
    // Plain text carries the words; SRT keeps the look.
    m_fixture->fillSubtitleRow({"<i>Italic</i> &amp; <font color=\"red\">red</font>"});
    ModalResponder responder;
    responder.answerNext(chooseFile(work("marked.txt")));
    responder.answerNext(chooseFile(work("marked.srt")));
    m_media->exportTXT();
    m_media->exportSRT();
    QVERIFY(responder.allAnswered());
    // Plain text drops the tags and turns &amp; back into &.
    QCOMPARE(readAll(work("marked.txt")), QByteArray("\xEF\xBB\xBFItalic & red\n"));
    // SRT keeps the markup as written, entity included.
    QVERIFY(readAll(work("marked.srt"))
                .endsWith("<i>Italic</i> &amp; <font color=\"red\">red</font>\n\n"));
}

void TestMediaSubtitles::exportOfEmptyRowIsTheMarkOnly()
{
    ModalResponder responder;
    // Both exports of an empty row, one after the other, with one dialog answer for each.
    for (const char *name : {"empty.srt", "empty.txt"}) {
        responder.answerNext(chooseFile(work(name)));
        if (QByteArray(name).endsWith("srt"))
            m_media->exportSRT();
        else
            m_media->exportTXT();
        // An empty row gives only the byte order mark, with no block and no line.
        QCOMPARE(readAll(work(name)), QByteArray("\xEF\xBB\xBF"));
    }
    QVERIFY(responder.allAnswered());
}

void TestMediaSubtitles::exportProposesFreeNames()
{
    QTemporaryDir folder;
    QSettings(MyQtCustom::QCommonUtils::OrganizationName(),
              MyQtCustom::QCommonUtils::ApplicationName())
        .setValue("lastexportfolder", folder.path());
    // P.srt and P-0.srt are taken, so the proposal has to go on to P-1.
    QVERIFY(TestSupport::writeFile(folder.filePath("P.srt"), "x"));
    QVERIFY(TestSupport::writeFile(folder.filePath("P-0.srt"), "x"));
    QString shownFolder;
    QString proposal;
    ModalResponder responder;
    // Records the folder and name the dialog opens with, then leaves it without choosing.
    responder.answerNext(ModalResponder::noteFileDialog(&shownFolder, &proposal));
    m_media->exportSRT();
    QVERIFY(responder.allAnswered());
    QCOMPARE(proposal, folder.filePath("P-1.srt"));
    // A cancelled dialog writes nothing and leaves the folder setting alone.
    QVERIFY(!QFile::exists(folder.filePath("P-1.srt")));
    QCOMPARE(MyQtCustom::QCommonUtils::GetUserUsedPath("lastexportfolder"), folder.path());

    // With no file in the way, the base name just gets the extension, which is passed with its
    // dot.
    QCOMPARE(MediaObject::proposeFileName(folder.filePath("Q"), ".txt"), folder.filePath("Q.txt"));
}

void TestMediaSubtitles::exportStartsOnTheDesktopOrAtHome_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("desktop");
    // Six rows: each export kind, once with a Desktop folder and once without.
    for (const char *kind : {"srt", "ass", "txt"}) {
        QTest::newRow(qPrintable(QString("%1, with a Desktop").arg(kind))) << kind << true;
        QTest::newRow(qPrintable(QString("%1, without a Desktop").arg(kind))) << kind << false;
    }
}

// With no folder remembered, the dialog opens on the Desktop; a home without
// one opens the home folder, never the program's working folder.
void TestMediaSubtitles::exportStartsOnTheDesktopOrAtHome()
{
    QFETCH(QString, kind);
    QFETCH(bool, desktop);
    const QString home = QDir::homePath();
    const QString desktopFolder = home + "/Desktop";
    // Any Desktop folder in the home is removed, and one is created only when the row asks for it.
    QDir(desktopFolder).removeRecursively();
    if (desktop)
        QVERIFY(QDir().mkpath(desktopFolder));
    // With no folder remembered, the dialog falls back to Desktop or home.
    QSettings(MyQtCustom::QCommonUtils::OrganizationName(),
              MyQtCustom::QCommonUtils::ApplicationName())
        .remove("lastexportfolder");
    ModalResponder::forgetLastFileDialogFolder();
    QString folder;
    QString proposal;
    ModalResponder responder;
    responder.answerNext(ModalResponder::noteFileDialog(&folder, &proposal));
    if (kind == "srt")
        m_media->exportSRT();
    else if (kind == "ass")
        m_media->exportASS();
    else
        m_media->exportTXT();
    // Removed before the checks, so a failing comparison does not leave the folder behind.
    QDir(desktopFolder).removeRecursively();
    QVERIFY(responder.allAnswered());
    const QString expected = desktop ? desktopFolder : home;
    QCOMPARE(folder, expected);
    // The proposal is the project name P with the kind's extension.
    QCOMPARE(proposal, expected + "/P." + kind);
}

void TestMediaSubtitles::exportReplacesALongerFile()
{
    const QString path = work("longer.srt");
    // The target starts at 10000 bytes, far longer than the export.
    QVERIFY(TestSupport::writeFile(path, QByteArray(10000, 'z')));
    m_fixture->fillSubtitleRow({"Short"});
    ModalResponder responder;
    responder.answerNext(chooseFile(path));
    // The dialog's own question before replacing a file.
    responder.answerNext(ModalResponder::clickButtonWithText("&Yes"));
    m_media->exportSRT();
    // The file holds exactly the new export, so the earlier, longer content was cut away and not
    // just written over at its start.
    QCOMPARE(readAll(path), QByteArray("\xEF\xBB\xBF"
                                       "1\n00:00:00,000 --> 00:00:00,900\nShort\n\n"));
}

void TestMediaSubtitles::exportReportsUnwritableTarget()
{
    m_fixture->fillSubtitleRow({"A"});
    ModalResponder responder;
    responder.answerNext([](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        // Straight to the answer: the dialog itself would refuse the folder.
        QMetaObject::invokeMethod(dialog, "done", Q_ARG(int, QDialog::Accepted));
    });
    // Closes the error box about the failed write.
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    // The dialog returns the path it had: point it at a read-only place.
    QSettings(MyQtCustom::QCommonUtils::OrganizationName(),
              MyQtCustom::QCommonUtils::ApplicationName())
        .setValue("lastexportfolder", "/proc");
    m_media->exportTXT();
    QVERIFY(responder.allAnswered());
    QVERIFY2(responder.seenTexts().value(1).contains("could not be written"),
             qPrintable(responder.seenTexts().join(" | ")));
}

// Fills the row, then exports under a write limit, checking each time that the earlier file
// survives the failure.
void TestMediaSubtitles::exportOnAFullDiskKeepsTheEarlierFile()
{
    QStringList texts;
    for (int i = 0; i < 60; ++i)
        texts << QString("Line %1 of the film").arg(i);
    m_fixture->fillSubtitleRow(texts);
    const QString path = work("full disk.srt");
    // The content the target holds before each limited export.
    const QByteArray earlier = "1\n00:00:01,000 --> 00:00:02,000\nThe earlier file\n\n";

    // The whole export once, to know where its tail lies.
    {
        ModalResponder responder;
        responder.answerNext(chooseFile(work("whole.srt")));
        m_media->exportSRT();
        QVERIFY(responder.allAnswered());
    }
    // The size of the full export. The limits below are set just under it.
    const int size = int(readAll(work("whole.srt")).size());
    // Over 1000 bytes, so the limits 0, 1 and 512 all fall short of the end.
    QVERIFY(size > 1000);

    // The disk runs full at every size around the file's end, and at its
    // start: the export says so and the earlier file stays as it was.
    QList<int> rooms = {0, 1, 512};
    for (int room = size - 40; room < size; ++room)
        rooms << room;
    for (int room : qAsConst(rooms)) {
        // The earlier file is written again before each try.
        QVERIFY(TestSupport::writeFile(path, earlier));
        ModalResponder responder;
        // Three boxes: the file dialog, its question before replacing, and the error box. The
        // error text is the third one seen.
        responder.answerNext(chooseFile(path));
        responder.answerNext(ModalResponder::clickButtonWithText("&Yes"));
        responder.answerNext(ModalResponder::clickButtonWithText("OK"));
        {
            // The limit holds only inside this block, so the reads below are not affected by it.
            const TestSupport::FileSizeLimit limit(room);
            QVERIFY(limit.isActive());
            m_media->exportSRT();
        }
        QVERIFY2(responder.allAnswered(), qPrintable(QString("room %1").arg(room)));
        const QString told = responder.seenTexts().value(2);
        // The message must say the write failed and give the reason.
        QVERIFY2(told.contains("could not be written") && told.contains("File too large"),
                 qPrintable(QString("room %1: %2").arg(room).arg(told)));
        // After the failure the target holds the earlier bytes unchanged.
        QCOMPARE(readAll(path), earlier);
    }
}

void TestMediaSubtitles::exportThenImportGivesTheSameItems()
{
    m_fixture->fillSubtitleRow(
        {"First", "12", "Line one\n00:00:09,000 --> 00:00:10,000", "Fünf 字幕"});
    const QStringList before = row();
    ModalResponder responder;
    responder.answerNext(chooseFile(work("round.srt")));
    m_media->exportSRT();
    // The row is emptied first, so the import asks nothing and the single queued answer is enough.
    line()->removeAllTrackItems();
    m_media->importSubtitle(work("round.srt"));
    QVERIFY(responder.allAnswered());
    QCOMPARE(row(), before);
}

void TestMediaSubtitles::itemsPastADayKeepTheirTimes()
{
    // 25 h 1 min 1.005 s, and 100 h.
    TimelineTest::addSubtitle(line(), "Late", 90061005000, 90062000000);
    // 360000000000 microseconds is 360000 s, that is, 100 h.
    TimelineTest::addSubtitle(line(), "Later", 360000000000, 360001500000);
    const QStringList before = row();
    ModalResponder responder;
    responder.answerNext(chooseFile(work("late.srt")));
    responder.answerNext(chooseFile(work("late.ass")));
    m_media->exportSRT();
    m_media->exportASS();
    QVERIFY(responder.allAnswered());

    line()->removeAllTrackItems();
    m_media->importSubtitle(work("late.srt"));
    QCOMPARE(row(), before);

    // The script's dialogue lines keep every hour, and ffmpeg reads them so.
    const QByteArray script = readAll(work("late.ass"));
    // The script gives times in hundredths: 1.005 s shows as 01.00, so the last 5 ms are cut, not
    // rounded up. The hours go past 24 instead of wrapping.
    QVERIFY2(script.contains(",25:01:01.00,25:01:02.00,") &&
                 script.contains(",100:00:00.00,100:00:01.50,"),
             script.constData());
    QString output;
    // ffmpeg must be found by that name for this step. It turns the script back into SRT.
    QCOMPARE(
        TestSupport::runProgram(
            "ffmpeg", {"-y", "-v", "error", "-i", work("late.ass"), work("from-ass.srt")}, &output),
        0);
    // Read back from the script, the times carry only hundredths, so 25:01:01,005 comes back as
    // 25:01:01,000.
    QCOMPARE(QString::fromUtf8(readAll(work("from-ass.srt"))),
             QString("1\n25:01:01,000 --> 25:01:02,000\nLate\n\n"
                     "2\n100:00:00,000 --> 100:00:01,500\nLater\n\n"));
}

void TestMediaSubtitles::assExportRendersWithTheProfileLook()
{
    // A shipped profile is current, as the side panel makes it.
    static ProfileItemData profile;
    QVERIFY(readProfileIni(&profile, TestSupport::appDir() + "/profile/BlackEdgedWhite.ini"));
    StyleHolderAccess::handOver(&profile);
    m_fixture->fillSubtitleRow({"Styled words"});
    ModalResponder responder;
    const QString path = work("styled.ass");
    responder.answerNext(chooseFile(path));
    m_media->exportASS();
    QVERIFY(responder.allAnswered());
    const QByteArray script = readAll(path);
    // The script begins with the byte order mark followed by its first section.
    QVERIFY(script.startsWith("\xEF\xBB\xBF[Script Info]"));
    QVERIFY(script.contains("Styled words"));
    QVERIFY(script.contains("\nStyle: "));
    // This colour value must appear in the script, showing that the profile's look reached its
    // styles.
    QVERIFY(script.contains("&H00FFFFFF"));
    // ffmpeg's own renderer draws it onto a frame at the cue's time.
    const QString frame = work("styled.png");
    QString output;
    // A black 640x360 frame, one second long. It is taken at 0.5 s, inside the cue's 0 to 0.9 s.
    QCOMPARE(TestSupport::runProgram("ffmpeg",
                                     {"-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi",
                                      "-i", "color=c=black:s=640x360:d=1", "-vf", "ass=" + path,
                                      "-ss", "0.5", "-frames:v", "1", frame},
                                     &output),
             0);
    const QImage drawn(frame);
    QVERIFY(!drawn.isNull());
    // Counts pixels brighter than gray 60 on the black frame. More than 100 of them shows that
    // text was drawn.
    int lit = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            lit += qGray(drawn.pixel(x, y)) > 60;
    QVERIFY2(lit > 100, qPrintable(QString::number(lit)));
    // Hands the profile back, so no later test finds it current.
    StyleHolderAccess::handOver(nullptr);
}

QTEST_MAIN(TestMediaSubtitles)
#include "tst_mediasubtitles.moc"
