// Importing media into a project on a real timeline panel: the probe behind
// the loading dialog, the new media item on the video row, the questions and
// refusals, and the offer of a subtitle file of the same name.

#include "MediaTestSupport.h"

#include "TestSupport.h"
#include "common/PictureFile.h"
#include "common/QCommonUtils.h"
#include "engine/CItemlistInterface.h"
#include "engine/CMediaManagerInterface.h"
#include "engine/CSubTitleItem.h"
#include "engine/CVideoItemInterface.h"
#include "media/GetVideoInfoThread.h"
#include "media/LoadingMedia2ProgressWidget.h"
#include "media/MediaObject.h"
#include "timeline/MediaPictures.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackItem_Video.h"
#include "timeline/TrackLine.h"
#include "widgets/ModalResponder.h"

#include <QDir>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>

#include <memory>

using MediaTest::chooseFile;
using MediaTest::readAll;
using MyQtCustom::ModalResponder;

namespace {

// Tests MediaObject's import on a real timeline panel: the probe run by GetVideoInfoThread behind
// the loading dialog, the main video item it places on the video row, the questions and refusals
// around it, the subtitle files offered beside the media, and MediaPicturesRepair remaking missing
// thumbnails. init gives each test a fresh project folder and MediaFixture, and cleanup deletes
// them. Dialogs are answered in order by a ModalResponder queued before the call that opens them.
// mainItem reads the main video item from the engine's single media manager, which outlives each
// fixture, so cleanup checks that deleting the fixture cleared it.
VESDKManager::CVideoItemInterface *mainItem()
{
    return VESDKManager::CMediaManagerInterface::getInstance()->getMainVideoItem();
}

} // namespace

// Qt Test runs the private slots in declaration order, with init and cleanup around each test; the
// _data slots give the rows of their tests.
class TestMediaImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void importsClipAndOffersItsSubtitleFile();
    void withoutSubtitleFileOffersRecognition();
    void reimportAsks_data();
    void reimportAsks();
    void unreadableFileKeepsTheMedia();
    void audioOnlyMp4ImportsAndGivesWayToAVideo();
    void secondImportDuringProbeIsRefused();
    void subtitleOffersWaitForAReadingImport();
    void otherFileKindsAreIgnored();
    void loadingBarStopsShortOfTheEnd();
    void subtitleOffer_data();
    void subtitleOffer();
    void picturesMissingWhenTheClipIsShownAreMadeAgain_data();
    void picturesMissingWhenTheClipIsShownAreMadeAgain();
    void aClipLaidOutWhileItsPicturesAreRemadeShowsThem_data();
    void aClipLaidOutWhileItsPicturesAreRemadeShowsThem();

private:
    // Imports the clip, declining the recognition; false unless it stands on
    // the row. `json` gets its saved item, `strip` its strip folder.
    bool importClip(QString *json, QString *strip);
    TrackLine *videoLine() const { return m_fixture->videoLine(); }
    TrackLine *subtitleLine() const { return m_fixture->subtitleLine(); }

    // Holds both clips for the whole run; a subtitle file a test writes beside clip.mp4 is removed
    // by that test, since it would change the question later imports ask.
    QTemporaryDir m_dir;
    QString m_clip;
    QString m_otherClip;
    MediaTest::MediaFixture *m_fixture = nullptr;
    MediaObject *m_media = nullptr;
    // init replaces it for each test, so the thumbnails written under project/ start empty every
    // time.
    QScopedPointer<QTemporaryDir> m_project;
};

