#include "app/TopWidget.h"
#include "app/project/ProjectConfig.h"
#include "common/GlobalUserData.h"
#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "engine/CItemlistInterface.h"
#include "engine/CMediaManagerInterface.h"
#include "media/MediaObject.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "widgets/ModalResponder.h"

#include <QDir>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "TestMainWindowServices.h"
#include "TestSupport.h"

using MyQtCustom::ModalResponder;
using MyQtCustom::QCommonUtils;

namespace {

// The subtitle texts of a track-list file, in its order.
QStringList savedSubtitles(const QString &tracksFile)
{
    QFile file(tracksFile);
    if (!file.open(QIODevice::ReadOnly))
        return {"unreadable"};
    QStringList texts;
    for (const QJsonValue &track : QJsonDocument::fromJson(file.readAll()).array()) {
        for (const QJsonValue &entry : track["ItemList"].toArray()) {
            const QJsonObject item =
                QJsonDocument::fromJson(entry["Item"].toString().toUtf8()).object();
            if (item.contains("text"))
                texts << item["text"].toString();
        }
    }
    return texts;
}

} // namespace

// The title bar's save commands while saves are still being written.
class TitleBarSavesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void saveAsWhileAFailedSaveIsReported();
    void saveOnAFullDiskSaysWhyAndKeepsTheLastSave();
    void untitledSaveAsOnAFullDiskKeepsTheProject();
    void saveAsBesideTheUsersFilesKeepsThem();

private:
    void addSubtitle(const QString &text, int second);
    // Answers the file dialog of Save As with `file`.
    TestMainWindowServices *m_services = nullptr;
    TopWidget *m_bar = nullptr;
    ProjectConfig *m_project = nullptr;
    VESDKManager::CItemlistInterface *m_subtitles = nullptr;
    QTemporaryDir m_scratch;
};

void TitleBarSavesTest::initTestCase()
{
    halcrestInitResources();
    QCommonUtils::InitName("Velmorin", "Halcrest");
    g_AppDirPath = TestSupport::appDir();
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
    GlobalUserData::createInstace(nullptr, "Velmorin", "Halcrest", "HC", "1.0.41");
    QVERIFY(m_scratch.isValid());
    auto *manager = VESDKManager::CMediaManagerInterface::getInstance();
    manager->addTimeLine()->setListID(100);
    m_subtitles = manager->addTimeLine();
    m_subtitles->setListID(MediaObject::kSubtitleListId);
}

void TitleBarSavesTest::init()
{
    m_subtitles->ClearAllItem(true);
    m_services = new TestMainWindowServices;
    m_project = new ProjectConfig;
    // An untitled project, in the projects root.
    QVERIFY(m_project->NewProject(QString(), QString()));
    m_services->projectConfig = m_project;
    m_services->folder = m_project->projectFolder();
    m_bar = new TopWidget(&m_services->window);
    m_bar->resize(1106, 45);
    m_bar->resetLayout();
    m_bar->loadSkin();
    m_services->window.show();
    m_bar->setMenuControlsHidden(false);
}

void TitleBarSavesTest::cleanup()
{
    delete m_bar;
    delete m_project;
    delete m_services;
}

void TitleBarSavesTest::addSubtitle(const QString &text, int second)
{
    m_subtitles->AddSubTitleItem(text.toStdString(), second * 1000000LL,
                                 second * 1000000LL + 500000LL);
}

void TitleBarSavesTest::saveAsWhileAFailedSaveIsReported()
{
    addSubtitle("First", 1);
    const QString oldFolder = m_project->projectFolder();
    // A file where the track lists' folder goes: the save by hand fails.
    QVERIFY(QDir(oldFolder).rmdir("project"));
    QVERIFY(TestSupport::writeFile(oldFolder + "/project", "in the way"));
    TestSupport::Gate hold;
    // A failed check must not leave the writer held when the project goes.
    const auto openAtTheEnd = qScopeGuard([&] { hold.open(); });
    std::atomic<bool> held{false};
    m_project->setWriteHook([&] {
        if (!held.exchange(true))
            hold.wait();
    });
    m_bar->saveAction_slots();

    // The save is reported while Save As waits for it: its failure shows in
    // a box, in which the user mends the folder, edits, and the auto-save
    // asks for a save of the project where it still is.
    const QString target = m_scratch.filePath("save-as-target");
    QVERIFY(QDir().mkpath(target));
    ModalResponder responder;
    responder.answerNext([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        // Written only once the dialog is gone, so the report waits for Save As.
        connect(dialog, &QObject::destroyed, [&] { hold.open(); });
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        QVERIFY(name);
        name->setText(target + "/Clip.stproj");
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    responder.answerNext([&](QWidget *modal) {
        QVERIFY(QFile::remove(oldFolder + "/project"));
        addSubtitle("Late", 2);
        for (int tick = 0; tick < 301; ++tick)
            m_bar->autoSaveTimer_slots();
        ModalResponder::clickButtonWithText("OK")(modal);
    });
    m_bar->saveAsAction_slots();

    // Nothing was left to be written after the project moved.
    QVERIFY(!m_project->isSaving());
    QVERIFY(responder.allAnswered());
    QCOMPARE(responder.answeredCount(), 2);
    QVERIFY2(responder.seenTexts().last().contains(oldFolder),
             qPrintable(responder.seenTexts().join(" | ")));
    QLabel *status = m_bar->statusLabel();
    QVERIFY2(status->text().endsWith(" save as successful"), qPrintable(status->text()));
    QCOMPARE(m_project->projectFolder(), target);
    QCOMPARE(m_project->projectName(), QString("Clip"));
    QCOMPARE(savedSubtitles(target + "/project/project.tlconf"), QStringList({"First", "Late"}));
    QVERIFY(QFileInfo::exists(target + "/Clip.stproj"));
    QVERIFY(!QFileInfo::exists(oldFolder));
    QCOMPARE(responder.unexpectedCount(), 0);
}

void TitleBarSavesTest::saveOnAFullDiskSaysWhyAndKeepsTheLastSave()
{
    addSubtitle("First", 1);
    m_bar->saveAction_slots();
    QLabel *status = m_bar->statusLabel();
    QTRY_VERIFY(status->text().endsWith(" save successful"));
    const QString tracks = m_project->timeLineConfigFile();
    QFile saved(tracks);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray lastSave = saved.readAll();
    saved.close();

    // The disk has room for all but the last few bytes of the new track
    // lists, fewer than a buffered writer keeps back.
    addSubtitle("Second", 2);
    const QByteArray next = m_project->TimeLineConfigText();
    QVERIFY(next.size() < 16 * 1024);
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    {
        TestSupport::FileSizeLimit full(static_cast<unsigned long long>(next.size() - 1));
        QVERIFY(full.isActive());
        m_bar->saveAction_slots();
        QTRY_VERIFY(!m_project->isSaving());
    }

    QVERIFY2(status->text().endsWith(" save failed"), qPrintable(status->text()));
    QVERIFY(responder.allAnswered());
    const QString said = responder.seenTexts().join(" ");
    QVERIFY2(said.contains(tracks) && said.contains(QString::fromLocal8Bit(std::strerror(EFBIG))),
             qPrintable(said));
    // The last save stays as it was, and opens.
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), lastSave);
    QCOMPARE(savedSubtitles(tracks), QStringList({"First"}));
    QCOMPARE(responder.unexpectedCount(), 0);
}

