// The decoder's own files (the first picture, thumbnails, wave data) are
// written under a temporary name with the program's mark and held while they
// are written: a writer killed part way leaves a file that the next write
// into that folder clears, no sweep takes one still being written, and a
// write that fails says why.

#include "CodecTestClips.h"
#include "DiskFaults.h"
#include "TestSupport.h"
#include "codec/MediaFileWriter.h"
#include "common/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

namespace {

const char kChildMode[] = "--write-until-frozen";

// The child: writes thumbnails into a folder, or wave data into a file,
// and is frozen by its first write past 4 KiB (inside the first bitmap).
int writeUntilFrozen(const QString &what, const QString &clip, const QString &target)
{
    CodecTestClips::DecoderPointer decoder = CodecTestClips::openDecoder(clip);
    if (!decoder)
        return 2;
    DiskFaults::freezeWritesPast(4096);
    const bool written = what == "thumbnails"
                             ? decoder->WriteThumbnails(target.toStdString(), nullptr, 1, 150)
                             : decoder->WriteWaveData(target.toStdString(), nullptr);
    return written ? 0 : 1;
}

// The hidden files of `folder`: temporary files, of whatever shape.
QStringList hiddenFiles(const QString &folder)
{
    return QDir(folder).entryList({".*"}, QDir::Files | QDir::Hidden);
}

} // namespace

class CodecWorkFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void temporaryNamesCarryTheMark_data();
    void temporaryNamesCarryTheMark();
    void writeCaughtPartWay_data();
    void writeCaughtPartWay();
    void writeOnAFullDiskSaysWhy();
    void writeAskedToStopEnds_data();
    void writeAskedToStopEnds();

private:
    QTemporaryDir m_dir;
    QString m_clip;
};

void CodecWorkFilesTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_clip = m_dir.filePath("colours.mp4");
    QVERIFY(CodecTestClips::makeColourClip(m_clip));
}

void CodecWorkFilesTest::temporaryNamesCarryTheMark_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("a thumbnail") << "25.bmp";
    QTest::newRow("a name as long as a folder takes") << QString(251, 'w') + ".wav";
    // 244 bytes of three-byte letters: cut short, never inside one.
    QTest::newRow("a long name of three-byte letters") << QString(80, QChar(0x4e2d)) + ".bmp";
}

void CodecWorkFilesTest::temporaryNamesCarryTheMark()
{
    QFETCH(QString, name);
    const std::string folder = QFile::encodeName(m_dir.path() + "/").toStdString();
    const std::string made =
        MediaFileWriter::temporaryName(folder, QFile::encodeName(name).toStdString(), "0a1b2c3z");
    const QByteArray bytes = QByteArray::fromStdString(made);
    QVERIFY2(bytes.size() <= 255, bytes.constData());
    QCOMPARE(QString::fromUtf8(bytes).toUtf8(), bytes);
    QVERIFY2(WholeFile::isTemporaryName(QFile::decodeName(bytes)), bytes.constData());
    QVERIFY(MediaFileWriter::isTemporaryName(made));
    QVERIFY(bytes.startsWith('.' + QFile::encodeName(name).left(20)));
    // The name can be made.
    QFile file(m_dir.filePath(QFile::decodeName(bytes)));
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    file.remove();
}

void CodecWorkFilesTest::writeCaughtPartWay_data()
{
    QTest::addColumn<QString>("what");
    // Who writes into the folder after the writer was killed.
    QTest::addColumn<QString>("next");
    QTest::newRow("thumbnail, then the next strip") << "thumbnails"
                                                    << "strip";
    QTest::newRow("thumbnail, then a file of the program's own") << "thumbnails"
                                                                 << "whole file";
    QTest::newRow("wave data, then the next wave data") << "wave"
                                                        << "wave";
}

