/*
 * Exercises ProjectConfig end to end: new and untitled projects, the track-list and description
 * files a save writes, saves done at once or in the background, Save As that moves or copies a
 * project, and opening projects back. Most cases also force failures and check that a failed save
 * or Save As leaves the old project and the target as they were. The failures come from read-only
 * modes, file-size limits, small tmpfs mounts made with unshare, system calls refused by
 * SystemCallFaults, and the helper program projectsaver killed part way, sometimes at each traced
 * system call in turn. The helpers in the anonymous namespace plant files, take byte-for-byte
 * snapshots of folders and run background saves to completion. The engine's two timelines are made
 * once in initTestCase and shared by every case. init empties them and the recent-project store
 * before each case, so no case sees another's items or saves.
 */
#include "app/project/ProjectConfig.h"
#include "app/project/RecentProjectStore.h"
#include "app/project/SaveAsMark.h"
#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "common/WholeFile.h"
#include "engine/CItemBaseInterface.h"
#include "engine/CItemlistInterface.h"
#include "engine/CMediaManagerInterface.h"
#include "engine/CVideoItemInterface.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "style/AttrabuteProfileWidget.h"
#include "style/AttrabuteWidget.h"
#include "style/ProfileItemData.h"
#include "widgets/ModalResponder.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <cjson/cJSON.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

#include "../common/OtherWriter.h"
#include "../common/SystemCallFaults.h"
#include "TestMainWindowServices.h"
#include "TestSupport.h"

using MyQtCustom::QCommonUtils;
using VESDKManager::CItemlistInterface;
using VESDKManager::CMediaManagerInterface;

namespace {

using TestSupport::readFile;

// Makes the file's folder first, so callers can write deep paths in one call. QVERIFY here only
// returns from this helper: a failed open records the failure, but the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    // The result is ignored; if the folder cannot be made, the open below fails and QVERIFY
    // reports it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A text as a JSON string literal, escaped the way the track-list file
// stores the item texts.
QByteArray jsonString(const std::string &text)
{
    // Only the quote, the backslash and three control characters are escaped. For example, the
    // text a"b becomes "a\"b" with the outer quotes added.
    QByteArray quoted = "\"";
    // Walking bytes as unsigned char lets each byte of a multi-byte UTF-8 sequence fall through to
    // the default case unchanged, so non-ASCII text is copied as is.
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\t':
            quoted += "\\t";
            break;
        case '\r':
            quoted += "\\r";
            break;
        default:
            quoted += char(c);
        }
    }
    return quoted + "\"";
}

// The number of "Item" texts the track-list file holds, -1 when it is not
// the array a save writes.
int savedItemCount(const QString &tracksFile)
{
    // Reads the whole file. The parse below is given the length, so it does not depend on a
    // terminating NUL.
    const QByteArray text = readFile(tracksFile);
    cJSON *root = cJSON_ParseWithLength(text.constData(), size_t(text.size()));
    // Stays -1 when the text does not parse (a null root) or when its top level is an object
    // instead of an array. A cut-short file therefore never counts as a save.
    int count = -1;
    if (cJSON_IsArray(root)) {
        count = 0;
        QList<QString> items;
        // Json2ItemList appends to the same list for every top-level object, so the result adds up
        // all lists. One video and three subtitles give 4.
        for (const cJSON *list = root->child; list; list = list->next)
            ProjectConfig::Json2ItemList(cJSON_GetObjectItemCaseSensitive(list, "ItemList"), items);
        count = items.size();
    }
    // Deleting a null root, left by a failed parse, does nothing in cJSON.
    cJSON_Delete(root);
    return count;
}

// Every entry below `folder` (hidden ones too) with the bytes of each file;
// a folder is listed with no bytes.
QMap<QString, QByteArray> folderContents(const QString &folder)
{
    // Keys are paths relative to `folder` and QMap keeps them sorted. Two snapshots compare equal
    // only when the same entries hold the same bytes.
    QMap<QString, QByteArray> contents;
    // Hidden and System take in dot-files, named pipes and sockets too. The leftover and Save As
    // checks depend on seeing them.
    QDirIterator entries(folder,
                         QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QFileInfo entry = entries.fileInfo();
        // A folder maps to an empty array, so a snapshot also records empty folders that a save
        // made or left behind.
        contents.insert(QDir(folder).relativeFilePath(path),
                        entry.isDir() ? QByteArray() : readFile(path));
    }
    return contents;
}

// Copies a folder and everything in it.
bool copyTree(const QString &from, const QString &to)
{
    // Used to keep a pristine copy of a project and to restore it between kill runs.
    QDirIterator entries(from,
                         QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QString copy = to + "/" + QDir(from).relativeFilePath(path);
        // Each file's folder is made as well, so the copy works whatever order the iterator visits
        // parents and children in.
        const bool copied =
            entries.fileInfo().isDir()
                ? QDir().mkpath(copy)
                : QDir().mkpath(QFileInfo(copy).absolutePath()) && QFile::copy(path, copy);
        // Stops at the first failure and leaves whatever was copied so far; callers treat false as
        // a failed test.
        if (!copied)
            return false;
    }
    return true;
}

// A picture that compresses badly: its PNG is about as large as its pixels.
QImage noisePicture(int side)
{
    // RGB32 keeps every pixel at four bytes. At side 48 that is 2304 random colours, which PNG
    // cannot shrink much.
    QImage picture(side, side, QImage::Format_RGB32);
    // A fixed starting state draws the same pixels on every call, so file sizes measured in one
    // run hold for the next.
    quint32 state = 2463534242u;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // A 32-bit xorshift step; each pixel takes the next state.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // The top byte is forced to full alpha, so only the colour bits are random.
            picture.setPixel(x, y, state | 0xff000000u);
        }
    }
    return picture;
}

// A media's thumbnail strip as an import leaves it: a picture for every five
// seconds and the strip's description.
void writeThumbnailStrip(const QString &folder, int pictures)
{
    // The pictures are named by their second: with 3 pictures, 0.bmp, 5.bmp and 10.bmp.
    QVERIFY(QDir().mkpath(folder));
    for (int i = 0; i < pictures; ++i) {
        QImage picture(150, 84, QImage::Format_RGB32);
        // The red channel changes with `i`, so each picture's bytes differ and a copy can be
        // checked picture by picture.
        picture.fill(QColor(40 * i, 90, 160));
        QVERIFY(picture.save(QString("%1/%2.bmp").arg(folder).arg(i * 5), "BMP"));
    }
    // QSettings writes the file when it is destroyed at the end of this function, so the strip is
    // complete once the call returns.
    QSettings config(folder + "/config", QSettings::IniFormat);
    config.setValue("secondspec", 5);
    config.setValue("count", pictures);
    config.setValue("imgwidth", 150);
    config.setValue("imgheight", 84);
}

// A strip folder's path below the project folder. It ends with a slash, so kStrip + name is a file
// inside the strip.
const QString kStrip = "project/0123456789abcdef0123456789abcdef_thumb/";

// What writes of the program leave in the folder of the project `name` when
// they are killed, by their paths below it; the strip they were written
// into is there too.
QStringList plantLeftovers(const QString &folder, const QString &name)
{
    // Each name is hidden and ends in .tmp: the final file's name with a tag between. One sits
    // beside the description, one in the project folder and two in the strip.
    const QStringList leftovers = {"." + name + ".stproj.halcrest-0a1b2c3d.tmp",
                                   "project/.project.tlconf.halcrest-4e5f6a7b.tmp",
                                   kStrip + ".config.halcrest-8c9d0e1f.tmp",
                                   kStrip + ".7.bmp.halcrest-0f1e2d3c.tmp"};
    for (const QString &leftover : leftovers)
        writeFile(folder + "/" + leftover, "left");
    // The strip's real files are planted beside its temporaries, so the strip is a real one and
    // not just leftovers. Only the leftovers are returned, because only they may be removed.
    writeFile(folder + "/" + kStrip + "0.bmp", "picture");
    // A minimal strip description, so the strip folder looks like one an import wrote.
    writeFile(folder + "/" + kStrip + "config", "[General]\ncount=1\n");
    return leftovers;
}

// Files and folders a user keeps beside a project, many of them named much
// like what the program writes, or wrote once.
QMap<QString, QByteArray> plantUsersFiles(const QString &folder, const QString &name)
{
    QMap<QString, QByteArray> files;
    // The names differ from the planted leftovers in small ways: an uppercase tag, a tag that is
    // not eight lowercase hex digits, another suffix, extra dots, or a folder in place of a file.
    // A cleanup that matched too loosely would delete one of them and fail the byte comparison.
    for (const QString &path : {name + ".stproj.bak",
                                name + ".stproj.backup",
                                name + ".stproj.before",
                                name + ".stproj.edited.backup",
                                name + ".stproj.AbCdEf",
                                name + ".stproj.AbCdEf.GhIjKl",
                                name + ".stproj.AbCdEf.lock",
                                name + ".stproj.AbCdEf.txt",
                                "." + name + ".stproj.halcrest-0A1B2C3D.tmp",
                                QString(".project-notes/mine.txt"),
                                QString(".project-assets/logo.png"),
                                QString(".project-backup/old.stproj"),
                                QString(".project-2019ab/a.mp4"),
                                QString(".project-a1B2c3/project.tlconf"),
                                QString(".notes.halcrest-abcdefgh.tmp/todo.txt"),
                                QString("project/.notes.halcrest-draft.tmp"),
                                QString("project/project.tlconf.AbCdE"),
                                QString("project/project.tlconf.XyZabc"),
                                QString("project/project.tlconf.backup"),
                                QString("project/project.sttype.before"),
                                QString("project/project.tlconf.v2"),
                                QString("project/7.bmp.part"),
                                QString("project/config.AbCdEf"),
                                QString("project/.project-photos/holiday.jpg")}) {
        // Each file holds its own path, so a file swapped or moved by a cleanup is caught as well
        // as one deleted.
        files.insert(path, "mine: " + path.toUtf8());
        writeFile(folder + "/" + path, files.value(path));
    }
    return files;
}

// Saves `project` in the background and waits until the save is reported:
// whether it was written, and `error`, when given, the reason when not.
bool saveInBackground(ProjectConfig &project, QString *error = nullptr)
{
    // Stays false unless the report arrives before waitForSaves returns.
    bool saved = false;
    // No receiver object is given. The callback captures locals by reference, which is valid only
    // because waitForSaves below blocks until the save is reported.
    project.SaveProjectInBackground(nullptr, [&](bool written, const QString &why) {
        saved = written;
        if (error)
            *error = why;
    });
    // Callers rely on the report having run when this returns, so `saved` and `error` are final
    // here.
    project.waitForSaves();
    return saved;
}

bool isRecentProject(const QString &description)
{
    // Reads the store anew on each call, so a save made since the last call is seen.
    const QList<RecentProjectItem> projects = RecentProjectStore::load();
    // Matches the stored path exactly against the description's path, so a project listed under
    // another spelling of the path does not count.
    return std::any_of(projects.begin(), projects.end(), [&](const RecentProjectItem &project) {
        return project.path == description;
    });
}

} // namespace

// Qt Test runs each private slot as a case. A slot ending in _data supplies its rows, and the case
// runs once per row, after init().
class ProjectConfigTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void newUntitledProjectLayout();
    void trackListFileText();
    void descriptionValues();
    void iconDataFromTheMainVideo();
    void saveAs_data();
    void saveAs();
    void saveAsOntoAnExistingProject();
    void saveAsThatCannotCopyAPictureFails_data();
    void saveAsThatCannotCopyAPictureFails();
    void untitledSaveAsThatFailsPartWayLeavesTheProject_data();
    void untitledSaveAsThatFailsPartWayLeavesTheProject();
    void untitledSaveAsLeavesOnlyTheUsersFilesBehind();
    void closeDeletesOnlyWhatTheProgramMade_data();
    void closeDeletesOnlyWhatTheProgramMade();
    void closingAProjectWithItemsSaves();
    void saveIntoAReadOnlyFolderFails_data();
    void saveIntoAReadOnlyFolderFails();
    void backgroundSavesAreWrittenInTurnAndReportedOnceWritten();
    void closingWhileASaveIsWrittenLeavesNothingBehind();
    void savesQueuedBeforeTheWaitAreWrittenInTurnByTheWriter();
    void aSaveAskedForWhileASaveIsReportedIsWaitedFor();
    void onlyAWrittenSaveIsARecentProject_data();
    void onlyAWrittenSaveIsARecentProject();
    void killedSaveLeavesThePreviousProject();
    void openRefusesUnreadableFiles_data();
    void openRefusesUnreadableFiles();
    void openReadsIdentityBack();
    void styleCopyFollowsTheCurrentProfile();
    void withoutProfileTheStyleCopyStays();
    void aStyleEditThatCannotBeSavedSaysWhy();
    void thumbnailsStayInsideTheProject_data();
    void thumbnailsStayInsideTheProject();
    void saveOnAFullDiskIsWholeOrFails_data();
    void saveOnAFullDiskIsWholeOrFails();
    void saveAsOntoAProjectFolderWithoutDescription_data();
    void saveAsOntoAProjectFolderWithoutDescription();
    void saveAsRetriedAfterItWasKilledSucceeds();
    void saveAsThatCannotCopySaysWhy_data();
    void saveAsThatCannotCopySaysWhy();
    void aFolderThatCannotBeMadeSaysWhy_data();
    void aFolderThatCannotBeMadeSaysWhy();
    void aFullRuntimeFolderFailsNoSave();
    void saveAsWhereFolderRenamesLoseFiles_data();
    void saveAsWhereFolderRenamesLoseFiles();
    void saveAsBesideAnotherProject_data();
    void saveAsBesideAnotherProject();
    void leftoversOfKilledWritesGo_data();
    void leftoversOfKilledWritesGo();
    void saveAsRetriedAfterAKillAtEveryStepLandsWhereAsked_data();
    void saveAsRetriedAfterAKillAtEveryStepLandsWhereAsked();
    void savesWhereNoThreadCanStart_data();
    void savesWhereNoThreadCanStart();
    void saveAsNeverWritesThroughALinkLeftAtThePlace_data();
    void saveAsNeverWritesThroughALinkLeftAtThePlace();
    void saveAsInsideTheProjectsOwnFolderIsRefused_data();
    void saveAsInsideTheProjectsOwnFolderIsRefused();
    void saveAsCopiesNoPipeNorSocket_data();
    void saveAsCopiesNoPipeNorSocket();
    void aFailedSaveAsLeavesTheFoldersItDidNotMake_data();
    void aFailedSaveAsLeavesTheFoldersItDidNotMake();
    void saveAsKeepsClearOfAFirstSaveBeingWritten_data();
    void saveAsKeepsClearOfAFirstSaveBeingWritten();
    void twoSaveAsIntoOnePlaceAtOnceBothSucceed_data();
    void twoSaveAsIntoOnePlaceAtOnceBothSucceed();

private:
    // One save of saveSweptProject and what it left.
    struct SweptSave
    {
        // The result of the save or SaveProjectTo call.
        bool done = false;
        // lastError() right after the attempt; checked only when `done` is false.
        QString error;
        // The project's identity, which a reopened successful save must keep.
        QString uuid;
        QString oldFolder;
        // Where the description was before the attempt; a failed attempt must leave it openable.
        QString oldDescription;
        // Snapshot of the old folder taken just before the attempt; a failure must leave it byte
        // for byte.
        QMap<QString, QByteArray> before;
        // An empty folder made for the Save As rows; a failed move or copy must leave it empty.
        QString target;
        // projectFolder() after the attempt; a failure must leave it at oldFolder.
        QString folderAfter;
        // Where the project is expected on success: the old folder for a plain save, the target
        // otherwise.
        QString newFolder;
        QString newDescription;
    };

    void addSubtitles(int count);
    void resetEngine();
    // A project "Mine" in the scratch folder `folder` (an untitled one for
    // none), saved with `subtitles` subtitles, then given a picture strip of
    // `pictures`.
    void saveProjectWithStrip(ProjectConfig *project, const QString &folder, int subtitles,
                              int pictures);
    // A project saved once and edited since, saved again ("save") or saved
    // as another ("move" for an untitled one, "copy" for a named one) while
    // no file may grow past `limit` bytes (0: no limit).
    void saveSweptProject(const QString &operation, int subtitles, unsigned long long limit,
                          SweptSave *result);

    // Made once in initTestCase and shared by every case. resetEngine empties it between cases.
    CItemlistInterface *m_videoList = nullptr;
    CItemlistInterface *m_subtitleList = nullptr;
    // Shared by all cases for the whole run, so each case builds its paths from its own prefix or
    // data tag to keep clear of the others.
    QTemporaryDir m_scratch;
};

