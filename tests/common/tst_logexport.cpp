// The save-as copy of the log file: the dialog it asks with, and what ends
// up at the chosen path.
#include "app/TopWidget.h"
#include "common/GlobalUserData.h"
#include "common/LogFile.h"
#include "common/QCommonUtils.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "widgets/ModalResponder.h"

#include "FailingReads.h"
#include "TestSupport.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>

using MyQtCustom::LogFile;
using MyQtCustom::ModalResponder;
using MyQtCustom::QCommonUtils;

namespace {

// Returns the whole file, or the marker "<missing>" when it can't be opened, so a single
// comparison tells an absent file from an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Returns true only if the file opened and every byte was written, so a short write counts as a
// failure. Opening with WriteOnly truncates a QFile that already exists.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The local files handed to the desktop to be opened.
class OpenedFiles : public QObject
{
    Q_OBJECT

public:
    // While this object lives, QDesktopServices hands every "file" URL to the slot named "open"
    // instead of starting another program. The name is passed as text, so it must match the slot.
    OpenedFiles() { QDesktopServices::setUrlHandler("file", this, "open"); }
    // Unregisters the handler so that "file" URLs after this object's lifetime are no longer
    // recorded here.
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler("file"); }

    // The local path of each URL in the order it arrived; duplicates are kept.
    QStringList paths;

public slots:
    // Turning the URL back into a local path lets the tests compare plain paths, backslashes
    // included.
    void open(const QUrl &url) { paths << url.toLocalFile(); }
};

} // namespace

class LogExportTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void dialogProposesADatedFile_data();
    void dialogProposesADatedFile();
    void copyOfTheLog_data();
    void copyOfTheLog();
    void exportToANameWithABackslash_data();
    void exportToANameWithABackslash();
    void desktopOpensThePathAsGiven_data();
    void desktopOpensThePathAsGiven();
    void exportThatFails_data();
    void exportThatFails();
    void titleBarExportToTheLongestName();

private:
    // One folder for the whole run, shared by every row. Tests that need an empty folder make
    // their own QTemporaryDir.
    QTemporaryDir m_scratch;
};

// Runs once before all tests. It sets the program names, resources, skin file and application
// object that the export and TopWidget use, with the same names given to InitName and
// createInstace.
void LogExportTest::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    QCommonUtils::InitName("Velmorin", "Halcrest");
    halcrestInitResources();
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
    GlobalUserData::createInstace(nullptr, "Velmorin", "Halcrest", "HC", "1.0.41");
}

// Before each row the log is deleted, so only that row's lines get exported. The Desktop folder
// under home is removed so the home row finds none.
void LogExportTest::init()
{
    QFile::remove(QCommonUtils::LogFilePath());
    QDir(QDir::homePath() + "/Desktop").removeRecursively();
}

void LogExportTest::dialogProposesADatedFile_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::newRow("on the Desktop") << true;
    QTest::newRow("at home without a Desktop") << false;
}

void LogExportTest::dialogProposesADatedFile()
{
    QFETCH(bool, desktop);
    const QString folder = desktop ? QDir::homePath() + "/Desktop" : QDir::homePath();
    if (desktop)
        QVERIFY(QDir().mkpath(folder));
    // Without this, the dialog could open in a folder remembered from an earlier row instead of
    // the expected one.
    ModalResponder::forgetLastFileDialogFolder();
    QVERIFY(LogFile::append(QCommonUtils::LogFilePath(), "a line"));
    QString title;
    QStringList filters;
    QString proposal;
    QString shownFolder;
    ModalResponder responder;
    // The callback records what the dialog shows and then rejects it, as if the user had
    // cancelled.
    responder.answerNext([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        // value(0) gives an empty string when nothing is selected, so the match below fails and
        // prints what was proposed.
        proposal = dialog->selectedFiles().value(0);
        shownFolder = dialog->directory().absolutePath();
        dialog->reject();
    });
    QCommonUtils::Exportlogs();
    // allAnswered proves the file dialog really appeared.
    QVERIFY(responder.allAnswered());
    QCOMPARE(title, QString("Save Logfile"));
    QCOMPARE(filters, QStringList{"Logfile (*.log)"});
    QCOMPARE(shownFolder, folder);
    // The folder is escaped so its characters match literally. The proposal must be that folder,
    // then the names given to InitName joined by hyphens, then exactly fourteen digits and ".log".
    QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(folder) +
                                "/Velmorin-Halcrest-\\d{14}\\.log$")
                 .match(proposal)
                 .hasMatch(),
             qPrintable(proposal));
    // Turned down: nothing is written.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
}