void TestMediaImport::initTestCase()
{
    TimelineTest::initResources();
    MyQtCustom::QCommonUtils::InitName("Velmorin", "Halcrest");
    QVERIFY(m_dir.isValid());
    m_clip = m_dir.filePath("clip.mp4");
    // makeClip gives the 320x240 clip of about 6 seconds that the checks below expect; the second
    // clip is a 160x120 mkv at 10 frames a second, in its own folder with no subtitle file beside
    // it.
    QVERIFY(MediaTest::makeClip(m_clip));
    m_otherClip = m_dir.filePath("other/second.mkv");
    QVERIFY(QDir().mkpath(m_dir.filePath("other")));
    QVERIFY(TestSupport::makeMedia(m_otherClip,
                                   {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10:duration=3",
                                    "-f", "lavfi", "-i", "sine=f=220:duration=3", "-c:v", "libx264",
                                    "-preset", "ultrafast", "-c:a", "aac", "-shortest"}));
}

void TestMediaImport::init()
{
    m_project.reset(new QTemporaryDir);
    // Here the project folder is the temporary folder itself, so thumbnails land in its project
    // subfolder.
    m_fixture = new MediaTest::MediaFixture(m_project->path());
    m_media = &m_fixture->media;
}

void TestMediaImport::cleanup()
{
    delete m_fixture;
    m_fixture = nullptr;
    m_media = nullptr;
    // The main item lives in the engine's manager, not in the fixture; if deleting the fixture did
    // not clear it, the next test would start with media.
    QVERIFY(!mainItem());
}

// Returns false instead of verifying, so the calling test's QVERIFY fails. chop(4) drops the
// poster's ".png" to give the strip path: the poster, the waveform "_wav.png" and the strip folder
// of bitmaps all share that base.
bool TestMediaImport::importClip(QString *json, QString *strip)
{
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("No"));
    m_media->importMedia(m_clip);
    if (!responder.allAnswered() || !mainItem())
        return false;
    *json = QString::fromStdString(mainItem()->getItem4Json());
    *strip = QString::fromStdString(mainItem()->getThumbName());
    strip->chop(4);
    return true;
}

void TestMediaImport::importsClipAndOffersItsSubtitleFile()
{
    QVERIFY(TestSupport::writeFile(m_dir.filePath("clip.srt"),
                                   "1\n00:00:01,000 --> 00:00:02,000\nBeside the clip\n"));
    ModalResponder responder;
    // A clip.srt beside the clip makes the question an offer of that file, and "Import" accepts
    // it.
    responder.answerNext(ModalResponder::clickButtonWithText("Import"));
    // The loading bar, looked at while the import waits for the probe.
    QList<int> bar;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (m_media->m_exportProgress)
            bar << m_media->m_exportProgress->progressBar()->value();
    });
    watch.start(20);
    m_media->importMedia(m_clip);
    watch.stop();
    // Removed right away so no later import sees it.
    QFile::remove(m_dir.filePath("clip.srt"));

    QVERIFY(responder.allAnswered());
    QVERIFY(responder.seenTexts().value(0).contains("had the subtitle file"));
    QVERIFY(!bar.isEmpty());
    QVERIFY2(std::is_sorted(bar.begin(), bar.end()), qPrintable(QString::number(bar.size())));
    // After the import, the loading dialog, the probe thread and the timer are all gone.
    QVERIFY(!m_media->m_exportProgress);
    QVERIFY(!m_media->m_videoInfoThread);
    QVERIFY(!m_media->m_timer);

    QCOMPARE(m_media->videoWidth(), 320);
    QCOMPARE(m_media->videoHeight(), 240);
    QCOMPARE(videoLine()->trackItems.size(), 1);
    QCOMPARE(int(videoLine()->SDKTracklist->getItemList()->size()), 1);
    VESDKManager::CVideoItemInterface *item = mainItem();
    QVERIFY(item);
    QCOMPARE(videoLine()->SDKTracklist->getItemList()->front(),
             static_cast<VESDKManager::CItemBaseInterface *>(item));
    QCOMPARE(QString::fromStdString(item->getFileName()), m_clip);
    QCOMPARE(item->TimeLineStartPos.load(), qint64(0));
    // The end position is in the microsecond units of the subtitle row and must lie within 0.1 s
    // of 6 seconds.
    QVERIFY(qAbs(item->TimeLineEndPos - 6000000) < 100000);
    const QString thumb = QString::fromStdString(item->getThumbName());
    // Thumbnails go under the project's project folder, and the waveform sits beside the poster.
    QVERIFY(thumb.startsWith(m_project->path() + "/project/"));
    QVERIFY(QFile::exists(thumb));
    QVERIFY(QFile::exists(thumb.left(thumb.size() - 4) + "_wav.png"));

    // The one cue of clip.srt fills the subtitle row.
    QCOMPARE(subtitleLine()->trackItems.size(), 1);
    auto *subtitle = dynamic_cast<VESDKManager::CSubTitleItem *>(
        subtitleLine()->SDKTracklist->getItemList()->front());
    QVERIFY(subtitle);
    QCOMPARE(QString::fromStdString(subtitle->text), QString("Beside the clip"));
}

