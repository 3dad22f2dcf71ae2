/*
 * Tests the page that extracts burnt-in subtitles from videos into .srt files, driving it through
 * its own button slot and watching each item's convertfinished signal. Each test builds one page
 * over files in a fresh temporary folder, then checks the item's state, fail reason and the output
 * file left beside the video. Some tests make real captioned videos with the media tool. Others
 * place a frame and an OCR result where the item looks for them, so only the last step runs. Tests
 * remove the frames folder and OCR files themselves, so a later run of a file with the same
 * content does not find them and skip its work.
 */
#include "FakePrograms.h"
#include "TestSupport.h"

#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "tools/ExtractVideoSubtitleItemData.h"
#include "tools/ExtractVideoSubtitlesWidget.h"
#include "widgets/LabelButton.h"

#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test runs initTestCase once, then init, each slot and cleanup in turn, so each test gets its
// own work folder and page.
class TestExtractTool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pageOffersOriginalAndLanguages();
    void existingOutputIsDoneAtOnce();
    void burntInSubtitlesBecomeSrt();
    void anotherVideoAtTheSamePathIsReadAfresh();
    void keptFramesAndOcrResultGiveTheOutput_data();
    void keptFramesAndOcrResultGiveTheOutput();
    void ocrWithoutTextEndsFailed();
    void outputOnAFullDiskIsWholeOrNone_data();
    void outputOnAFullDiskIsWholeOrNone();
    void videoWithoutFramesRetriesThenFails();
    void extractionWithoutItsCacheFolderFailsAtOnce();

private:
    ExtractVideoSubtitlesWidget *makePage(const QStringList &files);
    ExtractVideoSubtitleItemData *itemAt(int index) const;
    void writeBlankFrame(ExtractVideoSubtitleItemData *item);
    void makeCaptionedVideo(const QString &path, const QString &caption);

    // Owned here: made in init, deleted in cleanup.
    QTemporaryDir *m_work = nullptr;
    // Set by makePage and deleted in cleanup, so a test that fails halfway still frees its page.
    ExtractVideoSubtitlesWidget *m_page = nullptr;
};

// Sets the process-wide names, resources, skin file and application folder before any page is
// built.
void TestExtractTool::initTestCase()
{
    halcrestInitResources();
    MyQtCustom::QCommonUtils::InitName(QStringLiteral("Velmorin"), QStringLiteral("Halcrest"));
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
    // The page finds its helper programs relative to this folder.
    g_AppDirPath = TestSupport::appDir();
}

void TestExtractTool::init()
{
    m_work = new QTemporaryDir;
    QVERIFY(m_work->isValid());
    // The output type is static and shared by every page, so each test starts from 0. Under it
    // these tests expect the output beside the video, e.g. film.mp4 gives film.srt.
    ToolsBaseWidget::s_outputType = 0;
}

void TestExtractTool::cleanup()
{
    // The page goes first, while the work folder its items point into still exists.
    delete m_page;
    m_page = nullptr;
    delete m_work;
    m_work = nullptr;
    // The chosen language is a global that keptFramesAndOcrResultGiveTheOutput sets, so it is
    // cleared for the next test.
    g_ExtractLanguage.clear();
}

// Builds the page in the order a shown page goes through: size, show, layout, style, texts. Only
// then are the files added as items. Only one page per test is kept in m_page.
ExtractVideoSubtitlesWidget *TestExtractTool::makePage(const QStringList &files)
{
    m_page = new ExtractVideoSubtitlesWidget;
    m_page->resize(1100, 640);
    m_page->show();
    m_page->layoutWidgets();
    m_page->updateStyleSheet();
    m_page->retranslateUi();
    m_page->addItemsFromPaths(files);
    return m_page;
}

// Null when the index is out of range, or when the item is not of the extraction type, since
// value() then gives a null pointer.
ExtractVideoSubtitleItemData *TestExtractTool::itemAt(int index) const
{
    return qobject_cast<ExtractVideoSubtitleItemData *>(m_page->items().value(index));
}