void ProjectConfigTest::initTestCase()
{
    // Resources first: the skin file set below is read from them.
    halcrestInitResources();
    // The settings path and the SoftName value the description stores both come from these names.
    QCommonUtils::InitName("Velmorin", "Halcrest");
    g_AppDirPath = TestSupport::appDir();
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
    QVERIFY(m_scratch.isValid());
    auto *manager = CMediaManagerInterface::getInstance();
    // The list IDs set here appear in the expected track-list text in trackListFileText, and the
    // first list added is written first.
    m_videoList = manager->addTimeLine();
    m_videoList->setListID(100);
    m_subtitleList = manager->addTimeLine();
    m_subtitleList->setListID(10001);
}

void ProjectConfigTest::init()
{
    // The list shows only the newest projects, to the second: each test
    // starts with none, so that the earlier tests' saves cannot crowd it.
    QFile::remove(RecentProjectStore::databasePath());
    // The lists are engine-wide, so items added by the previous case would otherwise be saved by
    // this one.
    resetEngine();
}

void ProjectConfigTest::addSubtitles(int count)
{
    // Item i runs from 2,000,000·i to 2,000,000·i + 1,000,000 in the engine's time units, so items
    // never overlap. For example, i = 2 gives 4,000,000 to 5,000,000.
    for (int i = 0; i < count; ++i)
        m_subtitleList->AddSubTitleItem("Line " + std::to_string(i), i * 2000000LL,
                                        i * 2000000LL + 1000000LL);
}

void ProjectConfigTest::newUntitledProjectLayout()
{
    ProjectConfig project;
    // An empty folder and name ask for an untitled project under the projects root.
    QVERIFY(project.NewProject(QString(), QString()));
    const QString root = QCommonUtils::GetDocumentPath(QString()) + "/projects";
    QCOMPARE(ProjectConfig::projectsRoot(), root);
    QCOMPARE(QFileInfo(project.projectFolder()).absolutePath(), root);
    // An untitled project is named by its creation time to the second, fourteen digits.
    QVERIFY(QRegularExpression("^[0-9]{14}$").match(project.projectName()).hasMatch());
    QCOMPARE(QFileInfo(project.projectFolder()).fileName(), project.projectName());
    // Only the empty "project" sub-folder until the first save.
    QCOMPARE(QDir(project.projectFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"project"});
    // The empty "project" folder is the only entry at first, so closing a never-saved project can
    // tell the folder apart from one a user filled.
    QVERIFY(QDir(project.projectFolder() + "/project").isEmpty());
    // Name, identity and creation date come from one clock reading.
    const QDateTime created = QDateTime::fromString(project.createDate(), "yyyy-MM-dd HH:mm:ss");
    QVERIFY(created.isValid());
    QCOMPARE(created.toString("yyyyMMddHHmmss"), project.projectName());
    // The identity is the MD5 of name and creation date, so the same clock reading yields all
    // three.
    QCOMPARE(project.uuid(),
             QCommonUtils::GetStringMD5(project.projectName() + project.createDate()));

    // A second untitled project begun in the same second gets a folder of its own.
    ProjectConfig second;
    // Both projects are made within the same second, so the name alone would clash; the folders
    // must still differ.
    QVERIFY(second.NewProject(QString(), QString()));
    QVERIFY(second.projectFolder() != project.projectFolder());
}

void ProjectConfigTest::trackListFileText()
{
    addSubtitles(3);
    ProjectConfig project;
    QVERIFY(project.NewProject(m_scratch.filePath("tracks"), "Tracks"));
    // false: a save that does not close the project, unlike SaveProject(true) in the close cases.
    QVERIFY(project.SaveProject(false));

    // cJSON's formatted print: the video list comes first and, being empty, has no ItemList key;
    // the subtitle list follows with its items.
    QByteArray expected = "[{\n"
                          "\t\t\"Index\":\t0,\n"
                          "\t\t\"ListID\":\t100\n"
                          "\t}, {\n"
                          "\t\t\"Index\":\t1,\n"
                          "\t\t\"ListID\":\t10001,\n"
                          "\t\t\"ItemList\":\t[";
    QStringList itemTexts;
    int index = 0;
    // The item texts come from the engine, so the expected file follows the engine's own format
    // and not one fixed here.
    for (VESDKManager::CItemBaseInterface *item : *m_subtitleList->getItemList()) {
        if (index++ > 0)
            expected += ", ";
        // Each item is stored as a string holding the engine's JSON text, so its quotes appear
        // escaped in the file.
        expected += "{\n\t\t\t\t\"Item\":\t" + jsonString(item->getItem4Json()) + "\n\t\t\t}";
        itemTexts << QString::fromStdString(item->getItem4Json());
    }
    expected += "]\n\t}]";
    QCOMPARE(readFile(project.timeLineConfigFile()), expected);

    // The texts read back are the engine's item texts, unchanged.
    const QByteArray text = readFile(project.timeLineConfigFile());
    // A QByteArray's data is always NUL-terminated, so the length-free parse is enough here.
    cJSON *root = cJSON_Parse(text.constData());
    QList<QString> readBack;
    ProjectConfig::Json2ItemList(
        cJSON_GetObjectItemCaseSensitive(cJSON_GetArrayItem(root, 1), "ItemList"), readBack);
    cJSON_Delete(root);
    QCOMPARE(QStringList(readBack), itemTexts);

    // A disabled list is left out and the written objects are counted anew.
    m_videoList->SetListisDisabled(true);
    const QByteArray withoutVideo = project.TimeLineConfigText();
    m_videoList->SetListisDisabled(false);
    // With the video list left out, the subtitle list is numbered 0: indices count the written
    // objects, not the engine's lists.
    QVERIFY(withoutVideo.startsWith("[{\n\t\t\"Index\":\t0,\n\t\t\"ListID\":\t10001,"));
}

void ProjectConfigTest::descriptionValues()
{
    addSubtitles(1);
    ProjectConfig project;
    // The name mixes non-ASCII, quotes and a "%2" marker, to catch escaping or argument
    // substitution on the way to the INI file.
    QVERIFY(project.NewProject(m_scratch.filePath("described"), "Näme 'x' %2"));
    // One second back, because ModifyDate is stored to the second and may round below the current
    // time.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QVERIFY(project.SaveProject(false));
    QVERIFY(project.lastError().isEmpty());

    const QSettings description(project.descriptionFile(), QSettings::IniFormat);
    QCOMPARE(description.value("SoftName").toString(), QString("Velmorin Halcrest"));
    QCOMPARE(description.value("SoftVersion").toString(), QString("1.0.41"));
    QCOMPARE(description.value("Platform").toString(), QString("Linux"));
    QCOMPARE(description.value("Name").toString(), QString("Näme 'x' %2"));
    QCOMPARE(description.value("UUID").toString(), project.uuid());
    QCOMPARE(description.value("CreateDate").toString(), project.createDate());
    const QDateTime modified =
        QDateTime::fromString(description.value("ModifyDate").toString(), "yyyy-MM-dd HH:mm:ss");
    // The milliseconds are dropped from the bound too. A `before` of 12:00:04.700 accepts a
    // ModifyDate of 12:00:04.
    QVERIFY(modified >= before.addMSecs(-before.time().msec()));
    QVERIFY(modified <= QDateTime::currentDateTime());
    // No main video is set, so no icon is written.
    QVERIFY(!description.contains("IconData"));

    // The save also lists the project among the recent ones.
    QVERIFY(isRecentProject(project.descriptionFile()));
}

void ProjectConfigTest::iconDataFromTheMainVideo()
{
    ProjectConfig project;
    QVERIFY(project.NewProject(m_scratch.filePath("icon"), "Icon"));
    // A fresh video item, added to the video list and made the main video below. Its thumbnail
    // path points inside the project folder.
    VESDKManager::CVideoItemInterface *video = VESDKManager::CVideoItemInterface::newInstance();
    const QString thumbnail = project.projectFolder() + "/project/0123_thumb.png";
    video->setThumbName(thumbnail.toStdString());
    m_videoList->AddItem(video);
    CMediaManagerInterface::getInstance()->setMainVideoItem(video);
    auto iconData = [&] {
        return QSettings(project.descriptionFile(), QSettings::IniFormat)
            .value("IconData")
            .toString();
    };

    // No thumbnail file yet: no icon.
    QVERIFY(project.SaveProject(false));
    // The thumbnail file does not exist yet, so the save writes no icon and still succeeds.
    QVERIFY(iconData().isEmpty());

    QImage red(16, 9, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(thumbnail));
    QVERIFY(project.SaveProject(false));
    const QString icon = iconData();
    // The icon is stored as a PNG data URL. The part after the first comma is base64.
    QVERIFY(icon.startsWith("data:image/png;base64,"));
    const QImage decoded =
        QImage::fromData(QByteArray::fromBase64(icon.section(',', 1).toLatin1()), "PNG");
    QCOMPARE(decoded.size(), QSize(16, 9));
    QCOMPARE(decoded.pixelColor(3, 3), QColor(Qt::red));

    // Once written, the icon stays even when the picture changes.
    QImage blue(8, 8, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QVERIFY(blue.save(thumbnail));
    QVERIFY(project.SaveProject(false));
    // The blue 8×8 picture is ignored: the stored icon stays the red one.
    QCOMPARE(iconData(), icon);
}

void ProjectConfigTest::saveAs_data()
{
    QTest::addColumn<bool>("untitled");
    QTest::addColumn<QString>("targetKind");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<bool>("expectMoved");
    QTest::addColumn<bool>("expectSubFolder");

    // The extension is matched without regard to case and dropped, giving "Clip"; an untitled
    // project is moved, not copied.
    QTest::newRow("untitled into an empty folder moves") << true << "empty"
                                                         << "Clip.STPROJ"
                                                         << "Clip" << true << false;
    QTest::newRow("named project is copied") << false << "empty"
                                             << "Copy.stproj"
                                             << "Copy" << false << false;
    // Only the last ".stproj" goes, so "a.b" keeps its inner dot. A target already holding files
    // gets a folder named after the project.
    QTest::newRow("a folder holding files gets a sub-folder") << true << "holding"
                                                              << "a.b.stproj"
                                                              << "a.b" << true << true;
    // The target is the untitled folder itself. The project cannot move onto itself, so it is
    // copied into a sub-folder there.
    QTest::newRow("into the untitled folder itself copies") << true << "own"
                                                            << "Inside.stproj"
                                                            << "Inside" << false << true;
}

void ProjectConfigTest::saveAs()
{
    QFETCH(bool, untitled);
    QFETCH(QString, targetKind);
    QFETCH(QString, fileName);
    QFETCH(QString, expectedName);
    QFETCH(bool, expectMoved);
    QFETCH(bool, expectSubFolder);

    addSubtitles(2);
    ProjectConfig project;
    if (untitled)
        QVERIFY(project.NewProject(QString(), QString()));
    else
        QVERIFY(project.NewProject(m_scratch.filePath("named"), "Demo"));
    QVERIFY(project.SaveProject(false));
    // A file named like a media picture, to check that Save As takes the program's pictures along.
    writeFile(project.projectFolder() + "/project/0123456789abcdef0123456789abcdef_thumb.png",
              "picture");
    const QString oldFolder = project.projectFolder();
    const QString oldDescription = project.descriptionFile();
    const QString uuid = project.uuid();
    const QString created = project.createDate();

    // One target per row, so rows do not see each other's results.
    QString target = m_scratch.filePath("target-" + QString(QTest::currentDataTag()));
    if (targetKind == "own")
        target = oldFolder;
    // For the "own" row the folder exists already and mkpath just succeeds.
    QDir().mkpath(target);
    if (targetKind == "holding")
        writeFile(target + "/holiday.mp4", "video");

    // Identity and creation date must survive both the move and the copy, as the checks below
    // show.
    QVERIFY(project.SaveProjectAs(target + "/" + fileName));
    const QString expectedFolder = expectSubFolder ? target + "/" + expectedName : target;
    QCOMPARE(project.projectName(), expectedName);
    QCOMPARE(project.projectFolder(), expectedFolder);
    QCOMPARE(project.uuid(), uuid);
    QCOMPARE(project.createDate(), created);
    QVERIFY(QFileInfo::exists(expectedFolder + "/" + expectedName + ".stproj"));
    QCOMPARE(savedItemCount(project.timeLineConfigFile()), 2);
    // The media's pictures travel with the project.
    QVERIFY(
        QFileInfo::exists(expectedFolder + "/project/0123456789abcdef0123456789abcdef_thumb.png"));
    // A moved project leaves neither description nor folder behind; a copied one leaves both.
    QCOMPARE(QFileInfo::exists(oldDescription), !expectMoved);
    QCOMPARE(QFileInfo::exists(oldFolder), !expectMoved);
    // The folder remembered for the next Save As dialog is the parent of the new project folder.
    // For the "holding" row, target/a.b gives target.
    QCOMPARE(QCommonUtils::GetUserUsedPath("lastsaveasfolder"),
             QFileInfo(expectedFolder).absolutePath());
    if (targetKind == "holding")
        QCOMPARE(readFile(target + "/holiday.mp4"), QByteArray("video"));
}

void ProjectConfigTest::saveAsOntoAnExistingProject()
{
    addSubtitles(1);
    ProjectConfig project;
    QVERIFY(project.NewProject(m_scratch.filePath("existing-source"), "Mine"));
    QVERIFY(project.SaveProject(false));
    const QString target = m_scratch.filePath("existing-target");
    // The target folder holds a project, so the new project's place is its
    // sub-folder "Theirs", where a project of that name already lives.
    writeFile(target + "/notes.txt", "notes");
    writeFile(target + "/Theirs/Theirs.stproj", "[General]\nName=Theirs\n");

    MyQtCustom::ModalResponder responder;
    // The refusal shows a message box; the responder clicks its OK so the call can return without
    // a user.
    responder.answerNext(MyQtCustom::ModalResponder::clickButtonWithText("OK"));
    // The chosen folder holds notes.txt, so the project goes one level down, into "Theirs", where
    // a description already stands. The Save As is refused.
    QVERIFY(!project.SaveProjectAs(target + "/Theirs.stproj"));
    QVERIFY(responder.allAnswered());
    QVERIFY(responder.seenTexts().join(" ").contains("The project already exists"));
    QCOMPARE(project.projectName(), QString("Mine"));
    // A named project lives in a folder named after it, inside the folder given to NewProject.
    QCOMPARE(project.projectFolder(), m_scratch.filePath("existing-source") + "/Mine");
    QCOMPARE(readFile(target + "/Theirs/Theirs.stproj"), QByteArray("[General]\nName=Theirs\n"));
    // Nothing was begun there: no project folder appears beside the other project's description.
    QVERIFY(!QFileInfo::exists(target + "/Theirs/project"));
}

void ProjectConfigTest::saveAsThatCannotCopyAPictureFails_data()
{
    QTest::addColumn<bool>("untitled");
    QTest::newRow("a named project, copied") << false;
    QTest::newRow("an untitled project, moved") << true;
}

void ProjectConfigTest::saveAsThatCannotCopyAPictureFails()
{
    QFETCH(bool, untitled);
    addSubtitles(2);
    ProjectConfig project;
    if (untitled)
        QVERIFY(project.NewProject(QString(), QString()));
    else
        QVERIFY(project.NewProject(m_scratch.filePath("left-behind"), "Demo"));
    QVERIFY(project.SaveProject(false));
    const QString oldFolder = project.projectFolder();
    const QString picture = oldFolder + "/project/0123456789abcdef0123456789abcdef_thumb.png";
    writeFile(picture, "picture");
    const QByteArray locked = QFile::encodeName(picture);
    // Mode 0 makes the picture unreadable, so the copy fails part way, after the track lists could
    // already be written.
    QVERIFY(::chmod(locked.constData(), 0) == 0);
    const QMap<QString, QByteArray> before = folderContents(oldFolder);
    const QString target = m_scratch.filePath(QString("left-behind-target-%1").arg(untitled));
    QDir().mkpath(target);
    bool saved = true;
    {
        // Runs the Save As with permission checks in force. The case stops if they cannot be,
        // since the failure could not happen otherwise.
        TestSupport::PermissionsEnforced enforced;
        QVERIFY(enforced.isActive());
        saved = project.SaveProjectAs(target + "/Moved.stproj");
    }
    ::chmod(locked.constData(), 0644);

    QVERIFY(!saved);
    // The message names the picture that could not be copied.
    QVERIFY2(project.lastError().contains(picture), qPrintable(project.lastError()));
    // The open project stays the complete one at the old place, as it was,
    // and nothing of it is left at the new one.
    QCOMPARE(project.projectFolder(), oldFolder);
    QCOMPARE(folderContents(oldFolder), before);
    QCOMPARE(savedItemCount(oldFolder + "/project/project.tlconf"), 2);
    // An empty map: the target folder exists but has nothing in it, not even folders the failed
    // copy made.
    QCOMPARE(folderContents(target), {});
}

void ProjectConfigTest::untitledSaveAsThatFailsPartWayLeavesTheProject_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<bool>("savedBefore");
    // What the failure says; %1 is the target folder, %2 the new name.
    QTest::addColumn<QString>("reason");
    // Each reason names the file or folder the failure is about; %1 and %2 are filled in with the
    // row's target and new name.
    QTest::newRow("a file where the project sub-folder goes") << "project-file" << true << "%1";
    QTest::newRow("the disk runs full while the track lists are written")
        << "full" << true << "%1/project/project.tlconf";
    QTest::newRow("a description name too long for the file system")
        << "long-name" << true << "%1/%2.stproj";
    QTest::newRow("a description name too long, never saved before")
        << "long-name" << false << "%1/%2.stproj";
    QTest::newRow("a description already there") << "description" << true << "already exists";
}

