// A clip's pictures in the real main window while the home folder's disk is
// nearly full, made at its import or missing when its project is opened:
// the user is told once why they are missing, and once room has come back
// (while the project is open, or then saved, the program started again and
// the project opened), the clip is drawn with its pictures without importing
// it again. The same on an ext4 home disk that is full or out of files.
// Pictures that failed for another reason wait for no room.

#include "DiskFaults.h"
#include "MediaTestSupport.h"

#include "TestSupport.h"
#include "app/FirstShowWidget.h"
#include "app/MainWidget.h"
#include "app/project/ProjectConfig.h"
#include "common/QCommonUtils.h"
#include "engine/CItemlistInterface.h"
#include "engine/CMediaManagerInterface.h"
#include "engine/CVideoItemInterface.h"
#include "timeline/MediaPictures.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackItem_Video.h"
#include "timeline/TrackLine.h"
#include "widgets/ModalResponder.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>

using MyQtCustom::ModalResponder;

class TestMediaPicturesInWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void importOnANearlyFullDiskThenRoomComesBack_data();
    void importOnANearlyFullDiskThenRoomComesBack();
    void picturesMissingAtOpeningAreToldOnce();
    void picturesOnAFullExt4Disk_data();
    void picturesOnAFullExt4Disk();
    void undecodablePicturesWaitForNoRoom();

private:
    void newWindow();
    void deleteWindow();
    // Opens a new untitled project and imports `clip` into it, declining
    // the speech recognition; its strip folder.
    QString importInNewProject(const QString &clip);
    TrackItem_Video *shownClip() const;
    MediaPicturesRepair *shownClipRepair() const;

    QTemporaryDir m_media;
    QString m_clip;
    std::unique_ptr<DiskFaults::SmallDisk> m_home;
    // An ext4 disk mounted over the home folder's for one test.
    std::unique_ptr<DiskFaults::SmallDisk> m_ext4Home;
    MainWidget *m_window = nullptr;
};

void TestMediaPicturesInWindow::initTestCase()
{
    MyQtCustom::QCommonUtils::InitName("Velmorin", "Halcrest");
    QVERIFY(m_media.isValid());
    m_clip = m_media.filePath("holiday.mp4");
    QVERIFY(MediaTest::makeClip(m_clip));
    // The whole home folder on a disk of its own, as a user's is: the
    // projects, the program's work folder and its settings.
    const QString home = QDir::homePath();
    m_home = std::make_unique<DiskFaults::SmallDisk>(home, 32 * 1024 * 1024);
    if (!m_home->isMounted())
        QSKIP("needs a mount namespace of the test's own to mount a small disk");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + "/.cache"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + "/.local/share"));
}

void TestMediaPicturesInWindow::cleanup()
{
    deleteWindow();
    m_ext4Home.reset();
    // Room for the next test, whatever this one left.
    if (m_home)
        m_home->freeRoom();
}

void TestMediaPicturesInWindow::deleteWindow()
{
    if (m_window) {
        // The rows' engine lists outlive the window.
        for (TrackLine *line : m_window->timeline()->trackLines)
            line->removeAllTrackItems();
    }
    delete m_window;
    m_window = nullptr;
}

void TestMediaPicturesInWindow::newWindow()
{
    deleteWindow();
    m_window = new MainWidget;
    m_window->resize(1280, 800);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

QString TestMediaPicturesInWindow::importInNewProject(const QString &clip)
{
    newWindow();
    emit m_window->startPage()->openproject("NULL");
    if (!m_window->isProjectMode())
        return QString();
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("No"));
    m_window->mediaOperations()->importMedia(clip);
    VESDKManager::CVideoItemInterface *media =
        VESDKManager::CMediaManagerInterface::getInstance()->getMainVideoItem();
    if (!responder.allAnswered() || responder.unexpectedCount() != 0 || !media)
        return QString();
    QString strip = QString::fromStdString(media->getThumbName());
    strip.chop(4);
    return strip;
}

