/*
 * Tests for the timeline tool bar, which drive its buttons, zoom slider and display-mode box with
 * synthetic mouse events and emitted signals over a real panel fixture. Each test checks what
 * reaches the panel's zoom and horizontal scroll, the JSON records pushed to the services, the
 * undo stack and the subtitle engine's display mode. BarFixture places the bar above the panel's
 * window and registers it in the shared services. The helpers in the anonymous namespace convert
 * between scroll value, zoom in pixels per second and time. They let the zoom and resize tests
 * check that the view's centre or the cursor's screen x survives each change, with ruler, content
 * and cursor still lined up.
 */
#include "TimelineTestSupport.h"

#include "engine/CLibassConvert_Interface.h"
#include "timeline/CTrackItem.h"
#include "timeline/JsonRecord.h"
#include "timeline/TimeLineGraduation.h"
#include "timeline/TimeLineToolsBarWidget.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackLine.h"
#include "widgets/BgIconButton.h"
#include "widgets/LabelButton.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>
#include <QUndoCommand>
#include <QtTest>

using TimelineTest::addSubtitle;
using TimelineTest::PanelFixture;
using TimelineTest::RecordingMedia;
using TimelineTest::sendMouse;

namespace {

// The panel and, above it, the tool bar, as the main window lays them out.
struct BarFixture
{
    // Setting the geometry before resetLayout makes the layout work on a 1058 px wide bar;
    // layoutPositions depends on that width. The scale of 10 px/s gives every test a known
    // starting zoom, which sliderSetsZoom and zoomInFromTheEndOfAFilm rely on.
    BarFixture()
    {
        bar = new TimeLineToolsBarWidget(&panel.services.window);
        // Registering the bar in the services lets the panel side reach it through the fixture.
        panel.services.toolBar = bar;
        bar->setGeometry(0, 0, 1058, 20);
        bar->resetLayout();
        bar->loadSkin();
        bar->retranslateUi();
        panel.panel->setScale(10);
    }

    // Returns the record at index 0 of the pushed list, or an empty string when nothing was
    // pushed; the tests using it push a single record.
    QString lastRecord() const { return panel.services.pushedRecords.value(0); }

    PanelFixture panel;
    TimeLineToolsBarWidget *bar = nullptr;
};

// A press and then a release at the same point near the top-left corner, so a control that acts on
// either event sees a full click.
void click(QWidget *button)
{
    sendMouse(button, QEvent::MouseButtonPress, QPoint(2, 2));
    sendMouse(button, QEvent::MouseButtonRelease, QPoint(2, 2));
}

// A film's timeline: 110 minutes.
constexpr qint64 kFilmLength = 6600000000LL;

QScrollBar *scrollBar(TimeLineWidget *panel)
{
    return panel->scrollArea->horizontalScrollBar();
}

double pixelsPerSecond(TimeLineWidget *panel)
{
    return panel->graduation->pixelsPerSecond;
}

int viewWidth(TimeLineWidget *panel)
{
    return panel->scrollArea->viewport()->width();
}

// The time (s) at the middle of what the panel shows.
double centreTime(TimeLineWidget *panel)
{
    // Scroll value plus half the viewport, in pixels, divided by the zoom; e.g. value 1000, view
    // 800, 10 px/s gives (1000 + 400) / 10 = 140 s.
    return (scrollBar(panel)->value() + viewWidth(panel) / 2.0) / pixelsPerSecond(panel);
}

// Scrolls so that `seconds` is at the middle of the view.
void centreOn(TimeLineWidget *panel, double seconds)
{
    // The inverse of centreTime, rounded to a whole pixel; QScrollBar clamps the value to its
    // range, so near either end the centre cannot reach `seconds`.
    scrollBar(panel)->setValue(qRound(seconds * pixelsPerSecond(panel) - viewWidth(panel) / 2.0));
}

// Empty when the ruler lies over the content and the cursor over its time;
// else what is out of line.
QString misaligned(TimeLineWidget *panel, qint64 cursorTime)
{
    // Three checks in order: the content is offset by exactly the scroll value, the ruler sits at
    // the content's x, and the cursor line is within 1 px of its time. For example, 2 s at 30 px/s
    // with content at -60 puts the cursor at 0.
    const int contentX = panel->scrollContent->x();
    if (contentX != -scrollBar(panel)->value())
        return QString("content at %1, scrolled by %2")
            .arg(contentX)
            .arg(scrollBar(panel)->value());
    if (panel->graduation->x() != contentX)
        return QString("ruler at %1, content at %2").arg(panel->graduation->x()).arg(contentX);
    // The time is truncated to whole pixels, which is why the cursor check allows 1 px.
    const int cursorX = contentX + int(cursorTime / 1e6 * pixelsPerSecond(panel));
    if (qAbs(panel->cursorLine->x() - cursorX) > 1)
        return QString("cursor at %1, its time at %2").arg(panel->cursorLine->x()).arg(cursorX);
    return QString();
}

// Whether the centre is `seconds`, to half a pixel of the current zoom.
QString centreDiffers(TimeLineWidget *panel, double seconds)
{
    const double centre = centreTime(panel);
    // Half a pixel expressed in seconds: at 60 px/s that is about 0.0083 s, at 3 px/s about 0.17
    // s.
    if (qAbs(centre - seconds) <= 0.5 / pixelsPerSecond(panel) + 1e-9)
        return QString();
    return QString("centre at %1 s instead of %2 s (zoom %3)")
        .arg(centre, 0, 'f', 3)
        .arg(seconds, 0, 'f', 3)
        .arg(pixelsPerSecond(panel));
}

} // namespace