void LogExportTest::copyOfTheLog_data()
{
    QTest::addColumn<bool>("logExists");
    // before is what stands at the chosen path ahead of the export.
    QTest::addColumn<QByteArray>("before"); // at the chosen path; "" for no file
    QTest::addColumn<QByteArray>("after");
    // Each appended line is exported with its CRLF line end.
    QTest::newRow("copy made") << true << QByteArray() << QByteArray("first\r\nsecond\r\n");
    // Even with no log, the dialog is shown and answered, but nothing is created at the target.
    QTest::newRow("no log file") << false << QByteArray() << QByteArray("<missing>");
    // The dialog asks before it returns a file that exists.
    QTest::newRow("an existing file the user agreed to replace")
        << true << QByteArray("the user's own") << QByteArray("first\r\nsecond\r\n");
}

void LogExportTest::copyOfTheLog()
{
    QFETCH(bool, logExists);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    if (logExists) {
        QVERIFY(LogFile::append(QCommonUtils::LogFilePath(), "first"));
        QVERIFY(LogFile::append(QCommonUtils::LogFilePath(), "second"));
    }
    // Naming the target after the row keeps rows apart in the shared folder. It is removed first
    // so the row sets its own starting content.
    const QString target = m_scratch.filePath(QTest::currentDataTag() + QString(".log"));
    QFile::remove(target);
    if (!before.isEmpty())
        QVERIFY(writeFile(target, before));

    ModalResponder responder;
    // Answers are used in order: first the file name, then, only when a file already exists, Yes
    // in the overwrite question. The '&' is part of the button text and must match.
    responder.answerNext(ModalResponder::typeFileName(target));
    if (!before.isEmpty())
        responder.answerNext(ModalResponder::clickButtonWithText("&Yes"));
    QCommonUtils::Exportlogs();
    QVERIFY(responder.allAnswered());
    // An unexpected count of zero means no other modal window, such as an error box, was shown.
    QCOMPARE(responder.unexpectedCount(), 0);
    QCOMPARE(readFile(target), after);
}

void LogExportTest::exportToANameWithABackslash_data()
{
    QTest::addColumn<bool>("titleBar"); // else the utility's own export
    QTest::newRow("title bar") << true;
    QTest::newRow("utility") << false;
}

void LogExportTest::exportToANameWithABackslash()
{
    QFETCH(bool, titleBar);
    QVERIFY(LogFile::append(QCommonUtils::LogFilePath(), "first"));
    // A backslash is part of a name here, as any other character.
    QTemporaryDir scratch;
    // The C++ literal holds a single backslash, so the folder's name is l\ogs.
    const QString folder = scratch.filePath("l\\ogs");
    QVERIFY(QDir().mkpath(folder));
    const QString target = folder + "/to\\day.log";
    ModalResponder responder;
    responder.answerNext(ModalResponder::typeFileName(target));
    // The bar is built in both rows, but only the title-bar row calls it.
    TopWidget bar;
    if (titleBar)
        bar.exportlogsAction_slots();
    else
        QCommonUtils::Exportlogs();
    QVERIFY(responder.allAnswered());
    QCOMPARE(responder.unexpectedCount(), 0);
    QCOMPARE(readFile(target), QByteArray("first\r\n"));
    // The scratch folder holds just the folder with the backslash, so no folder was made by
    // splitting the name at the backslash.
    QCOMPARE(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"l\\ogs"});

    // Its folder is the one shown, not one cut at the backslash.
    OpenedFiles opened;
    // The absolute path of the target's folder is exactly folder, backslash included.
    QCommonUtils::QDesktopServices_OpenFolder(QFileInfo(target).absolutePath());
    QCOMPARE(opened.paths, QStringList{folder});
}

void LogExportTest::desktopOpensThePathAsGiven_data()
{
    // In the folder row the path becomes absolute under the scratch folder; in the play row it is
    // passed on relative.
    QTest::addColumn<bool>("play"); // else the folder is opened
    QTest::addColumn<QString>("path");
    QTest::newRow("a folder") << false << "l\\ogs";
    QTest::newRow("a file to play") << true << "l\\ogs/cl\\ip.mp4";
}

void LogExportTest::desktopOpensThePathAsGiven()
{
    QFETCH(bool, play);
    QFETCH(QString, path);
    const QString absolute = m_scratch.filePath(path);
    OpenedFiles opened;
    if (play) {
        // A file is played by its full path, whatever the working folder.
        QVERIFY(QDir::setCurrent(m_scratch.path()));
        QCommonUtils::QDesktopServices_PlayFile(path);
    } else {
        QCommonUtils::QDesktopServices_OpenFolder(absolute);
    }
    // Each row expects exactly one URL, whose path is the absolute path with its backslashes
    // intact.
    QCOMPARE(opened.paths, QStringList{absolute});
}

