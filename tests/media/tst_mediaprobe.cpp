// The media probe of an import: the pictures and the thumbnail description it
// leaves in the project folder, and the waveform drawn from a sample file.

#include "common/QCommonUtils.h"
#include "media/GetVideoInfoThread.h"
#include "timeline/MediaPictures.h"
#include "timeline/WaveAudioImage.h"

#include "DiskFaults.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <unistd.h>

using MyQtCustom::QCommonUtils;

namespace {

// Writes value as two bytes with the low byte first, so put16(bytes, 34, 2) stores 0x02 at 34 and
// 0x00 at 35; the array must already reach offset + 1.
void put16(QByteArray &bytes, int offset, quint16 value)
{
    bytes[offset] = char(value & 0xff);
    bytes[offset + 1] = char(value >> 8);
}

// Writes a 32-bit value as two 16-bit halves, low half first: 0x12345678 lands as 78 56 34 12 from
// offset onward.
void put32(QByteArray &bytes, int offset, quint32 value)
{
    put16(bytes, offset, quint16(value & 0xffff));
    put16(bytes, offset + 2, quint16(value >> 16));
}

// A sample file in the layout the decoder writes: the header block with the
// channel count at 34, the frame size at 56, the bits at 58, the data length
// at 68 and the samples from 72.
QByteArray sampleFile(const QVector<qint16> &frames, int channels, quint32 declaredLength = 0)
{
    // The 72 header bytes start zeroed, and only the four fields below are filled in, so every
    // other header byte stays 0.
    QByteArray bytes(72, '\0');
    put16(bytes, 34, quint16(channels));
    put16(bytes, 56, quint16(channels * 2));
    put16(bytes, 58, 16);
    QByteArray data;
    for (qint16 value : frames) {
        for (int channel = 0; channel < channels; ++channel) {
            // The second channel holds other sound; only the first is drawn.
            const qint16 sample = channel == 0 ? value : qint16(-value / 3);
            data.append(char(quint16(sample) & 0xff));
            data.append(char(quint16(sample) >> 8));
        }
    }
    // A declaredLength of 0 means the true data size, so this parameter cannot write a 0; the
    // header check writes that 0 afterwards with put32.
    put32(bytes, 68, declaredLength ? declaredLength : quint32(data.size()));
    return bytes + data;
}

// Succeeds only when the file opens and every byte is written, so a short write under a size limit
// counts as failure.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Gives an empty array both for an empty file and for one that cannot be opened, so callers check
// non-emptiness when the file must exist.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The system's text for EFBIG in the local encoding, matched against warnings to show that a write
// hit the file size limit.
QString fileTooLarge()
{
    return QString::fromLocal8Bit(std::strerror(EFBIG));
}

// True as soon as any pixel has full alpha; a picture that holds only transparent pixels gives
// false.
bool hasOpaquePixel(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                return true;
    return false;
}

} // namespace

// The slots below run in declaration order, with initTestCase first, and several of them reuse the
// clip it makes and its derived numbers.
class TestMediaProbe : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void thumbCount_data();
    void thumbCount();
    void thumbSize_data();
    void thumbSize();
    void probesVideoIntoProjectFolder();
    void reimportKeepsPictures();
    void audioOnlyMp4HasNoStrip();
    void unreadableMediaFailsAndMakesNothing_data();
    void unreadableMediaFailsAndMakesNothing();
    void waveformRowsFollowPeaks_data();
    void waveformRowsFollowPeaks();
    void stereoAndMonoDrawTheSame();
    void sampleFileHeaderChecks_data();
    void sampleFileHeaderChecks();
    void declaredLengthBeyondFileIsCut();
    void unreadablePicturesAreMadeAgain_data();
    void unreadablePicturesAreMadeAgain();
    void fullDiskLeavesNoCutThumbnail_data();
    void fullDiskLeavesNoCutThumbnail();
    void fullDiskKeepsTheEarlierWaveform_data();
    void fullDiskKeepsTheEarlierWaveform();
    void stripIsDescribedOnlyWithItsPictures_data();
    void stripIsDescribedOnlyWithItsPictures();

