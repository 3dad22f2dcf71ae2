// The program's own pictures: written whole, and told from cut ones cheaply.
#include "common/PictureFile.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The fixed seed gives the same pixels on every call. Random values in all four channels leave the
// encoder little to compress.
QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    QRandomGenerator generator(11);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, generator.generate());
    return image;
}

// Encodes the image into memory in the given format; if saving fails, the array stays empty.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

class TestPictureFile : public QObject
{
    Q_OBJECT

private slots:
    void isWholeTellsCutPictures_data();
    void isWholeTellsCutPictures();
    void writtenPictureReadsBack();
    void emptyPictureIsNotWritten();

private:
    // Each test writes its files into this folder, which lasts for the whole run.
    QTemporaryDir m_dir;
};

void TestPictureFile::isWholeTellsCutPictures_data()
{
    const QByteArray png = encoded(noise(120, 40), "png");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("whole");
    QTest::newRow("whole") << png << true;
    QTest::newRow("empty") << QByteArray() << false;
    // The first 8 bytes are PNG's signature.
    QTest::newRow("signature only") << png.left(8) << false;
    // 33 bytes are the signature plus the 25-byte header chunk.
    QTest::newRow("header only") << png.left(33) << false;
    // The header is whole, so the size reads: only the end tells.
    QTest::newRow("cut in the middle") << png.left(png.size() / 2) << false;
    QTest::newRow("last byte missing") << png.left(png.size() - 1) << false;
    // The bitmap is whole, but it isn't a PNG, so it doesn't count.
    QTest::newRow("a bitmap") << encoded(noise(120, 40), "bmp") << false;
    // The last 12 bytes of the PNG follow plain text, so the file has a picture's end but no
    // picture's start.
    QTest::newRow("text ending like a picture") << QByteArray(100, 'x') + png.right(12) << false;
}

void TestPictureFile::isWholeTellsCutPictures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, whole);
    // The file is named after the row, with spaces turned into hyphens.
    const QString path = m_dir.filePath(QString(QTest::currentDataTag()).replace(' ', '-'));
    QVERIFY(TestSupport::writeFile(path, bytes));
    // Cut pictures are told without the decoder complaining in the log.
    const TestSupport::WarningCollector log;
    QCOMPARE(PictureFile::isWhole(path), whole);
    QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warnings().join('\n')));
}

void TestPictureFile::writtenPictureReadsBack()
{
    const QString path = m_dir.filePath("written.png");
    const QImage picture = noise(30, 20);
    QString error;
    QVERIFY2(PictureFile::write(path, picture, &error), qPrintable(error));
    QVERIFY(PictureFile::isWhole(path));
    // The picture is converted back to the source's format so the two can be compared pixel by
    // pixel.
    QCOMPARE(QImage(path).convertToFormat(QImage::Format_ARGB32), picture);
    // Only the picture itself may remain, with no temporary file left beside it.
    QCOMPARE(QDir(m_dir.path()).entryList({"written.png*"}, QDir::Files),
             QStringList{"written.png"});
}

void TestPictureFile::emptyPictureIsNotWritten()
{
    const QString path = m_dir.filePath("nothing.png");
    QString error;
    // A null image is refused: no file is created, and the error names the path.
    QVERIFY(!PictureFile::write(path, QImage(), &error));
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY2(error.contains(path), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestPictureFile)
#include "tst_picturefile.moc"