// Each slot builds its own BarFixture, so no zoom or scroll state carries between tests.
class tst_TimelineToolBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void layoutPositions();
    void startsWithUndoRedoDeleteOff();
    void zoomSteps_data();
    void zoomSteps();
    void sliderSetsZoom();
    void zoomKeepsTheCentre_data();
    void zoomKeepsTheCentre();
    void zoomInFromTheEndOfAFilm();
    void repeatedZoomsComeBackToTheSamePlace();
    void zoomKeepsTheCursorWhereItShows();
    void resizeKeepsThePlace_data();
    void resizeKeepsThePlace();
    void addAtCursor_data();
    void addAtCursor();
    void deleteFollowsSelection();
    void undoRedoFollowTheStack();
    void displayModeReachesEngine();
    void aiButtons();
};

void tst_TimelineToolBar::initTestCase()
{
    TimelineTest::initResources();
}

void tst_TimelineToolBar::layoutPositions()
{
    BarFixture fixture;
    TimeLineToolsBarWidget *bar = fixture.bar;
    // The left group is 36 px buttons 6 px apart: redo at 0 + 36 + 6 = 42, separator at 84, add at
    // 84 + 1 + 6 = 91.
    QCOMPARE(bar->undoButton->geometry(), QRect(0, 0, 36, 20));
    QCOMPARE(bar->redoButton->geometry(), QRect(42, 0, 36, 20));
    QCOMPARE(bar->separatorLabel->geometry(), QRect(84, 3, 1, 14));
    QCOMPARE(bar->addsButton->geometry(), QRect(91, 0, 36, 20));
    QCOMPARE(bar->deleteButton->geometry(), QRect(133, 0, 36, 20));
    // The right group is anchored to the bar's right edge: 1058 - 20 = 1038, the slider ends 6 px
    // before that, and zoom-out ends 6 px before the slider.
    QCOMPARE(bar->zoomin1LineButton->geometry(), QRect(1038, 0, 20, 20));
    QCOMPARE(bar->zoomLineSlider->geometry(), QRect(932, 0, 100, 20));
    QCOMPARE(bar->zoomoutLineButton->geometry(), QRect(906, 0, 20, 20));
    // The text-sized controls line up right to left from the zoom-out button.
    const QRect combo = bar->textShowTypeComboBox->geometry();
    // The text-sized controls leave 12 px gaps rather than 6.
    QCOMPARE(combo.right() + 1, 906 - 12);
    QCOMPARE(combo.height(), 20);
    QCOMPARE(bar->textShowTypeLabel->geometry().right() + 1, combo.left());
    QCOMPARE(bar->aitransubtitleButton->geometry().right() + 1, bar->textShowTypeLabel->x() - 12);
    QCOMPARE(bar->aigensubtitleButton->geometry().right() + 1, bar->aitransubtitleButton->x() - 12);
    QCOMPARE(bar->aigensubtitleButton->text(), QString("AI Generates"));
    QCOMPARE(bar->aitransubtitleButton->text(), QString("AI Translate"));
    QCOMPARE(bar->textShowTypeLabel->text(), QString("Subtitle display:"));
    QCOMPARE(bar->textShowTypeComboBox->count(), 4);
    QCOMPARE(bar->textShowTypeComboBox->itemText(3), QString("Translate Only"));
}

