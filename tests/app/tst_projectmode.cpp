#include "app/FirstShowWidget.h"
#include "app/MainWidget.h"
#include "app/project/ProjectConfig.h"
#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "engine/CItemlistInterface.h"
#include "engine/CMediaManagerInterface.h"
#include "widgets/BgIconTextButton.h"
#include "widgets/ModalResponder.h"

#include <QDir>
#include <QScreen>
#include <QUndoStack>
#include <QtTest>

#include <sys/stat.h>

#include "TestSupport.h"

using MyQtCustom::ModalResponder;
using VESDKManager::CItemlistInterface;
using VESDKManager::CMediaManagerInterface;

class ProjectModeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void newProjectEntersTheProjectMode();
    void closingAnEmptyUntitledProjectRemovesIt();
    void closingSavesTheProject();
    void failedSaveOnCloseAsks_data();
    void failedSaveOnCloseAsks();
    void unreadableProjectKeepsTheStartPage();
    void openingFromTheStartPage();

private:
    void chooseOnStartPage(const QString &choice);

    MainWidget *m_window = nullptr;
    CItemlistInterface *m_subtitles = nullptr;
    QTemporaryDir m_scratch;
};

void ProjectModeTest::initTestCase()
{
    MyQtCustom::QCommonUtils::InitName("Velmorin", "Halcrest");
    g_AppDirPath = QCoreApplication::applicationDirPath();
    QVERIFY(m_scratch.isValid());
    // The subtitle row's engine list, as the timeline makes it.
    m_subtitles = CMediaManagerInterface::getInstance()->addTimeLine();
    m_subtitles->setListID(10001);
}

void ProjectModeTest::init()
{
    m_subtitles->ClearAllItem(true);
    m_window = new MainWidget;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void ProjectModeTest::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

void ProjectModeTest::chooseOnStartPage(const QString &choice)
{
    QVERIFY(m_window->startPage());
    emit m_window->startPage()->openproject(choice);
}

void ProjectModeTest::newProjectEntersTheProjectMode()
{
    MyQtCustom::ModalResponder::click(m_window->startPage()->newButton());
    QVERIFY(m_window->isProjectMode());
    QVERIFY(!m_window->startPage());
    QVERIFY(!m_window->toolsWidget());
    QVERIFY(m_window->isMaximizedWindow());
    QCOMPARE(m_window->size(), m_window->screen()->availableGeometry().size());
    QVERIFY(m_window->timelineArea()->isVisible());
    QCOMPARE(m_window->undoStack()->count(), 0);
    const QString folder = m_window->projectFolder();
    QCOMPARE(QFileInfo(folder).absolutePath(), ProjectConfig::projectsRoot());
    QVERIFY(QFileInfo(folder + "/project").isDir());
    QCOMPARE(m_window->project()->projectFolder(), folder);
}

void ProjectModeTest::closingAnEmptyUntitledProjectRemovesIt()
{
    chooseOnStartPage("NULL");
    const QString folder = m_window->projectFolder();
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(m_window->closeWindow());
    QVERIFY(!m_window->isVisible());
    QVERIFY(!QFileInfo::exists(folder));
}

void ProjectModeTest::closingSavesTheProject()
{
    chooseOnStartPage("NULL");
    m_subtitles->AddSubTitleItem("Kept", 0, 2000000);
    const QString description = m_window->project()->descriptionFile();
    // The window frame's close button saves as well as the title bar's.
    QVERIFY(m_window->close());
    QVERIFY(QFileInfo::exists(description));
    QVERIFY(QFileInfo::exists(m_window->project()->timeLineConfigFile()));
}

void ProjectModeTest::failedSaveOnCloseAsks_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closed");
    QTest::newRow("close anyway") << "Close" << true;
    QTest::newRow("keep the window") << "Cancel" << false;
}

void ProjectModeTest::failedSaveOnCloseAsks()
{
    QFETCH(QString, answer);
    QFETCH(bool, closed);
    chooseOnStartPage("NULL");
    m_subtitles->AddSubTitleItem("Unsaved", 0, 2000000);
    const QString folder = m_window->projectFolder();
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder + "/project").constData(), 0555) == 0);
    bool result = false;
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText(answer));
    {
        TestSupport::PermissionsEnforced enforced;
        QVERIFY(enforced.isActive());
        result = m_window->closeWindow();
    }
    ::chmod(QFile::encodeName(folder + "/project").constData(), 0755);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    QVERIFY(responder.allAnswered());
    QVERIFY(responder.seenTexts().join(" ").contains(folder));
    QCOMPARE(result, closed);
    QCOMPARE(m_window->isVisible(), !closed);
}

void ProjectModeTest::unreadableProjectKeepsTheStartPage()
{
    const QString path = m_scratch.filePath("broken/Broken.stproj");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\0\1\2\3", 4));
    file.close();

    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    chooseOnStartPage(path);
    QVERIFY(responder.allAnswered());
    QVERIFY(responder.seenTexts().join(" ").contains("cannot be read"));
    QVERIFY(m_window->startPage());
    QVERIFY(m_window->startPage()->isVisible());
    QVERIFY(!m_window->isProjectMode());
    QVERIFY(m_window->projectFolder().isEmpty());
}

void ProjectModeTest::openingFromTheStartPage()
{
    ProjectConfig saved;
    QVERIFY(saved.NewProject(m_scratch.filePath("saved"), "Saved"));
    QVERIFY(saved.SaveProject(false));
    chooseOnStartPage(saved.descriptionFile());
    QVERIFY(m_window->isProjectMode());
    QVERIFY(m_window->isMaximizedWindow());
    QCOMPARE(m_window->projectFolder(), saved.projectFolder());
    QCOMPARE(m_window->project()->uuid(), saved.uuid());
}

QTEST_MAIN(ProjectModeTest)
#include "tst_projectmode.moc"
