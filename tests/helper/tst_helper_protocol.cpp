/*
 * Tests the helper's file and command-line protocol. It covers SrtReader parsing common subtitle
 * variants, SrtWriter's output and a read back of it, TranslationResult's JSON and its member
 * order, HelperCommandLine's option checks, and ResultFile replacing a result on disk. The reader,
 * command-line and result-file slots are data-driven. The result-file slot works in a
 * QTemporaryDir and uses POSIX chmod, umask and stat to check permission bits.
 */
#include "helper/HelperCommandLine.h"
#include "helper/ResultFile.h"
#include "helper/SrtReader.h"
#include "helper/SrtWriter.h"
#include "helper/TranslationResult.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// The pieces of the helper's protocol: the command line, the SRT it reads and
// writes, the translation result's JSON and how a result file is written.
class HelperProtocolTest : public QObject
{
    Q_OBJECT

private slots:
    void readsSrtVariants_data();
    void readsSrtVariants();
    void writesSrtWithCommaTimes();
    void jsonKeepsBlockOrderPastNine();
    void commandLine_data();
    void commandLine();
    void resultFile_data();
    void resultFile();
};

void HelperProtocolTest::readsSrtVariants_data()
{
    QTest::addColumn<QByteArray>("srt");
    QTest::addColumn<QStringList>("texts");
    // Start and end of each block are stored flat, so block i reads entries 2i and 2i+1.
    QTest::addColumn<QList<qint64>>("times"); // start and end of each block

    QTest::newRow("plain") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nhello\n\n")
                           << QStringList{"hello"} << QList<qint64>{1000, 2000};
    // A UTF-8 byte order mark, CRLF line ends and a full stop before the milliseconds are all
    // accepted; 01:02:03.004 is 3600000 + 120000 + 3000 + 4 = 3723004 ms.
    QTest::newRow("bom, CRLF, full stop")
        << QByteArray("\xEF\xBB\xBF"
                      "1\r\n00:00:01.500 --> 00:00:04.250\r\na\r\n\r\n"
                      "2\r\n01:02:03.004 --> 01:02:05.000\r\nb\r\n")
        << QStringList{"a", "b"} << QList<qint64>{1500, 4250, 3723004, 3725000};
    // Blocks keep the order of the file, not of their numbers, and a text may span lines.
    QTest::newRow("numbers out of order, two lines")
        << QByteArray("3\n00:00:05,000 --> 00:00:06,000\nthird\nline two\n\n"
                      "1\n00:00:01,000 --> 00:00:02,000\nfirst\n")
        << QStringList{"third\nline two", "first"} << QList<qint64>{5000, 6000, 1000, 2000};
    // A number line followed by a time line starts a block, even without a blank line before it.
    QTest::newRow("no blank line between blocks")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\none\n2\n00:00:03,000 --> 00:00:04,000\n"
                      "two\n")
        << QStringList{"one", "two"} << QList<qint64>{1000, 2000, 3000, 4000};
    // A time line on its own also starts a block, and a block may have no text.
    QTest::newRow("empty texts, no blank lines, no number")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n2\n00:00:03,000 --> 00:00:04,000\n"
                      "00:00:05,000 --> 00:00:06,000\nlast\n")
        << QStringList{"", "", "last"} << QList<qint64>{1000, 2000, 3000, 4000, 5000, 6000};
    // The fraction is read as a decimal, so ",5" is 500 ms and ",25" is 250 ms.
    QTest::newRow("empty text, short fraction") << QByteArray("1\n00:00:01,5 --> 00:00:02,25\n\n")
                                                << QStringList{""} << QList<qint64>{1500, 2250};
    QTest::newRow("no time line") << QByteArray("1\nhello\n\n") << QStringList{} << QList<qint64>{};
}