void tst_TimelineToolBar::startsWithUndoRedoDeleteOff()
{
    BarFixture fixture;
    QVERIFY(!fixture.bar->undoButton->isButtonEnabled());
    QVERIFY(!fixture.bar->redoButton->isButtonEnabled());
    QVERIFY(!fixture.bar->deleteButton->isButtonEnabled());
    QVERIFY(fixture.bar->addsButton->isButtonEnabled());
    // The slider's range matches the zoom limits that the button steps clamp to.
    QCOMPARE(fixture.bar->zoomLineSlider->minimum(), 3);
    QCOMPARE(fixture.bar->zoomLineSlider->maximum(), 60);
}

// The buttons step 10 px/s and clamp to 3..60: from 30 out gives 20, 10, then 0 clamps to 3 and
// stays there; from 3 in gives 13 … 53, then 63 clamps to 60.
void tst_TimelineToolBar::zoomSteps_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("zoomIn");
    QTest::addColumn<QList<int>>("steps");
    QTest::newRow("out from 30") << 30 << false << QList<int>{20, 10, 3, 3};
    QTest::newRow("in from 3") << 3 << true << QList<int>{13, 23, 33, 43, 53, 60, 60};
    QTest::newRow("in from 55") << 55 << true << QList<int>{60};
}

void tst_TimelineToolBar::zoomSteps()
{
    QFETCH(int, start);
    QFETCH(bool, zoomIn);
    QFETCH(QList<int>, steps);
    BarFixture fixture;
    fixture.panel.panel->setScale(start);
    QList<int> seen;
    for (int i = 0; i < steps.size(); ++i) {
        click(zoomIn ? fixture.bar->zoomin1LineButton : fixture.bar->zoomoutLineButton);
        seen << int(fixture.panel.panel->graduation->pixelsPerSecond);
        // The slider must follow each button step, not only the final one.
        QCOMPARE(fixture.bar->zoomLineSlider->value(), seen.last());
    }
    QCOMPARE(seen, steps);
}

void tst_TimelineToolBar::sliderSetsZoom()
{
    BarFixture fixture;
    // setValue alone must leave the zoom at the fixture's 10 px/s; only sliderMoved, the user's
    // drag, changes it.
    fixture.bar->zoomLineSlider->setValue(45);
    QCOMPARE(fixture.panel.panel->graduation->pixelsPerSecond, 10.0);
    emit fixture.bar->zoomLineSlider->sliderMoved(45);
    QCOMPARE(fixture.panel.panel->graduation->pixelsPerSecond, 45.0);
}

void tst_TimelineToolBar::zoomKeepsTheCentre_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("from");
    QTest::addColumn<double>("centre");
    QTest::addColumn<int>("to");
    // 6540 s is 1 h 49 min into the 110 minute film, near its end; the slider rows set the value
    // and then emit sliderMoved, as a drag would.
    QTest::newRow("zoom in at 01:49") << "in" << 30 << 6540.0 << 40;
    QTest::newRow("zoom out at 01:49") << "out" << 30 << 6540.0 << 20;
    QTest::newRow("zoom in at 01:49, closest") << "in" << 55 << 6540.0 << 60;
    QTest::newRow("zoom out to the widest in the middle") << "out" << 10 << 3300.0 << 3;
    QTest::newRow("slider in the middle") << "slider" << 10 << 3300.0 << 47;
    QTest::newRow("slider near the start") << "slider" << 30 << 100.0 << 12;
}

