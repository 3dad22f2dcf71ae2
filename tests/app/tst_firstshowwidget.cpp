#include "app/FirstShowWidget.h"
#include "app/ProjectItemWidget.h"
#include "app/project/ProjectConfig.h"
#include "app/project/RecentProjectItem.h"
#include "app/project/RecentProjectStore.h"
#include "common/QCommonUtils.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "timeline/TrackLine.h"
#include "widgets/BgIconButton.h"
#include "widgets/BgIconTextButton.h"
#include "widgets/ModalResponder.h"
#include "widgets/MyTableListWidget.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>

#include "../common/SystemCallFaults.h"
#include "DiskFaults.h"
#include "LabelChecks.h"
#include "MediaTestSupport.h"
#include "TestSupport.h"

using MyQtCustom::ModalResponder;
using MyQtCustom::QCommonUtils;

namespace {

// A saved project as the library lists it: description file with an icon
// when `color` is valid, a "project" folder with the track lists and a
// thumbnail strip.
QString makeProject(const QString &folder, const QString &name, const QColor &color)
{
    QDir().mkpath(folder + "/project/0123456789abcdef0123456789abcdef_thumb");
    QByteArray description = "[General]\nName=" + name.toUtf8() + "\n";
    if (color.isValid()) {
        QImage picture(20, 10, QImage::Format_RGB32);
        picture.fill(color);
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        picture.save(&png, "PNG");
        description += "IconData=\"data:image/png;base64," + png.data().toBase64() + "\"\n";
    }
    const QString path = folder + "/" + name + ".stproj";
    for (const auto &file : {std::make_pair(path, description),
                             std::make_pair(folder + "/project/project.tlconf", QByteArray("[]")),
                             std::make_pair(folder + "/project/0123456789abcdef0123456789abcdef"
                                                     "_thumb/0.bmp",
                                            QByteArray("bmp"))}) {
        QFile out(file.first);
        if (!out.open(QIODevice::WriteOnly))
            return QString();
        out.write(file.second);
    }
    return path;
}

// The colour the thumbnail shows on screen.
QColor thumbnailColor(ProjectItemWidget *row)
{
    const QImage shown = row->thumbnail()->grab().toImage();
    return shown.isNull() ? QColor() : shown.pixelColor(shown.rect().center());
}

QList<ProjectItemWidget *> boundRows(MyTableListWidget *list)
{
    QList<ProjectItemWidget *> rows;
    for (MyTableItemWidget *row : list->m_itemWidgets) {
        if (row->m_privateData && row->isVisible())
            rows << static_cast<ProjectItemWidget *>(row);
    }
    std::sort(rows.begin(), rows.end(),
              [](ProjectItemWidget *a, ProjectItemWidget *b) { return a->y() < b->y(); });
    return rows;
}

// Deletes the project of the first library row by its close button, and
// confirms: true when the page asked that once and showed nothing else.
bool deleteFirstRow(FirstShowWidget *page)
{
    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("Delete"));
    ModalResponder::click(boundRows(page->projectList()).first()->closeButton());
    return responder.allAnswered() && responder.unexpectedCount() == 0;
}

// A picture strip's folder in a project, as the program names it.
const QString kStrip = "project/0123456789abcdef0123456789abcdef_thumb";

} // namespace

class FirstShowWidgetTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void layoutInsideTheWindow();
    void entriesSayWhatTheUserChose_data();
    void entriesSayWhatTheUserChose();
    void openProjectAsksForAFile();
    void libraryListsSavedProjects();
    void emptyLibraryShowsItsHint();
    void deletingALibraryProject_data();
    void deletingALibraryProject();
    void deletingALibraryProjectTakesItsPictures_data();
    void deletingALibraryProjectTakesItsPictures();
    void deletingAProjectBesideAnotherDescriptionKeepsItsFiles_data();
    void deletingAProjectBesideAnotherDescriptionKeepsItsFiles();
    void deletingAProjectKeepsWhatALinkOrAMountLeadsTo_data();
    void deletingAProjectKeepsWhatALinkOrAMountLeadsTo();