// Puts one black 160x90 picture in the item's frames folder, making the folder first. The tests
// expect an item that finds a frame there not to take its frames again.
void TestExtractTool::writeBlankFrame(ExtractVideoSubtitleItemData *item)
{
    QVERIFY(QDir().mkpath(item->framesFolder()));
    QImage frame(160, 90, QImage::Format_RGB32);
    frame.fill(Qt::black);
    QVERIFY(frame.save(item->framesFolder() + "/frame_0001.png"));
}

// The language box holds 12 entries. Entry 0 is "Original", whose data is empty. Entry 6 carries
// the code "fr".
void TestExtractTool::pageOffersOriginalAndLanguages()
{
    ExtractVideoSubtitlesWidget *page = makePage({});
    QCOMPARE(page->languageComboBox->count(), 12);
    QCOMPARE(page->languageComboBox->itemText(0), QStringLiteral("Original"));
    QCOMPARE(page->languageComboBox->itemData(0).toString(), QString());
    QCOMPARE(page->languageComboBox->itemData(6).toString(), QStringLiteral("fr"));
    QCOMPARE(page->addfileButton->text(), QStringLiteral("Add Videos"));
    QCOMPARE(page->convertButton->text(), QStringLiteral("Generate All"));
    // Choosing an entry does not set the language by itself: the slot is called by hand, as the
    // box's signal would.
    page->languageComboBox->setCurrentIndex(6);
    page->translateLangComboBox_slots();
    QCOMPARE(g_ExtractLanguage, QStringLiteral("fr"));
    // Retranslating rebuilds the box, and the test expects the chosen language to go back to
    // empty.
    page->retranslateUi();
    QCOMPARE(g_ExtractLanguage, QString());
}

// Two seconds of a white picture with a caption, then one without.
void TestExtractTool::makeCaptionedVideo(const QString &path, const QString &caption)
{
    // 15 pictures at 5 frames a second make a 3 s video. The first 10 pictures carry the caption
    // for 2 s, and the last 5 are blank for 1 s.
    for (int i = 1; i <= 15; ++i) {
        QImage image(640, 360, QImage::Format_RGB32);
        image.fill(Qt::white);
        if (i <= 10) {
            QPainter painter(&image);
            QFont font("Liberation Sans");
            font.setPixelSize(44);
            painter.setFont(font);
            painter.setPen(Qt::black);
            // The caption sits in the band from y 220 to 320 of the 360-pixel picture, in black on
            // white.
            painter.drawText(QRect(0, 220, 640, 100), Qt::AlignCenter, caption);
        }
        QVERIFY(image.save(m_work->filePath(QString::asprintf("picture_%03d.png", i))));
    }
    // Any earlier video at the path is removed, so the file made next is the only one there.
    QFile::remove(path);
    QVERIFY(
        TestSupport::makeMedia(path, {"-framerate", "5", "-i", m_work->filePath("picture_%03d.png"),
                                      "-c:v", "libx264", "-pix_fmt", "yuv420p"}));
}

void TestExtractTool::burntInSubtitlesBecomeSrt()
{
    const QString video = m_work->filePath("film.mp4");
    makeCaptionedVideo(video, "Quiet harbour");
    ExtractVideoSubtitlesWidget *page = makePage({video});
    ExtractVideoSubtitleItemData *item = itemAt(0);
    QSignalSpy ends(item, &VoiceData::convertfinished);
    page->convertButton_slots();
    // The extraction runs in the background, so the test waits for the signal before reading the
    // output.
    QVERIFY(FakePrograms::waitUntil([&] { return !ends.isEmpty(); }));
    QCOMPARE(ends.count(), 1);
    QCOMPARE(item->state, int(VoiceData::StateDone));
    const QByteArray srt = FakePrograms::readAll(m_work->filePath("film.srt"));
    QVERIFY2(srt.contains("Quiet harbour"), srt.constData());
    QVERIFY(srt.contains(" --> "));
    // The frames and OCR files live where the item puts them, not only in the work folder, so they
    // are removed here.
    QDir(item->framesFolder()).removeRecursively();
    QFile::remove(item->ocrSrtPath());
    QFile::remove(item->ocrTextPath());
}