void tst_TimelineToolBar::zoomKeepsTheCentre()
{
    QFETCH(QString, control);
    QFETCH(int, from);
    QFETCH(double, centre);
    QFETCH(int, to);
    BarFixture fixture;
    TimeLineWidget *panel = fixture.panel.panel;
    panel->setTimelineLength(kFilmLength);
    panel->setScale(from);
    centreOn(panel, centre);
    // The cursor at 0 is out of view: the centre holds.
    const double before = centreTime(panel);
    // centreOn rounds and may clamp, so the start is checked only to within a second; after the
    // zoom the measured start, not the requested centre, is compared.
    QVERIFY(qAbs(before - centre) < 1.0);
    if (control == "slider") {
        fixture.bar->zoomLineSlider->setValue(to);
        emit fixture.bar->zoomLineSlider->sliderMoved(to);
    } else {
        click(control == "in" ? fixture.bar->zoomin1LineButton : fixture.bar->zoomoutLineButton);
    }
    // int() truncates the zoom, so the expected step must be a whole number.
    QCOMPARE(int(pixelsPerSecond(panel)), to);
    QVERIFY2(centreDiffers(panel, before).isEmpty(), qPrintable(centreDiffers(panel, before)));
    QVERIFY2(misaligned(panel, 0).isEmpty(), qPrintable(misaligned(panel, 0)));
}

void tst_TimelineToolBar::zoomInFromTheEndOfAFilm()
{
    BarFixture fixture;
    TimeLineWidget *panel = fixture.panel.panel;
    panel->setTimelineLength(kFilmLength);
    // Scrolled to its maximum, the view's centre lies half a viewport before the end of the 6600 s
    // timeline.
    QScrollBar *bar = scrollBar(panel);
    bar->setValue(bar->maximum());
    const double end = centreTime(panel);
    QVERIFY(end > 6500);
    // From the fixture's 10 px/s, six clicks give 20, 30, 40, 50, 60 and a clamped 60; the centre
    // must hold at every step, including the clamped one.
    for (int i = 0; i < 6; ++i) {
        click(fixture.bar->zoomin1LineButton);
        QVERIFY2(centreDiffers(panel, end).isEmpty(), qPrintable(centreDiffers(panel, end)));
        QVERIFY2(misaligned(panel, 0).isEmpty(), qPrintable(misaligned(panel, 0)));
    }
    QCOMPARE(int(pixelsPerSecond(panel)), 60);
    // Zoomed out as far as it goes, the view ends with the timeline.
    while (int(pixelsPerSecond(panel)) > 3)
        click(fixture.bar->zoomoutLineButton);
    // At 3 px/s the film is 19,800 px wide, and the view must stay pinned to the end.
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY2(misaligned(panel, 0).isEmpty(), qPrintable(misaligned(panel, 0)));
}

void tst_TimelineToolBar::repeatedZoomsComeBackToTheSamePlace()
{
    BarFixture fixture;
    TimeLineWidget *panel = fixture.panel.panel;
    panel->setTimelineLength(kFilmLength);
    panel->setScale(30);
    centreOn(panel, 4321.7);
    const int startValue = scrollBar(panel)->value();
    const double start = centreTime(panel);
    // Each round goes 30 → 60 → 3 and back down; comparing after every round shows whether
    // rounding to whole pixels accumulates drift.
    for (int round = 0; round < 5; ++round) {
        while (int(pixelsPerSecond(panel)) < 60)
            click(fixture.bar->zoomin1LineButton);
        while (int(pixelsPerSecond(panel)) > 3)
            click(fixture.bar->zoomoutLineButton);
        QVERIFY2(centreDiffers(panel, start).isEmpty(), qPrintable(centreDiffers(panel, start)));
    }
    // Returning to the starting zoom must restore the exact scroll value, not only a centre within
    // half a pixel.
    fixture.bar->zoomLineSlider->setValue(30);
    emit fixture.bar->zoomLineSlider->sliderMoved(30);
    QCOMPARE(scrollBar(panel)->value(), startValue);
    QVERIFY2(misaligned(panel, 0).isEmpty(), qPrintable(misaligned(panel, 0)));
}