void CodecWorkFilesTest::writeCaughtPartWay()
{
    QFETCH(QString, what);
    QFETCH(QString, next);
    QTemporaryDir dir;
    const QString folder = dir.filePath("pictures");
    QVERIFY(QDir().mkpath(folder));
    const QString target = what == "thumbnails" ? folder : folder + "/sound.wav";
    QProcess child;
    QByteArray said;
    QVERIFY2(DiskFaults::startUntilHeld(child, {kChildMode, what, m_clip, target}, &said),
             said.constData());

    // One file part written, under the program's mark.
    const QStringList caught = hiddenFiles(folder);
    QCOMPARE(caught.size(), 1);
    QVERIFY2(WholeFile::isTemporaryName(caught.first()), qPrintable(caught.first()));
    // While it is written, no sweep takes it: neither the program's writes
    // nor the decoder's own.
    QVERIFY(WholeFile::write(folder + "/note.txt", "a file of the program's own"));
    WholeFile::clearLeftovers(folder);
    MediaFileWriter::clearLeftovers(QFile::encodeName(folder).toStdString());
    QCOMPARE(hiddenFiles(folder), caught);

    child.kill();
    QVERIFY(child.waitForFinished());
    // The writer is gone: the next write into the folder clears its file.
    if (next == "whole file") {
        QVERIFY(WholeFile::write(folder + "/other.txt", "another"));
    } else {
        CodecTestClips::DecoderPointer decoder = CodecTestClips::openDecoder(m_clip);
        QVERIFY(decoder);
        if (next == "strip")
            QVERIFY(decoder->WriteThumbnails(folder.toStdString(), nullptr, 1, 150));
        else
            QVERIFY(decoder->WriteWaveData(target.toStdString(), nullptr));
    }
    QCOMPARE(hiddenFiles(folder), QStringList());
    if (next == "strip")
        QCOMPARE(QDir(folder).entryList({"*.bmp"}, QDir::Files, QDir::Name),
                 QStringList({"0.bmp", "1.bmp", "2.bmp", "3.bmp"}));
    if (next == "wave")
        QVERIFY(QFileInfo(target).size() > 72);
}

void CodecWorkFilesTest::writeOnAFullDiskSaysWhy()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("full");
    QVERIFY(QDir().mkpath(folder));
    DiskFaults::SmallDisk disk(folder, 64 * 1024);
    if (!disk.isMounted())
        QSKIP("needs a mount namespace of the test's own to mount a small disk");
    // Room for a bitmap's header, not for its picture.
    QVERIFY(disk.leaveRoom(4096));
    CodecTestClips::DecoderPointer decoder = CodecTestClips::openDecoder(m_clip);
    QVERIFY(decoder);
    std::string path;
    std::string reason;
    QVERIFY(!decoder->GetWriteFailure(&path, &reason));
    QVERIFY(!decoder->WriteThumbnails(folder.toStdString(), nullptr, 1, 150));
    QVERIFY(decoder->GetWriteFailure(&path, &reason));
    QCOMPARE(QString::fromStdString(path), folder + "/0.bmp");
    QCOMPARE(QString::fromStdString(reason), QString::fromLocal8Bit(std::strerror(ENOSPC)));
    QVERIFY(disk.freeRoom());
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void CodecWorkFilesTest::writeAskedToStopEnds_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("thumbnails") << "thumbnails";
    QTest::newRow("wave data") << "wave";
}

// The caller asks the work to end (the program ends): it writes nothing
// more and keeps the request, which it does not take for a failed write.
void CodecWorkFilesTest::writeAskedToStopEnds()
{
    QFETCH(QString, what);
    QTemporaryDir dir;
    CodecTestClips::DecoderPointer decoder = CodecTestClips::openDecoder(m_clip);
    QVERIFY(decoder);
    int progress = MyUtilsDecoder::kProgressStop;
    const bool written =
        what == "thumbnails"
            ? decoder->WriteThumbnails(dir.path().toStdString(), &progress, 1, 150)
            : decoder->WriteWaveData(dir.filePath("sound.wav").toStdString(), &progress);
    QVERIFY(!written);
    QCOMPARE(progress, MyUtilsDecoder::kProgressStop);
    QVERIFY(!decoder->GetWriteFailure(nullptr, nullptr));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

int main(int argc, char *argv[])
{
    if (argc == 5 && std::strcmp(argv[1], kChildMode) == 0)
        return writeUntilFrozen(argv[2], argv[3], argv[4]);
    DiskFaults::enterOwnMountNamespace();
    QCoreApplication application(argc, argv);
    CodecWorkFilesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_codec_workfiles.moc"
