#include "common/DownloadRateWatch.h"

#include <QSignalSpy>
#include <QtTest>

#include <map>

using MyQtCustom::DownloadRateWatch;

namespace {

QList<int> repeated(int count, int value)
{
    QList<int> values;
    for (int i = 0; i < count; ++i)
        values << value;
    return values;
}

} // namespace

// The least-rate rule on a clock the test sets: the watch is asked to look at
// the given times, and the test sees when it gives up.
class tst_DownloadRateWatch : public QObject
{
    Q_OBJECT

private slots:
    void givesUpUnderTheLeastRate_data()
    {
        // Bytes arriving at given times (ms) and the time of the look that
        // gives up (-1: none). The watch looks every 5 s up to `until`.
        QTest::addColumn<QList<int>>("times");
        QTest::addColumn<QList<int>>("bytes");
        QTest::addColumn<int>("until");
        QTest::addColumn<int>("givenUpAt");

        QList<int> everySecond;
        for (int time = 0; time <= 180000; time += 1000)
            everySecond << time;
        QTest::newRow("a byte a second")
            << everySecond << repeated(everySecond.size(), 1) << 180000 << 60000;
        QTest::newRow("1023 bytes a second")
            << everySecond << repeated(everySecond.size(), 1023) << 180000 << 60000;
        QTest::newRow("1 KiB a second")
            << everySecond << repeated(everySecond.size(), 1024) << 180000 << -1;
        QTest::newRow("nothing yet") << QList<int>{} << QList<int>{} << 180000 << -1;
        QTest::newRow("the window opens with the first byte")
            << QList<int>{100000} << QList<int>{1} << 180000 << 160000;
        // 70,000 bytes carry the first window; once the burst lies a window
        // back, nothing is left in it.
        QTest::newRow("one burst") << QList<int>{1000} << QList<int>{70000} << 180000 << 65000;
        QTest::newRow("a burst each half window")
            << QList<int>{0, 30000, 60000, 90000, 120000, 150000, 180000} << repeated(7, 40000)
            << 180000 << -1;
    }

    void givesUpUnderTheLeastRate()
    {
        QFETCH(QList<int>, times);
        QFETCH(QList<int>, bytes);
        QFETCH(int, until);
        QFETCH(int, givenUpAt);
        qint64 now = 0;
        DownloadRateWatch watch;
        watch.setClock([&now] { return now; });
        QSignalSpy tooSlow(&watch, &DownloadRateWatch::tooSlow);
        watch.start();

        std::map<int, int> arrivals;
        for (int i = 0; i < times.size(); ++i)
            arrivals[times.at(i)] += bytes.at(i);
        int seenAt = -1;
        for (now = 0; now <= until && seenAt < 0; now += 1000) {
            if (arrivals.count(int(now)))
                watch.arrived(arrivals[int(now)]);
            if (now % 5000 == 0)
                watch.check();
            if (!tooSlow.isEmpty())
                seenAt = int(now);
        }
        QCOMPARE(seenAt, givenUpAt);
        QCOMPARE(tooSlow.size(), givenUpAt < 0 ? 0 : 1);
    }

    void stoppedWatchLooksAtNothing()
    {
        qint64 now = 0;
        DownloadRateWatch watch;
        watch.setClock([&now] { return now; });
        watch.setWindow(1500);
        QSignalSpy tooSlow(&watch, &DownloadRateWatch::tooSlow);
        watch.start();
        watch.arrived(1);
        watch.stop();
        now = 10000;
        watch.check();
        QCOMPARE(tooSlow.size(), 0);

        // A new transfer starts from nothing.
        watch.start();
        watch.check();
        watch.arrived(1);
        now = 11499;
        watch.check();
        QCOMPARE(tooSlow.size(), 0);
        now = 11500;
        watch.check();
        QCOMPARE(tooSlow.size(), 1);
        QCOMPARE(watch.reason(), QString("it stayed under 1 KiB/s for 1.5 s"));
    }
};

QTEST_GUILESS_MAIN(tst_DownloadRateWatch)
#include "tst_downloadratewatch.moc"
