// The save-as copy of the log file: the dialog it asks with, and what ends
// up at the chosen path.
#include "common/LogFile.h"
#include "common/QCommonUtils.h"
#include "widgets/ModalResponder.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using MyQtCustom::LogFile;
using MyQtCustom::ModalResponder;
using MyQtCustom::QCommonUtils;

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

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

private:
    QTemporaryDir m_scratch;
};

void LogExportTest::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    QCommonUtils::InitName("Velmorin", "Halcrest");
}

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
    ModalResponder::forgetLastFileDialogFolder();
    QVERIFY(LogFile::append(QCommonUtils::LogFilePath(), "a line"));
    QString title;
    QStringList filters;
    QString proposal;
    QString shownFolder;
    ModalResponder responder;
    responder.answerNext([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        proposal = dialog->selectedFiles().value(0);
        shownFolder = dialog->directory().absolutePath();
        dialog->reject();
    });
    QCommonUtils::Exportlogs();
    QVERIFY(responder.allAnswered());
    QCOMPARE(title, QString("Save Logfile"));
    QCOMPARE(filters, QStringList{"Logfile (*.log)"});
    QCOMPARE(shownFolder, folder);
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
    QTest::addColumn<QByteArray>("before"); // at the chosen path; "" for no file
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("copy made") << true << QByteArray() << QByteArray("first\r\nsecond\r\n");
    QTest::newRow("no log file") << false << QByteArray() << QByteArray("<missing>");
    // The dialog asks before it returns a file that exists; the copy then
    // still leaves that file as it was.
    QTest::newRow("existing file untouched")
        << true << QByteArray("the user's own") << QByteArray("the user's own");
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
    const QString target = m_scratch.filePath(QTest::currentDataTag() + QString(".log"));
    QFile::remove(target);
    if (!before.isEmpty())
        QVERIFY(writeFile(target, before));

    ModalResponder responder;
    responder.answerNext([target](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        QVERIFY(name);
        name->setText(target);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    if (!before.isEmpty())
        responder.answerNext(ModalResponder::clickButtonWithText("&Yes"));
    QCommonUtils::Exportlogs();
    QVERIFY(responder.allAnswered());
    QCOMPARE(responder.unexpectedCount(), 0);
    QCOMPARE(readFile(target), after);
}

QTEST_MAIN(LogExportTest)
#include "tst_logexport.moc"