void ProjectConfigTest::untitledSaveAsThatFailsPartWayLeavesTheProject()
{
    QFETCH(QString, obstacle);
    QFETCH(bool, savedBefore);
    QFETCH(QString, reason);
    addSubtitles(2);
    ProjectConfig project;
    QVERIFY(project.NewProject(QString(), QString()));
    if (savedBefore)
        QVERIFY(project.SaveProject(false));
    const QString oldFolder = project.projectFolder();
    const QString oldName = project.projectName();
    const QString oldDescription = project.descriptionFile();
    writeFile(oldFolder + "/project/0123456789abcdef0123456789abcdef_thumb.png", "picture");
    const QMap<QString, QByteArray> oldContents = folderContents(oldFolder);
    // Edits since the last save make the new track lists far larger than the old.
    if (obstacle == "full")
        m_subtitleList->AddSubTitleItem(std::string(200000, 'x'), 90000000LL, 91000000LL);

    const QString target =
        m_scratch.filePath("failing-" + QString(QTest::currentDataTag()).replace(' ', '-'));
    // Only the description's name is longer than a file name may be.
    const QString newName = obstacle == "long-name" ? QString(250, 'n') : QString("Moved");
    QDir().mkpath(target);
    if (obstacle == "project-file")
        writeFile(target + "/project", "the user's");
    else if (obstacle == "description")
        writeFile(target + "/Moved.stproj", "[General]\nName=Theirs\n");
    const QMap<QString, QByteArray> targetContents = folderContents(target);

    bool moved = true;
    if (obstacle == "full") {
        // The limit lasts only for this scope and is lifted before the checks.
        TestSupport::FileSizeLimit limit(64 * 1024);
        QVERIFY(limit.isActive());
        moved = project.SaveProjectTo(target, newName);
    } else {
        moved = project.SaveProjectTo(target, newName);
    }

    QVERIFY(!moved);
    // The error must name the exact path that failed: the target folder, the track lists or the
    // description.
    QVERIFY2(project.lastError().contains(reason.arg(target, newName)),
             qPrintable(project.lastError()));
    // A failed Save As keeps the project at its old place under its old name, still openable
    // there.
    QCOMPARE(project.projectFolder(), oldFolder);
    QCOMPARE(project.projectName(), oldName);
    QCOMPARE(folderContents(oldFolder), oldContents);
    // What the target held stays; nothing of the project is left there.
    QCOMPARE(folderContents(target), targetContents);
    // A never-saved project has no description to open, so only the saved rows reopen it.
    if (savedBefore) {
        ProjectConfig reopened;
        QVERIFY(reopened.OpenProject(oldDescription));
        QCOMPARE(reopened.projectFolder(), oldFolder);
        QCOMPARE(savedItemCount(oldFolder + "/project/project.tlconf"), 2);
    }
}

void ProjectConfigTest::untitledSaveAsLeavesOnlyTheUsersFilesBehind()
{
    addSubtitles(2);
    ProjectConfig project;
    QVERIFY(project.NewProject(QString(), QString()));
    QVERIFY(project.SaveProject(false));
    const QString oldFolder = project.projectFolder();
    const QString strip = "/project/0123456789abcdef0123456789abcdef_thumb";
    // A real strip of three pictures, as an import leaves it, which must move with the project.
    writeThumbnailStrip(oldFolder + strip, 3);
    const QByteArray stripPicture = readFile(oldFolder + strip + "/5.bmp");
    writeFile(oldFolder + "/project/notes.txt", "mine");
    // A folder named like a strip, holding a file of the user's, is the user's.
    const QString usersStrip = "/project/fedcba9876543210fedcba9876543210_thumb";
    writeFile(oldFolder + usersStrip + "/0.bmp", "picture");
    writeFile(oldFolder + usersStrip + "/cut.mp4", "video");
    const QString target = m_scratch.filePath("users-files");
    QDir().mkpath(target);

    // An untitled project moves to an empty folder, so the project folder becomes the target
    // itself.
    QVERIFY(project.SaveProjectAs(target + "/Moved.stproj"));
    QCOMPARE(project.projectFolder(), target);
    QCOMPARE(savedItemCount(target + "/project/project.tlconf"), 2);
    QCOMPARE(readFile(target + strip + "/5.bmp"), stripPicture);
    QVERIFY(QFileInfo::exists(target + strip + "/config"));
    QCOMPARE(readFile(target + "/project/notes.txt"), QByteArray("mine"));
    // The old place is no project any more, but the user's files stay there;
    // the program's pictures went with the project.
    QCOMPARE(folderContents(oldFolder).keys(),
             QStringList({"project", "project/fedcba9876543210fedcba9876543210_thumb",
                          "project/fedcba9876543210fedcba9876543210_thumb/0.bmp",
                          "project/fedcba9876543210fedcba9876543210_thumb/cut.mp4",
                          "project/notes.txt"}));
    // The new description is listed among the recent projects.
    QVERIFY(isRecentProject(target + "/Moved.stproj"));
}

void ProjectConfigTest::closeDeletesOnlyWhatTheProgramMade_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("untitled and never saved") << "untitled" << true;
    QTest::newRow("untitled, saved once, emptied since") << "saved-then-emptied" << true;
    QTest::newRow("untitled with the media's pictures") << "thumbnails" << true;
    // A folder named "projects" in the home folder, with an untitled-style name, that is not the
    // program's projects root.
    QTest::newRow("a user's own folder named projects") << "user-projects" << false;
    QTest::newRow("untitled holding a file of the user's") << "user-file" << false;
    // A named project inside the projects root is never deleted on close, even when empty.
    QTest::newRow("a named project in the projects root") << "named" << false;
}

void ProjectConfigTest::closeDeletesOnlyWhatTheProgramMade()
{
    QFETCH(QString, kind);
    QFETCH(bool, deleted);
    ProjectConfig project;
    if (kind == "user-projects") {
        // The name has the fourteen-digit form of an untitled project, to check that the folder's
        // place, not its name, decides what is deleted.
        QVERIFY(project.NewProject(QDir::homePath() + "/projects", "20240101120000"));
    } else if (kind == "named") {
        QVERIFY(project.NewProject(ProjectConfig::projectsRoot(), "Demo"));
    } else {
        QVERIFY(project.NewProject(QString(), QString()));
    }
    const QString folder = project.projectFolder();
    if (kind == "saved-then-emptied") {
        addSubtitles(1);
        QVERIFY(project.SaveProject(false));
        // The project was saved once, then emptied; closing it must still delete it.
        m_subtitleList->ClearAllItem(true);
    } else if (kind == "thumbnails") {
        // Pictures and a strip written for media count as the program's own files, so the folder
        // still goes.
        const QString base = folder + "/project/0123456789abcdef0123456789abcdef";
        writeFile(base + "_thumb.png", "picture");
        writeFile(base + "_thumb_wav.png", "picture");
        writeFile(base + "_thumb/0.bmp", "picture");
        writeFile(base + "_thumb/config", "[General]\nsecondspec=5\n");
    } else if (kind == "user-file") {
        writeFile(folder + "/notes.txt", "mine");
    }
    // The engine's lists are shared, so any ProjectConfig sees the project as empty once they are
    // cleared.
    QVERIFY(ProjectConfig().IsProjectEmpty());

    // true closes the project: an empty untitled one is deleted rather than saved.
    QVERIFY(project.SaveProject(true));
    QCOMPARE(!QFileInfo::exists(folder), deleted);
    if (!deleted) {
        // Nothing is written for an empty project either.
        QVERIFY(!QFileInfo::exists(project.descriptionFile()));
        if (kind == "user-file")
            QCOMPARE(readFile(folder + "/notes.txt"), QByteArray("mine"));
    }
    // The user's "projects" folder survives, even though the project inside it was empty.
    if (kind == "user-projects")
        QVERIFY(QFileInfo(QDir::homePath() + "/projects").isDir());
}

void ProjectConfigTest::closingAProjectWithItemsSaves()
{
    addSubtitles(4);
    ProjectConfig project;
    QVERIFY(project.NewProject(QString(), QString()));
    // Closing an untitled project that has items saves it instead of deleting it.
    QVERIFY(project.SaveProject(true));
    QVERIFY(QFileInfo::exists(project.descriptionFile()));
    QCOMPARE(savedItemCount(project.timeLineConfigFile()), 4);
}

void ProjectConfigTest::saveIntoAReadOnlyFolderFails_data()
{
    QTest::addColumn<bool>("background");
    QTest::newRow("at once") << false;
    QTest::newRow("in the background") << true;
}

void ProjectConfigTest::saveIntoAReadOnlyFolderFails()
{
    QFETCH(bool, background);
    addSubtitles(2);
    ProjectConfig project;
    QVERIFY(project.NewProject(m_scratch.filePath("readonly"), "Locked"));
    QVERIFY(project.SaveProject(false));
    const QByteArray description = readFile(project.descriptionFile());
    const QByteArray tracks = readFile(project.timeLineConfigFile());

    // Three more items, so a save would change both files if it got through.
    addSubtitles(3);
    const QString folder = project.projectFolder();
    // Both the project folder and its "project" folder are read-only, so neither the description
    // nor the track lists can be replaced.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder + "/project").constData(), 0555) == 0);
    bool saved = true;
    QString error;
    {
        TestSupport::PermissionsEnforced enforced;
        QVERIFY(enforced.isActive());
        if (background) {
            bool reported = false;
            project.SaveProjectInBackground(nullptr, [&](bool written, const QString &why) {
                reported = true;
                saved = written;
                error = why;
            });
            // Spins the event loop until the report arrives, or fails after QTRY's default
            // timeout.
            QTRY_VERIFY(reported);
        } else {
            saved = project.SaveProject(false);
            error = project.lastError();
        }
    }
    ::chmod(QFile::encodeName(folder + "/project").constData(), 0755);
    ::chmod(QFile::encodeName(folder).constData(), 0755);

    QVERIFY(!saved);
    // The error names the folder, either at once or passed to the background report.
    QVERIFY2(error.contains(folder), qPrintable(error));
    QCOMPARE(readFile(project.descriptionFile()), description);
    QCOMPARE(readFile(project.timeLineConfigFile()), tracks);
    // Nothing is left beside the old track lists: no temporary of the failed write stays.
    QCOMPARE(QDir(folder + "/project").entryList(QDir::Files | QDir::Hidden),
             QStringList{"project.tlconf"});
}

void ProjectConfigTest::backgroundSavesAreWrittenInTurnAndReportedOnceWritten()
{
    // Large enough that the first save is still being written when the
    // second is asked for.
    const int count = 20000;
    addSubtitles(count);
    ProjectConfig project;
    QVERIFY(project.NewProject(m_scratch.filePath("background"), "Background"));
    const QString tracks = project.timeLineConfigFile();
    QStringList reports;
    QObject receiver;
    // The report goes through `receiver` and runs only while it lives.
    project.SaveProjectInBackground(&receiver, [&](bool saved, const QString &error) {
        // Reported once its files are there, whole.
        reports << QString("first %1 %2 %3")
                       .arg(saved)
                       .arg(savedItemCount(tracks) >= count &&
                            QFileInfo::exists(project.descriptionFile()))
                       .arg(error);
    });
    // An edit after the first save began belongs to the second.
    m_subtitleList->AddSubTitleItem("Late", count * 2000000LL, count * 2000000LL + 1000000LL);
    project.SaveProjectInBackground(&receiver, [&](bool saved, const QString &error) {
        reports << QString("second %1 %2 %3").arg(saved).arg(savedItemCount(tracks)).arg(error);
    });
    {
        // A save whose receiver is gone is written all the same, unreported.
        QObject gone;
        // `gone` is destroyed at the end of this scope, before any report, so "gone" must never
        // appear in `reports`.
        project.SaveProjectInBackground(&gone, [&](bool, const QString &) { reports << "gone"; });
    }
    // The first save is still being written here; that is why the count is so large.
    QVERIFY(project.isSaving());
    QTRY_VERIFY_WITH_TIMEOUT(!project.isSaving(), 60000);
    // A bool argument prints as 1, and an empty error leaves the trailing space.
    QCOMPARE(reports, QStringList({"first 1 1 ", QString("second 1 %1 ").arg(count + 1)}));
    QCOMPARE(savedItemCount(tracks), count + 1);
}

void ProjectConfigTest::closingWhileASaveIsWrittenLeavesNothingBehind()
{
    addSubtitles(20000);
    ProjectConfig project;
    QVERIFY(project.NewProject(QString(), QString()));
    const QString folder = project.projectFolder();
    bool reported = false;
    project.SaveProjectInBackground(nullptr,
                                    [&](bool saved, const QString &) { reported = saved; });
    // Everything is deleted, then the window closes: the untitled project
    // goes, and the save still being written may not bring it back.
    m_subtitleList->ClearAllItem(true);
    // Closing the now-empty untitled project waits for the background save and its report, then
    // deletes the folder.
    QVERIFY(project.SaveProject(true));
    // The save begun before the close was written and reported, even though its files go with the
    // folder.
    QVERIFY(reported);
    QVERIFY(!project.isSaving());
    QVERIFY(!QFileInfo::exists(folder));
}