private:
    GetVideoInfoThread *probe(const QString &media, const QString &project);
    QString fingerprintBase(const QString &media, const QString &project) const;

    // Holds the shared clip and the sample files and pictures written by the waveform tests; it is
    // removed when the test object goes away.
    QTemporaryDir m_dir;
    QString m_clip;
    // Keeps the latest probe thread alive so its result fields can still be read after probe()
    // returns.
    QScopedPointer<GetVideoInfoThread> m_thread;
};

void TestMediaProbe::initTestCase()
{
    QCommonUtils::InitName(QStringLiteral("Velmorin"), QStringLiteral("Halcrest"));
    QVERIFY(m_dir.isValid());
    m_clip = m_dir.filePath("clip.mp4");
    // A 12.5 s, 640 x 480 clip with a sine tone; the expectations below derive from these numbers:
    // 3 pictures, a 375-column waveform and 150 x 112 bitmaps.
    QVERIFY(TestSupport::makeMedia(
        m_clip, {"-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25:duration=12.5", "-f", "lavfi",
                 "-i", "sine=f=440:duration=12.5", "-c:v", "libx264", "-preset", "ultrafast",
                 "-c:a", "aac", "-shortest"}));
}

GetVideoInfoThread *TestMediaProbe::probe(const QString &media, const QString &project)
{
    // Resetting deletes the thread from the previous call, so a pointer returned earlier is only
    // valid until the next probe.
    m_thread.reset(new GetVideoInfoThread);
    m_thread->m_mediaFile = media;
    m_thread->m_projectFolder = project;
    m_thread->start();
    // Waits at most 60 s; on timeout it only warns, and the caller still reads the fields of the
    // thread.
    if (!m_thread->wait(60000))
        qWarning("the probe did not end");
    return m_thread.data();
}

QString TestMediaProbe::fingerprintBase(const QString &media, const QString &project) const
{
    // Every file the probe leaves for media is named from this prefix, which combines the project
    // folder, a "project" subfolder and the fast MD5 of the media.
    return project + "/project/" + QCommonUtils::CalculateFileMD5_Fast(media);
}

void TestMediaProbe::thumbCount_data()
{
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<int>("count");
    // Durations are in microseconds; the rows bracket the point where a fourth picture appears:
    // exactly 15 s still gives 3, and 15.1 s gives 4.
    QTest::newRow("12.0 s") << qint64(12000000) << 3;
    QTest::newRow("12.5 s") << qint64(12500000) << 3;
    QTest::newRow("15.0 s") << qint64(15000000) << 3;
    QTest::newRow("15.1 s") << qint64(15100000) << 4;
    // A duration shorter than one interval still gets its first picture, while a zero duration
    // gets none.
    QTest::newRow("0.2 s") << qint64(200000) << 1;
    QTest::newRow("nothing") << qint64(0) << 0;
}

void TestMediaProbe::thumbCount()
{
    QFETCH(qint64, duration);
    QFETCH(int, count);
    QCOMPARE(MediaPictures::thumbCount(duration), count);
}

void TestMediaProbe::thumbSize_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<int>("thumbHeight");
    // The width is fixed at 150 and the height scales down and is cut to an integer: 150 * 1080 /
    // 1920 = 84.375 gives 84, and 150 * 480 / 640 = 112.5 gives 112.
    QTest::newRow("1920 x 1080") << 1920 << 1080 << true << 84;
    QTest::newRow("640 x 480") << 640 << 480 << true << 112;
    // A zero side gives no usable size, and the outputs are then left unchecked.
    QTest::newRow("no width") << 0 << 480 << false << 0;
    QTest::newRow("no height") << 640 << 0 << false << 0;
}

void TestMediaProbe::thumbSize()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, usable);
    QFETCH(int, thumbHeight);
    int w = 0;
    int h = 0;
    QCOMPARE(MediaPictures::thumbSize(width, height, &w, &h), usable);
    if (usable) {
        QCOMPARE(w, 150);
        QCOMPARE(h, thumbHeight);
    }
}