void tst_TimelineToolBar::zoomKeepsTheCursorWhereItShows()
{
    BarFixture fixture;
    TimeLineWidget *panel = fixture.panel.panel;
    panel->setTimelineLength(kFilmLength);
    panel->setScale(30);
    centreOn(panel, 3000.0);
    // A quarter of the way into the view, not at its middle.
    const qint64 cursor = qint64((scrollBar(panel)->value() + viewWidth(panel) / 4) / 30.0 * 1e6);
    panel->setCursorTime(cursor);
    const int cursorX = panel->cursorLine->x();
    const int startValue = scrollBar(panel)->value();
    // Placing the cursor in the left half makes keeping the cursor differ from keeping the centre.
    QVERIFY(cursorX > 0 && cursorX < viewWidth(panel) / 2);
    // In, in, out ×4, in, in walks 30 → 40 → 50 → 40 → 30 → 20 → 10 → 20 → 30, so the zoom ends
    // where it started.
    for (MyQtCustom::BgIconButton *button :
         {fixture.bar->zoomin1LineButton, fixture.bar->zoomin1LineButton,
          fixture.bar->zoomoutLineButton, fixture.bar->zoomoutLineButton,
          fixture.bar->zoomoutLineButton, fixture.bar->zoomoutLineButton,
          fixture.bar->zoomin1LineButton, fixture.bar->zoomin1LineButton}) {
        click(button);
        QVERIFY2(qAbs(panel->cursorLine->x() - cursorX) <= 1,
                 qPrintable(QString("cursor at %1, was at %2 (zoom %3)")
                                .arg(panel->cursorLine->x())
                                .arg(cursorX)
                                .arg(pixelsPerSecond(panel))));
        QVERIFY2(misaligned(panel, cursor).isEmpty(), qPrintable(misaligned(panel, cursor)));
    }
    QCOMPARE(int(pixelsPerSecond(panel)), 30);
    QCOMPARE(scrollBar(panel)->value(), startValue);
}

void tst_TimelineToolBar::resizeKeepsThePlace_data()
{
    QTest::addColumn<bool>("cursorInView");
    QTest::addColumn<int>("width");
    QTest::newRow("narrower, cursor out of view") << false << 700;
    QTest::newRow("wider, cursor out of view") << false << 1400;
    QTest::newRow("narrower, cursor in view") << true << 700;
    QTest::newRow("wider, cursor in view") << true << 1400;
}

void tst_TimelineToolBar::resizeKeepsThePlace()
{
    QFETCH(bool, cursorInView);
    QFETCH(int, width);
    BarFixture fixture;
    TimeLineWidget *panel = fixture.panel.panel;
    // The wider window leaves room for both the 700 px and the 1400 px panel widths.
    fixture.panel.services.window.resize(1500, 300);
    panel->setTimelineLength(kFilmLength);
    panel->setScale(30);
    centreOn(panel, 5000.0);
    // 4992 s is 8 s, or 240 px at 30 px/s, left of the 5000 s centre.
    const qint64 cursor = cursorInView ? qint64(4992 * 1e6) : 0;
    // Put out of view before the view is chosen: putting it there scrolls.
    if (!cursorInView)
        panel->setCursorTime(cursor);
    // Centring again after moving the cursor out of view undoes the scroll that move caused.
    centreOn(panel, 5000.0);
    if (cursorInView)
        panel->setCursorTime(cursor);
    const double centre = centreTime(panel);
    const int cursorX = panel->cursorLine->x();
    panel->resize(width, panel->height());
    // With the cursor in view, a resize keeps the cursor's screen x; otherwise it keeps the view's
    // centre.
    if (cursorInView)
        QVERIFY(qAbs(panel->cursorLine->x() - cursorX) <= 1);
    else
        QVERIFY2(centreDiffers(panel, centre).isEmpty(), qPrintable(centreDiffers(panel, centre)));
    QVERIFY2(misaligned(panel, cursor).isEmpty(), qPrintable(misaligned(panel, cursor)));
}