void ProjectConfigTest::savesQueuedBeforeTheWaitAreWrittenInTurnByTheWriter()
{
    addSubtitles(300);
    // The test's own thread; waitForSaves runs on it.
    const Qt::HANDLE waitingThread = QThread::currentThreadId();
    // Whether two saves reach the same files at once is a matter of timing:
    // many rounds give it every chance to show.
    for (int round = 0; round < 40; ++round) {
        ProjectConfig project;
        QVERIFY(project.NewProject(m_scratch.filePath("queued"), "Queued"));
        // Holds the writer inside its first save until opened, so the other two are asked for
        // while it is busy.
        TestSupport::Gate hold;
        std::atomic<int> writes{0};
        std::atomic<int> writesOnTheWaitingThread{0};
        // The hook runs once per file write of a save, on the thread doing the write.
        project.setWriteHook([&] {
            if (QThread::currentThreadId() == waitingThread) {
                ++writesOnTheWaitingThread;
            } else if (writes == 0) {
                // The writer is held at its first save while the others queue.
                hold.wait();
            }
            ++writes;
        });
        for (int save = 0; save < 3; ++save) {
            // Start times past the 300 initial items and distinct per round and save. Round 0,
            // save 2 starts at 1002·2,000,000.
            const qint64 start = (1000 + round * 3 + save) * 2000000LL;
            m_subtitleList->AddSubTitleItem("Edit", start, start + 1000000LL);
            project.SaveProjectInBackground(nullptr, {});
        }
        // Opened only after all three saves are queued, so they pile up behind the first.
        hold.open();
        project.waitForSaves();

        QVERIFY(!project.isSaving());
        // Exactly one write per save, and none twice.
        QCOMPARE(writes.load(), 3);
        QCOMPARE(writesOnTheWaitingThread.load(), 0);
        // The last save written holds every item, so the saves were written in the order asked.
        QCOMPARE(savedItemCount(project.timeLineConfigFile()),
                 int(m_subtitleList->getItemList()->size()));
    }
}

void ProjectConfigTest::aSaveAskedForWhileASaveIsReportedIsWaitedFor()
{
    addSubtitles(3);
    ProjectConfig project;
    QVERIFY(project.NewProject(m_scratch.filePath("reported"), "Reported"));
    const QString tracks = project.timeLineConfigFile();
    QStringList reports;
    project.SaveProjectInBackground(nullptr, [&](bool saved, const QString &) {
        reports << QString("first %1").arg(saved);
        // A report may run an event loop (a message box does); there the
        // auto-save asks for another save after an edit.
        QEventLoop loop;
        // Runs inside the nested loop, while the first save's report is still on the stack.
        QTimer::singleShot(0, &loop, [&] {
            m_subtitleList->AddSubTitleItem("Late", 10000000LL, 11000000LL);
            // This save is asked for during a report; waitForSaves below must wait for it too.
            project.SaveProjectInBackground(nullptr, [&](bool laterSaved, const QString &) {
                reports << QString("second %1 %2").arg(laterSaved).arg(savedItemCount(tracks));
            });
            loop.quit();
        });
        // The nested loop returns once the timer's function has asked for the save and quit it.
        loop.exec();
    });
    project.waitForSaves();

    QVERIFY(!project.isSaving());
    // The second save is written after the first is reported and holds the added item: 3 + 1 = 4.
    QCOMPARE(reports, QStringList({"first 1", "second 1 4"}));
    QCOMPARE(savedItemCount(tracks), 4);
}

void ProjectConfigTest::onlyAWrittenSaveIsARecentProject_data()
{
    QTest::addColumn<bool>("background");
    QTest::newRow("at once") << false;
    QTest::newRow("in the background") << true;
}

void ProjectConfigTest::onlyAWrittenSaveIsARecentProject()
{
    QFETCH(bool, background);
    addSubtitles(2);
    ProjectConfig project;
    QVERIFY(project.NewProject(m_scratch.filePath(QString("recent-%1").arg(background)), "Recent"));
    const QString folder = project.projectFolder();
    // The same steps for both rows; only how the save is made differs.
    const auto save = [&] {
        return background ? saveInBackground(project) : project.SaveProject(false);
    };
    // A file where the track lists' folder goes: the track lists cannot be
    // written, and a description there from before stays as it was.
    QVERIFY(QDir(folder).rmdir("project"));
    writeFile(folder + "/project", "in the way");
    writeFile(project.descriptionFile(), "[General]\nName=Recent\n");
    // The track lists come first, and their failure stops the save before the description is
    // replaced.
    QVERIFY(!save());
    QCOMPARE(readFile(project.descriptionFile()), QByteArray("[General]\nName=Recent\n"));
    // A failed save adds no recent-project entry.
    QVERIFY(!isRecentProject(project.descriptionFile()));

    // With the obstacle gone, the same project saves and is listed.
    QVERIFY(QFile::remove(folder + "/project"));
    QVERIFY(save());
    QVERIFY(isRecentProject(project.descriptionFile()));
}

void ProjectConfigTest::killedSaveLeavesThePreviousProject()
{
    // A helper program installed beside the test binary; its arguments are a parent folder, a
    // project name, an item count and a further number.
    const QString saver = QCoreApplication::applicationDirPath() + "/projectsaver";
    const QString parent = m_scratch.filePath("killed");
    const QString folder = parent + "/Big";
    const QString tracks = folder + "/project/project.tlconf";
    QString output;
    // The starting state: a complete project with 3 items.
    QCOMPARE(TestSupport::runProgram(saver, {parent, "Big", "3", "1"}, &output), 0);
    QCOMPARE(savedItemCount(tracks), 3);

    // Kill the saver the moment a save starts writing the track lists, a few
    // times over; each time the last complete project must still be there.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QProcess process;
        process.start(saver, {parent, "Big", "20000", "1000"});
        QVERIFY(process.waitForStarted());
        const QFileInfo before(tracks);
        const QDateTime stamp = before.lastModified();
        const qint64 size = before.size();
        QElapsedTimer waited;
        waited.start();
        bool writing = false;
        // Polls every millisecond for at most a minute, and stops if the saver exits by itself.
        while (!writing && waited.elapsed() < 60000 && !process.waitForFinished(1)) {
            const QStringList entries =
                QDir(folder + "/project").entryList(QDir::Files | QDir::Hidden);
            const QFileInfo now(tracks);
            // Writing has begun once a second file appears beside the track lists, or the track
            // lists' stamp or size change.
            writing = entries.size() > 1 || now.lastModified() != stamp || now.size() != size;
        }
        process.kill();
        process.waitForFinished();
        QVERIFY2(writing, "the saver never began to write");
        const int items = savedItemCount(tracks);
        // Killed at any moment, the file holds either the old save or the new one in full. A
        // partial file would count as -1.
        QVERIFY2(items == 3 || items == 20000, qPrintable(QString::number(items)));
        const QSettings description(folder + "/Big.stproj", QSettings::IniFormat);
        // The description still holds a 32-digit uppercase hex identity, so it was not torn
        // either.
        QVERIFY(QRegularExpression("^[0-9A-F]{32}$")
                    .match(description.value("UUID").toString())
                    .hasMatch());
    }
}

void ProjectConfigTest::openRefusesUnreadableFiles_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QByteArray>("tracks");
    QTest::newRow("missing") << QByteArray() << QByteArray();
    QTest::newRow("a picture, not INI")
        << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << QByteArray("[]");
    QTest::newRow("text without keys") << QByteArray("just some words\n") << QByteArray("[]");
    QTest::newRow("track lists that do not parse")
        << QByteArray("[General]\nUUID=abc\n") << QByteArray("[{\"ListID\": 10001,");
    QTest::newRow("track lists that are not a list")
        << QByteArray("[General]\nUUID=abc\n") << QByteArray("{\"ListID\": 10001}");
}

void ProjectConfigTest::openRefusesUnreadableFiles()
{
    QFETCH(QByteArray, description);
    QFETCH(QByteArray, tracks);
    ProjectConfig project;
    QVERIFY(project.NewProject(m_scratch.filePath("current"), "Current"));
    const QString uuid = project.uuid();

    const QString other = m_scratch.filePath("broken-" + QString(QTest::currentDataTag()));
    const QString path = other + "/Broken.stproj";
    // An empty row value means the file is not written, giving the "missing" row.
    if (!description.isEmpty())
        writeFile(path, description);
    if (!tracks.isEmpty())
        writeFile(other + "/project/project.tlconf", tracks);
    // Every row is refused, and the open project keeps its name and identity.
    QVERIFY(!project.OpenProject(path));
    // The message names the folder of the project that could not be opened.
    QVERIFY(project.lastError().contains(other));
    QCOMPARE(project.projectName(), QString("Current"));
    QCOMPARE(project.uuid(), uuid);
}

void ProjectConfigTest::openReadsIdentityBack()
{
    ProjectConfig saved;
    // A name with a dot, to check that only ".stproj" is taken off when reading back.
    QVERIFY(saved.NewProject(m_scratch.filePath("identity"), "a.b"));
    QVERIFY(saved.SaveProject(false));
    ProjectConfig opened;
    QVERIFY(opened.OpenProject(saved.descriptionFile()));
    QCOMPARE(opened.projectName(), QString("a.b"));
    QCOMPARE(opened.projectFolder(), saved.projectFolder());
    QCOMPARE(opened.uuid(), saved.uuid());
    QCOMPARE(opened.createDate(), saved.createDate());

    // A description without identity gets a new one.
    writeFile(m_scratch.filePath("bare/Bare.stproj"), "[General]\nName=Bare\n");
    // A description with only a name gets a fresh identity: a 32-digit hex UUID and a valid
    // creation date.
    QVERIFY(opened.OpenProject(m_scratch.filePath("bare/Bare.stproj")));
    QVERIFY(QRegularExpression("^[0-9A-F]{32}$").match(opened.uuid()).hasMatch());
    QVERIFY(QDateTime::fromString(opened.createDate(), "yyyy-MM-dd HH:mm:ss").isValid());
}

void ProjectConfigTest::styleCopyFollowsTheCurrentProfile()
{
    TestMainWindowServices services;
    AttrabuteWidget panel(&services.window);
    // The services object must know the panel, so the project can find the current style profile.
    services.attributePanel = &panel;
    panel.profileWidget()->loadProfiles();
    const QList<ProfileItemData *> profiles = panel.profileWidget()->profiles();
    // At least two profiles, so one can be picked and another picked instead later.
    QVERIFY(profiles.size() >= 2);
    ProfileItemData *saved = profiles.at(1);
    panel.profileWidget()->selectProfile(saved);
    QCOMPARE(panel.currentStyleProfile(), saved);

    addSubtitles(1);
    ProjectConfig project;
    QVERIFY(project.NewProject(m_scratch.filePath("styled"), "Styled"));
    QVERIFY(project.SaveProject(false));
    // The project's style file is a byte copy of the chosen profile's file.
    QCOMPARE(readFile(project.styleFile()), readFile(saved->FilePath));
    // Without a video the project's picture is its style's.
    QVERIFY(!saved->IconData.isEmpty());
    QCOMPARE(
        QSettings(project.descriptionFile(), QSettings::IniFormat).value("IconData").toString(),
        saved->IconData);

    // Opening the project makes its style current again, without a second copy.
    panel.profileWidget()->selectProfile(profiles.at(0));
    const int listed = panel.profileWidget()->profiles().size();
    ProjectConfig opened;
    QVERIFY(opened.OpenProject(project.descriptionFile()));
    QCOMPARE(panel.currentStyleProfile(), saved);
    // No profile is added for the project's style: the count stays as it was.
    QCOMPARE(panel.profileWidget()->profiles().size(), listed);
}

void ProjectConfigTest::withoutProfileTheStyleCopyStays()
{
    TestMainWindowServices services;
    AttrabuteWidget panel(&services.window);
    services.attributePanel = &panel;
    // No profile is current.
    QVERIFY(!panel.currentStyleProfile());

    addSubtitles(1);
    ProjectConfig project;
    QVERIFY(project.NewProject(m_scratch.filePath("unstyled"), "Unstyled"));
    // A style copy written before; with no profile to copy from, the save must leave it as is.
    writeFile(project.styleFile(), "[Main]\nName=Earlier\n");
    QVERIFY(project.SaveProject(false));
    QCOMPARE(readFile(project.styleFile()), QByteArray("[Main]\nName=Earlier\n"));
}

void ProjectConfigTest::aStyleEditThatCannotBeSavedSaysWhy()
{
    TestMainWindowServices services;
    AttrabuteWidget panel(&services.window);
    services.attributePanel = &panel;
    panel.profileWidget()->loadProfiles();
    ProfileItemData *edited = panel.profileWidget()->profiles().at(1);
    panel.profileWidget()->selectProfile(edited);

    addSubtitles(1);
    ProjectConfig project;
    QVERIFY(project.NewProject(m_scratch.filePath("stylelost"), "StyleLost"));
    // The profile's folder went away (a drive taken out) while the
    // project's own place still takes files.
    const QString lost = m_scratch.filePath("gone/profile.ini");
    // The folder of this path does not exist, so writing the edited profile fails.
    edited->FilePath = lost;
    // Marked edited, so the save tries to write the profile back to its file.
    edited->modified = true;
    QVERIFY(!project.SaveProject(false));
    QVERIFY2(project.lastError().contains(lost), qPrintable(project.lastError()));
    // The message carries the system's reason as well as the path.
    QVERIFY2(project.lastError().contains("No such file or directory"),
             qPrintable(project.lastError()));
    // Still marked edited after the failure, so the edit is not taken as saved.
    QVERIFY(edited->modified);
}

void ProjectConfigTest::thumbnailsStayInsideTheProject_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    const QString folder = "/data/Demo";
    QTest::newRow("inside") << folder + "/project/abc_thumb.png"
                            << folder + "/project/abc_thumb.png";
    QTest::newRow("relative") << "project/abc_thumb.png" << folder + "/project/abc_thumb.png";
    // A relative path climbing out is reduced to its file name inside the project's "project"
    // folder.
    QTest::newRow("climbing out") << "../../etc/abc_thumb.png" << folder + "/project/abc_thumb.png";
    QTest::newRow("climbing out and back")
        << folder + "/project/../project/abc_thumb.png" << folder + "/project/abc_thumb.png";
    QTest::newRow("elsewhere") << "/home/someone/Old/project/abc_thumb.png"
                               << folder + "/project/abc_thumb.png";
    // "/data/Demo2" begins with "/data/Demo" as text but is another folder, so the path is
    // rewritten all the same.
    QTest::newRow("a neighbour with the same start")
        << "/data/Demo2/project/abc_thumb.png" << folder + "/project/abc_thumb.png";
    // An empty thumbnail stays empty.
    QTest::newRow("none") << ""
                          << "";
}

void ProjectConfigTest::thumbnailsStayInsideTheProject()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    VESDKManager::CVideoItemInterface *video = VESDKManager::CVideoItemInterface::newInstance();
    video->setThumbName(stored.toStdString());
    video->setFileName("/media/clip.mp4");
    const QString json = QString::fromStdString(video->getItem4Json());
    // Only the thumbnail path is rewritten into the project's "project" folder.
    const QString checked = ProjectConfig::itemJsonInsideFolder(json, "/data/Demo");
    QVERIFY(video->setItem4Json(checked.toStdString()));
    QCOMPARE(QString::fromStdString(video->getThumbName()), expected);
    // The media file itself may lie anywhere.
    QCOMPARE(QString::fromStdString(video->getFileName()), QString("/media/clip.mp4"));
    // When the path is already where it belongs, the text comes back unchanged, byte for byte.
    if (stored == expected)
        QCOMPARE(checked, json);
    // The item was never added to a list, so the test deletes it.
    delete video;
}

// The engine as each test finds it: empty lists and no main video.
void ProjectConfigTest::resetEngine()
{
    // Both lists are cleared and the main video unset, so no item or icon carries over between
    // cases.
    m_videoList->ClearAllItem(true);
    m_subtitleList->ClearAllItem(true);
    CMediaManagerInterface::getInstance()->setMainVideoItem(nullptr);
}