// Checks that the frames folder follows the file's content, not its path. A new film saved under
// an old name must not reuse the first film's frames or text.
void TestExtractTool::anotherVideoAtTheSamePathIsReadAfresh()
{
    const QString video = m_work->filePath("clip.mp4");
    makeCaptionedVideo(video, "Quiet harbour");
    ExtractVideoSubtitlesWidget *page = makePage({video});
    ExtractVideoSubtitleItemData *item = itemAt(0);
    QSignalSpy ends(item, &VoiceData::convertfinished);
    page->convertButton_slots();
    QVERIFY(FakePrograms::waitUntil([&] { return ends.count() == 1; }));
    QVERIFY(FakePrograms::readAll(m_work->filePath("clip.srt")).contains("Quiet harbour"));
    // Kept to show, after the file is replaced, that the item looks in another folder.
    const QString firstFrames = item->framesFolder();

    // Another film saved under the same name: its own frames and text.
    QFile::remove(m_work->filePath("clip.srt"));
    makeCaptionedVideo(video, "Bright morning");
    // Same path, other content: the item is expected to name a new frames folder.
    QVERIFY(item->framesFolder() != firstFrames);
    page->convertButton_slots();
    QVERIFY(FakePrograms::waitUntil([&] { return ends.count() == 2; }));
    QCOMPARE(item->state, int(VoiceData::StateDone));
    const QByteArray srt = FakePrograms::readAll(m_work->filePath("clip.srt"));
    QVERIFY2(srt.contains("Bright morning"), srt.constData());
    // None of the first film's caption may reach the second output.
    QVERIFY(!srt.contains("Quiet harbour"));
    for (const QString &folder : {firstFrames, item->framesFolder()})
        QDir(folder).removeRecursively();
}

// No video exists here. Only an output already standing under the output name does.
void TestExtractTool::existingOutputIsDoneAtOnce()
{
    const QString video = m_work->filePath("film.mp4");
    QFile output(m_work->filePath("film.srt"));
    QVERIFY(output.open(QIODevice::WriteOnly));
    output.write("kept");
    output.close();
    // Ends within the slot call, as the count below is read with no waiting. The existing file is
    // left as it was.
    ExtractVideoSubtitlesWidget *page = makePage({video});
    QSignalSpy ends(itemAt(0), &VoiceData::convertfinished);
    page->convertButton_slots();
    QCOMPARE(ends.count(), 1);
    QCOMPARE(itemAt(0)->state, int(VoiceData::StateDone));
    QCOMPARE(FakePrograms::readAll(m_work->filePath("film.srt")), QByteArray("kept"));
}

void TestExtractTool::keptFramesAndOcrResultGiveTheOutput_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("output");
    // The language code picks the output name: empty gives film.srt, and "fr" gives film.fr.srt.
    QTest::newRow("original") << ""
                              << "film.srt";
    QTest::newRow("French") << "fr"
                            << "film.fr.srt";
}

void TestExtractTool::keptFramesAndOcrResultGiveTheOutput()
{
    QFETCH(QString, code);
    QFETCH(QString, output);
    ExtractVideoSubtitlesWidget *page = makePage({m_work->filePath("film.mp4")});
    // Set after makePage, because makePage calls retranslateUi, which clears the language.
    g_ExtractLanguage = code;
    ExtractVideoSubtitleItemData *item = itemAt(0);
    // A frame and a finished OCR result are both in place, so the item only has to write its
    // output. No video file exists.
    writeBlankFrame(item);
    const QByteArray ocr = "1\n00:00:00,000 --> 00:00:01,000\nBurnt-in words\n\n";
    QFile result(item->ocrSrtPath());
    QVERIFY(result.open(QIODevice::WriteOnly));
    result.write(ocr);
    result.close();

    QSignalSpy ends(item, &VoiceData::convertfinished);
    page->convertButton_slots();
    QVERIFY(FakePrograms::waitUntil([&] { return !ends.isEmpty(); }));
    QCOMPARE(ends.count(), 1);
    QCOMPARE(item->state, int(VoiceData::StateDone));
    // The output is the OCR result byte for byte.
    QCOMPARE(FakePrograms::readAll(m_work->filePath(output)), ocr);
    // The frames and the OCR result stay for a later run.
    QVERIFY(QFileInfo::exists(item->framesFolder() + "/frame_0001.png"));
    QVERIFY(QFileInfo::exists(item->ocrSrtPath()));
    QDir(item->framesFolder()).removeRecursively();
    QFile::remove(item->ocrSrtPath());
}