void tst_TimelineToolBar::addAtCursor_data()
{
    QTest::addColumn<qint64>("cursor");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("duration");
    // Subtitles on the line: 2..4 s, 6..7 s, 11.000001..12 s.
    QTest::newRow("empty stretch") << qint64(20000000) << qint64(20000000) << qint64(5000000);
    // A cursor at 3 s, inside item a, gives a start at a's end of 4 s and a 2 s duration up to b
    // at 6 s.
    QTest::newRow("inside an item") << qint64(3000000) << qint64(4000000) << qint64(2000000);
    // 10 s to c's start at 11.000001 s is a gap of 1.000001 s, which is taken as it is.
    QTest::newRow("gap of exactly 1.000001 s")
        << qint64(10000000) << qint64(10000000) << qint64(1000001);
    // From 5 s only 1 s is free before b, so the subtitle goes after b at 7 s and fills the
    // 4.000001 s up to c.
    QTest::newRow("gap of 1 s goes past the next item")
        << qint64(5000000) << qint64(7000000) << qint64(4000001);
}

void tst_TimelineToolBar::addAtCursor()
{
    QFETCH(qint64, cursor);
    QFETCH(qint64, start);
    QFETCH(qint64, duration);
    BarFixture fixture;
    TrackLine *line = fixture.panel.subtitleLine();
    addSubtitle(line, "a", 2000000, 4000000);
    addSubtitle(line, "b", 6000000, 7000000);
    addSubtitle(line, "c", 11000001, 12000000);
    fixture.panel.panel->setCursorTime(cursor);
    QCOMPARE(fixture.panel.panel->getCursorTime(), cursor);
    click(fixture.bar->addsButton);
    QCOMPARE(fixture.panel.services.pushedRecords.size(), 1);
    const QString record = fixture.lastRecord();
    QCOMPARE(GetJsonItemType(record), QString("input_media_subtitle"));
    QCOMPARE(GetJsonStringValue(record, "DefaultText"), QString("Subtile Text"));
    QCOMPARE(GetJsonNumberValue(record, "TimeLineStartPos"), start);
    QCOMPARE(GetJsonNumberValue(record, "Duration"), duration);
    // 10001 is the id of the subtitle row.
    QCOMPARE(GetJsonNumberValue(record, "TrackLine"), qint64(10001));
    // The record text must list its keys in this order, so the indices of consecutive keys are
    // compared pairwise.
    const QStringList keys = {"\"TYPE\"", "\"DefaultText\"", "\"Duration\"", "\"TrackLine\"",
                              "\"TimeLineStartPos\""};
    for (int i = 1; i < keys.size(); ++i)
        QVERIFY(record.indexOf(keys.at(i - 1)) < record.indexOf(keys.at(i)));
}

void tst_TimelineToolBar::deleteFollowsSelection()
{
    BarFixture fixture;
    CTrackItem *item = addSubtitle(fixture.panel.subtitleLine(), "x", 1000000, 3000000);
    // The button state is refreshed only by this call, so it comes after each change the test
    // makes.
    fixture.bar->updateItemButtonState();
    QVERIFY(!fixture.bar->deleteButton->isButtonEnabled());
    // A right-button press on the item selects it.
    sendMouse(item, QEvent::MouseButtonPress, QPoint(5, 10), Qt::RightButton);
    fixture.bar->updateItemButtonState();
    QVERIFY(fixture.bar->deleteButton->isButtonEnabled());
    click(fixture.bar->deleteButton);
    QCOMPARE(GetJsonItemType(fixture.lastRecord()), QString("Delete_Item"));
    fixture.bar->updateItemButtonState();
    QVERIFY(!fixture.bar->deleteButton->isButtonEnabled());
}