void ProjectConfigTest::saveSweptProject(const QString &operation, int subtitles,
                                         unsigned long long limit, SweptSave *result)
{
    // Counts every call across all rows and limits, so each call gets its own folders, e.g.
    // swept-0007 on the seventh.
    static int round = 0;
    ++round;
    // Each call starts from empty lists, so every probe and limit save holds the same items.
    resetEngine();
    ProjectConfig project;
    // "move" rows use an untitled project, which Save As moves; the others use a named one, which
    // it copies.
    if (operation == "move")
        QVERIFY(project.NewProject(QString(), QString()));
    else
        QVERIFY(project.NewProject(
            m_scratch.filePath(QString("swept-%1").arg(round, 4, 10, QChar('0'))), "Swept"));
    // The picture of the project is large and the track lists are small, so
    // that either file can be the one that does not fit.
    auto *video = VESDKManager::CVideoItemInterface::newInstance();
    const QString thumbnail =
        project.projectFolder() + "/project/0123456789abcdef0123456789abcdef_thumb.png";
    // 48 × 48 random pixels, a picture that makes the description's icon large.
    QVERIFY(noisePicture(48).save(thumbnail));
    video->setThumbName(thumbnail.toStdString());
    m_videoList->AddItem(video);
    CMediaManagerInterface::getInstance()->setMainVideoItem(video);
    addSubtitles(subtitles);
    QVERIFY(project.SaveProject(false));
    // The icon was written, so the description now carries the picture and its size depends on it.
    QVERIFY(!QSettings(project.descriptionFile(), QSettings::IniFormat)
                 .value("IconData")
                 .toString()
                 .isEmpty());
    // The icon stays in the description once written, as iconDataFromTheMainVideo shows, so later
    // descriptions keep the same size with no picture file left to copy.
    QVERIFY(QFile::remove(thumbnail));
    // The edits since the last save.
    for (int i = 0; i < 2; ++i)
        m_subtitleList->AddSubTitleItem("Edit " + std::to_string(i), (subtitles + i) * 2000000LL,
                                        (subtitles + i) * 2000000LL + 1000000LL);

    result->oldFolder = project.projectFolder();
    result->oldDescription = project.descriptionFile();
    result->uuid = project.uuid();
    // Taken after the edits but before the save, so a failure must leave exactly this.
    result->before = folderContents(result->oldFolder);
    result->target = m_scratch.filePath(QString("swept-target-%1").arg(round, 4, 10, QChar('0')));
    QVERIFY(QDir().mkpath(result->target));
    {
        // A zero limit leaves the pointer empty and the call runs unlimited; that is the probe.
        std::unique_ptr<TestSupport::FileSizeLimit> full;
        if (limit > 0) {
            full = std::make_unique<TestSupport::FileSizeLimit>(limit);
            // Stops here when the limit cannot be set; the caller checks currentTestFailed.
            QVERIFY(full->isActive());
        }
        // "save" saves in place; the others save to the target as "Moved", under the limit.
        result->done = operation == "save" ? project.SaveProject(false)
                                           : project.SaveProjectTo(result->target, "Moved");
    }
    result->error = project.lastError();
    result->folderAfter = project.projectFolder();
    // Where the project should be on success, for the checks that follow.
    result->newFolder = operation == "save" ? result->oldFolder : result->target;
    result->newDescription =
        operation == "save" ? result->oldDescription : result->target + "/Moved.stproj";
}

void ProjectConfigTest::saveOnAFullDiskIsWholeOrFails_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("subtitles");
    // Four subtitles keep the track lists small; 3000 make them large, written in many pieces.
    QTest::newRow("save, track lists under 16 KiB") << "save" << 4;
    QTest::newRow("save, track lists of many pieces") << "save" << 3000;
    QTest::newRow("untitled Save As, track lists under 16 KiB") << "move" << 4;
    QTest::newRow("untitled Save As, track lists of many pieces") << "move" << 3000;
    QTest::newRow("named Save As, track lists under 16 KiB") << "copy" << 4;
}

void ProjectConfigTest::saveOnAFullDiskIsWholeOrFails()
{
    QFETCH(QString, operation);
    QFETCH(int, subtitles);
    // The video and the subtitles saved before, and with the edits since.
    const int earlierItems = 1 + subtitles;
    const int items = earlierItems + 2;

    SweptSave probe;
    saveSweptProject(operation, subtitles, 0, &probe);
    // QVERIFY in the helper only returns from the helper; this stops the case too.
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(probe.done, qPrintable(probe.error));
    const qint64 tracksSize = QFileInfo(probe.newFolder + "/project/project.tlconf").size();
    const qint64 descriptionSize = QFileInfo(probe.newDescription).size();
    // Each file must fit under the limit on its own, so the larger decides. With track lists of
    // 900 bytes and a description of 12000, 12000 is needed.
    const qint64 needed = std::max(tracksSize, descriptionSize);

    // Every size around the end of each file.
    QList<qint64> limits;
    // Seven limits around each file's size. With the numbers above: 897–903 and 11997–12003, of
    // which only 12000–12003 may succeed.
    for (qint64 size : {tracksSize, descriptionSize}) {
        for (qint64 offset = -3; offset <= 3; ++offset)
            limits << size + offset;
    }
    for (qint64 limit : qAsConst(limits)) {
        SweptSave save;
        saveSweptProject(operation, subtitles, static_cast<unsigned long long>(limit), &save);
        if (QTest::currentTestFailed())
            return;
        const QString at = QString("at a limit of %1 bytes: %2").arg(limit).arg(save.error);
        const QString tracks = save.newFolder + "/project/project.tlconf";
        // Success exactly at and above the larger file's size, failure below it.
        QVERIFY2(save.done == (limit >= needed),
                 qPrintable(QString("%1 (track lists %2, description %3 bytes)")
                                .arg(at)
                                .arg(QFileInfo(tracks).size())
                                .arg(QFileInfo(save.newDescription).size())));
        if (save.done) {
            // Done means whole: the project opens with every item.
            QCOMPARE(QFileInfo(tracks).size(), tracksSize);
            QCOMPARE(savedItemCount(tracks), items);
            ProjectConfig reopened;
            QVERIFY2(reopened.OpenProject(save.newDescription), qPrintable(at));
            QCOMPARE(reopened.uuid(), save.uuid);
            QVERIFY(!QSettings(save.newDescription, QSettings::IniFormat)
                         .value("IconData")
                         .toString()
                         .isEmpty());
            // Only the untitled move removes the old folder.
            QCOMPARE(QFileInfo::exists(save.oldFolder), operation != "move");
            // Put together apart, the folder is made as any other there.
            QCOMPARE(QFileInfo(save.newFolder + "/project").permissions(),
                     QFileInfo(save.newFolder).permissions());
            continue;
        }
        // Failed means nothing changed, and the message says which file and why.
        const QString file = limit < tracksSize ? tracks : save.newDescription;
        QVERIFY2(save.error.contains(file), qPrintable(at));
        // The reason is either the system's file-too-large message or a short write.
        QVERIFY2(save.error.contains(QString::fromLocal8Bit(std::strerror(EFBIG))) ||
                     save.error.contains("cut short"),
                 qPrintable(at));
        QCOMPARE(save.folderAfter, save.oldFolder);
        QCOMPARE(folderContents(save.oldFolder), save.before);
        // A failed move or copy leaves the target empty.
        if (operation != "save")
            QCOMPARE(folderContents(save.target), {});
        ProjectConfig reopened;
        QVERIFY2(reopened.OpenProject(save.oldDescription), qPrintable(at));
        // The old place reopens with the items of the earlier save, without the two edits.
        QCOMPARE(savedItemCount(save.oldFolder + "/project/project.tlconf"), earlierItems);
    }
}

void ProjectConfigTest::saveAsOntoAProjectFolderWithoutDescription_data()
{
    QTest::addColumn<QString>("newName");
    // Whether a Save As killed there left the folder, with its mark.
    QTest::addColumn<bool>("leftBySaveAs");
    QTest::addColumn<bool>("saved");
    QTest::newRow("someone else's folder is not filled") << "Moved" << false << false;
    QTest::newRow("a killed Save As's folder is taken over") << "Moved" << true << true;
    // Longer than a file name may be: the description cannot be written.
    QTest::newRow("a killed Save As's folder, the description cannot be written")
        << QString(250, 'n') << true << false;
}

void ProjectConfigTest::saveAsOntoAProjectFolderWithoutDescription()
{
    QFETCH(QString, newName);
    QFETCH(bool, leftBySaveAs);
    QFETCH(bool, saved);
    addSubtitles(3);
    ProjectConfig project;
    QVERIFY(project.NewProject(m_scratch.filePath("over-source"), "Mine"));
    QVERIFY(project.SaveProject(false));
    // Files with the program's names, of another project, and a file of the
    // user's.
    const QString target = m_scratch.filePath(
        "over-" + QString(QTest::currentDataTag()).replace(' ', '-').remove(',').remove('\''));
    QVERIFY(QDir().mkpath(target + "/project"));
    if (leftBySaveAs) {
        // Leaves the mark a Save As leaves in its "project" folder; the object then goes out of
        // scope.
        SaveAsMark left;
        QString reason;
        QVERIFY2(left.take(target + "/project", &reason), qPrintable(reason));
    }
    writeFile(target + "/project/project.tlconf", "theirs");
    writeFile(target + "/project/project.sttype", "[Main]\nName=Theirs\n");
    writeFile(target + "/project/0123456789abcdef0123456789abcdef_thumb/0.bmp", "theirs");
    writeFile(target + "/project/fedcba9876543210fedcba9876543210_thumb.png", "theirs");
    writeFile(target + "/project/notes.txt", "mine");
    const QMap<QString, QByteArray> held = folderContents(target);

    // Only a folder with the mark is filled. An unmarked folder holding the program's file names
    // is someone else's and is refused.
    QCOMPARE(project.SaveProjectTo(target, newName), saved);
    if (!leftBySaveAs) {
        // The refused place is untouched.
        QCOMPARE(folderContents(target), held);
        // The Save As the user asks for goes into a folder of its own there.
        QVERIFY2(project.SaveProjectAs(target + "/" + newName + ".stproj"),
                 qPrintable(project.lastError()));
        QCOMPARE(project.projectFolder(), target + "/" + newName);
        QMap<QString, QByteArray> after = folderContents(target);
        // keys() is a copy, so removing entries from `after` inside the loop is allowed; this
        // drops the new sub-folder to compare the rest.
        for (const QString &entry : after.keys()) {
            if (entry == newName || entry.startsWith(newName + "/"))
                after.remove(entry);
        }
        QCOMPARE(after, held);
        QCOMPARE(savedItemCount(target + "/" + newName + "/project/project.tlconf"), 3);
        return;
    }
    // What the killed Save As wrote goes, whatever the outcome; the user's
    // file stays.
    const QMap<QString, QByteArray> expected = {{"project", ""}, {"project/notes.txt", "mine"}};
    if (!saved) {
        // The failure names the description that could not be written.
        QVERIFY2(project.lastError().contains(target + "/" + newName + ".stproj"),
                 qPrintable(project.lastError()));
        QCOMPARE(folderContents(target), expected);
        QCOMPARE(project.projectName(), QString("Mine"));
        return;
    }
    QCOMPARE(project.projectFolder(), target);
    QCOMPARE(savedItemCount(target + "/project/project.tlconf"), 3);
    ProjectConfig reopened;
    QVERIFY(reopened.OpenProject(target + "/Moved.stproj"));
    QCOMPARE(reopened.uuid(), project.uuid());
    // The other project's pictures are gone, and no mark is left.
    const QMap<QString, QByteArray> after = folderContents(target);
    // No hidden mark file remains: only the new project's files and the user's notes.
    QCOMPARE(after.keys(), QStringList({"Moved.stproj", "project", "project/notes.txt",
                                        "project/project.tlconf"}));
    QCOMPARE(after.value("project/notes.txt"), QByteArray("mine"));
}

void ProjectConfigTest::saveAsRetriedAfterItWasKilledSucceeds()
{
    const QString saver = QCoreApplication::applicationDirPath() + "/projectsaver";
    const QString parent = m_scratch.filePath("killed-as");
    const QString original = parent + "/Big";
    const int items = 20000;
    // A complete original with 20000 items, large enough that its Save As takes time to interrupt.
    QCOMPARE(TestSupport::runProgram(saver, {parent, "Big", QString::number(items), "1"}), 0);
    const QMap<QString, QByteArray> originalContents = folderContents(original);

    int cutShort = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString target = m_scratch.filePath(QString("killed-as-target-%1").arg(attempt));
        // Two more arguments make the saver do a Save As of the original to `target` as "Copy".
        const QStringList arguments = {parent, "Big", QString::number(items), "0", target, "Copy"};
        QProcess process;
        process.start(saver, arguments);
        QVERIFY(process.waitForStarted(TestSupport::kHangLimitMs));
        // Killed at a different step each time: as soon as anything shows
        // at the target, once a file is being written there, once the
        // project's folder is in place.
        const auto reached = [&] {
            QDirIterator entries(target, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                 QDirIterator::Subdirectories);
            while (entries.hasNext()) {
                entries.next();
                if (attempt == 0 || (attempt == 1 && entries.fileInfo().isFile()) ||
                    (attempt == 2 && entries.fileName() == "project"))
                    return true;
            }
            return false;
        };
        QVERIFY(
            QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning || reached(); },
                            TestSupport::kHangLimitMs));
        // Read before the kill. A saver that had already finished was not cut short.
        const bool running = process.state() == QProcess::Running;
        process.kill();
        QVERIFY(process.waitForFinished(TestSupport::kHangLimitMs));
        // Killed while running with no description written yet: the Save As was cut short and is
        // run again to the same place.
        if (running && !QFileInfo::exists(target + "/Copy.stproj")) {
            ++cutShort;
            // The Save As is done again, to the same place, and succeeds.
            QString output;
            QCOMPARE(TestSupport::runProgram(saver, arguments, &output), 0);
        }
        // Cut short or not, the target ends with all items and opens.
        QCOMPARE(savedItemCount(target + "/project/project.tlconf"), items);
        ProjectConfig copy;
        QVERIFY(copy.OpenProject(target + "/Copy.stproj"));
        // A copy, killed or not, never changes the original.
        QCOMPARE(folderContents(original), originalContents);
    }
    // At least one of the three attempts must really have been interrupted, or the case tested
    // nothing.
    QVERIFY2(cutShort > 0, "no Save As was killed part way");
}

void ProjectConfigTest::saveAsThatCannotCopySaysWhy_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("a read-only folder") << "read-only";
    QTest::newRow("a picture larger than the disk takes") << "full";
    QTest::newRow("a picture that cannot be read") << "unreadable";
}

void ProjectConfigTest::saveAsThatCannotCopySaysWhy()
{
    QFETCH(QString, obstacle);
    addSubtitles(2);
    ProjectConfig project;
    QVERIFY(project.NewProject(
        m_scratch.filePath("why-" + QString(QTest::currentDataTag()).replace(' ', '-')), "Demo"));
    QVERIFY(project.SaveProject(false));
    const QString picture =
        project.projectFolder() + "/project/0123456789abcdef0123456789abcdef_thumb.png";
    // Noise keeps the PNG large, so it is the largest file to copy.
    QVERIFY(noisePicture(64).save(picture));
    // A sibling of the project folder, outside it.
    const QString target = project.projectFolder() + "-target";
    QVERIFY(QDir().mkpath(target));
    // The read-only row locks the target folder; the unreadable row locks the picture.
    const QByteArray lockedPath = QFile::encodeName(obstacle == "read-only" ? target : picture);
    if (obstacle != "full")
        QVERIFY(::chmod(lockedPath.constData(), obstacle == "read-only" ? 0555 : 0) == 0);
    bool saved = true;
    {
        TestSupport::PermissionsEnforced enforced;
        QVERIFY(enforced.isActive());
        std::unique_ptr<TestSupport::FileSizeLimit> full;
        if (obstacle == "full") {
            // Room for the track lists and the description, not the picture.
            full = std::make_unique<TestSupport::FileSizeLimit>(QFileInfo(picture).size() - 1);
            QVERIFY(full->isActive());
        }
        // Both the permission checks and the limit last only for this scope.
        saved = project.SaveProjectAs(target + "/Moved.stproj");
    }
    if (obstacle != "full")
        ::chmod(lockedPath.constData(), obstacle == "read-only" ? 0755 : 0644);

    QVERIFY(!saved);
    const QString error = project.lastError();
    // The exact sentence expected for each row: the path, what could not be done, and the system's
    // reason.
    const QMap<QString, QString> expected = {
        {"read-only",
         target + "/project could not be created: " +
             QString::fromLocal8Bit(std::strerror(EACCES))},
        {"full", picture + " could not be copied to " + target + ": " +
                     QString::fromLocal8Bit(std::strerror(EFBIG))},
        {"unreadable", picture + " could not be copied to " + target + ": " +
                           QString::fromLocal8Bit(std::strerror(EACCES))}};
    QVERIFY2(error.contains(expected.value(obstacle)), qPrintable(error));
    // Nothing the failed Save As made stays at the target.
    QCOMPARE(folderContents(target), {});
    QCOMPARE(project.projectName(), QString("Demo"));
}

