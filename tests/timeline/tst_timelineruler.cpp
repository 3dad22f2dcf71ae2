/*
 * Tests the timeline ruler widget by calling its static helpers directly and by driving a real
 * instance. The helpers cover which marks each second gets at a given zoom in pixels per second,
 * how milliseconds become label text, and where a label box sits near the ruler's edges. The real
 * instance is checked for its defaults, for a seek signal on mouse release, and for the ticks it
 * paints in a region scrolled far to the right.
 */
#include "TimelineTestSupport.h"

#include "timeline/TimeLineGraduation.h"

#include <QImage>
#include <QSignalSpy>
#include <QtTest>

using TimelineTest::sendMouse;

class tst_TimelineRuler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startsAtThirtyPixelsAndHalfAnHour();
    void scheduleFollowsZoom_data();
    void scheduleFollowsZoom();
    void labelTexts_data();
    void labelTexts();
    void labelPlacement_data();
    void labelPlacement();
    void releaseSeeksToClickedSecond();
    void paintsTicksOfTheExposedPart();
};

void tst_TimelineRuler::initTestCase()
{
    TimelineTest::initResources();
}

void tst_TimelineRuler::startsAtThirtyPixelsAndHalfAnHour()
{
    TimeLineGraduation ruler;
    // 1800 seconds is the half hour in the test's name.
    QCOMPARE(ruler.pixelsPerSecond, 30.0);
    QCOMPARE(ruler.lengthSeconds, 1800.0);
}

void tst_TimelineRuler::scheduleFollowsZoom_data()
{
    QTest::addColumn<double>("pps");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("longTick");
    QTest::addColumn<bool>("label");
    QTest::addColumn<bool>("halfTick");
    // Below 10 px/s: long ticks every 10 s, labels every 20 s.
    QTest::newRow("9: 0") << 9.0 << 0 << true << true << false;
    QTest::newRow("9: 5") << 9.0 << 5 << false << false << false;
    QTest::newRow("9: 10") << 9.0 << 10 << true << false << false;
    QTest::newRow("9: 20") << 9.0 << 20 << true << true << false;
    // 10..30 px/s: long ticks every 5 s, labels every 10 s.
    QTest::newRow("10: 5") << 10.0 << 5 << true << false << false;
    QTest::newRow("30: 5") << 30.0 << 5 << true << false << false;
    QTest::newRow("30: 10") << 30.0 << 10 << true << true << false;
    QTest::newRow("30: 7") << 30.0 << 7 << false << false << false;
    // Above 30 px/s: labels every 5 s; above 50 px/s a tick in every second's middle.
    QTest::newRow("40: 5") << 40.0 << 5 << true << true << false;
    QTest::newRow("50: 3") << 50.0 << 3 << false << false << false;
    QTest::newRow("60: 5") << 60.0 << 5 << true << true << true;
    QTest::newRow("60: 3") << 60.0 << 3 << false << false << true;
}

void tst_TimelineRuler::scheduleFollowsZoom()
{
    QFETCH(double, pps);
    QFETCH(int, second);
    QFETCH(bool, longTick);
    QFETCH(bool, label);
    QFETCH(bool, halfTick);
    // Each row fixes a zoom and a whole second; the short tick is checked as the exact opposite of
    // the long tick, so every second gets one of the two.
    const TimeLineGraduation::Mark mark = TimeLineGraduation::markAt(second, pps);
    QCOMPARE(mark.longTick, longTick);
    QCOMPARE(mark.shortTick, !longTick);
    QCOMPARE(mark.label, label);
    QCOMPARE(mark.halfTick, halfTick);
}

void tst_TimelineRuler::labelTexts_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00:00:00";
    QTest::newRow("3725 s") << qint64(3725000) << "01:02:05";
    // Hours do not wrap at 24, and the next row shows they are not capped at two digits either:
    // 400000 s is 111 h (399600 s) plus 400 s, or 6 min 40 s.
    QTest::newRow("25 hours") << qint64(90000000) << "25:00:00";
    QTest::newRow("past 99 hours") << qint64(400000000) << "111:06:40";
}