void TestMediaProbe::probesVideoIntoProjectFolder()
{
    QTemporaryDir project;
    GetVideoInfoThread *thread = probe(m_clip, project.path());
    QCOMPARE(thread->m_result, 0);
    QCOMPARE(thread->m_info.Width, 640);
    QCOMPARE(thread->m_info.Height, 480);
    // All three progress counters must reach the same end value, so the info, waveform and
    // thumbnail stages all ran to their end.
    QCOMPARE(thread->m_infoProgress.load(), 10000);
    QCOMPARE(thread->m_waveProgress.load(), 10000);
    QCOMPARE(thread->m_thumbProgress.load(), 10000);

    const QString base = fingerprintBase(m_clip, project.path());
    QCOMPARE(thread->m_thumbName, base + "_thumb.png");
    const QImage thumb(base + "_thumb.png");
    // An 80 x 60 thumbnail keeps the 4:3 shape of the 640 x 480 clip.
    QCOMPARE(thumb.size(), QSize(80, 60));

    const QImage wave(base + "_thumb_wav.png");
    // 375 columns is 12.5 s times 30; the height is 80 rows.
    QCOMPARE(wave.size(), QSize(375, 80));
    QVERIFY(hasOpaquePixel(wave));

    QSettings description(base + "_thumb/config", QSettings::IniFormat);
    QCOMPARE(description.value("secondspec").toInt(), 5);
    // Pictures every 5 s of a 12.5 s clip are named 0, 5 and 10; the absence of 15.bmp shows no
    // picture past the end.
    QCOMPARE(description.value("count").toInt(), 3);
    QCOMPARE(description.value("imgwidth").toInt(), 150);
    QCOMPARE(description.value("imgheight").toInt(), 112);
    for (const char *name : {"0.bmp", "5.bmp", "10.bmp"}) {
        const QImage bitmap(base + "_thumb/" + name);
        QCOMPARE(bitmap.size(), QSize(150, 112));
    }
    QVERIFY(!QFile::exists(base + "_thumb/15.bmp"));

    // The work folder of the probe is gone.
    const QString fingerprint = QCommonUtils::CalculateFileMD5_Fast(m_clip);
    const QString probeFolder =
        QCommonUtils::PathInFolder(QCommonUtils::GetMainTempFolder(QString()), fingerprint);
    // An empty path would make QDir refer to the current directory, which exists, so the next
    // check would fail for the wrong reason.
    QVERIFY(!probeFolder.isEmpty());
    QVERIFY(!QDir(probeFolder).exists());
}

void TestMediaProbe::reimportKeepsPictures()
{
    QTemporaryDir project;
    QCOMPARE(probe(m_clip, project.path())->m_result, 0);
    const QString base = fingerprintBase(m_clip, project.path());
    // Pictures that are already there stay as they are.
    QImage marker(7, 7, QImage::Format_ARGB32);
    marker.fill(Qt::red);
    QVERIFY(marker.save(base + "_thumb.png"));
    QVERIFY(marker.save(base + "_thumb_wav.png"));
    // Writing a wrong count into the description shows below that it is written again while the
    // existing pictures are kept.
    QSettings(base + "_thumb/config", QSettings::IniFormat).setValue("count", 99);

    QCOMPARE(probe(m_clip, project.path())->m_result, 0);
    QCOMPARE(QImage(base + "_thumb.png").size(), QSize(7, 7));
    QCOMPARE(QImage(base + "_thumb_wav.png").size(), QSize(7, 7));
    // The pictures remain the 7 x 7 markers, while the count is back to 3, so the description is
    // rewritten on each probe.
    QCOMPARE(QSettings(base + "_thumb/config", QSettings::IniFormat).value("count").toInt(), 3);
}

