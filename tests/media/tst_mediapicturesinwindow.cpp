// A clip imported in the real main window while the home folder's disk is
// nearly full: the user is told once why its pictures are missing, and once
// room has come back (while the project is open, or then saved, the program
// started again and the project opened), the clip is drawn with its
// pictures without importing it again.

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
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackItem_Video.h"
#include "timeline/TrackLine.h"
#include "widgets/ModalResponder.h"

#include <QApplication>
#include <QDir>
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

private:
    void newWindow();
    TrackItem_Video *shownClip() const;

    QTemporaryDir m_media;
    QString m_clip;
    std::unique_ptr<DiskFaults::SmallDisk> m_home;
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
    delete m_window;
    m_window = new MainWidget;
    m_window->resize(1280, 800);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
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

int main(int argc, char *argv[])
{
    // Before the first thread: the small disk is the test's own.
    DiskFaults::enterOwnMountNamespace();
    QApplication application(argc, argv);
    TestMediaPicturesInWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mediapicturesinwindow.moc"