void TestExtractTool::ocrWithoutTextEndsFailed()
{
    ExtractVideoSubtitlesWidget *page = makePage({m_work->filePath("film.mp4")});
    ExtractVideoSubtitleItemData *item = itemAt(0);
    writeBlankFrame(item);
    // With a frame but no OCR result, the item has to run OCR on the blank frame, which gives no
    // text.
    QFile::remove(item->ocrSrtPath());
    QSignalSpy ends(item, &VoiceData::convertfinished);
    page->convertButton_slots();
    // Right after the slot call, the item is expected to be in its OCR stage.
    QCOMPARE(item->stage, int(ExtractVideoSubtitleItemData::StageOcr));
    QVERIFY(FakePrograms::waitUntil([&] { return !ends.isEmpty(); }));
    // The signal can come before the OCR thread is gone, so the test also waits for the item to
    // settle before checking that the thread is cleared.
    QVERIFY(FakePrograms::waitUntilSettled(item));
    QCOMPARE(ends.count(), 1);
    QCOMPARE(item->state, int(VoiceData::StateFailed));
    QVERIFY(!QFileInfo::exists(m_work->filePath("film.srt")));
    QVERIFY(item->ocrThread == nullptr);
    QDir(item->framesFolder()).removeRecursively();
    QFile::remove(item->ocrSrtPath());
    QFile::remove(item->ocrTextPath());
}

void TestExtractTool::outputOnAFullDiskIsWholeOrNone_data()
{
    // The rows give a "share" column, used below to size the room left on the disk.
    FakePrograms::addFullDiskRows();
}

void TestExtractTool::outputOnAFullDiskIsWholeOrNone()
{
    // The share becomes a byte limit through roomFor, set against the size of the OCR result.
    QFETCH(double, share);
    ExtractVideoSubtitlesWidget *page = makePage({m_work->filePath("film.mp4")});
    ExtractVideoSubtitleItemData *item = itemAt(0);
    writeBlankFrame(item);
    QByteArray ocr;
    // 100 cues make an OCR result large enough for a partial write to be told apart from a whole
    // one.
    for (int i = 0; i < 100; ++i)
        ocr += QByteArray::number(i + 1) + "\n00:00:01,000 --> 00:00:02,000\nBurnt-in words\n\n";
    QVERIFY(TestSupport::writeFile(item->ocrSrtPath(), ocr));
    const qint64 room = FakePrograms::roomFor(share, ocr.size());

    QSignalSpy ends(item, &VoiceData::convertfinished);
    {
        // The frames and the OCR result are there: the output is written at once.
        const TestSupport::FileSizeLimit limit(room);
        // The size limit holds only for the slot call, since with frames and OCR result in place
        // the output is written within it.
        QVERIFY(limit.isActive());
        page->convertButton_slots();
    }
    QVERIFY(FakePrograms::waitUntil([&] { return !ends.isEmpty(); }));
    const QString output = m_work->filePath("film.srt");
    // With room for the whole result, the output must be complete. With less, the item fails and
    // no output may stand, not even a truncated one.
    if (room >= ocr.size()) {
        QCOMPARE(item->state, int(VoiceData::StateDone));
        QCOMPARE(FakePrograms::readAll(output), ocr);
    } else {
        QCOMPARE(item->state, int(VoiceData::StateFailed));
        // The fail reason ends with the system's message for a file past the size limit.
        QVERIFY2(item->failReason.endsWith(": File too large"), qPrintable(item->failReason));
        QVERIFY(!QFileInfo::exists(output));
    }
    // No temporary file is left beside it.
    const QStringList left = room >= ocr.size() ? QStringList{"film.srt"} : QStringList();
    // Only files are listed. No video exists in the folder, so the output is the only file that
    // may be there.
    QCOMPARE(QDir(m_work->path()).entryList(QDir::Files), left);
    QDir(item->framesFolder()).removeRecursively();
    QFile::remove(item->ocrSrtPath());
}