void TestMediaProbe::audioOnlyMp4HasNoStrip()
{
    const QString audio = m_dir.filePath("voice.mp4");
    QVERIFY(TestSupport::makeMedia(audio,
                                   {"-f", "lavfi", "-i", "sine=f=300:duration=2", "-c:a", "aac"}));
    QTemporaryDir project;
    GetVideoInfoThread *thread = probe(audio, project.path());
    QCOMPARE(thread->m_result, 0);
    QCOMPARE(thread->m_info.bVideoStream, 0);
    QCOMPARE(thread->m_thumbProgress.load(), 10000);
    const QString base = fingerprintBase(audio, project.path());
    QCOMPARE(QImage(base + "_thumb_wav.png").height(), 80);
    // Without a video stream there is no strip folder, but the waveform is still made at its
    // 80-row height.
    QVERIFY(!QFileInfo::exists(base + "_thumb"));
}

void TestMediaProbe::unreadableMediaFailsAndMakesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("text renamed .mp4") << "notes.mp4" << QByteArray("just some words\n");
    QTest::newRow("empty .mp3") << "empty.mp3" << QByteArray();
    // This row gets a copy of the valid clip, so only its name can make the probe fail.
    QTest::newRow("not a media name") << "clip.txt" << QByteArray();
}

void TestMediaProbe::unreadableMediaFailsAndMakesNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QString path = m_dir.filePath(name);
    if (name.endsWith(".txt"))
        QVERIFY(QFile::copy(m_clip, path));
    else
        QVERIFY(writeBytes(path, bytes));
    QTemporaryDir project;
    GetVideoInfoThread *thread = probe(path, project.path());
    QVERIFY(thread->m_result != 0);
    // Info progress stays at 0, and the project subfolder must not contain even a partial picture
    // or an empty strip folder.
    QCOMPARE(thread->m_infoProgress.load(), 0);
    const QStringList made =
        QDir(project.path() + "/project").entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    QVERIFY2(made.isEmpty(), qPrintable(made.join(", ")));
}

void TestMediaProbe::waveformRowsFollowPeaks_data()
{
    QTest::addColumn<int>("columns");
    QTest::newRow("10 columns") << 10;
    // Over 18 minutes of sound: wider than a painter reaches.
    QTest::newRow("40,000 columns") << 40000;
}

void TestMediaProbe::waveformRowsFollowPeaks()
{
    QFETCH(int, columns);
    // 30 values a column, swinging between +16384 and -16384: each column
    // is one line from row 40 - 20 to row 40 + 20 of an 80-row picture.
    QVector<qint16> frames;
    // Alternating -16384 and +16384 is half of full scale each way, so with 40 rows either side of
    // the middle the line spans rows 20 to 60.
    for (int i = 0; i < 30 * columns; ++i)
        frames << qint16(i % 2 ? 16384 : -16384);
    const QString samples = m_dir.filePath("swing.wav");
    QVERIFY(writeBytes(samples, sampleFile(frames, 1)));
    WaveAudioImage image;
    QVERIFY(image.loadWaveFile(samples));
    QCOMPARE(image.samples().size(), 30 * columns);
    const QString picture = m_dir.filePath("swing.png");
    QVERIFY(image.drawWaveImage(picture, columns, 80));
    const QImage drawn(picture);
    QCOMPARE(drawn.size(), QSize(columns, 80));
    QList<int> looked;
    // Checks about 97 spread columns plus the last one; for 10 columns the step is max(1, 0) = 1,
    // so every column is checked.
    for (int x = 0; x < columns; x += std::max(1, columns / 97))
        looked << x;
    looked << columns - 1;
    for (int x : looked) {
        QCOMPARE(drawn.pixel(x, 20), qRgba(0, 110, 0, 255));
        QCOMPARE(drawn.pixel(x, 40), qRgba(0, 110, 0, 255));
        QCOMPARE(drawn.pixel(x, 60), qRgba(0, 110, 0, 255));
        // Rows 19 and 61, just outside the swing, must stay transparent, so the line neither
        // reaches too far nor gets drawn at full height.
        QCOMPARE(qAlpha(drawn.pixel(x, 19)), 0);
        QCOMPARE(qAlpha(drawn.pixel(x, 61)), 0);
    }
    // A zero width must make drawing fail.
    QVERIFY(!image.drawWaveImage(m_dir.filePath("empty.png"), 0, 80));
}