void ProjectConfigTest::aFolderThatCannotBeMadeSaysWhy_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("error");
    // Where the full disk has room for the project's folder, but not for the
    // "project" folder in it.
    QTest::addColumn<bool>("roomForOne");
    QTest::newRow("a new project in a read-only folder") << "read-only"
                                                         << "new" << EACCES << false;
    QTest::newRow("Save As into a read-only folder") << "read-only"
                                                     << "save as" << EACCES << false;
    QTest::newRow("a new project on a full disk") << "full"
                                                  << "new" << ENOSPC << false;
    QTest::newRow("Save As onto a full disk") << "full"
                                              << "save as" << ENOSPC << false;
    QTest::newRow("Save As onto a disk with room for one folder") << "full"
                                                                  << "save as" << ENOSPC << true;
}

void ProjectConfigTest::aFolderThatCannotBeMadeSaysWhy()
{
    QFETCH(QString, place);
    QFETCH(QString, operation);
    QFETCH(int, error);
    QFETCH(bool, roomForOne);
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-');
    const QString parent = m_scratch.filePath("unmade-" + tag);
    QVERIFY(QDir().mkpath(parent));
    // The folder the operation makes, and what it says it could not make;
    // a full disk is mounted on the parent, and holds "Full".
    const QString base = place == "full" ? parent + "/Full" : parent;
    const QString made = base + "/Demo";
    // For example, Save As with room for one folder expects "The folder <parent>/Full/Demo/project
    // could not be created: " plus the system's text for ENOSPC.
    const QString expected = (operation == "new" ? "The project folder " : "The folder ") + made +
                             (roomForOne ? "/project" : "") +
                             " could not be created: " + QString::fromLocal8Bit(std::strerror(error));

    QString said;
    if (place == "read-only") {
        addSubtitles(2);
        ProjectConfig project;
        QVERIFY(project.NewProject(m_scratch.filePath("unmade-source-" + tag), "Source"));
        QVERIFY(project.SaveProject(false));
        // The parent becomes read-only only after the source project is saved.
        QVERIFY(::chmod(QFile::encodeName(parent).constData(), 0555) == 0);
        bool done = true;
        {
            TestSupport::PermissionsEnforced enforced;
            QVERIFY(enforced.isActive());
            // A new project made in, or a Save As moved to, a folder inside the read-only parent.
            done = operation == "new" ? project.NewProject(parent, "Demo")
                                      : project.SaveProjectTo(made, "Moved");
        }
        ::chmod(QFile::encodeName(parent).constData(), 0755);
        QVERIFY(!done);
        said = project.lastError();
    } else {
        // A small file system of the saver's own, whose every inode is taken
        // by its root and the parent folder (and one more, with room for
        // one): no folder more fits on it. What the saver leaves there is
        // listed after it.
        if (QProcess::execute("unshare", {"-rm", "true"}) != 0)
            QSKIP("needs unshare and user namespaces to mount a small file system");
        const QString saver = QCoreApplication::applicationDirPath() + "/projectsaver";
        // The script mounts a tmpfs limited to 2 or 3 inodes over the parent, makes "Full", runs
        // the saver with the remaining arguments, then prints what stays in "Full" and exits with
        // the saver's status.
        QStringList arguments = {"-rm",
                                 "sh",
                                 "-c",
                                 QString("mount -t tmpfs -o size=64k,nr_inodes=%1 tmpfs \"$0\" && "
                                         "mkdir \"$0/Full\" && { \"$@\"; status=$?; "
                                         "echo \"left: $(ls -A \"$0/Full\")\"; exit $status; }")
                                     .arg(roomForOne ? 3 : 2),
                                 parent,
                                 saver};
        // The arguments the saver takes for a new project, and for a Save As of the source project
        // to `made`.
        if (operation == "new")
            arguments << base << "Demo"
                      << "1"
                      << "0";
        else
            arguments << m_scratch.filePath("unmade-source-" + tag) << "Source"
                      << "1"
                      << "1" << made << "Moved";
        // The saver must exit with status 1; its output, with the script's listing, goes to
        // `said`.
        QCOMPARE(TestSupport::runProgram("unshare", arguments, &said), 1);
        // Nothing is left of what failed.
        QVERIFY2(said.trimmed().endsWith("left:"), qPrintable(said));
    }
    QVERIFY2(said.contains(expected), qPrintable(said));
}

void ProjectConfigTest::aFullRuntimeFolderFailsNoSave()
{
    // The user's runtime folder, where settings are drafted, is a small file
    // system that is full; the project's own disk has room.
    if (QProcess::execute("unshare", {"-rm", "true"}) != 0)
        QSKIP("needs unshare and user namespaces to mount a small file system");
    const QString parent = m_scratch.filePath("runtime-full");
    const QString runtime = parent + "/runtime";
    QVERIFY(QDir().mkpath(runtime));
    const QString saver = QCoreApplication::applicationDirPath() + "/projectsaver";
    // A 4 KiB tmpfs is filled to the brim and made the runtime folder, while the projects go to
    // the scratch disk.
    const QStringList arguments = {
        "-rm",
        "sh",
        "-c",
        "mount -t tmpfs -o size=4k tmpfs \"$0\" && { cat /dev/zero > \"$0/filler\"; "
        "XDG_RUNTIME_DIR=\"$0\" exec \"$@\"; }",
        runtime,
        saver,
        parent,
        "Demo",
        "3",
        "2",
        parent + "/Copy",
        "Copy"};
    QString said;
    QCOMPARE(TestSupport::runProgram("unshare", arguments, &said), 0);
    // The saver's output reports two saves.
    QVERIFY2(said.contains("saved 2"), qPrintable(said));
    for (const QString &description :
         {parent + "/Demo/Demo.stproj", parent + "/Copy/Copy.stproj"}) {
        ProjectConfig saved;
        // Each description opens and its track lists hold the 3 items, though the runtime folder
        // had no room.
        QVERIFY2(saved.OpenProject(description), qPrintable(saved.lastError()));
        QCOMPARE(savedItemCount(QFileInfo(description).absolutePath() + "/project/project.tlconf"),
                 3);
        QCOMPARE(QSettings(description, QSettings::IniFormat).value("Platform").toString(),
                 QString("Linux"));
    }
    // No drafts stay beside the projects.
    for (const QString &folder : {parent + "/Demo", parent + "/Copy"}) {
        const QStringList entries =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // Exactly the description and the "project" folder: no draft was left beside either
        // project.
        QCOMPARE(entries.size(), 2);
    }
}

void ProjectConfigTest::saveAsWhereFolderRenamesLoseFiles_data()
{
    QTest::addColumn<bool>("untitled");
    QTest::addColumn<bool>("folderLeft");
    QTest::newRow("Save As of a named project") << false << false;
    QTest::newRow("Save As of an untitled project") << true << false;
    // A marked folder from a cut-short Save As, holding a track-list file, is taken over.
    QTest::newRow("Save As where one cut short left a project folder") << false << true;
}

void ProjectConfigTest::saveAsWhereFolderRenamesLoseFiles()
{
    // The file system of a FUSE FAT driver: no modes, no files without a
    // name, and a folder renamed keeps none of its entries.
    QFETCH(bool, untitled);
    QFETCH(bool, folderLeft);
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-');
    addSubtitles(4);
    ProjectConfig project;
    if (untitled)
        QVERIFY(project.NewProject(QString(), QString()));
    else
        QVERIFY(project.NewProject(m_scratch.filePath("fat-source-" + tag), "Mine"));
    QVERIFY2(project.SaveProject(false), qPrintable(project.lastError()));
    // A real strip to copy, whose pictures must reach the target unchanged.
    writeThumbnailStrip(project.projectFolder() + "/" + kStrip, 3);
    const QMap<QString, QByteArray> pictures = folderContents(project.projectFolder() + "/" + kStrip);
    const QString target = m_scratch.filePath("fat-" + tag);
    QVERIFY(QDir().mkpath(target));
    if (folderLeft) {
        // A Save As killed there left its mark and a file.
        QVERIFY(QDir().mkpath(target + "/project"));
        SaveAsMark left;
        QString reason;
        QVERIFY2(left.take(target + "/project", &reason), qPrintable(reason));
        writeFile(target + "/project/project.tlconf", "[]");
    }

    // The three faults hold while these objects live, through the Save As below.
    const SystemCallFaults::ModesRefused modes(ENOSYS);
    const SystemCallFaults::NoUnnamedFiles unnamed;
    const SystemCallFaults::FolderRenamesLoseFiles renames;
    QVERIFY2(project.SaveProjectAs(target + "/Copy.stproj"), qPrintable(project.lastError()));
    QCOMPARE(project.projectFolder(), target);
    // Nothing was put in place by a folder's rename, and nothing was left
    // beside the project.
    QCOMPARE(renames.losses(), 0);
    // Only the description and the "project" folder at the target; no work folder or temporary
    // remains.
    QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"Copy.stproj", "project"}));
    QCOMPARE(folderContents(target + "/" + kStrip), pictures);
    QCOMPARE(savedItemCount(target + "/project/project.tlconf"), 4);
    ProjectConfig reopened;
    QVERIFY2(reopened.OpenProject(target + "/Copy.stproj"), qPrintable(reopened.lastError()));
    QCOMPARE(reopened.uuid(), project.uuid());
}

void ProjectConfigTest::saveAsBesideAnotherProject_data()
{
    // Where the other project lies, below the chosen file's folder.
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("withFolder");
    QTest::newRow("a folder named like the new project holds another") << "Mine" << true;
    QTest::newRow("a folder named like the new project holds another's description")
        << "Mine" << false;
    // An empty `other` puts the other project in the chosen folder itself.
    QTest::newRow("the chosen folder holds another") << "" << true;
}

void ProjectConfigTest::saveAsBesideAnotherProject()
{
    QFETCH(QString, other);
    QFETCH(bool, withFolder);
    addSubtitles(3);
    ProjectConfig project;
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-');
    QVERIFY(project.NewProject(m_scratch.filePath("beside-source-" + tag), "Mine"));
    QVERIFY(project.SaveProject(false));
    const QString chosenFolder = m_scratch.filePath("beside-" + tag);
    // The folder that holds the other project.
    const QString taken = other.isEmpty() ? chosenFolder : chosenFolder + "/" + other;
    writeFile(taken + "/Other.stproj", "[General]\nName=Other\nUUID=0123\n");
    if (withFolder) {
        // A "project" folder with the program's file names, belonging to the other project.
        writeFile(taken + "/project/project.tlconf", "[{\"ListID\": 10001}]");
        writeFile(taken + "/project/project.sttype", "[Main]\nName=Theirs\n");
        writeFile(taken + "/project/0123456789abcdef0123456789abcdef_thumb/0.bmp", "theirs");
    }
    const QMap<QString, QByteArray> held = folderContents(taken);

    QVERIFY2(project.SaveProjectAs(chosenFolder + "/Mine.stproj"), qPrintable(project.lastError()));
    // The other project keeps its folder; the new one has a folder of its own in it.
    QCOMPARE(project.projectFolder(), taken + "/Mine");
    QMap<QString, QByteArray> after = folderContents(taken);
    for (const QString &entry : after.keys()) {
        if (entry == "Mine" || entry.startsWith("Mine/"))
            after.remove(entry);
    }
    QCOMPARE(after, held);
    QCOMPARE(savedItemCount(taken + "/Mine/project/project.tlconf"), 3);
    ProjectConfig reopened;
    QVERIFY(reopened.OpenProject(taken + "/Mine/Mine.stproj"));
    QCOMPARE(reopened.uuid(), project.uuid());
}

void ProjectConfigTest::leftoversOfKilledWritesGo_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("users");
    for (const bool users : {false, true}) {
        const char *beside = users ? ", beside the user's files" : "";
        // Each operation runs twice, with and without the user's files beside the leftovers.
        QTest::addRow("save%s", beside) << "save" << users;
        QTest::addRow("Save As of a named project%s", beside) << "save as" << users;
        QTest::addRow("Save As of an untitled project%s", beside) << "untitled save as" << users;
        QTest::addRow("Delete in the library%s", beside) << "delete" << users;
    }
    // Only the empty untitled project is deleted on close, so no user's-files row is made for it.
    QTest::newRow("close of an empty untitled project") << "close" << false;
}

void ProjectConfigTest::leftoversOfKilledWritesGo()
{
    QFETCH(QString, operation);
    QFETCH(bool, users);
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-').remove(',');
    // These two rows start from an untitled project; the rest from a named one.
    const bool untitled = operation == "untitled save as" || operation == "close";
    ProjectConfig project;
    if (untitled)
        QVERIFY(project.NewProject(QString(), QString()));
    else
        QVERIFY(project.NewProject(m_scratch.filePath("leftovers-" + tag), "Demo"));
    // An empty project is never saved, so the close row deletes it.
    if (operation != "close") {
        addSubtitles(2);
        QVERIFY(project.SaveProject(false));
    }
    const QString folder = project.projectFolder();
    const QStringList leftovers = plantLeftovers(folder, project.projectName());
    const QMap<QString, QByteArray> usersFiles =
        users ? plantUsersFiles(folder, project.projectName()) : QMap<QString, QByteArray>();
    // A file that another instance is writing stays.
    WholeFile live(folder + "/project/notes.txt");
    if (operation == "save")
        QVERIFY(live.open() && live.write("mine") && live.prepare());
    // Finds that writer's temporary by its pattern.
    const auto liveFiles = [&] {
        return QDir(folder + "/project")
            .entryList({".notes.txt.halcrest-*.tmp"}, QDir::Files | QDir::Hidden);
    };
    // Only the save row prepared the file, so only it has one to find.
    const int liveCount = liveFiles().size();

    const QString target = m_scratch.filePath("leftovers-target-" + tag);
    if (operation == "save") {
        QVERIFY(project.SaveProject(false));
    } else if (operation == "save as" || operation == "untitled save as") {
        QVERIFY(QDir().mkpath(target));
        QVERIFY2(project.SaveProjectAs(target + "/Moved.stproj"), qPrintable(project.lastError()));
        QCOMPARE(project.projectFolder(), target);
    } else if (operation == "close") {
        QVERIFY(project.SaveProject(true));
    } else {
        // The library's Delete.
        QVERIFY(QFile::remove(project.descriptionFile()));
        // The library's cleanup after the description is gone. An empty string means it succeeded.
        QCOMPARE(ProjectConfig::removeDeletedProjectFiles(folder), QString());
    }
    if (operation == "save") {
        // The other writer's temporary survived the save, and its write then completes.
        QCOMPARE(liveFiles().size(), 1);
        QVERIFY(live.commit());
    }
    QCOMPARE(liveCount, operation == "save" ? 1 : 0);

    // What an import left in its strip decides nothing, but a save may leave
    // it: the import may be writing it still.
    for (const QString &leftover : leftovers) {
        // A save or a named Save As may keep the strip's temporaries, since an import may still be
        // writing them; every other leftover must go.
        const bool removed =
            operation == "save" || operation == "save as" ? !leftover.startsWith(kStrip) : true;
        if (removed)
            QVERIFY2(!QFileInfo::exists(folder + "/" + leftover), qPrintable(leftover));
    }
    // Every file of the user's stays with its bytes, whatever the operation.
    for (auto file = usersFiles.cbegin(); file != usersFiles.cend(); ++file)
        QCOMPARE(readFile(folder + "/" + file.key()), file.value());
    if (operation == "close")
        QVERIFY(!QFileInfo::exists(folder));
    if (operation == "untitled save as")
        QCOMPARE(QFileInfo::exists(folder), users);
    if (operation == "delete")
        QCOMPARE(QFileInfo::exists(folder + "/project"), users);
    if (!operation.contains("save as"))
        return;
    // Nothing that was left half-way came into the new project; its own
    // files and the user's did.
    for (QString leftover : leftovers) {
        // Gives the description's leftover the new project's name, to check it was not copied
        // under that name either.
        leftover.replace(QRegularExpression("^\\." + project.projectName() + "\\.stproj"),
                         ".Moved.stproj");
        QVERIFY2(!QFileInfo::exists(target + "/" + leftover), qPrintable(leftover));
    }
    // The strip's real picture did come along.
    QCOMPARE(readFile(target + "/" + kStrip + "0.bmp"), QByteArray("picture"));
    QCOMPARE(savedItemCount(target + "/project/project.tlconf"), 2);
    // A copy takes no hidden entry.
    for (auto file = usersFiles.cbegin(); file != usersFiles.cend(); ++file) {
        // Non-hidden user files under "project" are copied; hidden ones are not, checked below.
        if (file.key().startsWith("project/") && !file.key().startsWith("project/."))
            QCOMPARE(readFile(target + "/" + file.key()), file.value());
    }
    const QStringList copied = folderContents(target).keys();
    // No hidden entry at all inside the new "project" folder.
    for (const QString &entry : copied)
        QVERIFY2(!entry.startsWith("project/."), qPrintable(entry));
}