void HelperProtocolTest::readsSrtVariants()
{
    QFETCH(QByteArray, srt);
    QFETCH(QStringList, texts);
    QFETCH(QList<qint64>, times);

    const SubtitleBlockList blocks = SrtReader::parse(srt);
    QCOMPARE(blocks.size(), texts.size());
    for (int i = 0; i < blocks.size(); ++i) {
        // Blocks are numbered 1, 2, … in read order, whatever numbers the file carries.
        QCOMPARE(blocks.at(i).number, i + 1);
        QCOMPARE(blocks.at(i).text, texts.at(i));
        QCOMPARE(blocks.at(i).startMs, times.at(2 * i));
        QCOMPARE(blocks.at(i).endMs, times.at(2 * i + 1));
    }
}

void HelperProtocolTest::writesSrtWithCommaTimes()
{
    SubtitleBlockList blocks(1);
    // The block is {number, start ms, end ms, text}. The writer pads hours to two digits, puts a
    // comma before three-digit milliseconds, writes the text's newline as a line break and ends
    // the block with a blank line.
    blocks[0] = {1, 3723004, 3725000, QString::fromUtf8("caf\xC3\xA9\nzwei")};
    QCOMPARE(SrtWriter::toSrt(blocks),
             QByteArray("1\n01:02:03,004 --> 01:02:05,000\ncaf\xC3\xA9\nzwei\n\n"));
    // A written file reads back to the same text, non-ASCII characters included.
    QCOMPARE(SrtReader::parse(SrtWriter::toSrt(blocks)).at(0).text, blocks.at(0).text);
}

void HelperProtocolTest::jsonKeepsBlockOrderPastNine()
{
    SubtitleBlockList blocks;
    QStringList translations;
    // Eleven blocks make sure the keys "10" and "11" exist, and the quotes in each text exercise
    // JSON escaping.
    for (int i = 1; i <= 11; ++i) {
        blocks.append({i, i * 1000, i * 1000 + 500, QStringLiteral("text %1 \"quoted\"").arg(i)});
        translations << QStringLiteral("texto %1").arg(i);
    }
    const QByteArray json = TranslationResult::toJson(blocks, translations);
    // Readers take the blocks in member order, so "10" must not come before "2".
    QVERIFY(json.indexOf("\"2\"") < json.indexOf("\"10\""));
    QVERIFY(json.indexOf("\"10\"") < json.indexOf("\"11\""));
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    // Each block becomes one member keyed by its number, holding both times in milliseconds as
    // numbers and both texts.
    QCOMPARE(root.size(), 11);
    const QJsonObject ten = root.value("10").toObject();
    QCOMPARE(ten.value("start_time").toDouble(), 10000.0);
    QCOMPARE(ten.value("end_time").toDouble(), 10500.0);
    QCOMPARE(ten.value("original_subtitle").toString(), QString("text 10 \"quoted\""));
    QCOMPARE(ten.value("translated_subtitle").toString(), QString("texto 10"));
}

void HelperProtocolTest::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("errorPart");

    // Action and translator names are accepted exactly as written in these rows, and options may
    // come in any order.
    QTest::newRow("bcutasr") << QStringList{"--action", "bcutasr",  "--input",
                                            "a.wav",    "--output", "b.srt"}
                             << true << "";
    QTest::newRow("jianyingasr, options swapped")
        << QStringList{"--output", "b.srt", "--input", "a.wav", "--action", "jianyingasr"} << true
        << "";
    QTest::newRow("srttranlate goole")
        << QStringList{"--action", "srttranlate", "--translator", "goole",    "--language",
                       "fr",       "--input",     "a.srt",        "--output", "b.json"}
        << true << "";
    QTest::newRow("unknown action")
        << QStringList{"--action", "tts", "--input", "a", "--output", "b"} << false
        << "unknown action";
    QTest::newRow("unknown translator")
        << QStringList{"--action", "srttranlate", "--translator", "deepl", "--language", "fr",
                       "--input",  "a",           "--output",     "b"}
        << false << "unknown translator";
    // A translation needs a language as well as a known translator.
    QTest::newRow("no language") << QStringList{"--action", "srttranlate", "--translator", "bing",
                                                "--input",  "a",           "--output",     "b"}
                                 << false << "--language is missing";
    // An option at the end with no value after it is an error.
    QTest::newRow("value missing")
        << QStringList{"--action", "bcutasr", "--input"} << false << "needs a value";
    QTest::newRow("empty output") << QStringList{"--action", "bcutasr",  "--input",
                                                 "a",        "--output", ""}
                                  << false << "needs a path";
    // An unknown option is reported even though --input and --output are also absent.
    QTest::newRow("unknown option")
        << QStringList{"--action", "bcutasr", "--verbose", "1"} << false << "unknown argument";
    QTest::newRow("nothing") << QStringList{} << false << "--action is missing";
}