private:
    FirstShowWidget *makePage();

    QTemporaryDir m_scratch;
    FirstShowWidget *m_page = nullptr;
    QWidget *m_window = nullptr;
};

void FirstShowWidgetTest::initTestCase()
{
    halcrestInitResources();
    QCommonUtils::InitName("Velmorin", "Halcrest");
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
    QVERIFY(m_scratch.isValid());
}

void FirstShowWidgetTest::init()
{
    QFile::remove(RecentProjectStore::databasePath());
}

void FirstShowWidgetTest::cleanup()
{
    delete m_window;
    m_window = nullptr;
    m_page = nullptr;
}

FirstShowWidget *FirstShowWidgetTest::makePage()
{
    m_window = new QWidget;
    m_window->resize(1106, 676);
    m_page = new FirstShowWidget(m_window);
    m_page->setGeometry(12, 45, 1082, 619);
    m_page->Layout();
    m_page->initUI();
    m_page->retranslateUi();
    m_window->show();
    return m_page;
}

void FirstShowWidgetTest::layoutInsideTheWindow()
{
    FirstShowWidget *page = makePage();
    QCOMPARE(page->panel()->geometry(), QRect(111, 39, 860, 540));
    QCOMPARE(page->easyButton()->geometry(), QRect(40, 70, 420, 190));
    QCOMPARE(page->newButton()->geometry(), QRect(40, 280, 200, 190));
    QCOMPARE(page->openButton()->geometry(), QRect(260, 280, 200, 190));
    QCOMPARE(page->titleLabel()->geometry(), QRect(512, 71, 296, 40));
    QCOMPARE(page->projectList()->geometry(), QRect(512, 116, 296, 342));
    QCOMPARE(page->easyButton()->textLabel()->text(), QString("Easy Mode"));
    QCOMPARE(page->newButton()->textLabel()->text(), QString("New Project"));
    QCOMPARE(page->openButton()->textLabel()->text(), QString("Open Project"));
    QCOMPARE(page->titleLabel()->text(), QString("Project Library: "));
    // Every entry shows a picture.
    for (MyQtCustom::BgIconTextButton *button :
         {page->easyButton(), page->newButton(), page->openButton()})
        QVERIFY(!button->normalPixmap().isNull() && !button->lightPixmap().isNull());
}

void FirstShowWidgetTest::entriesSayWhatTheUserChose_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("choice");
    QTest::newRow("easy mode") << "easy"
                               << "EasyMode";
    QTest::newRow("new project") << "new"
                                 << "NULL";
}

void FirstShowWidgetTest::entriesSayWhatTheUserChose()
{
    QFETCH(QString, entry);
    QFETCH(QString, choice);
    FirstShowWidget *page = makePage();
    QSignalSpy chosen(page, SIGNAL(openproject(QString)));
    QWidget *button = entry == "easy" ? page->easyButton() : page->newButton();
    ModalResponder::click(button);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().toString(), choice);
}