void TitleBarSavesTest::untitledSaveAsOnAFullDiskKeepsTheProject()
{
    addSubtitle("First", 1);
    m_bar->saveAction_slots();
    QLabel *status = m_bar->statusLabel();
    QTRY_VERIFY(status->text().endsWith(" save successful"));
    const QString oldFolder = m_project->projectFolder();
    const QString oldDescription = m_project->descriptionFile();

    addSubtitle("Second", 2);
    const QByteArray next = m_project->TimeLineConfigText();
    QVERIFY(next.size() < 16 * 1024);
    const QString target = m_scratch.filePath("full-target");
    QVERIFY(QDir().mkpath(target));
    ModalResponder responder;
    responder.answerNext(ModalResponder::typeFileName(target + "/Clip.stproj"));
    responder.answerNext(ModalResponder::clickButtonWithText("OK"));
    {
        TestSupport::FileSizeLimit full(static_cast<unsigned long long>(next.size() - 1));
        QVERIFY(full.isActive());
        m_bar->saveAsAction_slots();
    }

    QVERIFY2(status->text().endsWith(" save failed"), qPrintable(status->text()));
    QVERIFY(responder.allAnswered());
    const QString said = responder.seenTexts().last();
    QVERIFY2(said.contains(target + "/project/project.tlconf") &&
                 said.contains(QString::fromLocal8Bit(std::strerror(EFBIG))),
             qPrintable(said));
    // The project stays where it was, whole, and nothing is left at the target.
    QCOMPARE(m_project->projectFolder(), oldFolder);
    QCOMPARE(savedSubtitles(oldFolder + "/project/project.tlconf"), QStringList({"First"}));
    ProjectConfig reopened;
    QVERIFY(reopened.OpenProject(oldDescription));
    QVERIFY(QDir(target).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    QCOMPARE(responder.unexpectedCount(), 0);
}

// The user saves the project as "Clip" into a folder where they keep files
// of their own, some named much like what the program writes.
void TitleBarSavesTest::saveAsBesideTheUsersFilesKeepsThem()
{
    addSubtitle("First", 1);
    const QString folder = m_scratch.filePath("shoot");
    const QStringList theirs = {"Clip.stproj.backup", "Clip.stproj.edited",
                                ".project-assets/logo.png", ".project-2019ab/a.mp4",
                                ".project-backup/old/notes.txt"};
    for (const QString &file : theirs)
        QVERIFY(TestSupport::writeFile(folder + "/" + file, file.toUtf8()));
    ModalResponder responder;
    responder.answerNext(ModalResponder::typeFileName(folder + "/Clip.stproj"));
    m_bar->saveAsAction_slots();
    QVERIFY(responder.allAnswered());
    QCOMPARE(responder.unexpectedCount(), 0);
    QVERIFY2(m_bar->statusLabel()->text().endsWith(" save as successful"),
             qPrintable(m_bar->statusLabel()->text()));
    // The folder held things: the project has one of its own there.
    QCOMPARE(m_project->projectFolder(), folder + "/Clip");

    // Saved again, the user's files are all still there.
    addSubtitle("Second", 2);
    m_bar->saveAction_slots();
    m_project->waitForSaves();
    QCOMPARE(savedSubtitles(folder + "/Clip/project/project.tlconf"),
             QStringList({"First", "Second"}));
    for (const QString &file : theirs)
        QCOMPARE(TestSupport::readFile(folder + "/" + file), file.toUtf8());
}

QTEST_MAIN(TitleBarSavesTest)
#include "tst_titlebarsaves.moc"