void HelperProtocolTest::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, valid);
    QFETCH(QString, errorPart);

    HelperCommandLine commandLine;
    QString error;
    QCOMPARE(commandLine.parse(arguments, &error), valid);
    // For valid rows errorPart is empty, so this check holds whatever the error text says.
    QVERIFY2(error.contains(errorPart), qPrintable(error));
    if (valid) {
        // Each field must hold the argument that follows its option, wherever the option stands.
        // The task is Translation exactly when the action is srttranlate.
        const int action = arguments.indexOf("--action") + 1;
        QCOMPARE(commandLine.action, arguments.at(action));
        QCOMPARE(commandLine.input, arguments.at(arguments.indexOf("--input") + 1));
        QCOMPARE(commandLine.output, arguments.at(arguments.indexOf("--output") + 1));
        QCOMPARE(commandLine.task == HelperCommandLine::Task::Translation,
                 arguments.at(action) == "srttranlate");
    }
}

void HelperProtocolTest::resultFile_data()
{
    QTest::addColumn<int>("existingMode"); // 0: no file there before
    QTest::addColumn<bool>("folderExists");
    QTest::newRow("new file") << 0 << true;
    QTest::newRow("replaces a file, keeping its permissions") << 0640 << true;
    QTest::newRow("folder missing") << 0 << false;
}

// A result lands whole under its name, with the permissions a file would
// have, and nothing else is left in the folder; a failure says why.
void HelperProtocolTest::resultFile()
{
    QFETCH(int, existingMode);
    QFETCH(bool, folderExists);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString folder = folderExists ? work.path() : work.filePath("missing");
    const QString path = folder + "/result.json";
    // The earlier file is longer than the new result, so a write that kept its tail would fail the
    // content check below.
    if (existingMode) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("a longer result of an earlier run, to be replaced whole");
        old.close();
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(existingMode)) == 0);
    }
    // umask can only be read by setting it, so it is set to 0 and put back at once. A new file is
    // then expected to get 0666 minus the mask, for example 0644 under umask 022.
    const mode_t mask = ::umask(0);
    ::umask(mask);

    QString error;
    const QByteArray bytes = "{\"1\": {}}";
    // write succeeds only when the folder exists.
    QCOMPARE(ResultFile::write(path, bytes, &error), folderExists);
    if (!folderExists) {
        // A failure names the path and leaves nothing behind in the work folder, not even the
        // missing folder.
        QVERIFY2(error.contains(path), qPrintable(error));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(QDir(work.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QFile result(path);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), bytes);
    struct stat written = {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &written) == 0);
    // A replaced file keeps its earlier mode, and a new one gets the mode a plain create would
    // give it.
    QCOMPARE(int(written.st_mode & 07777), existingMode ? existingMode : int(0666 & ~mask));
    // Only result.json may be left, so any temporary file used on the way must be gone.
    QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{"result.json"});
}

QTEST_GUILESS_MAIN(HelperProtocolTest)
#include "tst_helper_protocol.moc"