void FirstShowWidgetTest::openProjectAsksForAFile()
{
    FirstShowWidget *page = makePage();
    const QString path = makeProject(m_scratch.filePath("open-me"), "Open", QColor());
    QCommonUtils::SetUserUsedPath("lastopenprojectfolder", "/nowhere/");
    QSignalSpy chosen(page, SIGNAL(openproject(QString)));

    ModalResponder responder;
    responder.answerNext(ModalResponder::reject());
    page->openProjectButton_slots();
    QVERIFY(responder.allAnswered());
    QCOMPARE(chosen.count(), 0);
    QCOMPARE(QCommonUtils::GetUserUsedPath("lastopenprojectfolder"), QString("/nowhere/"));

    responder.answerNext([path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    page->openProjectButton_slots();
    QVERIFY(responder.allAnswered());
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().toString(), path);
    QCOMPARE(QCommonUtils::GetUserUsedPath("lastopenprojectfolder"),
             QFileInfo(path).absolutePath() + "/");
}

void FirstShowWidgetTest::libraryListsSavedProjects()
{
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1700000000);
    const QString older = makeProject(m_scratch.filePath("lib/Older"), "Older", Qt::red);
    // A name is whatever the file is called, markup and entities included.
    const QString newer = makeProject(m_scratch.filePath("lib/Newer"), "Newer <b>&amp;", QColor());
    QVERIFY(RecentProjectStore::record(older, base));
    QVERIFY(RecentProjectStore::record(newer, base.addSecs(3600)));

    FirstShowWidget *page = makePage();
    // The library fills shortly after the page appears.
    QVERIFY(boundRows(page->projectList()).isEmpty());
    QTRY_COMPARE(boundRows(page->projectList()).size(), 2);
    QVERIFY(!page->emptyView()->isVisible());

    const QList<ProjectItemWidget *> rows = boundRows(page->projectList());
    QCOMPARE(rows[0]->nameLabel()->text(), QString("Newer <b>&amp;"));
    QVERIFY(TestSupport::showsAsTyped(rows[0]->nameLabel()));
    QCOMPARE(rows[0]->dateLabel()->text(),
             "Modify Date: " + base.addSecs(3600).toString("yyyy-MM-dd HH:mm:ss"));
    QCOMPARE(rows[1]->nameLabel()->text(), QString("Older"));
    QCOMPARE(thumbnailColor(rows[0]), QColor(Qt::black));
    QCOMPARE(thumbnailColor(rows[1]), QColor(Qt::red));

    // A click on a row opens its project.
    QSignalSpy chosen(page, SIGNAL(openproject(QString)));
    ModalResponder::click(rows[1]);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().toString(), older);
}

void FirstShowWidgetTest::emptyLibraryShowsItsHint()
{
    FirstShowWidget *page = makePage();
    QTRY_VERIFY(page->emptyView()->isVisible());
    QVERIFY(boundRows(page->projectList()).isEmpty());
}

void FirstShowWidgetTest::deletingALibraryProject_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("confirmed") << "Delete" << true;
    QTest::newRow("declined") << "No" << false;
}

void FirstShowWidgetTest::deletingALibraryProject()
{
    QFETCH(QString, answer);
    QFETCH(bool, deleted);
    const QString folder = m_scratch.filePath(QString("delete-") + QTest::currentDataTag());
    const QString path = makeProject(folder + "/Doomed", "Doomed <b>", QColor());
    // Beside the program's files the user keeps a folder and a file of their own.
    const QString inner = folder + "/Doomed/project";
    const QString picture = inner + "/0123456789abcdef0123456789abcdef_thumb.png";
    QVERIFY(TestSupport::writeFile(picture, "png"));
    QVERIFY(TestSupport::writeFile(inner + "/My takes/take 1.mp4", "video"));
    QVERIFY(TestSupport::writeFile(inner + "/notes.txt", "notes"));
    const QString keptFolder = m_scratch.filePath(QString("keep-") + QTest::currentDataTag());
    const QString kept = makeProject(keptFolder, "Kept", QColor());
    QVERIFY(RecentProjectStore::record(kept, QDateTime::fromSecsSinceEpoch(1700000000)));
    QVERIFY(RecentProjectStore::record(path, QDateTime::fromSecsSinceEpoch(1700000100)));
    FirstShowWidget *page = makePage();
    QTRY_COMPARE(boundRows(page->projectList()).size(), 2);

    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText(answer));
    ModalResponder::click(boundRows(page->projectList()).first()->closeButton());
    QVERIFY(responder.allAnswered());
    // The name is shown as it is, not taken as markup.
    QVERIFY(responder.seenTexts().join(" ").contains("Delete the Doomed &lt;b&gt; project"));

    // The description and the program's own files go, the thumbnail strip
    // among them; the user's folder and file stay, and so do the folders
    // that hold them.
    QCOMPARE(!QFileInfo::exists(path), deleted);
    QCOMPARE(!QFileInfo::exists(inner + "/project.tlconf"), deleted);
    QCOMPARE(!QFileInfo::exists(picture), deleted);
    QVERIFY(QFileInfo::exists(inner + "/My takes/take 1.mp4"));
    QVERIFY(QFileInfo::exists(inner + "/notes.txt"));
    QCOMPARE(!QFileInfo::exists(inner + "/0123456789abcdef0123456789abcdef_thumb"), deleted);
    QVERIFY(QFileInfo::exists(kept));
    const QList<ProjectItemWidget *> rows = boundRows(page->projectList());
    QCOMPARE(rows.size(), deleted ? 1 : 2);
    QCOMPARE(rows.last()->nameLabel()->text(), QString("Kept"));
    QCOMPARE(RecentProjectStore::load().size(), deleted ? 1 : 2);
}

