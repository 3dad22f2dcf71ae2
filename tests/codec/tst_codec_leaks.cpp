#include "TestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

// Runs the open-use-free loop of decoders and encoders; the loop is built
// with LeakSanitizer, which fails the run on any block left behind.
class CodecLeaksTest : public QObject
{
    Q_OBJECT

private slots:
    void decodersAndEncodersLeakNothing();
};

void CodecLeaksTest::decodersAndEncodersLeakNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString media = dir.filePath("clip.mp4");
    QVERIFY(
        TestSupport::makeMedia(media, {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=2",
                                       "-f", "lavfi", "-i", "sine=sample_rate=48000:duration=2",
                                       "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"}));
    const QString program = QCoreApplication::applicationDirPath() + "/codec_leakloop";
    QString output;
    const int code = TestSupport::runProgram(program, {media, dir.path(), "10"}, &output);
    QVERIFY2(code == 0, qPrintable(output.right(4000)));
    QVERIFY2(!output.contains("LeakSanitizer"), qPrintable(output.right(4000)));
}

QTEST_GUILESS_MAIN(CodecLeaksTest)
#include "tst_codec_leaks.moc"