void TestExtractTool::videoWithoutFramesRetriesThenFails()
{
    QFile notVideo(m_work->filePath("notes.mp4"));
    QVERIFY(notVideo.open(QIODevice::WriteOnly));
    notVideo.write("not a video at all");
    notVideo.close();
    // A file with a video's name but text inside, from which no frames can be taken.
    ExtractVideoSubtitlesWidget *page = makePage({notVideo.fileName()});
    ExtractVideoSubtitleItemData *item = itemAt(0);
    QSignalSpy ends(item, &VoiceData::convertfinished);
    page->convertButton_slots();
    QVERIFY(FakePrograms::waitUntil([&] { return !ends.isEmpty(); }));
    QCOMPARE(ends.count(), 1);
    QCOMPARE(item->state, int(VoiceData::StateFailed));
    // Once the item ends failed, the test expects its retry count to be back at 0.
    QCOMPARE(item->retryCount, 0);
    QVERIFY(!QFileInfo::exists(item->framesFolder() + "/frame_0001.png"));
}

// A file stands where the cache folder goes: the item has no place for its
// frames and says so at once, and nothing is made at the root.
void TestExtractTool::extractionWithoutItsCacheFolderFailsAtOnce()
{
    const QString video = m_work->filePath("film.mp4");
    QVERIFY(TestSupport::writeFile(video, "frames would be taken from here"));
    // Entries named after the file's fingerprint are looked for at the filesystem root. They must
    // be absent before the run and after it.
    const QString fingerprint = MyQtCustom::QCommonUtils::CalculateFileMD5_Fast(video);
    const auto atRoot = [&fingerprint] {
        return QDir("/").entryList({fingerprint + "*"}, QDir::AllEntries | QDir::NoDotAndDotDot);
    };
    QVERIFY2(atRoot().isEmpty(), qPrintable(atRoot().join(", ")));
    // Drops the stored cache folder setting, under the names set in initTestCase, so the item
    // falls back to the main temp folder.
    QSettings("Velmorin", "Halcrest").remove("CacheTempFolder");
    // A file stands at the "temp" path inside the main temp folder, so no folder can be made there
    // while this is in scope.
    const TestSupport::FolderBlocked blocked(MyQtCustom::QCommonUtils::PathInFolder(
        MyQtCustom::QCommonUtils::GetMainTempFolder(QString()), "temp"));
    QVERIFY(blocked.isActive());

    ExtractVideoSubtitlesWidget *page = makePage({video});
    ExtractVideoSubtitleItemData *item = itemAt(0);
    QSignalSpy ends(item, &VoiceData::convertfinished);
    page->convertButton_slots();
    // The failure comes within the slot call, with no waiting.
    QCOMPARE(ends.count(), 1);
    QCOMPARE(item->state, int(VoiceData::StateFailed));
    QCOMPARE(item->failReason, QString("No private work folder can be made"));
    // With no place to work in, the item reports empty paths for its frames and OCR result.
    QCOMPARE(item->framesFolder(), QString());
    QCOMPARE(item->ocrSrtPath(), QString());
    QVERIFY2(atRoot().isEmpty(), qPrintable(atRoot().join(", ")));
    QVERIFY(!QFileInfo::exists(m_work->filePath("film.srt")));
}

// QTEST_MAIN makes a full application object, which the page's widgets need.
QTEST_MAIN(TestExtractTool)
#include "tst_extracttool.moc"