void FirstShowWidgetTest::deletingALibraryProjectTakesItsPictures_data()
{
    QTest::addColumn<bool>("usersFileInAStrip");
    QTest::newRow("only the program's pictures") << false;
    QTest::newRow("a strip holding a file of the user's") << true;
}

void FirstShowWidgetTest::deletingALibraryProjectTakesItsPictures()
{
    QFETCH(bool, usersFileInAStrip);
    const QString folder =
        m_scratch.filePath(QString("pictures-%1/Imported").arg(usersFileInAStrip));
    const QString path = makeProject(folder, "Imported", QColor(Qt::red));
    const QString inner = folder + "/project";
    // What importing two videos leaves: per video its first frame, its
    // waveform and its thumbnail strip (a picture every five seconds and the
    // strip's description).
    QStringList strips;
    for (const QString &digest : {QString("0123456789abcdef0123456789abcdef"),
                                  QString("00112233445566778899aabbccddeeff")}) {
        QVERIFY(TestSupport::writeFile(inner + "/" + digest + "_thumb.png", "png"));
        QVERIFY(TestSupport::writeFile(inner + "/" + digest + "_thumb_wav.png", "png"));
        const QString strip = inner + "/" + digest + "_thumb";
        QVERIFY(QDir().mkpath(strip));
        for (int second = 0; second < 20; second += 5) {
            QImage picture(150, 84, QImage::Format_RGB32);
            picture.fill(QColor(second * 10, 90, 160));
            QVERIFY(picture.save(QString("%1/%2.bmp").arg(strip).arg(second), "BMP"));
        }
        QSettings config(strip + "/config", QSettings::IniFormat);
        config.setValue("secondspec", 5);
        config.setValue("count", 4);
        config.setValue("imgwidth", 150);
        config.setValue("imgheight", 84);
        config.sync();
        QCOMPARE(config.status(), QSettings::NoError);
        strips << strip;
    }
    if (usersFileInAStrip)
        QVERIFY(TestSupport::writeFile(strips.last() + "/my cut.mp4", "video"));
    QVERIFY(RecentProjectStore::record(path));
    FirstShowWidget *page = makePage();
    QTRY_COMPARE(boundRows(page->projectList()).size(), 1);

    ModalResponder responder;
    responder.answerNext(ModalResponder::clickButtonWithText("Delete"));
    ModalResponder::click(boundRows(page->projectList()).first()->closeButton());
    QVERIFY(responder.allAnswered());

    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(!QFileInfo::exists(strips.first()));
    // A strip with a file the program did not make is the user's: it stays
    // whole, and with it the folder that holds it.
    const QStringList left =
        QDir(strips.last()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(left, usersFileInAStrip
                       ? QStringList({"0.bmp", "10.bmp", "15.bmp", "5.bmp", "config", "my cut.mp4"})
                       : QStringList());
    QCOMPARE(QDir(inner).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             usersFileInAStrip ? QStringList({"00112233445566778899aabbccddeeff_thumb"})
                               : QStringList());
    QCOMPARE(QFileInfo::exists(inner), usersFileInAStrip);
    // The project's own folder stays, as the user made it.
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(boundRows(page->projectList()).isEmpty());
}

void FirstShowWidgetTest::deletingAProjectBesideAnotherDescriptionKeepsItsFiles_data()
{
    QTest::addColumn<bool>("renamed");
    QTest::newRow("the description renamed in the file manager") << true;
    QTest::newRow("another project's description beside it") << false;
}

void FirstShowWidgetTest::deletingAProjectBesideAnotherDescriptionKeepsItsFiles()
{
    // The library lists "Take"; meanwhile its description is renamed in the
    // file manager (or another project shares its folder). Its "project"
    // folder belongs to the description that stands there: deleting the
    // stale entry leaves it whole.
    QFETCH(bool, renamed);
    const QString folder = m_scratch.filePath(QString("beside-%1/Take").arg(renamed));
    const QString path = makeProject(folder, "Take", QColor(Qt::blue));
    const QString inner = folder + "/project";
    QVERIFY(TestSupport::writeFile(inner + "/project.tlconf",
                                   "[{\"Index\": 0, \"ListID\": 10001, \"ItemList\": "
                                   "[{\"Item\": \"{}\"}]}]"));
    QVERIFY(TestSupport::writeFile(inner + "/project.sttype", "[Main]\nName=Mine\n"));
    QVERIFY(TestSupport::writeFile(inner + "/00112233445566778899aabbccddeeff_thumb.png", "png"));
    QVERIFY(RecentProjectStore::record(path));
    FirstShowWidget *page = makePage();
    QTRY_COMPARE(boundRows(page->projectList()).size(), 1);
    const QString standing = folder + "/Final cut.stproj";
    if (renamed)
        QVERIFY(QFile::rename(path, standing));
    else
        QVERIFY(QFile::copy(path, standing));
    QMap<QString, QByteArray> before;
    for (const QString &name :
         QDir(inner).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        before.insert(name, TestSupport::readFile(inner + "/" + name));
    QVERIFY(before.size() >= 4);

    QVERIFY(deleteFirstRow(page));

    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(QFileInfo::exists(standing));
    QMap<QString, QByteArray> after;
    for (const QString &name :
         QDir(inner).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        after.insert(name, TestSupport::readFile(inner + "/" + name));
    QCOMPARE(after, before);
    QVERIFY(boundRows(page->projectList()).isEmpty());
    QVERIFY(RecentProjectStore::load().isEmpty());
}

void FirstShowWidgetTest::deletingAProjectKeepsWhatALinkOrAMountLeadsTo_data()
{
    // What stands at the deleted project's "project" folder, or at one of
    // its picture strips, leading elsewhere: a link the user made, a folder
    // bound there from the same disk, or from another disk; and whether what
    // it leads to is another project's, or a folder the user keeps. A bound
    // "project" folder is kept too where a look at it, or at the folder that
    // holds it, fails (on a system that marks no mount, the one look that
    // would tell).
    QTest::addColumn<QString>("passage");
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("toAnotherProject");
    QTest::addColumn<QString>("unreadable");
    QTest::addColumn<bool>("mountsUnmarked");
    QTest::newRow("a link to another project's folder") << "link"
                                                        << "project" << true << QString() << false;
    QTest::newRow("a link to a folder of the user's elsewhere")
        << "link"
        << "project" << false << QString() << false;
    QTest::newRow("another project's folder bound there")
        << "bind"
        << "project" << true << QString() << false;
    QTest::newRow("another project's folder on another disk bound there")
        << "disk"
        << "project" << true << QString() << false;
    QTest::newRow("another project's picture strip bound over one of its strips")
        << "bind" << kStrip << true << QString() << false;
    QTest::newRow("another project's folder bound there, its holder unreadable")
        << "bind"
        << "project" << true << "holder" << false;
    QTest::newRow("another project's folder bound there, its holder unreadable, mounts unmarked")
        << "bind"
        << "project" << true << "holder" << true;
    QTest::newRow("another project's folder bound there, unreadable itself")
        << "bind"
        << "project" << true << "itself" << false;
}

void FirstShowWidgetTest::deletingAProjectKeepsWhatALinkOrAMountLeadsTo()
{
    QFETCH(QString, passage);
    QFETCH(QString, place);
    QFETCH(bool, toAnotherProject);
    QFETCH(QString, unreadable);
    QFETCH(bool, mountsUnmarked);
    if (passage != "link" && !DiskFaults::inOwnMountNamespace())
        QSKIP("needs a mount namespace of the test's own to mount folders");
    const QString root =
        m_scratch.filePath("elsewhere-" + QString(QTest::currentDataTag()).replace(' ', '-'));
    QVERIFY(QDir().mkpath(root));
    // The other project lives on a disk of its own for the row that binds
    // from another disk.
    std::unique_ptr<DiskFaults::SmallDisk> disk;
    const QString otherRoot = passage == "disk" ? root + "/disk" : root;
    if (passage == "disk") {
        QVERIFY(QDir().mkpath(otherRoot));
        disk = std::make_unique<DiskFaults::SmallDisk>(otherRoot, 16 << 20);
        if (!disk->isMounted())
            QSKIP(qPrintable(disk->failure()));
    }

    // The other project, saved by the program with its subtitles, then given
    // what importing a video leaves (its first frame, its waveform and its
    // picture strip) and what a killed write of the program left.
    const QString otherFolder = otherRoot + "/Other";
    MediaTest::MediaFixture timeline(otherFolder);
    timeline.fillSubtitleRow({"First words", "Last words"});
    const QStringList subtitles = timeline.subtitleRow();
    ProjectConfig saved;
    QVERIFY(saved.NewProject(otherRoot, "Other"));
    QCOMPARE(saved.projectFolder(), otherFolder);
    QVERIFY2(saved.SaveProject(false), qPrintable(saved.lastError()));
    const QString other = saved.descriptionFile();
    const QString behind =
        toAnotherProject ? otherFolder + "/" + place : root + "/elsewhere/Take's files";
    // The pictures and the leftover go to the other project, or for a link
    // to a folder of the user's, there, named as the program names them.
    for (const QString &file : {QString("project/00112233445566778899aabbccddeeff_thumb.png"),
                                QString("project/00112233445566778899aabbccddeeff_thumb_wav.png"),
                                QString(kStrip + "/0.bmp"), QString(kStrip + "/config"),
                                QString("project/.project.tlconf.halcrest-4e5f6a7b.tmp")}) {
        const QString to = toAnotherProject ? otherFolder + "/" + file
                                            : behind + file.mid(QString("project").size());
        QVERIFY(
            TestSupport::writeFile(to, "behind the " + passage.toUtf8() + ": " + file.toUtf8()));
    }
    if (!toAnotherProject)
        QVERIFY(TestSupport::writeFile(behind + "/project.tlconf", "[]"));

    // The deleted project: its description, and for a strip bound over one
    // of its strips, the program's files of its own beside it.
    const QString folder = root + "/Take";
    const QString path = folder + "/Take.stproj";
    QVERIFY(TestSupport::writeFile(path, "[General]\nName=Take\n"));
    if (place == kStrip) {
        QVERIFY(TestSupport::writeFile(folder + "/project/project.tlconf", "[]"));
        QVERIFY(TestSupport::writeFile(
            folder + "/project/ffeeddccbbaa99887766554433221100_thumb.png", "png"));
    }
    const QString at = folder + "/" + place;
    std::unique_ptr<DiskFaults::BoundFolder> bound;
    if (passage == "link") {
        QVERIFY(QFile::link(behind, at));
    } else {
        QVERIFY(QDir().mkpath(at));
        bound = std::make_unique<DiskFaults::BoundFolder>(behind, at);
        if (!bound->isMounted())
            QSKIP(qPrintable(bound->failure()));
    }
    const auto contents = [](const QString &from) {
        QMap<QString, QByteArray> found;
        QDirIterator entries(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QString entry = entries.next();
            found.insert(QDir(from).relativeFilePath(entry),
                         entries.fileInfo().isDir() ? QByteArray() : TestSupport::readFile(entry));
        }
        return found;
    };
    const QMap<QString, QByteArray> otherBefore = contents(otherFolder);
    const QMap<QString, QByteArray> behindBefore = contents(behind);
    QVERIFY(otherBefore.contains("project/project.tlconf"));
    QVERIFY(behindBefore.contains(place == kStrip ? "0.bmp" : "project.tlconf"));
    QCOMPARE(contents(at), behindBefore);
    // The deleted project is the newest in the library, the other one below it.
    QVERIFY(RecentProjectStore::record(path, QDateTime::currentDateTime().addSecs(3600)));
    FirstShowWidget *page = makePage();
    QTRY_COMPARE(boundRows(page->projectList()).size(), 2);

    // What leads elsewhere in place of the "project" folder is named in the
    // log, and so is a folder that may be a mount point, with the reason.
    const bool cannotTell = unreadable == "itself" || mountsUnmarked;
    if (cannotTell)
        QTest::ignoreMessage(QtWarningMsg, qPrintable("project: cannot tell whether " + at +
                                                      " is a mount point (" + std::strerror(EIO) +
                                                      "); nothing removed through it"));
    else if (place == "project")
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QString("project: nothing removed through the %1 %2")
                                            .arg(passage == "link" ? "link" : "mount point", at)));
    {
        std::unique_ptr<SystemCallFaults::StatFails> failing;
        if (!unreadable.isEmpty())
            failing = std::make_unique<SystemCallFaults::StatFails>(
                unreadable == "holder" ? folder : at, EIO);
        std::unique_ptr<SystemCallFaults::MountRootsUnmarked> unmarked;
        if (mountsUnmarked)
            unmarked = std::make_unique<SystemCallFaults::MountRootsUnmarked>();
        QVERIFY(deleteFirstRow(page));
    }
    // The description goes, and with it the program's own files beside the
    // strip; the link or the mount stays, and nothing behind it goes.
    QVERIFY(!QFileInfo::exists(path));
    if (passage == "link")
        QCOMPARE(QFileInfo(at).symLinkTarget(), behind);
    if (place == kStrip)
        QCOMPARE(QDir(folder + "/project")
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({QFileInfo(at).fileName()}));
    QCOMPARE(contents(behind).keys(), behindBefore.keys());
    QCOMPARE(contents(behind), behindBefore);
    QCOMPARE(contents(at), behindBefore);
    QCOMPARE(contents(otherFolder), otherBefore);
    QCOMPARE(RecentProjectStore::load().size(), 1);

    // The other project stays in the library and opens whole: every
    // subtitle of its track lists is on the row again.
    const QList<ProjectItemWidget *> rows = boundRows(page->projectList());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->nameLabel()->text(), QString("Other"));
    timeline.subtitleLine()->removeAllTrackItems();
    QVERIFY(timeline.subtitleRow().isEmpty());
    ProjectConfig opened;
    QVERIFY2(opened.OpenProject(other), qPrintable(opened.lastError()));
    QTRY_VERIFY(!timeline.subtitleLine()->isLoading());
    QCOMPARE(timeline.subtitleRow(), subtitles);
    QCOMPARE(opened.unplacedRecords(), QStringList());
    QCOMPARE(opened.missingMediaFiles(), QStringList());
}

int main(int argc, char *argv[])
{
    // Before the first thread: the folders the tests mount are their own.
    DiskFaults::enterOwnMountNamespace();
    QApplication application(argc, argv);
    FirstShowWidgetTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_firstshowwidget.moc"
