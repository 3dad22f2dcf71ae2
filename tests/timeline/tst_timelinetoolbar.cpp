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
    BarFixture()
    {
        bar = new TimeLineToolsBarWidget(&panel.services.window);
        panel.services.toolBar = bar;
        bar->setGeometry(0, 0, 1058, 20);
        bar->resetLayout();
        bar->loadSkin();
        bar->retranslateUi();
        panel.panel->setScale(10);
    }

    QString lastRecord() const { return panel.services.pushedRecords.value(0); }

    PanelFixture panel;
    TimeLineToolsBarWidget *bar = nullptr;
};

void click(QWidget *button)
{
    sendMouse(button, QEvent::MouseButtonPress, QPoint(2, 2));
    sendMouse(button, QEvent::MouseButtonRelease, QPoint(2, 2));
}

} // namespace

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
    QCOMPARE(bar->undoButton->geometry(), QRect(0, 0, 36, 20));
    QCOMPARE(bar->redoButton->geometry(), QRect(42, 0, 36, 20));
    QCOMPARE(bar->separatorLabel->geometry(), QRect(84, 3, 1, 14));
    QCOMPARE(bar->addsButton->geometry(), QRect(91, 0, 36, 20));
    QCOMPARE(bar->deleteButton->geometry(), QRect(133, 0, 36, 20));
    QCOMPARE(bar->zoomin1LineButton->geometry(), QRect(1038, 0, 20, 20));
    QCOMPARE(bar->zoomLineSlider->geometry(), QRect(932, 0, 100, 20));
    QCOMPARE(bar->zoomoutLineButton->geometry(), QRect(906, 0, 20, 20));
    // The text-sized controls line up right to left from the zoom-out button.
    const QRect combo = bar->textShowTypeComboBox->geometry();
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
    QCOMPARE(fixture.bar->zoomLineSlider->minimum(), 3);
    QCOMPARE(fixture.bar->zoomLineSlider->maximum(), 60);
}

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
        QCOMPARE(fixture.bar->zoomLineSlider->value(), seen.last());
    }
    QCOMPARE(seen, steps);
}

void tst_TimelineToolBar::sliderSetsZoom()
{
    BarFixture fixture;
    fixture.bar->zoomLineSlider->setValue(45);
    QCOMPARE(fixture.panel.panel->graduation->pixelsPerSecond, 10.0);
    emit fixture.bar->zoomLineSlider->sliderMoved(45);
    QCOMPARE(fixture.panel.panel->graduation->pixelsPerSecond, 45.0);
}

void tst_TimelineToolBar::addAtCursor_data()
{
    QTest::addColumn<qint64>("cursor");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("duration");
    // Subtitles on the line: 2..4 s, 6..7 s, 11.000001..12 s.
    QTest::newRow("empty stretch") << qint64(20000000) << qint64(20000000) << qint64(5000000);
    QTest::newRow("inside an item") << qint64(3000000) << qint64(4000000) << qint64(2000000);
    QTest::newRow("gap of exactly 1.000001 s")
        << qint64(10000000) << qint64(10000000) << qint64(1000001);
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
    QCOMPARE(GetJsonNumberValue(record, "TrackLine"), qint64(10001));
    const QStringList keys = {"\"TYPE\"", "\"DefaultText\"", "\"Duration\"", "\"TrackLine\"",
                              "\"TimeLineStartPos\""};
    for (int i = 1; i < keys.size(); ++i)
        QVERIFY(record.indexOf(keys.at(i - 1)) < record.indexOf(keys.at(i)));
}

void tst_TimelineToolBar::deleteFollowsSelection()
{
    BarFixture fixture;
    CTrackItem *item = addSubtitle(fixture.panel.subtitleLine(), "x", 1000000, 3000000);
    fixture.bar->updateItemButtonState();
    QVERIFY(!fixture.bar->deleteButton->isButtonEnabled());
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
        void redo() override { ++*value; }
        void undo() override { --*value; }
        int *value;
    };
    stack.push(new Count(&done));
    QCOMPARE(done, 1);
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
    convert->setSubtitleShowMode(0);
    QComboBox *combo = fixture.bar->textShowTypeComboBox;
    for (int mode : {3, 1, 2, 0}) {
        combo->setCurrentIndex(mode);
        emit combo->activated(mode);
        QCOMPARE(convert->getSubtitleShowMode(), mode);
    }
    // Setting the box without the user choosing leaves the engine alone.
    combo->setCurrentIndex(3);
    QCOMPARE(convert->getSubtitleShowMode(), 0);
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
    QTimer::singleShot(0, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            opened = menu->pos();
            menu->actions().first()->trigger();
            menu->close();
        }
    });
    click(fixture.bar->aitransubtitleButton);
    QCOMPARE(media.calls, (QStringList{"generate", "translate:es"}));
    const QPoint expected = fixture.bar->aitransubtitleButton->mapToGlobal(
        QPoint(0, fixture.bar->aitransubtitleButton->height() + 6));
    QCOMPARE(opened, expected);
}

QTEST_MAIN(tst_TimelineToolBar)
#include "tst_timelinetoolbar.moc"