void LogExportTest::exportThatFails_data()
{
    QTest::addColumn<bool>("titleBar"); // else the utility's own export
    // Where the copy fails: the disk runs full after `bytes` (at the start
    // of the copy, in its middle, at its last byte), or the log cannot be
    // read past them (from its start, part way), as on a bad disk.
    QTest::addColumn<bool>("readFails");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("why");
    // The message is built from strerror(EIO) in the local encoding, so it matches the text shown
    // on this system.
    const QString unread = "The file " + QCommonUtils::LogFilePath() +
                           " could not be read: " + QString::fromLocal8Bit(std::strerror(EIO));
    for (const bool titleBar : {true, false}) {
        const char *from = titleBar ? "title bar" : "utility";
        // The log is 10000 bytes, so 9999 bytes of room fails the copy at its last byte. Across
        // both origins this makes six disk-full rows and four read-failure rows.
        for (const int room : {0, 4096, 9999})
            QTest::addRow("%s, disk full after %d bytes", from, room)
                << titleBar << false << room << "File too large";
        for (const int good : {0, 4096})
            QTest::addRow("%s, log unread after %d bytes", from, good)
                << titleBar << true << good << unread;
    }
}

void LogExportTest::exportThatFails()
{
    QFETCH(bool, titleBar);
    QFETCH(bool, readFails);
    QFETCH(int, bytes);
    QFETCH(QString, why);
    const QString log = QCommonUtils::LogFilePath();
    // 9998 characters plus CRLF make 10000 bytes, as checked on the next line.
    QVERIFY(LogFile::append(log, QString(9998, QLatin1Char('x'))));
    QCOMPARE(QFileInfo(log).size(), qint64(10000));
    const QString target = m_scratch.filePath("failed.log");
    // This earlier export must still be there, unchanged, after the copy fails.
    QVERIFY(writeFile(target, "an earlier export"));
    ModalResponder responder;
    responder.answerNext(ModalResponder::typeFileName(target));
    // The three answers come in order: the file name, Yes to replace the existing file, and OK in
    // the error box.
    responder.answerNext(ModalResponder::clickButtonWithText("&Yes"));
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    TopWidget bar;
    {
        // Only one of the two faults is made for each row. The block scope lifts it before the
        // checks below read any files.
        std::unique_ptr<TestSupport::FileSizeLimit> limit;
        std::unique_ptr<FailingReads> failing;
        if (readFails) {
            failing = std::make_unique<FailingReads>(log, bytes, EIO);
            QVERIFY(failing->isActive());
        } else {
            limit = std::make_unique<TestSupport::FileSizeLimit>(bytes);
            QVERIFY(limit->isActive());
        }
        if (titleBar)
            bar.exportlogsAction_slots();
        else
            QCommonUtils::Exportlogs();
        if (failing)
            QVERIFY(failing->failures() > 0);
    }
    QVERIFY(responder.allAnswered());
    QCOMPARE(responder.unexpectedCount(), 0);
    // The failure names the file and why; what was there stays.
    const QStringList seen = responder.seenTexts();
    // Both the sentence naming the target and the reason must appear in the same shown text.
    QVERIFY2(TestSupport::anyHoldsAll(seen, {"The log could not be saved to " + target, why}),
             qPrintable(seen.join(" | ")));
    QCOMPARE(readFile(target), QByteArray("an earlier export"));
    // The pattern, with hidden files included, catches any leftover file beside the target. Only
    // the original may remain.
    QCOMPARE(QDir(m_scratch.path()).entryList({"failed.log*"}, QDir::Files | QDir::Hidden),
             QStringList{"failed.log"});
}

void LogExportTest::titleBarExportToTheLongestName()
{
    QVERIFY(LogFile::append(QCommonUtils::LogFilePath(), "first"));
    QTemporaryDir scratch;
    // 255 bytes, the most a name may have here.
    const QString target = scratch.filePath(QString(251, 'n') + ".log");
    ModalResponder responder;
    responder.answerNext(ModalResponder::typeFileName(target));
    TopWidget bar;
    bar.exportlogsAction_slots();
    QVERIFY(responder.allAnswered());
    QCOMPARE(responder.unexpectedCount(), 0);
    QCOMPARE(readFile(target), QByteArray("first\r\n"));
    // The folder holds only the exported file, hidden entries included.
    QCOMPARE(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(target).fileName()});
}

// QTEST_MAIN starts the tests under an application object that can show the dialogs and widgets
// used here.
QTEST_MAIN(LogExportTest)
#include "tst_logexport.moc"