void tst_TimelineRuler::labelTexts()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(TimeLineGraduation::msToString(ms), text);
}

void tst_TimelineRuler::labelPlacement_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<QRect>("box");
    QTest::addColumn<int>("alignment");
    const int left = Qt::AlignLeft | Qt::AlignTop;
    const int right = Qt::AlignRight | Qt::AlignTop;
    // Each box is 90 x 15 in the lower half of the 30 px height, centred on x where it fits: 300 -
    // 45 = 255. At 45 it would start at 0 and is left-aligned. At 990, centring would end at 1035,
    // past 1000, so it is pinned to 910 and right-aligned.
    QTest::newRow("second 0") << 0 << QRect(0, 15, 90, 15) << left;
    QTest::newRow("still at the left edge") << 45 << QRect(0, 15, 90, 15) << left;
    QTest::newRow("centred") << 300 << QRect(255, 15, 90, 15) << int(Qt::AlignCenter);
    QTest::newRow("last fitting") << 955 << QRect(910, 15, 90, 15) << int(Qt::AlignCenter);
    QTest::newRow("against the right edge") << 990 << QRect(910, 15, 90, 15) << right;
}

void tst_TimelineRuler::labelPlacement()
{
    QFETCH(int, x);
    QFETCH(QRect, box);
    QFETCH(int, alignment);
    int placed = 0;
    QCOMPARE(TimeLineGraduation::labelBox(x, 1000, 30, &placed), box);
    QCOMPARE(placed, alignment);
}

void tst_TimelineRuler::releaseSeeksToClickedSecond()
{
    TimeLineGraduation ruler;
    ruler.resize(1000, 30);
    // A press alone must not seek; only the release emits, with the position in seconds at the
    // default 30 px/s: 95 / 30 is about 3.17 s.
    QSignalSpy seeks(&ruler, &TimeLineGraduation::seek);
    sendMouse(&ruler, QEvent::MouseButtonPress, QPoint(95, 10));
    QCOMPARE(seeks.count(), 0);
    sendMouse(&ruler, QEvent::MouseButtonRelease, QPoint(95, 10));
    QCOMPARE(seeks.count(), 1);
    QCOMPARE(seeks.at(0).at(0).toDouble(), 95 / 30.0);
}

void tst_TimelineRuler::paintsTicksOfTheExposedPart()
{
    // A long ruler scrolled far to the right still shows its ticks and
    // labels there: 30 px/s puts second 3000 at x 90000.
    TimeLineGraduation ruler;
    ruler.lengthSeconds = 4000;
    ruler.resize(120000, 30);
    QImage image(200, 30, QImage::Format_ARGB32);
    image.fill(Qt::black);
    // Only the part from x 89950 to 90150 is painted, so image x is ruler x minus 89950. The tick
    // at 90000 lands at image x 50, and the one at 90030 lands at x 80.
    ruler.render(&image, QPoint(), QRegion(89950, 0, 200, 30), QWidget::DrawChildren);
    auto lit = [&](int x, int y) { return qGray(image.pixel(x, y)) > 100; };
    // Long tick at second 3000 (x 90000), 2 px wide, down to half the height.
    QVERIFY(lit(50, 2));
    QVERIFY(lit(50, 13));
    // Short tick at 3001 (x 90030) only in the top quarter.
    QVERIFY(lit(80, 2));
    QVERIFY(!lit(80, 12));
    // Nothing between ticks.
    QVERIFY(!lit(65, 3));
    // The label of 3000 s is drawn under its tick.
    bool text = false;
    // The search covers the lower half of the image, below the ticks, left of the next tick at
    // image x 80.
    for (int x = 10; x < 90 && !text; ++x) {
        for (int y = 16; y < 30 && !text; ++y)
            text = lit(x, y);
    }
    QVERIFY(text);
}

QTEST_MAIN(tst_TimelineRuler)
#include "tst_timelineruler.moc"
