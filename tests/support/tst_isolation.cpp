#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "TestSupport.h"

// The harness must hand every test a private, existing scratch home, and
// its helpers touch nothing but the places they are named.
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

    // A folder answer of "" (no work folder could be made), or a relative
    // name, names no place to block: the working folder, or a place in it,
    // stays as it is.
    void blockingNeedsAFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("no folder") << QString();
        QTest::newRow("a relative name") << "temp";
    }

    void blockingNeedsAFolder()
    {
        QFETCH(QString, path);
        QTemporaryDir working;
        QVERIFY(working.isValid());
        QVERIFY(TestSupport::writeFile(working.filePath("temp"), "mine"));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(working.path()));
        const auto back = qScopeGuard([&before] { QDir::setCurrent(before); });
        {
            const TestSupport::FolderBlocked blocked(path);
            QVERIFY(!blocked.isActive());
            QCOMPARE(TestSupport::readFile(working.filePath("temp")), QByteArray("mine"));
        }
        QCOMPARE(QDir(working.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"temp"});
        QCOMPARE(TestSupport::readFile(working.filePath("temp")), QByteArray("mine"));
    }
};

QTEST_GUILESS_MAIN(tst_Isolation)
#include "tst_isolation.moc"