void TestMediaProbe::stereoAndMonoDrawTheSame()
{
    QVector<qint16> frames;
    for (int i = 0; i < 8000; ++i)
        frames << qint16(12000 * std::sin(i * 0.05) * (i % 1000) / 1000.0);
    QVERIFY(writeBytes(m_dir.filePath("mono.wav"), sampleFile(frames, 1)));
    QVERIFY(writeBytes(m_dir.filePath("stereo.wav"), sampleFile(frames, 2)));
    WaveAudioImage mono;
    WaveAudioImage stereo;
    QVERIFY(mono.loadWaveFile(m_dir.filePath("mono.wav")));
    QVERIFY(stereo.loadWaveFile(m_dir.filePath("stereo.wav")));
    // The second channel holds -value / 3, so equal samples show that only the first channel of
    // each frame is read.
    QCOMPARE(stereo.samples(), mono.samples());
    QVERIFY(mono.drawWaveImage(m_dir.filePath("mono.png"), 300, 80));
    QVERIFY(stereo.drawWaveImage(m_dir.filePath("stereo.png"), 300, 80));
    const QImage monoImage(m_dir.filePath("mono.png"));
    QVERIFY(hasOpaquePixel(monoImage));
    QCOMPARE(QImage(m_dir.filePath("stereo.png")), monoImage);
}

void TestMediaProbe::sampleFileHeaderChecks_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("as written") << 34 << 1 << true;
    QTest::newRow("no channels") << 34 << 0 << false;
    QTest::newRow("no frame size") << 56 << 0 << false;
    QTest::newRow("4 bits a sample") << 58 << 4 << false;
    // Offset 68 is the 32-bit data length, which is why the test writes it with put32 while the
    // other fields are 16-bit.
    QTest::newRow("no data") << 68 << 0 << false;
}

void TestMediaProbe::sampleFileHeaderChecks()
{
    QFETCH(int, offset);
    QFETCH(int, value);
    QFETCH(bool, accepted);
    QByteArray bytes = sampleFile(QVector<qint16>(100, 1000), 1);
    if (offset == 68)
        put32(bytes, offset, quint32(value));
    else
        put16(bytes, offset, quint16(value));
    const QString path = m_dir.filePath("header.wav");
    QVERIFY(writeBytes(path, bytes));
    WaveAudioImage image;
    QCOMPARE(image.loadWaveFile(path), accepted);
}

void TestMediaProbe::declaredLengthBeyondFileIsCut()
{
    const QString path = m_dir.filePath("short.wav");
    // The header claims nearly 4 GiB of data, but the file holds only 100 data bytes; the loader
    // must stop at the end of the file and keep the 50 samples there.
    QVERIFY(writeBytes(path, sampleFile(QVector<qint16>(50, 7), 1, 0xFFFFFFF0u)));
    WaveAudioImage image;
    QVERIFY(image.loadWaveFile(path));
    QCOMPARE(image.sampleCount(), 50);
    QCOMPARE(image.samples(), QVector<qint16>(50, 7));
}

void TestMediaProbe::unreadablePicturesAreMadeAgain_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("empty files") << "empty";
    QTest::newRow("files cut in half") << "cut";
}

// Pictures an earlier import left unreadable (a full disk cut them) are made
// again by the next import, not kept for good.
void TestMediaProbe::unreadablePicturesAreMadeAgain()
{
    QFETCH(QString, damage);
    QTemporaryDir project;
    QCOMPARE(probe(m_clip, project.path())->m_result, 0);
    const QString base = fingerprintBase(m_clip, project.path());
    for (const QString &picture : {base + "_thumb.png", base + "_thumb_wav.png"}) {
        const QByteArray whole = readBytes(picture);
        QVERIFY(!whole.isEmpty());
        QVERIFY(
            writeBytes(picture, damage == "empty" ? QByteArray() : whole.left(whole.size() / 2)));
        // A null QImage confirms that the damaged file cannot be read before the second probe
        // runs.
        QVERIFY(QImage(picture).isNull());
    }

    QCOMPARE(probe(m_clip, project.path())->m_result, 0);
    QCOMPARE(QImage(base + "_thumb.png").size(), QSize(80, 60));
    const QImage wave(base + "_thumb_wav.png");
    QCOMPARE(wave.size(), QSize(375, 80));
    QVERIFY(hasOpaquePixel(wave));
}