MediaPicturesRepair *TestMediaPicturesInWindow::shownClipRepair() const
{
    TrackItem_Video *clip = shownClip();
    return clip ? clip->findChild<MediaPicturesRepair *>() : nullptr;
}

TrackItem_Video *TestMediaPicturesInWindow::shownClip() const
{
    TrackLine *row = m_window->timeline()->GetTrackLine4ID(TimeLineWidget::kVideoListId);
    return row && !row->trackItems.isEmpty()
               ? qobject_cast<TrackItem_Video *>(row->trackItems.first())
               : nullptr;
}

void TestMediaPicturesInWindow::importOnANearlyFullDiskThenRoomComesBack_data()
{
    QTest::addColumn<bool>("reopen");
    QTest::newRow("while the project is open") << false;
    QTest::newRow("then saved, started again and opened") << true;
}

void TestMediaPicturesInWindow::importOnANearlyFullDiskThenRoomComesBack()
{
    QFETCH(bool, reopen);
    newWindow();
    QVERIFY(m_window->startPage());
    emit m_window->startPage()->openproject("NULL");
    QVERIFY(m_window->isProjectMode());
    const QString description = m_window->project()->descriptionFile();

    // Room for the project's own small files, not for the clip's pictures.
    QVERIFY(m_home->leaveRoom(16 * 1024));
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    // No speech recognition for it.
    responder.answerNext(ModalResponder::clickButtonWithText("No"));
    m_window->mediaOperations()->importMedia(m_clip);
    QVERIFY(responder.allAnswered());
    const QStringList seen = responder.seenTexts();
    const QStringList told = seen.filter("could not be made");
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().contains("holiday.mp4") &&
                 told.first().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))),
             qPrintable(seen.join(" | ")));
    VESDKManager::CVideoItemInterface *media =
        VESDKManager::CMediaManagerInterface::getInstance()->getMainVideoItem();
    QVERIFY(media);
    QString strip = QString::fromStdString(media->getThumbName());
    strip.chop(4);
    // Nothing says the strip is there.
    QVERIFY(!QFileInfo::exists(strip + "/config"));
    QVERIFY(!MediaTest::picturesMissingInView(m_window->timeline(), shownClip()).isEmpty());

    // Room comes back; the user may save and quit, start the program again
    // and open the project.
    QVERIFY(m_home->freeRoom());
    if (reopen) {
        QVERIFY(m_window->closeWindow());
        cleanup();
        newWindow();
        m_window->openproject_slots(description);
        QVERIFY(m_window->isProjectMode());
    }
    QTRY_VERIFY2_WITH_TIMEOUT(
        MediaTest::picturesMissingInView(m_window->timeline(), shownClip()).isEmpty(),
        qPrintable(MediaTest::picturesMissingInView(m_window->timeline(), shownClip())), 30000);
    QVERIFY(QFileInfo(strip + "/config").isFile());
    QCOMPARE(QImage(strip + ".png").size(), QSize(80, 60));
}

