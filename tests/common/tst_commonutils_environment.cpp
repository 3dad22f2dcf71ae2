/*
 * Checks the environment helpers of QCommonUtils against fixed settings: centring a dialog on the
 * registered main window or on an explicit parent, the interval throttle driven by a replaceable
 * clock, and the application font chosen from a language code. initTestCase must register
 * m_mainWindow with GlobalUserData before any test runs, because the centring test without a
 * parent depends on it.
 */
#include "common/GlobalUserData.h"
#include "common/QCommonUtils.h"

#include <QApplication>
#include <QFontInfo>
#include <QtTest>

using MyQtCustom::QCommonUtils;

namespace {

// Fake time in milliseconds; the throttle test sets it before each call, and testClock hands it to
// QCommonUtils once installed.
qint64 g_clockMs = 0;

qint64 testClock()
{
    return g_clockMs;
}

} // namespace

class EnvironmentTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dialogCentredOnMainWindow_data();
    void dialogCentredOnMainWindow();
    void dialogCentredOnParent();
    void throttleWindow_data();
    void throttleWindow();
    void otherLanguagesGetLatoAtTen();
    void chineseFontFollowsLanguageCode_data();
    void chineseFontFollowsLanguageCode();

private:
    // Lives as long as the test object, so the pointer GlobalUserData keeps to it stays valid for
    // every test.
    QWidget m_mainWindow;
};

void EnvironmentTest::initTestCase()
{
    QCommonUtils::InitName("Velmorin", "Halcrest");
    GlobalUserData::createInstace(&m_mainWindow, "Velmorin", "Halcrest", "HC", "1.0.41");
}

void EnvironmentTest::dialogCentredOnMainWindow_data()
{
    QTest::addColumn<QSize>("dialog");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("smaller than the window") << QSize(400, 300) << QPoint(453, 238);
    QTest::newRow("larger than the window") << QSize(2000, 1000) << QPoint(0, 0);
}

void EnvironmentTest::dialogCentredOnMainWindow()
{
    QFETCH(QSize, dialog);
    QFETCH(QPoint, expected);
    // For a 400x300 dialog: x = 100 + (1106 - 400) / 2 = 453 and y = 50 + (676 - 300) / 2 = 238. A
    // dialog larger than the window is expected at the origin, not at a negative offset.
    m_mainWindow.setGeometry(100, 50, 1106, 676);
    QWidget box;
    box.resize(dialog);
    // A null parent makes the helper centre the dialog on the main window registered in
    // initTestCase.
    QCommonUtils::moveDialogToCenter(&box, nullptr);
    QCOMPARE(box.pos(), expected);
}

void EnvironmentTest::dialogCentredOnParent()
{
    QWidget parent;
    parent.resize(500, 400);
    QWidget box(&parent);
    box.resize(100, 50);
    QCommonUtils::moveDialogToCenter(&box, &parent);
    // A child's position is relative to its parent: (500 - 100) / 2 = 200 and (400 - 50) / 2 =
    // 175.
    QCOMPARE(box.pos(), QPoint(200, 175));
}

void EnvironmentTest::throttleWindow_data()
{
    // Calls at these clock times, and what each answers: true while less than
    // the window has passed since the stamp, false (and a new stamp) after.
    QTest::addColumn<int>("window");
    QTest::addColumn<QList<int>>("times");
    QTest::addColumn<QList<bool>>("inside");
    QTest::newRow("the first call stamps")
        << 500 << QList<int>{0, 200, 499} << QList<bool>{true, true, true};
    QTest::newRow("the window's end moves the stamp")
        << 500 << QList<int>{0, 200, 500, 600, 999, 1000}
        << QList<bool>{true, true, false, true, true, false};
    QTest::newRow("a long pause") << 500 << QList<int>{0, 60000, 60001, 60500}
                                  << QList<bool>{true, false, true, false};
    // With a zero window, even zero elapsed time is not less than the window, so every call
    // answers false.
    QTest::newRow("no window") << 0 << QList<int>{0, 0, 5} << QList<bool>{false, false, false};
}

void EnvironmentTest::throttleWindow()
{
    QFETCH(int, window);
    QFETCH(QList<int>, times);
    QFETCH(QList<bool>, inside);
    // Row times are offsets from this base. Each row installs the clock afresh and expects its
    // first call to start a new window.
    g_clockMs = 7000;
    QCommonUtils::setIntervalClock(&testClock);
    for (int call = 0; call < times.size(); ++call) {
        g_clockMs = 7000 + times.at(call);
        QVERIFY2(QCommonUtils::IntervalTime(window) == inside.at(call),
                 qPrintable(QString("call at %1 ms").arg(times.at(call))));
    }
    QCommonUtils::setIntervalClock(nullptr);
    // The steady clock starts a window of its own.
    QVERIFY(QCommonUtils::IntervalTime(60000));
}

void EnvironmentTest::otherLanguagesGetLatoAtTen()
{
    // Starting from another family at size 12 shows that both the family and the size get
    // replaced.
    QApplication::setFont(QFont("DejaVu Sans", 12));
    QCommonUtils::setFontFamily("EN");
    QCOMPARE(QApplication::font().family(), QString("Lato"));
    QCOMPARE(QApplication::font().pointSize(), 10);
    // QFontInfo reports the family actually resolved, so this needs the font installed, not only
    // requested.
    QCOMPARE(QFontInfo(QApplication::font()).family(), QString("Lato"));
}

void EnvironmentTest::chineseFontFollowsLanguageCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("upper case") << "ZH";
    QTest::newRow("lower case") << "zh";
}

void EnvironmentTest::chineseFontFollowsLanguageCode()
{
    QFETCH(QString, code);
    QApplication::setFont(QFont("DejaVu Sans"));
    // Both spellings must pick the same family, so the language code is matched without regard to
    // case.
    QCommonUtils::setFontFamily(code);
    QCOMPARE(QApplication::font().family(), QString("Noto Sans CJK SC"));
}

QTEST_MAIN(EnvironmentTest)
#include "tst_commonutils_environment.moc"