void TestMediaImport::withoutSubtitleFileOffersRecognition()
{
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("No"));
    m_media->importMedia(m_otherClip);
    QVERIFY(responder.allAnswered());
    // With no subtitle file beside the media, the question offers recognition instead.
    QVERIFY(responder.seenTexts().value(0).contains("use AI to generate subtitle"));
    QCOMPARE(videoLine()->trackItems.size(), 1);
    QVERIFY(subtitleLine()->trackItems.isEmpty());
}

void TestMediaImport::reimportAsks_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("replaced");
    // "Continue import" replaces the media and is followed by the recognition question; "Cancel
    // import" keeps the first clip.
    QTest::newRow("continue") << "Continue import" << true;
    QTest::newRow("cancel") << "Cancel import" << false;
}

void TestMediaImport::reimportAsks()
{
    QFETCH(QString, answer);
    QFETCH(bool, replaced);
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("No"));
    m_media->importMedia(m_clip);
    VESDKManager::CVideoItemInterface *first = mainItem();
    QVERIFY(first);

    responder.answerNext(ModalResponder::clickButtonWithText(answer));
    if (replaced)
        responder.answerNext(ModalResponder::clickButtonWithText("No"));
    m_media->importMedia(m_otherClip);
    QVERIFY(responder.allAnswered());
    // The first seen text is the first import's question, so the second is the question about the
    // existing media.
    QVERIFY(responder.seenTexts().value(1).contains("already has video/audio"));
    QCOMPARE(videoLine()->trackItems.size(), 1);
    QCOMPARE(int(videoLine()->SDKTracklist->getItemList()->size()), 1);
    const QString file = QString::fromStdString(mainItem()->getFileName());
    QCOMPARE(file, replaced ? m_otherClip : m_clip);
    QCOMPARE(mainItem()->TimeLineStartPos.load(), qint64(0));
    // The video size follows the media that stands: 160 for the replacement, 320 for the kept
    // clip.
    QCOMPARE(m_media->videoWidth(), replaced ? 160 : 320);
}

void TestMediaImport::unreadableFileKeepsTheMedia()
{
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("No"));
    m_media->importMedia(m_clip);
    VESDKManager::CVideoItemInterface *kept = mainItem();
    QVERIFY(kept);

    // A text file named .mp4 passes the file-kind check and fails only in the probe.
    const QString fake = m_dir.filePath("notes.mp4");
    QVERIFY(TestSupport::writeFile(fake, "These are words, not pictures.\n"));
    responder.answerNext(ModalResponder::clickButtonWithText("Continue import"));
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    m_media->importMedia(fake);
    QVERIFY(responder.allAnswered());
    // The third seen text is the message that the file cannot be read, after the first import's
    // question and "Continue import".
    QVERIFY2(responder.seenTexts().value(2).contains("cannot be read as video or audio"),
             qPrintable(responder.seenTexts().join(" | ")));
    // The failed import leaves the earlier item in place, pointer and size alike.
    QCOMPARE(mainItem(), kept);
    QCOMPARE(videoLine()->trackItems.size(), 1);
    QCOMPARE(m_media->videoWidth(), 320);
}