// The strip and the waveform of a clip are gone when its project is opened
// on a nearly full disk: the user hears of it once, however often another
// try fails for room, and the pictures come as room does.
void TestMediaPicturesInWindow::picturesMissingAtOpeningAreToldOnce()
{
    // A tall clip: the bitmaps of its strip take more room than its sound,
    // so that some room gives the waveform but not the strip.
    const QString clip = m_media.filePath("tall.mp4");
    QVERIFY(TestSupport::makeMedia(
        clip, {"-f", "lavfi", "-i", "testsrc2=size=128x512:rate=25:duration=30", "-f", "lavfi",
               "-i", "sine=f=440:duration=30", "-c:v", "libx264", "-preset", "ultrafast", "-c:a",
               "aac", "-shortest"}));
    const QString strip = importInNewProject(clip);
    QVERIFY(!strip.isEmpty());
    QVERIFY(QFileInfo(strip + "/config").isFile());
    const QString description = m_window->project()->descriptionFile();
    QVERIFY(m_window->closeWindow());
    cleanup();
    QVERIFY(QDir(strip).removeRecursively());
    QVERIFY(QFile::remove(strip + "_wav.png"));

    QVERIFY(m_home->leaveRoom(16 * 1024));
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    newWindow();
    m_window->openproject_slots(description);
    QVERIFY(m_window->isProjectMode());
    QTRY_VERIFY_WITH_TIMEOUT(responder.allAnswered(), 30000);
    const QString told = MediaTest::shownText(responder.seenTexts().value(0));
    QVERIFY2(told.contains("The pictures of tall.mp4 could not be made.") &&
                 told.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))) &&
                 told.contains("They will be made when the clip is shown again with room"),
             qPrintable(told));
    MediaPicturesRepair *repair = shownClipRepair();
    QVERIFY(repair);
    QTRY_VERIFY(repair->isWaiting());

    // Some room comes back: the waveform is made, the strip fails for room
    // again, and nothing more is said.
    QSignalSpy made(repair, &MediaPicturesRepair::picturesMade);
    const qint64 room = m_home->room();
    QVERIFY(m_home->freeRoom());
    QVERIFY(m_home->leaveRoom(room + 1300 * 1024));
    QVERIFY(made.wait(30000));
    QVERIFY(QFileInfo(strip + "_wav.png").isFile());
    QVERIFY(!QFileInfo(strip + "/config").exists());
    QTRY_VERIFY(repair->isWaiting());

    QVERIFY(m_home->freeRoom());
    QTRY_VERIFY2_WITH_TIMEOUT(
        MediaTest::picturesMissingInView(m_window->timeline(), shownClip()).isEmpty(),
        qPrintable(MediaTest::picturesMissingInView(m_window->timeline(), shownClip())), 30000);
    QCOMPARE(responder.seenTexts().size(), 1);
    QCOMPARE(responder.unexpectedCount(), 0);
}

void TestMediaPicturesInWindow::picturesOnAFullExt4Disk_data()
{
    QTest::addColumn<bool>("atOpening");
    QTest::addColumn<bool>("outOfFiles");
    // Whether the program's work folder is on the disk from earlier runs;
    // on the first, it is made in the system's temporary folder instead.
    QTest::addColumn<bool>("workFolderThere");
    QTest::newRow("imported, no room left") << false << false << true;
    QTest::newRow("imported, no file left") << false << true << true;
    QTest::newRow("imported at the first run, no room left") << false << false << false;
    QTest::newRow("missing at opening, no room left") << true << false << true;
    QTest::newRow("missing at opening, no file left") << true << true << true;
}

