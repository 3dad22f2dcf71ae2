#include "common/GlobalUserData.h"
#include "common/QCommonUtils.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QtTest>

using MyQtCustom::QCommonUtils;

class EnvironmentTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dialogCentredOnMainWindow_data();
    void dialogCentredOnMainWindow();
    void dialogCentredOnParent();
    void throttleWindow();
    void chineseFontFollowsLanguageCode_data();
    void chineseFontFollowsLanguageCode();

private:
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
    m_mainWindow.setGeometry(100, 50, 1106, 676);
    QWidget box;
    box.resize(dialog);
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
    QCOMPARE(box.pos(), QPoint(200, 175));
}

void EnvironmentTest::throttleWindow()
{
    // Calls at about 0, 200, 600 and 700 ms: inside, inside, past (reset), inside.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(QCommonUtils::IntervalTime(500));
    QTest::qSleep(200);
    const bool second = QCommonUtils::IntervalTime(500);
    if (clock.elapsed() < 500)
        QVERIFY(second);
    while (clock.elapsed() < 600)
        QTest::qSleep(10);
    QVERIFY(!QCommonUtils::IntervalTime(500));
    QTest::qSleep(100);
    QVERIFY(QCommonUtils::IntervalTime(500));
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
    QCommonUtils::setFontFamily(code);
    QCOMPARE(QApplication::font().family(), QString("Noto Sans CJK SC"));
}

QTEST_MAIN(EnvironmentTest)
#include "tst_commonutils_environment.moc"
