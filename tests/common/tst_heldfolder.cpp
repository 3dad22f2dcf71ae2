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

// The files the work of these tests puts in its folder.
bool isOwn(const QByteArray &name)
{
    return name.startsWith("own-");
}

} // namespace

class TestHeldFolder : public QObject
{
    Q_OBJECT

private slots:
    void aHeldFolderStaysUntilLetGo_data();
    void aHeldFolderStaysUntilLetGo();
    void onlyTheWorksOwnFilesGo_data();
    void onlyTheWorksOwnFilesGo();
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
    HeldFolder here(isOwn);
    std::unique_ptr<OtherWriter> other;
    if (otherProcess) {
        other = std::make_unique<OtherWriter>("hold-folder", parent.path());
        QVERIFY(other->waitFor("held"));
    } else {
        QString reason;
        QVERIFY2(here.make(parent.path(), ".held-XXXXXX", &reason), qPrintable(reason));
        QVERIFY(TestSupport::writeFile(here.path() + "/own-file", "held"));
    }
    const QStringList made = entriesOf(parent.path());
    QCOMPARE(made.size(), 1);
    QVERIFY2(QRegularExpression("^\\.held-[A-Za-z0-9]{6}$").match(made.first()).hasMatch(),
             qPrintable(made.first()));
    const QString held = parent.filePath(made.first());

    QVERIFY(!HeldFolder::isAbandoned(held));
    HeldFolder::removeAbandoned(held, isOwn);
    QCOMPARE(readFile(held + "/own-file"), QByteArray("held"));

    // Its maker lets it go, or is killed, and its lock goes with it.
    if (otherProcess)
        other.reset();
    else
        here.release();
    QCOMPARE(readFile(held + "/own-file"), QByteArray("held"));
    QVERIFY(HeldFolder::isAbandoned(held));
    HeldFolder::removeAbandoned(held, isOwn);
    QCOMPARE(entriesOf(parent.path()), QStringList());
}

void TestHeldFolder::onlyTheWorksOwnFilesGo_data()
{
    // What someone else put in the folder, by its path there.
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<bool>("isFolder");
    QTest::newRow("a file") << "notes.txt" << false;
    QTest::newRow("a folder named like an own file") << "own-photos/holiday.jpg" << true;
    QTest::newRow("a link named like an own file") << "own-link" << false;
}

void TestHeldFolder::onlyTheWorksOwnFilesGo()
{
    QFETCH(QString, theirs);
    QFETCH(bool, isFolder);
    QTemporaryDir parent;
    QTemporaryDir outside;
    QVERIFY(TestSupport::writeFile(outside.filePath("target.txt"), "outside"));
    // A held folder with a file of its work's and one of someone else's;
    // `release` lets it go as a killed maker would.
    const auto fill = [&](const QString &pattern, bool release) {
        HeldFolder folder(isOwn);
        QString reason;
        if (!folder.make(parent.path(), pattern, &reason))
            return QString();
        const QString path = folder.path();
        TestSupport::writeFile(path + "/own-file", "own");
        if (theirs == "own-link")
            QFile::link(outside.filePath("target.txt"), path + "/own-link");
        else
            TestSupport::writeFile(path + "/" + theirs, "theirs");
        if (release)
            folder.release();
        return path;
    };

    // Abandoned with something in it that its work did not put there: it
    // stays whole.
    const QString left = fill(".left-XXXXXX", true);
    QVERIFY(!left.isEmpty());
    QVERIFY(HeldFolder::isAbandoned(left));
    HeldFolder::removeAbandoned(left, isOwn);
    QCOMPARE(readFile(left + "/own-file"), QByteArray("own"));
    if (theirs != "own-link")
        QCOMPARE(readFile(left + "/" + theirs), QByteArray("theirs"));
    else
        QVERIFY(QFileInfo(left + "/own-link").isSymLink());

    // Its live maker removes its own files; the rest stays, and the folder
    // with it.
    const QString removed = fill(".live-XXXXXX", false);
    QVERIFY(!removed.isEmpty());
    QVERIFY(!QFileInfo::exists(removed + "/own-file"));
    QVERIFY(QFileInfo(removed + "/" + theirs).exists() ||
            QFileInfo(removed + "/" + theirs).isSymLink());
    QCOMPARE(isFolder, QFileInfo(removed + "/" + theirs.section('/', 0, 0)).isDir());
    QCOMPARE(readFile(outside.filePath("target.txt")), QByteArray("outside"));
}

void TestHeldFolder::withoutLocksAFolderServesButNeverLooksAbandoned()
{
    QTemporaryDir parent;
    const SystemCallFaults::LocksRefused noLocks(ENOLCK);
    {
        HeldFolder folder(isOwn);
        QString reason;
        QVERIFY2(folder.make(parent.path(), ".held-XXXXXX", &reason), qPrintable(reason));
        QVERIFY(TestSupport::writeFile(folder.path() + "/own-file", "held"));
        // Nobody can tell whether its maker lives, so no sweep takes it.
        QVERIFY(!HeldFolder::isAbandoned(folder.path()));
        HeldFolder::removeAbandoned(folder.path(), isOwn);
        QCOMPARE(readFile(folder.path() + "/own-file"), QByteArray("held"));
    }
    // Its maker removes it all the same.
    QCOMPARE(entriesOf(parent.path()), QStringList());
}

QTEST_GUILESS_MAIN(TestHeldFolder)
#include "tst_heldfolder.moc"