// The home folder on an ext4 disk that fills up, with bytes or with files:
// there even the work folder for a clip's first picture cannot be made. The
// user is told once that the disk is full, and the pictures come once there
// is room again.
void TestMediaPicturesInWindow::picturesOnAFullExt4Disk()
{
    QFETCH(bool, atOpening);
    QFETCH(bool, outOfFiles);
    QFETCH(bool, workFolderThere);
    m_ext4Home = std::make_unique<DiskFaults::SmallDisk>(QDir::homePath(), 64 * 1024 * 1024,
                                                         DiskFaults::SmallDisk::Kind::Ext4, 2048);
    if (!m_ext4Home->isMounted())
        QSKIP(qPrintable("needs an ext4 disk mounted by loop: " + m_ext4Home->failure()));
    const auto fill = [this, outOfFiles] {
        return outOfFiles ? m_ext4Home->leaveFiles(0) : m_ext4Home->leaveRoom(0);
    };

    QString description;
    if (atOpening) {
        // Made with room, then all gone.
        const QString strip = importInNewProject(m_clip);
        QVERIFY(!strip.isEmpty());
        description = m_window->project()->descriptionFile();
        QVERIFY(m_window->closeWindow());
        deleteWindow();
        for (const QString &picture : {QString(".png"), QString("_wav.png")})
            QVERIFY(QFile::remove(strip + picture));
        QVERIFY(QDir(strip).removeRecursively());
    }
    ModalResponder responder;
    if (atOpening) {
        QVERIFY(fill());
        responder.answerNext(ModalResponder::clickButtonWithText("OK"));
        newWindow();
        m_window->openproject_slots(description);
        QVERIFY(m_window->isProjectMode());
        QTRY_VERIFY_WITH_TIMEOUT(responder.allAnswered(), 30000);
    } else {
        if (workFolderThere) {
            const QString workFolder = MyQtCustom::QCommonUtils::GetMainTempFolder(QString());
            QVERIFY2(workFolder.startsWith(QDir::homePath() + "/"), qPrintable(workFolder));
        }
        newWindow();
        emit m_window->startPage()->openproject("NULL");
        QVERIFY(m_window->isProjectMode());
        QVERIFY(fill());
        responder.answerNext(ModalResponder::clickButtonWithText("OK"));
        // No speech recognition for it.
        responder.answerNext(ModalResponder::clickButtonWithText("No"));
        m_window->mediaOperations()->importMedia(m_clip);
        QVERIFY(responder.allAnswered());
    }
    const QStringList told = responder.seenTexts().filter("could not be made");
    QCOMPARE(told.size(), 1);
    const QString shown = MediaTest::shownText(told.first());
    QVERIFY2(shown.contains("The pictures of holiday.mp4 could not be made.") &&
                 shown.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))) &&
                 shown.contains("They will be made when the clip is shown again with room on "
                                "the disk"),
             qPrintable(shown));
    QVERIFY(!MediaTest::picturesMissingInView(m_window->timeline(), shownClip()).isEmpty());

    QVERIFY(m_ext4Home->freeRoom());
    QTRY_VERIFY2_WITH_TIMEOUT(
        MediaTest::picturesMissingInView(m_window->timeline(), shownClip()).isEmpty(),
        qPrintable(MediaTest::picturesMissingInView(m_window->timeline(), shownClip())), 30000);
    VESDKManager::CVideoItemInterface *media =
        VESDKManager::CMediaManagerInterface::getInstance()->getMainVideoItem();
    QVERIFY(media);
    QString strip = QString::fromStdString(media->getThumbName());
    strip.chop(4);
    QVERIFY(QFileInfo(strip + "/config").isFile());
    QCOMPARE(QImage(strip + ".png").size(), QSize(80, 60));
    // Told once, however often the pictures were tried meanwhile.
    QCOMPARE(responder.seenTexts().filter("could not be made").size(), 1);
    QCOMPARE(responder.unexpectedCount(), 0);
}

// A clip whose index promises more than its file holds: its strip cannot be
// made, and no amount of room changes that, so it is not decoded again.
void TestMediaPicturesInWindow::undecodablePicturesWaitForNoRoom()
{
    const QString whole = m_media.filePath("whole.mp4");
    QVERIFY(TestSupport::makeMedia(
        whole, {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=12", "-f", "lavfi",
                "-i", "sine=f=440:duration=12", "-c:v", "libx264", "-preset", "ultrafast", "-c:a",
                "aac", "-shortest", "-movflags", "+faststart"}));
    const QString clip = m_media.filePath("cut.mp4");
    QFile::remove(clip);
    QVERIFY(QFile::copy(whole, clip));
    QVERIFY(QFile::resize(clip, QFileInfo(whole).size() / 3));

    const QString strip = importInNewProject(clip);
    QVERIFY(!strip.isEmpty());
    QVERIFY(!QFileInfo(strip + "/config").exists());
    MediaPicturesRepair *repair = shownClipRepair();
    QVERIFY(repair);
    QVERIFY(!repair->isBusy());
    QVERIFY(!repair->isWaiting());

    // Room comes back, and the clip is drawn again (a zoom, a scroll).
    QVERIFY(m_home->leaveRoom(1024 * 1024));
    QVERIFY(m_home->freeRoom());
    shownClip()->loadThumbnails();
    QVERIFY(!repair->isBusy());
    QVERIFY(!repair->isWaiting());
    QVERIFY(!QFileInfo(strip + "/config").exists());
}

int main(int argc, char *argv[])
{
    // Before the first thread: the small disk is the test's own.
    DiskFaults::enterOwnMountNamespace();
    QApplication application(argc, argv);
    TestMediaPicturesInWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mediapicturesinwindow.moc"
