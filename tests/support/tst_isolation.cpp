#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtTest>

// The harness must hand every test a private, existing scratch home.
class tst_Isolation : public QObject
{
    Q_OBJECT

private slots:
    void scratchFolders_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::newRow("HOME") << "HOME";
        QTest::newRow("XDG_CONFIG_HOME") << "XDG_CONFIG_HOME";
        QTest::newRow("XDG_CACHE_HOME") << "XDG_CACHE_HOME";
        QTest::newRow("XDG_RUNTIME_DIR") << "XDG_RUNTIME_DIR";
        QTest::newRow("TMPDIR") << "TMPDIR";
    }

    void scratchFolders()
    {
        QFETCH(QString, variable);
        const QString path = qEnvironmentVariable(qPrintable(variable));
        QVERIFY2(path.contains("halcrest-test."), qPrintable(variable + "=" + path));
        QVERIFY(QFileInfo(path).isDir());
    }

    void qtUsesTheScratchFolders()
    {
        const QString home = qEnvironmentVariable("HOME");
        QCOMPARE(QDir::homePath(), home);
        QVERIFY(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                    .startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
        QVERIFY(QDir::tempPath().startsWith(qEnvironmentVariable("TMPDIR")));
        QCOMPARE(qEnvironmentVariable("QT_QPA_PLATFORM"), QString("offscreen"));
    }
};

QTEST_GUILESS_MAIN(tst_Isolation)
#include "tst_isolation.moc"