void TestMediaProbe::fullDiskLeavesNoCutThumbnail_data()
{
    QTest::addColumn<bool>("emptyBefore");
    QTest::newRow("no thumbnail yet") << false;
    QTest::newRow("an empty thumbnail there") << true;
}

// The disk fills while the thumbnail is written: the import goes on without
// it, no cut picture is left to be kept for good, and the next import with
// room makes it.
void TestMediaProbe::fullDiskLeavesNoCutThumbnail()
{
    QFETCH(bool, emptyBefore);
    // A frame of 16 x 2 noise: its bitmap (150 bytes) fits under the limit
    // below, the 480 x 60 thumbnail drawn from it does not.
    const QString clip = m_dir.filePath("noise.mp4");
    if (!QFileInfo::exists(clip)) {
        QVERIFY(TestSupport::makeMedia(
            clip, {"-f", "lavfi", "-i",
                   "nullsrc=size=16x2:rate=25:duration=1,geq=lum='random(1)*255':cb=128:cr=128",
                   "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-pix_fmt", "yuv420p"}));
    }
    // The file size limit in bytes while the first probe runs: above the 150-byte frame bitmap and
    // below the 480 x 60 thumbnail.
    constexpr int kRoom = 400;
    QTemporaryDir project;
    const QString base = fingerprintBase(clip, project.path());
    const QString thumbnail = base + "_thumb.png";
    // The project subfolder is made first so that the empty thumbnail can be placed before the
    // probe.
    QVERIFY(QDir().mkpath(project.path() + "/project"));
    if (emptyBefore)
        QVERIFY(writeBytes(thumbnail, QByteArray()));

    const TestSupport::WarningCollector log;
    {
        // The limit holds only within this block; it is lifted before the second probe, which has
        // room.
        const TestSupport::FileSizeLimit limit(kRoom);
        QVERIFY(limit.isActive());
        QCOMPARE(probe(clip, project.path())->m_result, 0);
    }
    // Matching the thumbnail name followed by anything also finds partly written side files next
    // to it, not just the thumbnail itself.
    const QStringList left = QDir(project.path() + "/project")
                                 .entryList({QFileInfo(thumbnail).fileName() + "*"}, QDir::Files);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
    // One warning must name both the thumbnail path and the system's file-too-large text.
    QVERIFY2(TestSupport::anyHoldsAll(log.warnings(), {thumbnail, fileTooLarge()}),
             qPrintable(log.warnings().join("\n")));

    QCOMPARE(probe(clip, project.path())->m_result, 0);
    const QImage made(thumbnail);
    QCOMPARE(made.size(), QSize(480, 60));
    // A thumbnail larger than kRoom proves that the first probe really was cut by the limit.
    QVERIFY2(readBytes(thumbnail).size() > kRoom, "the thumbnail would have fitted");
}

void TestMediaProbe::fullDiskKeepsTheEarlierWaveform_data()
{
    QTest::addColumn<bool>("earlier");
    QTest::newRow("an earlier waveform") << true;
    QTest::newRow("no waveform yet") << false;
}