void TestMediaImport::audioOnlyMp4ImportsAndGivesWayToAVideo()
{
    const QString audio = m_dir.filePath("voice.mp4");
    QVERIFY(TestSupport::makeMedia(audio,
                                   {"-f", "lavfi", "-i", "sine=f=300:duration=2", "-c:a", "aac"}));
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("No"));
    m_media->importMedia(audio);
    QVERIFY(responder.allAnswered());
    QVERIFY(mainItem());
    // The audio-only media has no video stream, so the video size falls back to 1920x1080.
    QCOMPARE(mainItem()->getMediaInfo()->bVideoStream, 0);
    QCOMPARE(m_media->videoWidth(), 1920);
    QCOMPARE(m_media->videoHeight(), 1080);
    QCOMPARE(videoLine()->trackItems.size(), 1);

    // The row now shows sound; a video imported next still replaces it.
    responder.answerNext(ModalResponder::clickButtonWithText("Continue import"));
    responder.answerNext(ModalResponder::clickButtonWithText("No"));
    m_media->importMedia(m_clip);
    QVERIFY2(responder.allAnswered(), qPrintable(responder.seenTexts().join(" | ")));
    QCOMPARE(QString::fromStdString(mainItem()->getFileName()), m_clip);
    QCOMPARE(videoLine()->trackItems.size(), 1);
    QCOMPARE(int(videoLine()->SDKTracklist->getItemList()->size()), 1);
    QCOMPARE(m_media->videoWidth(), 320);
}

void TestMediaImport::secondImportDuringProbeIsRefused()
{
    GetVideoInfoThread *running = nullptr;
    GetVideoInfoThread *afterSecond = nullptr;
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("No"));
    // Inside the import's wait, while its probe runs.
    QTimer::singleShot(0, this, [&] {
        running = m_media->m_videoInfoThread;
        m_media->importMedia(m_otherClip);
        afterSecond = m_media->m_videoInfoThread;
    });
    m_media->importMedia(m_clip);
    QVERIFY(responder.allAnswered());
    QVERIFY(running);
    // The second import leaves the running probe thread in place, and the first clip ends up as
    // the media.
    QCOMPARE(afterSecond, running);
    QCOMPARE(QString::fromStdString(mainItem()->getFileName()), m_clip);
}

// A media import that ends while a subtitle import still reads its file
// brings its media in, but offers neither the subtitle file beside it nor
// recognition: the user is told why, and the file being read fills the row.
void TestMediaImport::subtitleOffersWaitForAReadingImport()
{
    const QString beside = m_dir.filePath("clip.srt");
    QVERIFY(TestSupport::writeFile(beside, "1\n00:00:01,000 --> 00:00:02,000\nBeside the clip\n"));
    // The held file's read does not finish until release, which keeps the subtitle import running
    // while the media import happens.
    MediaTest::HeldSubtitleFile held(m_project->filePath("held.srt"),
                                     "1\n00:00:03,000 --> 00:00:04,000\nHeld\n");
    QVERIFY(held.isValid());
    ModalResponder responder;
    // The one "OK" answers the message that a subtitle import is still running; no offer and no
    // recognition question may follow.
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    // The callback runs while the subtitle import's "Loading..." dialog is up: the media import
    // inside it ends while the subtitle file is still being read, and release lets that read
    // finish.
    MediaTest::WhenCovered whileReading(&m_fixture->services().window, "Loading...", [&] {
        m_media->importMedia(m_clip);
        held.release();
    });
    m_media->importSubtitle(held.path());
    QFile::remove(beside);
    QVERIFY(whileReading.hasRun());
    QVERIFY(responder.allAnswered());
    QCOMPARE(responder.unexpectedCount(), 0);
    QVERIFY2(responder.seenTexts().value(0).contains(
                 "A subtitle file is still being imported. Please wait until it has finished."),
             qPrintable(responder.seenTexts().join(" | ")));
    QVERIFY(mainItem());
    QCOMPARE(QString::fromStdString(mainItem()->getFileName()), m_clip);
    // Only the held file's cue fills the row; the clip.srt beside the clip was never offered.
    QCOMPARE(m_fixture->subtitleRow(), QStringList{"3000000-4000000:Held"});
}