void ProjectConfigTest::saveAsRetriedAfterAKillAtEveryStepLandsWhereAsked_data()
{
    QTest::addColumn<QString>("killed");
    QTest::addColumn<bool>("untitled");
    // Whether a Save As of another project was killed at the chosen place
    // before, and the user put a file of theirs in what it left.
    QTest::addColumn<bool>("placeLeft");
    // Whether the killed run's settings drafts go beside the file: its
    // runtime folder and its temporary folder take none.
    QTest::addColumn<bool>("draftsBeside");
    QTest::newRow("a save of a named project") << "save" << false << false << false;
    QTest::newRow("Save As of a named project") << "save as" << false << false << false;
    QTest::newRow("Save As of an untitled project") << "save as" << true << false << false;
    QTest::newRow("Save As into what a killed Save As left") << "save as" << false << true << false;
    QTest::newRow("Save As with its drafts beside the file") << "save as" << false << false << true;
}

void ProjectConfigTest::saveAsRetriedAfterAKillAtEveryStepLandsWhereAsked()
{
    QFETCH(QString, killed);
    QFETCH(bool, untitled);
    QFETCH(bool, placeLeft);
    QFETCH(bool, draftsBeside);
    // strace must exist and be allowed to trace; each step's kill depends on it.
    if (QStandardPaths::findExecutable("strace").isEmpty() ||
        QProcess::execute("strace", {"-o", "/dev/null", "true"}) != 0)
        QSKIP("needs strace, allowed to trace, to kill the saver before each of its steps");
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-');
    // The saver runs under strace; with the drafts beside the file, in a
    // namespace of its own where its runtime and temporary folders are
    // mounted read-only.
    QString tracer = "strace";
    QStringList traced;
    if (draftsBeside) {
        if (QProcess::execute("unshare", {"-rm", "strace", "-o", "/dev/null", "true"}) != 0)
            QSKIP("needs unshare and user namespaces to mount read-only folders");
        const QString runtime = m_scratch.filePath("steps-runtime-" + tag);
        const QString temporary = m_scratch.filePath("steps-tmp-" + tag);
        QVERIFY(QDir().mkpath(runtime) && QDir().mkpath(temporary));
        tracer = "unshare";
        // "sh" fills $0. The runtime and temporary folders, $1 and $2, are mounted read-only and
        // exported; shift 2 drops them, so exec runs strace with the rest.
        traced = QStringList{"-rm",
                             "sh",
                             "-c",
                             "mount -t tmpfs -o ro tmpfs \"$1\" && mount -t tmpfs -o ro tmpfs "
                             "\"$2\" && export XDG_RUNTIME_DIR=\"$1\" TMPDIR=\"$2\" && shift 2 "
                             "&& exec \"$@\"",
                             "sh",
                             runtime,
                             temporary,
                             "strace"};
    }
    const QString saver = QCoreApplication::applicationDirPath() + "/projectsaver";
    // The untitled row starts in the projects root under a fourteen-digit untitled-style name.
    const QString parent =
        untitled ? ProjectConfig::projectsRoot() : m_scratch.filePath("steps-" + tag);
    const QString name = untitled ? "20240101120000" : "Big";
    const QString original = parent + "/" + name;
    const QString target = m_scratch.filePath("steps-target-" + tag);
    const QString chosen = target + "/Copy.stproj";
    const QString items = "50";
    // The killed run either saves the original in place or does a Save As of it to `chosen`.
    const QStringList killedRun = killed == "save" ? QStringList{parent, name, items, "1"}
                                                   : QStringList{parent, name, items, "0", chosen};
    // The Save As as the user asks for it again, once the project is opened
    // again.
    const auto retry = [&] {
        ProjectConfig project;
        return project.OpenProject(original + "/" + name + ".stproj") &&
               project.SaveProjectAs(chosen);
    };

    // The starting project: 50 items, saved once.
    QCOMPARE(TestSupport::runProgram(saver, {parent, name, items, "1"}), 0);
    // The media's pictures, which a Save As takes along.
    writeThumbnailStrip(original + "/" + kStrip, 2);
    QVERIFY(
        noisePicture(16).save(original + "/project/0123456789abcdef0123456789abcdef_thumb.png"));
    const QString pristine = m_scratch.filePath("steps-pristine-" + tag);
    // The pristine copy lets every run start from the same original.
    QVERIFY(copyTree(original, pristine));
    const QStringList originalEntries = folderContents(pristine).keys();
    // Every run finds the same: the calls are counted, so the list of recent
    // projects and the settings, which a save also writes, start anew too,
    // and the drafts of a description killed in its work folder go.
    const QString settings =
        QSettings(QCommonUtils::OrganizationName(), QCommonUtils::ApplicationName()).fileName();
    // Puts everything back as the first traced run found it: the same files, and so the same
    // counts of each call.
    const auto restore = [&] {
        QFile::remove(RecentProjectStore::databasePath());
        QFile::remove(settings);
        // Draft leftovers in the runtime and temporary folders are cleared; an unset runtime
        // variable is skipped.
        for (const QString &drafts : {qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath()}) {
            if (!drafts.isEmpty())
                WholeFile::clearLeftovers(drafts);
        }
        if (!QDir(original).removeRecursively() || !copyTree(pristine, original) ||
            !QDir(target).removeRecursively() || !QDir().mkpath(target))
            return false;
        // Only the rows with a place left plant a marked folder with another project's files and a
        // file of the user's.
        if (!placeLeft)
            return true;
        // What a Save As of another project, of other subtitles and
        // pictures, left when it was killed there.
        SaveAsMark left;
        QString reason;
        if (!QDir().mkpath(target + "/project") || !left.take(target + "/project", &reason))
            return false;
        writeFile(target + "/project/project.tlconf",
                  "[{\"Index\": 0, \"ListID\": 10001, \"ItemList\": []}]");
        writeFile(target + "/project/fedcba9876543210fedcba9876543210_thumb.png", "theirs");
        writeFile(target + "/project/fedcba9876543210fedcba9876543210_thumb/0.bmp", "theirs");
        writeFile(target + "/project/notes.txt", "mine");
        return true;
    };

    // Every call that makes, names or removes a file or folder at either
    // place, in order, as the call and its count among all calls of its kind;
    // and the write of the Save As's mark, which a kill may cut off too.
    const QString calls = "openat,mkdir,mkdirat,rename,renameat,renameat2,unlink,unlinkat,rmdir,"
                          "link,linkat,symlink,symlinkat,write";
    // The start of the mark's text as strace prints it inside a write call.
    const QString markText = "\"A Save As of Halcrest";
    const QString log = m_scratch.filePath("steps-" + tag + ".log");
    QVERIFY(restore());
    // An undisturbed traced run of the same operation, logging every call of these kinds.
    QCOMPARE(TestSupport::runProgram(
                 tracer,
                 traced + QStringList{"-qq", "-o", log, "-e", "trace=" + calls, saver} + killedRun),
             0);
    QList<QPair<QString, int>> steps;
    QHash<QString, int> counted;
    // Takes the call name and its arguments from a finished call's log line.
    static const QRegularExpression call("^([a-z0-9]+)\\((.*)\\) += ");
    for (const QByteArray &line : readFile(log).split('\n')) {
        const QRegularExpressionMatch match = call.match(QString::fromUtf8(line));
        if (!match.hasMatch())
            continue;
        const QString kind = match.captured(1);
        const QString arguments = match.captured(2);
        // Counted over every call of the kind, at the two places or not, so #n names the same call
        // as when=n in the kill runs below.
        const int count = ++counted[kind];
        if (kind == "write") {
            if (arguments.contains(markText))
                steps << qMakePair(kind, count);
            continue;
        }
        const bool here = arguments.contains("\"" + original) || arguments.contains("\"" + target);
        // A file made without a name changes nothing there until it is named.
        const bool makes = kind != "openat" || arguments.contains("O_CREAT");
        if (here && makes)
            steps << qMakePair(kind, count);
    }
    // At least five steps, or the log was not read as expected.
    QVERIFY2(steps.size() >= 5, qPrintable(QString::number(steps.size())));
    // A place a killed Save As left is taken over with its mark.
    if (killed == "save as" && !placeLeft)
        QVERIFY2(std::any_of(steps.cbegin(), steps.cend(),
                             [](const QPair<QString, int> &step) { return step.first == "write"; }),
                 "the write of the Save As's mark was not seen");

    // What a Save As that nothing stopped leaves at the new place.
    QVERIFY(restore());
    QVERIFY(retry());
    const QStringList whole = folderContents(target).keys();
    QVERIFY(whole.contains("Copy.stproj") && whole.contains(kStrip + "5.bmp"));
    // The place left is taken over: the other project's pictures go, the
    // user's file stays.
    QCOMPARE(whole.contains("project/notes.txt"), placeLeft);
    for (const QString &entry : whole)
        QVERIFY2(!entry.contains("fedcba9876543210"), qPrintable(entry));

    for (const auto &step : qAsConst(steps)) {
        const QString at = QString("killed before %1 #%2").arg(step.first).arg(step.second);
        QVERIFY(restore());
        QProcess run;
        // Traces only the step's kind and kills the saver at its nth call of that kind.
        run.start(tracer,
                  traced +
                      QStringList{
                          "-qq", "-o", "/dev/null", "-e", "trace=" + step.first, "-e",
                          QString("inject=%1:signal=KILL:when=%2").arg(step.first).arg(step.second),
                          saver} +
                      killedRun);
        QVERIFY(run.waitForFinished(TestSupport::kHangLimitMs));
        // Killed by the signal, reported either as a crash or as exit code 128 + 9.
        QVERIFY2(run.exitStatus() == QProcess::CrashExit || run.exitCode() == 128 + SIGKILL,
                 qPrintable(at));
        // A description that stands opens with the subtitles of the save
        // that wrote it.
        if (QFileInfo::exists(chosen)) {
            ProjectConfig standing;
            QVERIFY2(standing.OpenProject(chosen), qPrintable(at));
            QVERIFY2(savedItemCount(target + "/project/project.tlconf") == items.toInt(),
                     qPrintable(at));
        }
        // Done again, unless it was done before the kill; then the next save
        // of the new project comes there. Either way the project lands where
        // it was asked, whole, and with nothing left half-way.
        const bool retried = !QFileInfo::exists(chosen);
        if (retried) {
            QVERIFY2(retry(), qPrintable(at));
        } else {
            ProjectConfig saved;
            QVERIFY2(saved.OpenProject(chosen) && saved.SaveProject(false), qPrintable(at));
        }
        // Either way, the target ends with exactly the reference's entries.
        QVERIFY2(folderContents(target).keys() == whole,
                 qPrintable(at + ": " + folderContents(target).keys().join(" ")));
        ProjectConfig copy;
        QVERIFY2(copy.OpenProject(chosen), qPrintable(at));
        QCOMPARE(savedItemCount(target + "/project/project.tlconf"), items.toInt());
        // The old place keeps its project, or, moved, goes; what stays of it
        // is only what it held.
        const QStringList left = folderContents(original).keys();
        // A named original keeps exactly its entries; a retried untitled one is gone; whatever
        // stays of it was there before.
        if (!untitled)
            QVERIFY2(left == originalEntries, qPrintable(at + ": " + left.join(" ")));
        else if (retried)
            QVERIFY2(!QFileInfo::exists(original), qPrintable(at + ": " + left.join(" ")));
        for (const QString &entry : left)
            QVERIFY2(originalEntries.contains(entry), qPrintable(at + ": " + entry));
    }
}

void ProjectConfigTest::saveProjectWithStrip(ProjectConfig *project, const QString &folder,
                                             int subtitles, int pictures)
{
    // The items go into the shared lists before the project is made, so the first save holds them.
    addSubtitles(subtitles);
    if (folder.isEmpty())
        QVERIFY(project->NewProject(QString(), QString()));
    else
        QVERIFY(project->NewProject(m_scratch.filePath(folder), "Mine"));
    // The strip is written after the save, as an import would add it to a saved project.
    QVERIFY(project->SaveProject(false));
    writeThumbnailStrip(project->projectFolder() + "/" + kStrip, pictures);
}

void ProjectConfigTest::savesWhereNoThreadCanStart_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("Save As, copying the media's pictures") << "save as";
    QTest::newRow("a save in the background") << "background";
}

void ProjectConfigTest::savesWhereNoThreadCanStart()
{
    // The system allows no more threads (a limit on processes, say): a save
    // is written all the same, on the thread that asked for it.
    QFETCH(QString, operation);
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-').remove(',');
    ProjectConfig project;
    saveProjectWithStrip(&project, "threads-" + tag, 3, 3);
    // A failure in the helper only returned from it; this stops the case.
    if (QTest::currentTestFailed())
        return;
    const QMap<QString, QByteArray> pictures =
        folderContents(project.projectFolder() + "/" + kStrip);
    // Two more items, so the save under test must write 3 + 2 = 5.
    addSubtitles(2);
    const QString target = m_scratch.filePath("threads-target-" + tag);
    QVERIFY(QDir().mkpath(target));

    bool saved = false;
    QString error;
    int refusals = 0;
    {
        // Starting a thread fails with EAGAIN while this object lives.
        const SystemCallFaults::ThreadsRefused refused(EAGAIN);
        if (operation == "save as") {
            saved = project.SaveProjectAs(target + "/Copy.stproj");
            error = project.lastError();
        } else {
            saved = saveInBackground(project, &error);
        }
        refusals = refused.refusals();
    }
    // The fault really was hit, so the save had to manage without a new thread.
    QVERIFY(refusals > 0);
    QVERIFY2(saved, qPrintable(error));
    // All 5 items are written, on the thread that asked.
    QCOMPARE(savedItemCount(project.timeLineConfigFile()), 5);
    if (operation == "save as") {
        QCOMPARE(project.projectFolder(), target);
        // The strip's pictures are copied even though no copying thread could start.
        QCOMPARE(folderContents(target + "/" + kStrip), pictures);
    }
    ProjectConfig reopened;
    QVERIFY2(reopened.OpenProject(project.descriptionFile()), qPrintable(reopened.lastError()));
    QCOMPARE(reopened.uuid(), project.uuid());
}

void ProjectConfigTest::saveAsNeverWritesThroughALinkLeftAtThePlace_data()
{
    // A Save As killed at the chosen place left its "project" folder there;
    // since, someone put a link in it, or beside it, with a name the program
    // writes, leading to a file or a folder elsewhere.
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("toFolder");
    // Whether the Save As there also fails after its files are written.
    QTest::addColumn<bool>("failsLater");
    QTest::newRow("the track lists' name") << "project/project.tlconf" << false << false;
    QTest::newRow("the track lists' name, the Save As failing later")
        << "project/project.tlconf" << false << true;
    QTest::newRow("the style copy's name, the Save As failing later")
        << "project/project.sttype" << false << true;
    QTest::newRow("a picture strip's name")
        << "project/0123456789abcdef0123456789abcdef_thumb" << true << false;
    QTest::newRow("the description's name") << "Copy.stproj" << false << false;
}