// The disk fills while the waveform is written: the drawing says so and
// leaves the earlier picture as it was, or none.
void TestMediaProbe::fullDiskKeepsTheEarlierWaveform()
{
    QFETCH(bool, earlier);
    QVector<qint16> frames;
    // A fixed seed of 7 makes the noise, and so the picture bytes, the same on every run.
    QRandomGenerator noise(7);
    for (int i = 0; i < 30 * 300; ++i)
        frames << qint16(noise.bounded(-30000, 30000));
    const QString samples = m_dir.filePath("noise.wav");
    QVERIFY(writeBytes(samples, sampleFile(frames, 1)));
    WaveAudioImage image;
    QVERIFY(image.loadWaveFile(samples));

    QTemporaryDir folder;
    const QString picture = folder.filePath("wave.png");
    QByteArray before;
    if (earlier) {
        // The earlier picture uses 100 columns, so its bytes differ from those of the 300-column
        // drawing that the limit stops.
        QVERIFY(image.drawWaveImage(picture, 100, 80));
        before = readBytes(picture);
        QVERIFY(!before.isEmpty());
    }
    const TestSupport::WarningCollector log;
    bool drawn = true;
    {
        // Room for a PNG's header, not for its picture.
        const TestSupport::FileSizeLimit limit(64);
        QVERIFY(limit.isActive());
        drawn = image.drawWaveImage(picture, 300, 80);
    }
    QVERIFY(!drawn);
    // Only wave.png, or no file at all, may remain: no partial or side file from the failed
    // drawing.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
             earlier ? QStringList{"wave.png"} : QStringList());
    // With no earlier picture, both sides are empty, since readBytes gives an empty array for a
    // missing file.
    QCOMPARE(readBytes(picture), before);
    QVERIFY2(TestSupport::anyHoldsAll(log.warnings(), {picture, fileTooLarge()}),
             qPrintable(log.warnings().join("\n")));
}

void TestMediaProbe::stripIsDescribedOnlyWithItsPictures_data()
{
    QTest::addColumn<int>("bitmapsWithRoom");
    QTest::newRow("room for no bitmap") << 0;
    QTest::newRow("room for one bitmap of three") << 1;
}

// The disk fills while the strip is written: the strip is not described
// (a description says its bitmaps are there), nothing half written is left,
// and the next probe with room describes a whole strip.
void TestMediaProbe::stripIsDescribedOnlyWithItsPictures()
{
    QFETCH(int, bitmapsWithRoom);
    QTemporaryDir project;
    const QString strip = fingerprintBase(m_clip, project.path()) + "_thumb";
    QVERIFY(QDir().mkpath(strip));
    // Mounts a 1 MiB disk over the strip folder, so only the strip's bitmaps and description feel
    // the shortage.
    DiskFaults::SmallDisk disk(strip, 1024 * 1024);
    if (!disk.isMounted())
        QSKIP("needs a mount namespace of the test's own to mount a small disk");
    // A bitmap of 150 x 112 takes whole pages of the disk; the description
    // fits in one more.
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    // With 4096-byte pages, (54 + 50624 + 4095) / 4096 = 13 pages a bitmap, so room for one bitmap
    // is (13 + 1) * 4096 = 57344 bytes.
    const qint64 bitmapPages = (54 + 452 * 112 + page - 1) / page;
    QVERIFY(disk.leaveRoom((bitmapsWithRoom * bitmapPages + 1) * page));

    QCOMPARE(probe(m_clip, project.path())->m_result, 0);
    const QStringList left = QDir(strip).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // The description must be absent whenever the strip is incomplete, even when one bitmap
    // fitted.
    QVERIFY2(!left.contains("config"), qPrintable(left.join(", ")));
    QCOMPARE(QDir(strip).entryList({"*.bmp"}, QDir::Files).size(), bitmapsWithRoom);
    // No hidden files, such as partly written ones, may be left in the strip.
    QCOMPARE(QDir(strip).entryList({".*"}, QDir::Files | QDir::Hidden), QStringList());

    // After the room is freed, the same project gets a complete strip, so the earlier failed probe
    // left nothing that blocks it.
    QVERIFY(disk.freeRoom());
    QCOMPARE(probe(m_clip, project.path())->m_result, 0);
    QSettings description(strip + "/config", QSettings::IniFormat);
    QCOMPARE(description.value("count").toInt(), 3);
    for (const char *name : {"0.bmp", "5.bmp", "10.bmp"})
        QCOMPARE(QImage(strip + "/" + name).size(), QSize(150, 112));
}

int main(int argc, char *argv[])
{
    // Before the first thread: the small disks are the test's own.
    DiskFaults::enterOwnMountNamespace();
    // QTest::qExec runs initTestCase, then each slot with its data rows, and returns the number of
    // failures as the exit code.
    QApplication application(argc, argv);
    TestMediaProbe test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mediaprobe.moc"