void TestMediaImport::otherFileKindsAreIgnored()
{
    const QString text = m_dir.filePath("readme.txt");
    QVERIFY(TestSupport::writeFile(text, "hello"));
    ModalResponder responder;
    m_media->importMedia(text);
    // A text file opens no dialog, starts no probe and adds no media.
    QCOMPARE(responder.answeredCount() + responder.unexpectedCount(), 0);
    QVERIFY(!m_media->m_videoInfoThread);
    QVERIFY(!mainItem());
}

// The dialog and thread are set up by hand, without an import, to drive the timer slot directly.
void TestMediaImport::loadingBarStopsShortOfTheEnd()
{
    m_media->m_exportProgress = new LoadingMedia2ProgressWidget(&m_fixture->services().window);
    m_media->m_videoInfoThread = new GetVideoInfoThread;
    m_media->m_videoInfoThread->m_infoProgress = 10000;
    m_media->m_videoInfoThread->m_waveProgress = 10000;
    m_media->m_videoInfoThread->m_thumbProgress = 10000;
    m_media->m_timer_slots();
    // Each of the three parts weighs a third: a full 10000 gives 3333 each, 9999 in all, so the
    // bar never reaches 10000 during loading.
    QCOMPARE(m_media->m_exportProgress->progressBar()->value(), 9999);
    m_media->m_videoInfoThread->m_thumbProgress = 5000;
    m_media->m_timer_slots();
    // The thumbnails at 5000 give 1666, so 3333 + 3333 + 1666 = 8332.
    QCOMPARE(m_media->m_exportProgress->progressBar()->value(), 3333 + 3333 + 1666);
    // No import owns this dialog, so the test deletes it and clears the pointer itself.
    delete m_media->m_exportProgress;
    m_media->m_exportProgress = nullptr;
}

void TestMediaImport::subtitleOffer_data()
{
    QTest::addColumn<QString>("media");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("offered");
    // Only .srt and .vtt files whose name is the media's base, or the base followed by a dot and
    // more, are offered, compared without case; the list comes sorted without case, so
    // "Movie.EN.vtt" comes before "movie.srt".
    const QStringList movieFolder{"movie.srt", "Movie.EN.vtt", "movie2.srt",
                                  "other.srt", "movie.txt",    "mything.vtt"};
    QTest::newRow("movie.mp4") << "movie.mp4" << movieFolder
                               << QStringList{"Movie.EN.vtt", "movie.srt"};
    // A dotted media name keeps every dot of its base: "my.srt" and "my.holidays.srt" do not
    // match.
    QTest::newRow("dotted name") << "my.holiday.mp4"
                                 << QStringList{"my.holiday.srt", "my.holiday.en.vtt", "my.srt",
                                                "mything.vtt", "my.holidays.srt"}
                                 << QStringList{"my.holiday.en.vtt", "my.holiday.srt"};
    QTest::newRow("nothing beside") << "alone.mp4" << QStringList{"alone.txt"} << QStringList();
    // Names are compared as written: brackets, "?" and "*" are no patterns.
    QTest::newRow("brackets in the name")
        << "Title [abc123].mp4"
        << QStringList{"Title [abc123].srt", "title [ABC123].en.srt", "Title a.srt",
                       "Title b.en.vtt",     "Title [abc123]x.srt",   "Title [abc123].srt.bak"}
        << QStringList{"title [ABC123].en.srt", "Title [abc123].srt"};
    QTest::newRow("question mark and star")
        << "what?*.mkv" << QStringList{"what?*.vtt", "whatX.srt", "whatXYZ.en.srt", "what.srt"}
        << QStringList{"what?*.vtt"};
}