void ProjectConfigTest::saveAsNeverWritesThroughALinkLeftAtThePlace()
{
    QFETCH(QString, link);
    QFETCH(bool, toFolder);
    QFETCH(bool, failsLater);
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-').remove(',');
    ProjectConfig project;
    saveProjectWithStrip(&project, "link-source-" + tag, 2, 2);
    if (QTest::currentTestFailed())
        return;
    const QString target = m_scratch.filePath("link-" + tag);
    QVERIFY(QDir().mkpath(target + "/project"));
    {
        // The mark is taken in a scope of its own, so only the marked folder is left behind.
        SaveAsMark left;
        QString reason;
        QVERIFY2(left.take(target + "/project", &reason), qPrintable(reason));
    }
    const QString elsewhere = m_scratch.filePath("link-elsewhere-" + tag);
    const QString linked = elsewhere + (toFolder ? "/pictures" : "/mine.txt");
    QVERIFY(QDir().mkpath(elsewhere));
    if (toFolder)
        QVERIFY(QDir().mkpath(linked));
    else if (link != "Copy.stproj")
        writeFile(linked, "mine, elsewhere");
    // A symbolic link at a name the program writes, leading outside the place.
    QVERIFY(QFile::link(linked, target + "/" + link));
    const QMap<QString, QByteArray> outside = folderContents(elsewhere);
    const QMap<QString, QByteArray> place = folderContents(target);

    // The place as it stands is refused, and stays as it was.
    const QString name = failsLater ? QString(250, 'n') : QString("Copy");
    // A place holding such a link is refused, whether the Save As would fail later or not.
    QVERIFY(!project.SaveProjectTo(target, name));
    QCOMPARE(project.projectFolder(), m_scratch.filePath("link-source-" + tag + "/Mine"));
    QCOMPARE(folderContents(elsewhere), outside);
    QCOMPARE(folderContents(target), place);
    // The link itself stays, still leading where it led.
    QCOMPARE(QFileInfo(target + "/" + link).symLinkTarget(), linked);

    // The Save As the user asks for goes into a folder of its own there.
    QVERIFY2(project.SaveProjectAs(target + "/Copy.stproj"), qPrintable(project.lastError()));
    QCOMPARE(project.projectFolder(), target + "/Copy");
    QCOMPARE(savedItemCount(target + "/Copy/project/project.tlconf"), 2);
    QCOMPARE(folderContents(elsewhere), outside);
    QCOMPARE(QFileInfo(target + "/" + link).symLinkTarget(), linked);
}

void ProjectConfigTest::saveAsInsideTheProjectsOwnFolderIsRefused_data()
{
    // The chosen file, below the project's folder ("@" for it); "link" is a
    // link elsewhere to its "project" folder.
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("untitled");
    QTest::newRow("in its project folder") << "@/project/Inner.stproj" << false;
    // kStrip is inside "project", so the chosen file is two levels inside the project.
    QTest::newRow("in a picture strip of it") << "@/" + kStrip + "Inner.stproj" << false;
    QTest::newRow("in a new folder in it") << "@/project/new/Inner.stproj" << false;
    QTest::newRow("through a link to it") << "link/Inner.stproj" << false;
    QTest::newRow("an untitled project, in its project folder") << "@/project/Inner.stproj" << true;
}

void ProjectConfigTest::saveAsInsideTheProjectsOwnFolderIsRefused()
{
    QFETCH(QString, chosen);
    QFETCH(bool, untitled);
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-').remove(',');
    ProjectConfig project;
    saveProjectWithStrip(&project, untitled ? QString() : "own-" + tag, 2, 2);
    if (QTest::currentTestFailed())
        return;
    const QString folder = project.projectFolder();
    const QString link = m_scratch.filePath("own-link-" + tag);
    // A link elsewhere to the project's "project" folder; "link/…" rows choose through it.
    QVERIFY(QFile::link(folder + "/project", link));
    const QMap<QString, QByteArray> before = folderContents(folder);

    // "@" stands for the folder; "link" is four characters, so "link/Inner.stproj" becomes the
    // link's path followed by "/Inner.stproj".
    const QString file = chosen.startsWith("@") ? folder + chosen.mid(1) : link + chosen.mid(4);
    QVERIFY(!project.SaveProjectAs(file));
    // Refused at once, for what it is, and nothing was made.
    QVERIFY2(project.lastError().contains(folder + "/project") &&
                 project.lastError().contains("inside"),
             qPrintable(project.lastError()));
    // Nothing was made anywhere inside the project, not even the "new" folder.
    QCOMPARE(folderContents(folder), before);
    QCOMPARE(project.projectFolder(), folder);
}

void ProjectConfigTest::saveAsCopiesNoPipeNorSocket_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a named pipe") << "pipe";
    QTest::newRow("a socket") << "socket";
}

void ProjectConfigTest::saveAsCopiesNoPipeNorSocket()
{
    // The user keeps a named pipe or a socket among the project's files (a
    // player's control channel, say): it holds no data, so the Save As
    // copies the rest, goes on, and names what it did not copy.
    QFETCH(QString, kind);
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-');
    const QString parent = m_scratch.filePath("special-" + tag);
    const QString inner = parent + "/Demo/project";
    writeFile(inner + "/notes.txt", "mine");
    const QString special = inner + "/remote";
    const QByteArray path = QFile::encodeName(special);
    if (kind == "pipe") {
        // A named pipe among the project's files; opening it for reading would wait for a writer.
        QVERIFY(::mkfifo(path.constData(), 0644) == 0);
    } else {
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(socket >= 0);
        // Zeroed first, so the path copied below stays NUL-terminated.
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        // The path plus its terminator must fit in sun_path.
        QVERIFY(size_t(path.size()) < sizeof(address.sun_path));
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QVERIFY(::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0);
        ::close(socket);
    }
    const QString saver = QCoreApplication::applicationDirPath() + "/projectsaver";
    const QString target = parent + "/Copy";
    QString said;
    // The hang limit bounds the run in case the saver blocks on the pipe.
    QCOMPARE(TestSupport::runProgram(saver, {parent, "Demo", "3", "1", target, "Copy"}, &said,
                                     TestSupport::kHangLimitMs),
             0);
    // The saver's output names the entry it did not copy.
    QVERIFY2(said.contains(special), qPrintable(said));
    QCOMPARE(readFile(target + "/project/notes.txt"), QByteArray("mine"));
    // Neither a pipe nor a socket appears at the copy; the notes and the project do.
    QVERIFY(!QFileInfo::exists(target + "/project/remote"));
    QCOMPARE(savedItemCount(target + "/project/project.tlconf"), 3);
    ProjectConfig copy;
    QVERIFY2(copy.OpenProject(target + "/Copy.stproj"), qPrintable(copy.lastError()));
}

void ProjectConfigTest::aFailedSaveAsLeavesTheFoldersItDidNotMake_data()
{
    // What was at the place before, below the scratch folder.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("place");
    QTest::newRow("an empty project folder")
        << QStringList({"empty-project/project"}) << "empty-project";
    QTest::newRow("the chosen folder") << QStringList({"chosen"}) << "chosen";
    // Nothing exists at or above the place, so the Save As must make three folders and then remove
    // them.
    QTest::newRow("nothing, folders above the place missing")
        << QStringList() << "missing/above/place";
}

void ProjectConfigTest::aFailedSaveAsLeavesTheFoldersItDidNotMake()
{
    QFETCH(QStringList, before);
    QFETCH(QString, place);
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-').remove(',');
    ProjectConfig project;
    saveProjectWithStrip(&project, "made-source-" + tag, 2, 1);
    if (QTest::currentTestFailed())
        return;
    const QString root = m_scratch.filePath("made-" + tag);
    QVERIFY(QDir().mkpath(root));
    for (const QString &folder : before)
        QVERIFY(QDir().mkpath(root + "/" + folder));
    const QMap<QString, QByteArray> held = folderContents(root);

    // Longer than a file name may be: the description cannot be written,
    // once everything else is.
    QVERIFY(!project.SaveProjectTo(root + "/" + place, QString(250, 'n')));
    QVERIFY2(project.lastError().contains(".stproj"), qPrintable(project.lastError()));
    // The folders the Save As made are gone; the folders that were there before stay.
    QCOMPARE(folderContents(root), held);
}

void ProjectConfigTest::saveAsKeepsClearOfAFirstSaveBeingWritten_data()
{
    // What another running copy of the program writes at the chosen place
    // (paths below it) for the first save of its project there, holding
    // each file's temporary until the save is done.
    QTest::addColumn<QStringList>("held");
    // Whether that copy was killed before the Save As: what it left then is
    // a leftover, which decides nothing.
    QTest::addColumn<bool>("killed");
    QTest::newRow("its track lists") << QStringList({"project/project.tlconf"}) << false;
    QTest::newRow("its description") << QStringList({"Other.stproj"}) << false;
    QTest::newRow("its description and its track lists")
        << QStringList({"Other.stproj", "project/project.tlconf"}) << false;
    QTest::newRow("its track lists, the copy killed")
        << QStringList({"project/project.tlconf"}) << true;
}

void ProjectConfigTest::saveAsKeepsClearOfAFirstSaveBeingWritten()
{
    QFETCH(QStringList, held);
    QFETCH(bool, killed);
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-').remove(',');
    addSubtitles(3);
    ProjectConfig project;
    QVERIFY(project.NewProject(m_scratch.filePath("writing-source-" + tag), "Mine"));
    QVERIFY(project.SaveProject(false));
    const QString target = m_scratch.filePath("writing-" + tag);
    QVERIFY(QDir().mkpath(target));
    std::vector<std::unique_ptr<OtherWriter>> others;
    for (const QString &path : held) {
        QVERIFY(QDir().mkpath(QFileInfo(target + "/" + path).absolutePath()));
        // Each writer runs apart and holds its file's temporary open at the target until told to
        // go on.
        others.push_back(std::make_unique<OtherWriter>("hold", target + "/" + path));
        QVERIFY(others.back()->waitFor("held"));
    }
    if (killed)
        others.clear();
    const QMap<QString, QByteArray> before = folderContents(target);
    // Only a live writer of the track lists makes the "project" folder another project's.
    const bool projectFolderHeld = !killed && held.contains("project/project.tlconf");
    if (projectFolderHeld) {
        // The "project" folder there is that project's: no copy fills it.
        QVERIFY(!project.SaveProjectTo(target, "Copy"));
        QCOMPARE(folderContents(target), before);
    }

    QVERIFY2(project.SaveProjectAs(target + "/Copy.stproj"), qPrintable(project.lastError()));
    // Beside a project being saved the copy goes into a folder of its own;
    // what a killed save left is no project.
    const QString landed = killed ? target : target + "/Copy";
    QCOMPARE(project.projectFolder(), landed);
    for (const std::unique_ptr<OtherWriter> &other : others)
        QVERIFY(other->goOn());
    QCOMPARE(savedItemCount(landed + "/project/project.tlconf"), 3);
    ProjectConfig reopened;
    QVERIFY2(reopened.OpenProject(landed + "/Copy.stproj"), qPrintable(reopened.lastError()));
    QCOMPARE(reopened.uuid(), project.uuid());
    if (killed) {
        // What the killed save left went with the next write there.
        QCOMPARE(folderContents(target).keys(),
                 QStringList({"Copy.stproj", "project", "project/project.tlconf"}));
        return;
    }
    // The other project's files are as its save wrote them, and nothing of
    // the copy's is among them.
    QMap<QString, QByteArray> expected;
    for (const QString &path : held) {
        // What each writer's finished save holds, with the "project" folder when a track list was
        // written.
        expected.insert(path, "written by the other process");
        if (path.startsWith("project/"))
            expected.insert("project", QByteArray());
    }
    QMap<QString, QByteArray> after = folderContents(target);
    for (const QString &entry : after.keys()) {
        if (entry == "Copy" || entry.startsWith("Copy/"))
            after.remove(entry);
    }
    // Apart from the copy's own folder, the place holds only the other copy's files.
    QCOMPARE(after, expected);
}

void ProjectConfigTest::twoSaveAsIntoOnePlaceAtOnceBothSucceed_data()
{
    // Whether this Save As had looked at the place, and found nothing
    // there, before the other made its "project" folder: its own making of
    // the folder then fails, as the folder exists. Else it finds the folder
    // empty and fills it before the other goes on.
    QTest::addColumn<bool>("lookedFirst");
    QTest::newRow("the other makes the folder this one was about to make") << true;
    QTest::newRow("this one fills the folder the other made") << false;
}

void ProjectConfigTest::twoSaveAsIntoOnePlaceAtOnceBothSucceed()
{
    QFETCH(bool, lookedFirst);
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-');
    addSubtitles(3);
    ProjectConfig project;
    QVERIFY(project.NewProject(m_scratch.filePath("race-source-" + tag), "Mine"));
    QVERIFY(project.SaveProject(false));
    const QString target = m_scratch.filePath("race-" + tag);
    QVERIFY(QDir().mkpath(target));
    const QString chosen = target + "/Copy.stproj";

    // Another running copy of the program saves its own project of five
    // subtitles as the same file, and is held once it made the "project"
    // folder there.
    QProcess other;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Per the comment above, the saver stops after making this folder and waits.
    environment.insert("PROJECTSAVER_HOLD_AFTER", target + "/project");
    other.setProcessEnvironment(environment);
    QByteArray said;
    const auto startOther = [&] {
        other.start(QCoreApplication::applicationDirPath() + "/projectsaver",
                    {m_scratch.filePath("race-other-" + tag), "Theirs", "5", "1", chosen});
        // Reads until the saver reports it is holding; a read that times out makes this return
        // false.
        while (!said.contains("held\n")) {
            if (!other.waitForReadyRead(TestSupport::kHangLimitMs))
                return false;
            said += other.readAllStandardOutput();
        }
        return true;
    };
    bool saved = false;
    if (lookedFirst) {
        bool held = false;
        // Starts the other copy just before this process makes the same folder, so its own make
        // finds the folder already there.
        SystemCallFaults::beforeFolderMade(target + "/project", [&] { held = startOther(); });
        saved = project.SaveProjectAs(chosen);
        QVERIFY2(held, said.constData());
    } else {
        QVERIFY2(startOther(), said.constData());
        saved = project.SaveProjectAs(chosen);
    }
    // A newline lets the held copy go on.
    other.write("\n");
    QVERIFY(other.waitForFinished(TestSupport::kHangLimitMs));
    said += other.readAllStandardOutput();
    // The other copy must also end cleanly.
    QVERIFY2(other.exitStatus() == QProcess::NormalExit && other.exitCode() == 0, said.constData());
    QVERIFY2(saved, qPrintable(project.lastError()));

    // Each project is whole, in a folder of its own: the one that went on
    // second went a folder deeper, as beside any other project.
    const QString mine = lookedFirst ? target + "/Copy" : target;
    const QString theirs = lookedFirst ? target : target + "/Copy";
    QCOMPARE(project.projectFolder(), mine);
    QCOMPARE(savedItemCount(mine + "/project/project.tlconf"), 3);
    QCOMPARE(savedItemCount(theirs + "/project/project.tlconf"), 5);
    ProjectConfig reopened;
    QVERIFY2(reopened.OpenProject(mine + "/Copy.stproj"), qPrintable(reopened.lastError()));
    QCOMPARE(reopened.uuid(), project.uuid());
    ProjectConfig theirsReopened;
    QVERIFY2(theirsReopened.OpenProject(theirs + "/Copy.stproj"),
             qPrintable(theirsReopened.lastError()));
    // The two projects keep their own identities.
    QVERIFY(theirsReopened.uuid() != project.uuid());
    // Each "project" folder holds only its track lists: no temporary, mark or copy's file is left
    // over.
    for (const QString &folder : {mine, theirs})
        QCOMPARE(QDir(folder + "/project").entryList(QDir::Files | QDir::Hidden),
                 QStringList({"project.tlconf"}));
}

// Makes the application object and runs every slot. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(ProjectConfigTest)
#include "tst_projectconfig.moc"