void tst_TimelineToolBar::undoRedoFollowTheStack()
{
    BarFixture fixture;
    QUndoStack &stack = fixture.panel.services.stack;
    int done = 0;
    struct Count : QUndoCommand
    {
        explicit Count(int *value) : value(value) {}
        // QUndoStack::push calls redo straight away, which is why done is 1 right after the push.
        void redo() override { ++*value; }
        void undo() override { --*value; }
        int *value;
    };
    stack.push(new Count(&done));
    QCOMPARE(done, 1);
    // The undo and redo buttons follow the stack without any call to updateItemButtonState.
    QVERIFY(fixture.bar->undoButton->isButtonEnabled());
    QVERIFY(!fixture.bar->redoButton->isButtonEnabled());
    click(fixture.bar->undoButton);
    QCOMPARE(done, 0);
    QVERIFY(!fixture.bar->undoButton->isButtonEnabled());
    QVERIFY(fixture.bar->redoButton->isButtonEnabled());
    click(fixture.bar->redoButton);
    QCOMPARE(done, 1);
    QVERIFY(!fixture.bar->redoButton->isButtonEnabled());
}

void tst_TimelineToolBar::displayModeReachesEngine()
{
    BarFixture fixture;
    VESDKManager::CLibassConvert_Interface *convert =
        VESDKManager::CLibassConvert_Interface::GetInstance();
    // The engine is a single shared instance, so its mode is reset at the start and again at the
    // end of this test.
    convert->setSubtitleShowMode(0);
    QComboBox *combo = fixture.bar->textShowTypeComboBox;
    for (int mode : {3, 1, 2, 0}) {
        // setCurrentIndex and then activated together imitate a user's choice; activated is what
        // must reach the engine.
        combo->setCurrentIndex(mode);
        emit combo->activated(mode);
        QCOMPARE(convert->getSubtitleShowMode(), mode);
    }
    // Setting the box without the user choosing leaves the engine alone.
    combo->setCurrentIndex(3);
    QCOMPARE(convert->getSubtitleShowMode(), 0);
    // Emitting activated now puts the engine into mode 3, which the refilled box must show after
    // retranslateUi.
    emit combo->activated(3);
    // A change of language refills the box, still showing the engine's mode.
    fixture.bar->retranslateUi();
    QCOMPARE(combo->count(), 4);
    QCOMPARE(combo->currentIndex(), 3);
    QCOMPARE(convert->getSubtitleShowMode(), 3);
    convert->setSubtitleShowMode(0);
}

void tst_TimelineToolBar::aiButtons()
{
    BarFixture fixture;
    RecordingMedia media;
    fixture.panel.services.media = &media;
    // RecordingMedia stores each request it receives as a string in calls.
    click(fixture.bar->aigensubtitleButton);
    QCOMPARE(media.calls, QStringList{"generate"});
    // The translate pop-up is filled by whoever answers the request, and
    // opens under the button.
    connect(fixture.bar, &TimeLineToolsBarWidget::translateMenuRequested, this, [&](QMenu *menu) {
        QAction *spanish = menu->addAction("Spanish");
        spanish->setData("es");
        connect(menu, &QMenu::triggered,
                [&](QAction *action) { media.translateSubtitleAI(action->data().toString()); });
    });
    QPoint opened;
    // The zero-delay timer fires on a later turn of the event loop while the pop-up is the active
    // popup widget. It records where the menu opened, triggers its first action and closes it, so
    // the click returns with no user input.
    QTimer::singleShot(0, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            opened = menu->pos();
            menu->actions().first()->trigger();
            menu->close();
        }
    });
    click(fixture.bar->aitransubtitleButton);
    QCOMPARE(media.calls, (QStringList{"generate", "translate:es"}));
    // The menu opens at the button's bottom-left corner, 6 px lower, in global coordinates.
    const QPoint expected = fixture.bar->aitransubtitleButton->mapToGlobal(
        QPoint(0, fixture.bar->aitransubtitleButton->height() + 6));
    QCOMPARE(opened, expected);
}

QTEST_MAIN(tst_TimelineToolBar)
#include "tst_timelinetoolbar.moc"
