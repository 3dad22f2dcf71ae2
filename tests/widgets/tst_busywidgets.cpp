/*
 * Checks three busy indicators through their accessors. LoadingWidget is an overlay that fills its
 * parent with a 20x20 spinner movie, a text line and an optional dark layer. MyMoveWidget steps
 * through the 24 pictures of :/images/move2 on a timer. LoadingProgressWidget is a centred panel
 * with a 0 to 10000 progress bar that zooms in and out. initTestCase must run first, since every
 * test loads resources or skin values, and tests that depend on resizing or visibility show the
 * parent first.
 */
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "widgets/LoadingProgressWidget.h"
#include "widgets/LoadingWidget.h"
#include "widgets/MyMoveWidget.h"

#include "TestSupport.h"

#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QtTest>

using namespace MyQtCustom;

namespace {

// The picture a widget shows as its background, or a null image.
QImage shownPicture(QWidget *widget)
{
    // Only pictures set through the Window brush of the palette are seen here.
    return widget->palette().brush(QPalette::Window).texture().toImage();
}

// The picture is scaled to exactly the given size and converted to the same format that
// frameSequenceWraps applies to shownPicture, so the two compare pixel by pixel.
QImage framePicture(int frame, QSize size)
{
    return QImage(QString(":/images/move2/%1.png").arg(frame))
        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

class TestBusyWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void overlayGeometry_data();
    void overlayGeometry();
    void overlayFollowsParentResize();
    void overlayWithoutParentKeepsItsSize();
    void darkLayerAndText();
    void allFramesAreInTheResources();
    void frameSequenceWraps();
    void startAndStop();
    void progressPanel();
};

void TestBusyWidgets::initTestCase()
{
    halcrestInitResources();
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
}

void TestBusyWidgets::overlayGeometry_data()
{
    QTest::addColumn<QSize>("parentSize");
    QTest::addColumn<QRect>("spinner");
    QTest::addColumn<QRect>("text");
    // The spinner sits at ((w-20)/2, (h-20)/2-20), and the text sits 10 below it with a 10 margin
    // on each side. For 400x300 that gives (190, 120), text y 150 and width 380. For 301x201
    // integer division gives (140, 70) and width 281.
    QTest::newRow("400 x 300") << QSize(400, 300) << QRect(190, 120, 20, 20)
                               << QRect(10, 150, 380, 20);
    QTest::newRow("odd sizes") << QSize(301, 201) << QRect(140, 70, 20, 20)
                               << QRect(10, 100, 281, 20);
}

void TestBusyWidgets::overlayGeometry()
{
    QFETCH(QSize, parentSize);
    QFETCH(QRect, spinner);
    QFETCH(QRect, text);
    QWidget parent;
    parent.resize(parentSize);
    // The overlay fills its parent right at construction, with no show needed, and its movie is
    // already running.
    LoadingWidget overlay(&parent, ":/images/login/loading.gif");
    QCOMPARE(overlay.geometry(), QRect(QPoint(0, 0), parentSize));
    QCOMPARE(overlay.spinnerLabel()->geometry(), spinner);
    QCOMPARE(overlay.textLabel()->geometry(), text);
    QCOMPARE(overlay.textLabel()->alignment(), Qt::AlignCenter);
    QCOMPARE(overlay.movie()->scaledSize(), QSize(20, 20));
    QVERIFY(overlay.movie()->isValid());
    QCOMPARE(overlay.movie()->state(), QMovie::Running);
    QVERIFY(overlay.testAttribute(Qt::WA_TranslucentBackground));
}

void TestBusyWidgets::overlayFollowsParentResize()
{
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    auto *overlay = new LoadingWidget(&parent, ":/images/login/loading.gif");
    overlay->show();
    parent.resize(800, 500);
    // QTRY is used because the overlay learns of the resize through events. At 800x500 the spinner
    // moves to (390, 220) and the text to y 250 with width 780.
    QTRY_COMPARE(overlay->geometry(), QRect(0, 0, 800, 500));
    QCOMPARE(overlay->spinnerLabel()->geometry(), QRect(390, 220, 20, 20));
    QCOMPARE(overlay->textLabel()->geometry(), QRect(10, 250, 780, 20));
    QCOMPARE(overlay->darkLayer()->geometry(), QRect(0, 0, 800, 500));
    delete overlay;
    parent.resize(300, 200); // the parent no longer reports to a deleted overlay
}

void TestBusyWidgets::overlayWithoutParentKeepsItsSize()
{
    // With no parent, the same centring formula applies to whatever size the overlay starts with.
    LoadingWidget overlay(nullptr, ":/images/login/loading.gif");
    const QSize size = overlay.size();
    QCOMPARE(overlay.spinnerLabel()->geometry(),
             QRect((size.width() - 20) / 2, (size.height() - 20) / 2 - 20, 20, 20));
}

void TestBusyWidgets::darkLayerAndText()
{
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    LoadingWidget overlay(&parent, ":/images/login/loading.gif");
    overlay.show();
    // The dark layer stays hidden until setbgWidgetShow(true) asks for it, and then shows as black
    // at alpha 100.
    QVERIFY(!overlay.darkLayer()->isVisible());
    overlay.setbgWidgetShow(true);
    QVERIFY(overlay.darkLayer()->isVisible());
    QCOMPARE(overlay.darkLayer()->styleSheet(),
             QString("QWidget{background-color: rgba(0,0,0,100);}"));
    overlay.setbgWidgetShow(false);
    QVERIFY(!overlay.darkLayer()->isVisible());
    overlay.updateText("Loading...");
    QCOMPARE(overlay.textLabel()->text(), QString("Loading..."));
    QCOMPARE(overlay.textLabel()->styleSheet(), QString("QLabel{font-size:12px;color:#ffffff;}"));
}

void TestBusyWidgets::allFramesAreInTheResources()
{
    for (int frame = 1; frame <= 24; ++frame) {
        const QImage image(QString(":/images/move2/%1.png").arg(frame));
        QVERIFY2(!image.isNull(), qPrintable(QString("frame %1 is missing").arg(frame)));
    }
    // The missing 25th picture pins the count at 24, which is the wrap point frameSequenceWraps
    // expects.
    QVERIFY(QImage(":/images/move2/25.png").isNull());
    // Neighbouring frames differ: the pictures really move.
    QVERIFY(QImage(":/images/move2/1.png") != QImage(":/images/move2/2.png"));
}

void TestBusyWidgets::frameSequenceWraps()
{
    MyMoveWidget widget;
    widget.resize(30, 30);
    QCOMPARE(widget.currentFrame(), 1);
    QList<int> shown;
    // Each tick records the frame that is current before showNextFrame, so shown runs 1 to 24 and
    // then 1 again. The picture afterwards matches that recorded frame, so the call shows the
    // current frame and then advances.
    for (int tick = 1; tick <= 25; ++tick) {
        const int frame = widget.currentFrame();
        widget.showNextFrame();
        shown << frame;
        if (tick == 1 || tick == 24 || tick == 25) {
            QCOMPARE(shownPicture(&widget).convertToFormat(QImage::Format_ARGB32_Premultiplied),
                     framePicture(frame, QSize(30, 30)));
        }
    }
    QCOMPARE(shown.first(), 1);
    QCOMPARE(shown.at(23), 24);
    QCOMPARE(shown.at(24), 1);
    // autoFillBackground is what makes the palette picture get painted.
    QVERIFY(widget.autoFillBackground());
}

void TestBusyWidgets::startAndStop()
{
    MyMoveWidget widget;
    widget.resize(20, 20);
    widget.stop(); // stopping a stopped widget changes nothing
    QVERIFY(!widget.isRunning());
    QCOMPARE(widget.currentFrame(), 1);
    widget.start();
    QVERIFY(widget.isRunning());
    // Frame 3 or later means at least two ticks have passed since start.
    QTRY_VERIFY_WITH_TIMEOUT(widget.currentFrame() >= 3, TestSupport::kHangLimitMs);
    widget.stop();
    const int stoppedAt = widget.currentFrame();
    // A widget still running would tick before this timer, of twice its
    // interval and started now, comes due.
    QTimer nextTickPassed;
    nextTickPassed.setSingleShot(true);
    // PreciseTimer keeps the 120 ms wait from being rounded to a coarser time.
    nextTickPassed.setTimerType(Qt::PreciseTimer);
    QSignalSpy passed(&nextTickPassed, &QTimer::timeout);
    nextTickPassed.start(2 * 60);
    QVERIFY(passed.wait(TestSupport::kHangLimitMs));
    QCOMPARE(widget.currentFrame(), stoppedAt);
    widget.start();
    widget.start(); // a restart keeps one timer and goes on from where it stopped
    QTRY_VERIFY_WITH_TIMEOUT(widget.currentFrame() != stoppedAt, TestSupport::kHangLimitMs);
    widget.stop();
    QVERIFY(!widget.isRunning());
}

void TestBusyWidgets::progressPanel()
{
    QWidget parent;
    parent.resize(600, 400);
    parent.show();
    // Hidden at once so that MyShow below starts from a hidden panel. The 300x100 panel is centred
    // in the 600x400 cover at ((600-300)/2, (400-100)/2) = (150, 150).
    auto *panel = new LoadingProgressWidget(&parent, 300, 100, 1);
    panel->hide();
    QCOMPARE(panel->geometry(), QRect(0, 0, 600, 400));
    QCOMPARE(panel->panelRect(), QRect(150, 150, 300, 100));
    QCOMPARE(panel->titleLabel()->text(), QString("Loading..."));
    QCOMPARE(panel->titleLabel()->geometry(), QRect(10, 5, 200, 20));
    // The bar spans the panel less a 10 margin on each side: 300 - 20 = 280.
    QCOMPARE(panel->progressBar()->geometry(), QRect(10, 45, 280, 10));
    QVERIFY(panel->progressBar()->styleSheet().startsWith("QProgressBar {background-color:"));

    panel->setProgress(5000);
    QCOMPARE(panel->progressBar()->minimum(), 0);
    QCOMPARE(panel->progressBar()->maximum(), 10000);
    QCOMPARE(panel->progressBar()->value(), 5000);

    panel->MyShow();
    QVERIFY(panel->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(panel->panel()->geometry(), QRect(150, 150, 300, 100),
                              TestSupport::kHangLimitMs);
    panel->MyHide();
    QVERIFY(panel->isVisible()); // hidden only when the zoom has ended
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), TestSupport::kHangLimitMs);
    // The zoom ends in a 10x10 rect whose top-left corner is the centre (300, 200) of the cover.
    QCOMPARE(panel->panel()->geometry(), QRect(300, 200, 10, 10));
}

// QTEST_MAIN creates a full application, which the widgets need.
QTEST_MAIN(TestBusyWidgets)
#include "tst_busywidgets.moc"
