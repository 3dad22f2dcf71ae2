#include "common/HeldFolder.h"

#include "OtherWriter.h"
#include "SystemCallFaults.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <memory>

namespace {

using TestSupport::readFile;

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

} // namespace

class TestHeldFolder : public QObject
{
    Q_OBJECT

private slots:
    void aHeldFolderStaysUntilLetGo_data();
    void aHeldFolderStaysUntilLetGo();
    void withoutLocksAFolderServesButNeverLooksAbandoned();
};

void TestHeldFolder::aHeldFolderStaysUntilLetGo_data()
{
    QTest::addColumn<bool>("otherProcess");
    QTest::newRow("held here, then released") << false;
    QTest::newRow("held by another process, then killed") << true;
}

void TestHeldFolder::aHeldFolderStaysUntilLetGo()
{
    QFETCH(bool, otherProcess);
    QTemporaryDir parent;
    QTemporaryDir outside;
    QVERIFY(TestSupport::writeFile(outside.filePath("theirs.txt"), "theirs"));
    HeldFolder here;
    std::unique_ptr<OtherWriter> other;
    if (otherProcess) {
        other = std::make_unique<OtherWriter>("hold-folder", parent.path());
        QVERIFY(other->waitFor("held"));
    } else {
        QString reason;
        QVERIFY2(here.make(parent.path(), ".held-XXXXXX", &reason), qPrintable(reason));
        QVERIFY(TestSupport::writeFile(here.path() + "/inner/file", "held"));
    }
    const QStringList made = entriesOf(parent.path());
    QCOMPARE(made.size(), 1);
    QVERIFY2(QRegularExpression("^\\.held-[A-Za-z0-9]{6}$").match(made.first()).hasMatch(),
             qPrintable(made.first()));
    const QString held = parent.filePath(made.first());
    // Links in it to what is not its own.
    QVERIFY(QFile::link(outside.path(), held + "/inner/folder link"));
    QVERIFY(QFile::link(outside.filePath("theirs.txt"), held + "/file link"));

    QVERIFY(!HeldFolder::isAbandoned(held));
    HeldFolder::removeAbandoned(held);
    QCOMPARE(readFile(held + "/inner/file"), QByteArray("held"));

    // Its maker lets it go, or is killed, and its lock goes with it.
    if (otherProcess)
        other.reset();
    else
        here.release();
    QCOMPARE(readFile(held + "/inner/file"), QByteArray("held"));
    QVERIFY(HeldFolder::isAbandoned(held));
    HeldFolder::removeAbandoned(held);
    QCOMPARE(entriesOf(parent.path()), QStringList());
    QCOMPARE(entriesOf(outside.path()), QStringList{"theirs.txt"});
    QCOMPARE(readFile(outside.filePath("theirs.txt")), QByteArray("theirs"));
}

void TestHeldFolder::withoutLocksAFolderServesButNeverLooksAbandoned()
{
    QTemporaryDir parent;
    const SystemCallFaults::LocksRefused noLocks(ENOLCK);
    {
        HeldFolder folder;
        QString reason;
        QVERIFY2(folder.make(parent.path(), ".held-XXXXXX", &reason), qPrintable(reason));
        QVERIFY(TestSupport::writeFile(folder.path() + "/inner/file", "held"));
        // Nobody can tell whether its maker lives, so no sweep takes it.
        QVERIFY(!HeldFolder::isAbandoned(folder.path()));
        HeldFolder::removeAbandoned(folder.path());
        QCOMPARE(readFile(folder.path() + "/inner/file"), QByteArray("held"));
    }
    // Its maker removes it all the same.
    QCOMPARE(entriesOf(parent.path()), QStringList());
}

QTEST_GUILESS_MAIN(TestHeldFolder)
#include "tst_heldfolder.moc"