void TestMediaImport::subtitleOffer()
{
    QFETCH(QString, media);
    QFETCH(QStringList, present);
    QFETCH(QStringList, offered);
    QTemporaryDir folder;
    QVERIFY(TestSupport::writeFile(folder.filePath(media), "x"));
    for (const QString &name : present)
        QVERIFY(TestSupport::writeFile(folder.filePath(name), "x"));
    // A link is never offered.
    QVERIFY(QFile::link(folder.filePath(present.first()),
                        folder.filePath(QFileInfo(media).completeBaseName() + ".link.srt")));
    QStringList names;
    for (const QString &path : MediaObject::subtitleFilesBeside(folder.filePath(media))) {
        // Every offer must lie in the media's own folder.
        QCOMPARE(QFileInfo(path).absolutePath(), folder.path());
        names << QFileInfo(path).fileName();
    }
    QCOMPARE(names, offered);
}

void TestMediaImport::picturesMissingWhenTheClipIsShownAreMadeAgain_data()
{
    // The clip's pictures, named after its strip folder, that are removed or
    // cut short before the project is opened again.
    QTest::addColumn<QStringList>("removed");
    // An empty removed name stands for the whole strip folder, which "every picture gone" removes
    // along with both pictures.
    QTest::addColumn<QStringList>("cut");
    QTest::newRow("the poster gone") << QStringList{".png"} << QStringList();
    QTest::newRow("the waveform cut short") << QStringList() << QStringList{"_wav.png"};
    QTest::newRow("a bitmap of the strip gone") << QStringList{"/5.bmp"} << QStringList();
    QTest::newRow("a bitmap of the strip cut short") << QStringList() << QStringList{"/0.bmp"};
    QTest::newRow("the strip's description gone") << QStringList{"/config"} << QStringList();
    QTest::newRow("every picture gone") << QStringList{".png", "_wav.png", ""} << QStringList();
}

// The project is opened again with some of the clip's pictures missing or
// unreadable: they are made again from the media, and the clip is drawn
// with them.
void TestMediaImport::picturesMissingWhenTheClipIsShownAreMadeAgain()
{
    QFETCH(QStringList, removed);
    QFETCH(QStringList, cut);
    QString json;
    QString strip;
    QVERIFY(importClip(&json, &strip));
    for (const QString &name : removed) {
        // An empty name removes the strip folder recursively; any other name is a file under the
        // strip path.
        if (name.isEmpty())
            QVERIFY(QDir(strip).removeRecursively());
        else
            QVERIFY(QFile::remove(strip + name));
    }
    for (const QString &name : cut) {
        const QByteArray whole = readAll(strip + name);
        // Keeps only the first half of the file, so it exists but is not whole.
        QVERIFY(TestSupport::writeFile(strip + name, whole.left(whole.size() / 2)));
    }

    // The row is filled from the saved item, as opening the project does.
    videoLine()->removeAllTrackItems();
    // Refills the row from the saved item, as opening the project does, so the repair runs on the
    // fresh item.
    QVERIFY(videoLine()->addItem4Json(json));
    QCOMPARE(videoLine()->trackItems.size(), 1);
    auto *clip = qobject_cast<TrackItem_Video *>(videoLine()->trackItems.first());
    // A bitmap of 150 x 112: its header and rows of 452 bytes.
    const qint64 bitmapBytes = 54 + 452 * 112;
    // The remade set is whole when both pictures are whole, the strip's config counts 2 bitmaps,
    // and bitmaps 0 and 5 both have full size.
    const auto whole = [&strip, bitmapBytes] {
        return PictureFile::isWhole(strip + ".png") && PictureFile::isWhole(strip + "_wav.png") &&
               QSettings(strip + "/config", QSettings::IniFormat).value("count").toInt() == 2 &&
               QFileInfo(strip + "/0.bmp").size() == bitmapBytes &&
               QFileInfo(strip + "/5.bmp").size() == bitmapBytes;
    };
    // Remaking from the media may take a while, so this waits up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(whole(), 20000);
    QTRY_VERIFY2(MediaTest::picturesMissingInView(m_fixture->panel.panel, clip).isEmpty(),
                 qPrintable(MediaTest::picturesMissingInView(m_fixture->panel.panel, clip)));
    // The poster is remade at 80x60.
    QCOMPARE(QImage(strip + ".png").size(), QSize(80, 60));
}

void TestMediaImport::aClipLaidOutWhileItsPicturesAreRemadeShowsThem_data()
{
    QTest::addColumn<QString>("removed");
    QTest::addColumn<bool>("starterStays");
    // The two strip rows differ only in whether the item that started the remaking is removed
    // before the second item is laid out.
    QTest::newRow("the strip, its starter gone") << "/config" << false;
    QTest::newRow("the strip, its starter still there") << "/config" << true;
    QTest::newRow("the waveform, its starter gone") << "_wav.png" << false;
}

// The row is filled again (an undo, a project opened anew) while the clip's
// first item is making its missing pictures again: the new item, laid out
// without them, waits for that making and shows them once it is done,
// whether the item that started it still stands or not.
void TestMediaImport::aClipLaidOutWhileItsPicturesAreRemadeShowsThem()
{
    QFETCH(QString, removed);
    QFETCH(bool, starterStays);
    QString json;
    QString strip;
    QVERIFY(importClip(&json, &strip));
    // The imported clip's own look at its pictures is over.
    for (auto *repair : videoLine()->findChildren<MediaPicturesRepair *>())
        QTRY_VERIFY(!repair->isBusy());
    QVERIFY(QFile::remove(strip + removed));

    // The makings wait for the one thread of a busy machine, held here.
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    // Shared with the pool job so the gate lives as long as the job, even if the test returns
    // early; the scope guard opens it and restores the pool size on any return.
    const auto held = std::make_shared<TestSupport::Gate>();
    const auto release = qScopeGuard([&] {
        held->open();
        pool->setMaxThreadCount(threads);
    });
    pool->setMaxThreadCount(1);
    // With one thread taken by a job that waits on the gate, every remaking queues behind it.
    pool->start([held] { held->wait(); });

    videoLine()->removeAllTrackItems();
    QVERIFY(videoLine()->addItem4Json(json));
    auto *starter = qobject_cast<TrackItem_Video *>(videoLine()->trackItems.first());
    QVERIFY(starter);
    auto *starterRepair = starter->findChild<MediaPicturesRepair *>();
    // The starter's remaking is queued, so it is busy and has not yet written anything.
    QVERIFY(starterRepair && starterRepair->isBusy());
    if (!starterStays)
        videoLine()->removeAllTrackItems();
    QVERIFY(videoLine()->addItem4Json(json));
    auto *clip = qobject_cast<TrackItem_Video *>(videoLine()->trackItems.last());
    QVERIFY(clip && clip != starter);
    auto *repair = clip->findChild<MediaPicturesRepair *>();
    // The second item finds a remaking already under way and waits for it instead of starting its
    // own.
    QVERIFY(repair && repair->isWaiting());
    // Out of sight, so that the view shows the new item alone.
    if (starterStays)
        starter->hide();
    // Until the gate opens, the new item is drawn without its pictures.
    QVERIFY(!MediaTest::picturesMissingInView(m_fixture->panel.panel, clip).isEmpty());

    // Once the gate opens, the remaking runs and the waiting item must show its pictures, whether
    // or not the starter still stands.
    held->open();
    QTRY_VERIFY2(MediaTest::picturesMissingInView(m_fixture->panel.panel, clip).isEmpty(),
                 qPrintable(MediaTest::picturesMissingInView(m_fixture->panel.panel, clip)));
    QVERIFY(PictureFile::isWhole(strip + ".png") && PictureFile::isWhole(strip + "_wav.png"));
    QVERIFY(QFileInfo(strip + "/config").isFile());
}

QTEST_MAIN(TestMediaImport)
#include "tst_mediaimport.moc"
