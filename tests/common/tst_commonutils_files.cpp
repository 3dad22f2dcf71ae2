/*
 * Exercises the file helpers of QCommonUtils: kinds by extension, whole-file text, address checks,
 * write permission, folder cleaning, tree rename and copy, and MD5 digests, plus the removal of
 * what HelperLeftovers finds beside a work file. All tests share one QTemporaryDir that is never
 * cleared between them, so each test works under its own folder names. SystemCallFaults objects
 * refuse or record system calls only while they are in scope. That is why the copies they watch
 * run inside braces and the results are checked after the scope closes.
 */
#include "common/HelperLeftovers.h"
#include "common/QCommonUtils.h"
#include "common/WholeFile.h"

#include "SystemCallFaults.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using MyQtCustom::QCommonUtils;

namespace {

void writeFile(const QString &path, const QByteArray &data)
{
    // Parent folders are made first, so callers can name nested paths directly.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed QVERIFY here returns only from this helper, but the test is still marked failed.
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(data);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A marker instead of empty bytes, so a missing file can never match an expected empty
    // content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString md5(const QByteArray &data)
{
    // Lower-case hex; the tests upper-case it wherever QCommonUtils answers in upper case.
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

QByteArray pattern(int size, char salt = 0)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + salt) & 0xFF);
    return data;
}

bool isLink(const QString &path)
{
    return QFileInfo(path).isSymLink();
}

// Writes `count` numbered pictures into `folder`, the last `deep` of them in
// its sub-folder "deep"; answers their paths below it. A picture's bytes are
// pattern(size, its path's length).
QStringList writePictures(const QString &folder, int count, int deep, int size)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QString(i < count - deep ? "%1.bmp" : "deep/%1.bmp").arg(i);
    for (const QString &name : qAsConst(names))
        writeFile(folder + "/" + name, pattern(size, char(name.size())));
    return names;
}

mode_t modeOf(const QString &path)
{
    struct stat info = {};
    // Keeps the set-ID and sticky bits along with the permissions. stat follows links, and any
    // failure answers 0.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// While alive, the process's umask is `mask`.
class Umask
{
public:
    // ::umask returns the previous mask, which the destructor puts back.
    explicit Umask(mode_t mask) : m_saved(::umask(mask)) {}
    ~Umask() { ::umask(m_saved); }

private:
    mode_t m_saved;
};

} // namespace

// File kinds, whole files, folder trees and digests.
class tst_CommonUtilsFiles : public QObject
{
    Q_OBJECT

private:
    // Removed with everything in it when the test object is destroyed.
    QTemporaryDir m_scratch;

    QString path(const QString &relative) const { return m_scratch.filePath(relative); }

private slots:
    // What a killed helper leaves beside its work file goes with it; a
    // result another live write is naming stays.
    void helperLeftoversGoWithTheWorkFile()
    {
        const QString folder = path("helperwork");
        const QString work = folder + "/job.wav";
        writeFile(work, "sound");
        writeFile(work + ".engine/model", "state");
        writeFile(folder + "/notes.txt", "the user's");
        // Opened, written and prepared but not yet committed, so its pending write is alive while
        // remove runs. The later commit shows remove left it working.
        WholeFile live(folder + "/other.json");
        QVERIFY(live.open() && live.write(QByteArray("{}")) && live.prepare());
        const QString killed = folder + "/.job.json.halcrest-0000dead.tmp";
        writeFile(killed, "cut");

        HelperLeftovers::remove(work);
        QVERIFY(!QFileInfo::exists(work));
        QVERIFY(!QFileInfo::exists(work + ".engine"));
        QVERIFY(!QFileInfo::exists(killed));
        QCOMPARE(readFile(folder + "/notes.txt"), QByteArray("the user's"));
        QVERIFY(live.commit());
        QCOMPARE(readFile(folder + "/other.json"), QByteArray("{}"));
        // The listing includes hidden entries, so no temporary file from either write may remain.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"notes.txt", "other.json"}));
    }

    void fileKinds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("music");
        QTest::addColumn<bool>("subtitle");
        QTest::addColumn<bool>("image");
        // Video and music checks ignore case (MKV, FLAC), while subtitle and image checks do not
        // (SRT, PNG). Only the last extension counts, and a bare name with no dot matches nothing.
        QTest::newRow("upper-case MKV path")
            << "/home/u/My Films/A.MKV" << true << false << false << false;
        QTest::newRow("dot and extension only") << ".mp4" << true << false << false << false;
        QTest::newRow("ra is both") << "song.ra" << true << true << false << false;
        QTest::newRow("rmvb") << "x.rmvb" << true << false << false << false;
        QTest::newRow("webm") << "x.webm" << true << false << false << false;
        QTest::newRow("flac") << "x.FLAC" << false << true << false << false;
        QTest::newRow("srt") << "/a/b.srt" << false << false << true << false;
        QTest::newRow("upper-case SRT") << "b.SRT" << false << false << false << false;
        QTest::newRow("vtt") << "b.vtt" << false << false << true << false;
        QTest::newRow("jpeg") << "p.jpeg" << false << false << false << true;
        QTest::newRow("upper-case PNG") << "p.PNG" << false << false << false << false;
        QTest::newRow("no dot") << "mp4" << false << false << false << false;
        QTest::newRow("extension inside") << "a.mp4.txt" << false << false << false << false;
        QTest::newRow("mp4a is not mp4") << "a.mp4a" << false << false << false << false;
    }

    void fileKinds()
    {
        QFETCH(QString, name);
        QFETCH(bool, video);
        QFETCH(bool, music);
        QFETCH(bool, subtitle);
        QFETCH(bool, image);
        QCOMPARE(QCommonUtils::CheckfileIsVideo(name), video);
        QCOMPARE(QCommonUtils::CheckfileIsMusic(name), music);
        QCOMPARE(QCommonUtils::CheckfileIsSubtitle(name), subtitle);
        QCOMPARE(QCommonUtils::CheckfileIsImage(name), image);
    }

    void everyListedExtension()
    {
        // Every video extension is tried in upper case and every music one in lower case. The two
        // checks at the end show that the lists do not overlap except for ra.
        const QStringList video{"3g2", "3gp", "asf", "avi",  "dv",  "flv", "m2ts", "m4v", "mkv",
                                "mod", "mov", "mp4", "mpeg", "mpg", "mts", "ra",   "rm",  "rmvb",
                                "td",  "tod", "trp", "ts",   "vob", "wmv", "webm"};
        const QStringList music{"aac", "ac3", "aiff", "amr", "ape", "flac", "iff", "m4a",
                                "mka", "mp2", "mp3",  "ogg", "ra",  "wav",  "wma"};
        for (const QString &extension : video)
            QVERIFY2(QCommonUtils::CheckfileIsVideo("f." + extension.toUpper()),
                     qPrintable(extension));
        for (const QString &extension : music)
            QVERIFY2(QCommonUtils::CheckfileIsMusic("f." + extension), qPrintable(extension));
        QVERIFY(!QCommonUtils::CheckfileIsMusic("f.mp4"));
        QVERIFY(!QCommonUtils::CheckfileIsVideo("f.mp3"));
    }

    void readAndWriteWholeFiles()
    {
        const QString file = path("text/whole.txt");
        QDir().mkpath(QFileInfo(file).path());
        const QString text = QString::fromUtf8("line one\nzweite Zeile – 字幕\n");
        // UTF-8 round trip, including non-Latin text and a multi-byte dash.
        QVERIFY(QCommonUtils::WriteAllToFile(file, text));
        QCOMPARE(QCommonUtils::ReadAllFromFile(file), text);

        // Writing stops at the first NUL character, so only "short" reaches the file.
        QVERIFY(QCommonUtils::WriteAllToFile(file, QString("short") + QChar(0) + "cut"));
        QCOMPARE(readFile(file), QByteArray("short"));

        writeFile(file, QByteArray("a\r\nb\0c", 7));
        // Reading turns CRLF into LF and stops at a NUL byte: "a\r\nb\0c" reads as "a\nb".
        QCOMPARE(QCommonUtils::ReadAllFromFile(file), QString("a\nb"));

        QCOMPARE(QCommonUtils::ReadAllFromFile(path("text/missing.txt")), QString());
        // The write makes no missing folders and fails, leaving nothing behind.
        QVERIFY(!QCommonUtils::WriteAllToFile(path("no/such/folder/x.txt"), "x"));
        QVERIFY(!QFileInfo::exists(path("no/such/folder/x.txt")));
    }

    void addressChecks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("email");
        QTest::addColumn<bool>("phone");
        QTest::newRow("lower-case address") << "ann.lee+subs@mail.example.io" << true << false;
        QTest::newRow("upper-case address") << "ANN@EXAMPLE.COM" << true << false;
        // A five-letter last label is refused, while two- and three-letter ones pass. The whole
        // text must match, so trailing words fail.
        QTest::newRow("five-letter label") << "ann@example.store" << false << false;
        QTest::newRow("no at") << "ann.example.com" << false << false;
        QTest::newRow("trailing text") << "ann@example.com and more" << false << false;
        // Eleven digits beginning with 1; a second digit of 2 is refused while 3 and 9 pass, and
        // ten or twelve digits fail.
        QTest::newRow("mobile 138") << "13812345678" << false << true;
        QTest::newRow("mobile 199") << "19912345678" << false << true;
        QTest::newRow("starts 12") << "12812345678" << false << false;
        QTest::newRow("ten digits") << "1381234567" << false << false;
        QTest::newRow("twelve digits") << "138123456789" << false << false;
    }

    void addressChecks()
    {
        QFETCH(QString, text);
        QFETCH(bool, email);
        QFETCH(bool, phone);
        QCOMPARE(QCommonUtils::CheckisEmailAddress(text), email);
        QCOMPARE(QCommonUtils::CheckisPhoneNumber(text), phone);
    }

    void writePermission()
    {
        const QString folder = path("writable");
        QDir().mkpath(folder);
        QVERIFY(QCommonUtils::CheckFolderhadWritePermission(folder));
        // A trailing slash is accepted, and the check leaves no probe file behind in the folder.
        QVERIFY(QCommonUtils::CheckFolderhadWritePermission(folder + "/"));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 0);
        QVERIFY(!QCommonUtils::CheckFolderhadWritePermission(path("absent")));
        writeFile(path("plain.txt"), "x");
        QVERIFY(!QCommonUtils::CheckFolderhadWritePermission(path("plain.txt")));
        // Read and execute only, so a non-root owner cannot create anything there. The write bit
        // is restored afterwards so the scratch folder can still be removed.
        if (::geteuid() != 0) { // root writes anywhere
            const QString locked = path("locked");
            QDir().mkpath(locked);
            QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
            QVERIFY(!QCommonUtils::CheckFolderhadWritePermission(locked));
            QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    void cleanDigestFolder()
    {
        const QString parent = path("project");
        // The folder name carries 32 hex digits in mixed case followed by a suffix. The parent
        // path holds no such run, which is why cleaning the parent removes nothing.
        const QString digest = parent + "/0123456789abcdefABCDEF0123456789_thumb";
        writeFile(digest + "/1.jpg", "x");
        writeFile(digest + "/sub/2.jpg", "x");
        writeFile(parent + "/keep.txt", "x");

        QCommonUtils::Cleanfolderfiles(parent, true, true); // no digest in the path
        QVERIFY(QFileInfo::exists(digest + "/1.jpg"));
        QVERIFY(QFileInfo::exists(parent + "/keep.txt"));

        QCommonUtils::Cleanfolderfiles(digest, true, true);
        QVERIFY(!QFileInfo::exists(digest));
        QVERIFY(QFileInfo::exists(parent + "/keep.txt"));

        // Only checks that the call returns without touching anything.
        QCommonUtils::Cleanfolderfiles("/a", false, true); // too short: nothing happens
    }

    void cleanKeepsSubfoldersAndHiddenFiles()
    {
        const QString folder = path("clean-flat");
        writeFile(folder + "/a.txt", "x");
        writeFile(folder + "/sub/b.txt", "x");
        // With both flags false, top-level files go while subfolders and their files stay.
        QCommonUtils::Cleanfolderfiles(folder, false, false);
        QVERIFY(!QFileInfo::exists(folder + "/a.txt"));
        QVERIFY(QFileInfo::exists(folder + "/sub/b.txt"));

        const QString hidden = path("clean-hidden");
        writeFile(hidden + "/.keep", "x");
        writeFile(hidden + "/gone.txt", "x");
        // Here the hidden file stays while the ordinary one goes.
        QCommonUtils::Cleanfolderfiles(hidden, false, true);
        QVERIFY(QFileInfo::exists(hidden + "/.keep"));
        QVERIFY(!QFileInfo::exists(hidden + "/gone.txt"));
    }

    void cleanNeverFollowsLinks()
    {
        const QString outside = path("precious");
        writeFile(outside + "/data.txt", "keep me");
        writeFile(path("precious.txt"), "keep me too");
        // Thirty-two zero digits give the path the digest run that cleaning requires.
        const QString folder = path("links/00000000000000000000000000000000");
        QDir().mkpath(folder);
        QVERIFY(QFile::link(outside, folder + "/dirlink"));
        QVERIFY(QFile::link(path("precious.txt"), folder + "/filelink"));
        QVERIFY(QFile::link(path("nowhere"), folder + "/broken"));

        // The links go with the folder, but what they point at stays, and a broken link is no
        // obstacle.
        QCommonUtils::Cleanfolderfiles(folder, true, true);
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(readFile(outside + "/data.txt"), QByteArray("keep me"));
        QCOMPARE(readFile(path("precious.txt")), QByteArray("keep me too"));

        // A cleaned folder that is itself a link is left alone.
        const QString linkedFolder = path("links/11111111111111111111111111111111");
        QVERIFY(QFile::link(outside, linkedFolder));
        QCommonUtils::Cleanfolderfiles(linkedFolder, true, true);
        QCOMPARE(readFile(outside + "/data.txt"), QByteArray("keep me"));
    }

    void renameFolderReplacesAndMoves()
    {
        const QString source = path("move-src");
        const QString target = path("move-dst");
        writeFile(source + "/a.txt", "new a");
        writeFile(source + "/deep/b.txt", "new b");
        writeFile(source + "/.hidden", "h");
        writeFile(target + "/a.txt", "old a");
        writeFile(path("outside.txt"), "outside");
        QVERIFY(QFile::link(path("outside.txt"), source + "/link"));

        // The target keeps its trailing slash; existing files are replaced and the link is moved
        // as a link, not as a copy of what it points at.
        QVERIFY(QCommonUtils::RenameFolder(source, target + "/"));
        QCOMPARE(readFile(target + "/a.txt"), QByteArray("new a"));
        QCOMPARE(readFile(target + "/deep/b.txt"), QByteArray("new b"));
        QVERIFY(isLink(target + "/link"));
        QCOMPARE(readFile(path("outside.txt")), QByteArray("outside"));
        QVERIFY(!QFileInfo::exists(target + "/.hidden"));
        // The hidden file stays, and so does its folder.
        QVERIFY(QFileInfo::exists(source + "/.hidden"));
        // Emptied subfolders are removed, but the source itself stays because the hidden file was
        // not moved.
        QVERIFY(!QFileInfo::exists(source + "/deep"));

        QVERIFY(!QCommonUtils::RenameFolder(path("no-such-folder"), target));
    }

    void copyFolderKeepsExisting()
    {
        const QString source = path("copy-src");
        const QString target = path("copy-dst");
        writeFile(source + "/a.txt", "new a");
        writeFile(source + "/deep/b.txt", "new b");
        writeFile(target + "/a.txt", "old a");
        writeFile(path("secret.txt"), "secret");
        QVERIFY(QFile::link(path("secret.txt"), source + "/link"));
        // A dangling link in the target must not be written through.
        QVERIFY(QFile::link(path("written-through.txt"), target + "/deep-file.txt"));
        // The source holds a real file at the path where the target has a dangling link.
        writeFile(source + "/deep-file.txt", "payload");

        // Existing target files keep their old content; new files are copied and the link is
        // recreated with the same target.
        QVERIFY(QCommonUtils::CopyFolder(source, target));
        QCOMPARE(readFile(target + "/a.txt"), QByteArray("old a"));
        QCOMPARE(readFile(target + "/deep/b.txt"), QByteArray("new b"));
        QVERIFY(isLink(target + "/link"));
        QCOMPARE(QFileInfo(target + "/link").symLinkTarget(), path("secret.txt"));
        // The copy must not write through the dangling link to the place it names.
        QVERIFY(!QFileInfo::exists(path("written-through.txt")));
        QVERIFY(QFileInfo::exists(source + "/a.txt"));
        QVERIFY(!QCommonUtils::CopyFolder(path("no-such-folder"), target));
    }

    void copyFolderKeepsModes()
    {
        const QString source = path("modes-src");
        // Each file's mode, and its copy's: a copy keeps the mode exactly,
        // but for the set-user-ID and set-group-ID bits, which it drops.
        struct Modes
        {
            QString name;
            mode_t mode;
            mode_t copied;
        };
        const QList<Modes> files = {
            {"private.txt", 0600, 0600},        {"tool.sh", 0755, 0755},
            {"plain.txt", 0644, 0644},          {"shared.txt", 0666, 0666},
            {"deep/group.txt", 0640, 0640},     {"deep/team.txt", 0660, 0660},
            {"deep/read-only.txt", 0444, 0444}, {"setuid.sh", 04755, 0755},
            {"setgid.sh", 02750, 0750},         {"deep/both.sh", 06711, 0711}};
        for (const Modes &file : files) {
            writeFile(source + "/" + file.name, file.name.toUtf8());
            // writeFile's modes follow the umask, so each mode is set explicitly afterwards and
            // verified.
            QVERIFY(::chmod(QFile::encodeName(source + "/" + file.name).constData(), file.mode) ==
                    0);
            QCOMPARE(modeOf(source + "/" + file.name), file.mode);
        }
        // Whatever the umask, as a copy of the file system's own does.
        for (const mode_t umask : {mode_t(022), mode_t(077)}) {
            const Umask mask(umask);
            // Octal naming gives folders "modes-dst-22" and "modes-dst-77".
            const QString target = path(QString("modes-dst-%1").arg(umask, 0, 8));
            QVERIFY(QCommonUtils::CopyFolder(source, target));
            for (const Modes &file : files) {
                QCOMPARE(readFile(target + "/" + file.name), file.name.toUtf8());
                QCOMPARE(QString::number(modeOf(target + "/" + file.name), 8),
                         QString::number(file.copied, 8));
            }
        }
    }

    // A file system that keeps no modes (a FUSE FAT driver answers ENOSYS)
    // takes a copy all the same.
    void copyFolderWhereModesAreNotKept()
    {
        const QString source = path("fat-src");
        const QString target = path("fat-dst");
        writeFile(source + "/a.txt", "a");
        writeFile(source + "/deep/b.bmp", pattern(5000));
        QString failed;
        QString reason;
        {
            // Mode-setting calls fail with ENOSYS only inside this block, so the copy has to
            // succeed without them.
            const SystemCallFaults::ModesRefused refused(ENOSYS);
            QVERIFY2(QCommonUtils::CopyFolder(source, target, &failed, &reason),
                     qPrintable(failed + ": " + reason));
        }
        QCOMPARE(readFile(target + "/a.txt"), QByteArray("a"));
        QCOMPARE(readFile(target + "/deep/b.bmp"), pattern(5000));
    }

    // A copy forces the files it wrote and the folders it wrote them in,
    // and nothing else: never the whole file system, which holds the unwritten
    // data of every program.
    void copyFolderForcesWhatItWroteAndNothingElse()
    {
        const QString source = path("force-src");
        const QString target = path("force-dst");
        // 150 pictures of 3000 bytes, the last 50 under deep.
        const QStringList names = writePictures(source, 150, 50, 3000);
        // What a write killed part way left in the source is no part of it,
        // and what the target already holds is kept, not forced.
        const QString leftover = "/deep/.project.tlconf.halcrest-0000dead.tmp";
        writeFile(source + leftover, "left");
        writeFile(target + "/0.bmp", "kept");
        QStringList calls;
        {
            const SystemCallFaults::SyncsSeen seen;
            QVERIFY(QCommonUtils::CopyFolder(source, target));
            calls = seen.calls();
        }
        // Expected syncs: the target folder, its deep folder, and the parent in which the target
        // was made. Each new file is added below, except 0.bmp, which the target already held.
        // That makes 152 entries.
        QStringList expected = {"fsync " + target, "fsync " + target + "/deep",
                                "fsync " + QFileInfo(target).absolutePath()};
        for (const QString &name : qAsConst(names)) {
            if (name != "0.bmp")
                expected << "fsync " + target + "/" + name;
        }
        // Both lists are sorted, so syncs may happen in any order, e.g. from several threads.
        calls.sort();
        expected.sort();
        QCOMPARE(calls, expected);
        for (const QString &name : qAsConst(names)) {
            if (name != "0.bmp")
                QCOMPARE(readFile(target + "/" + name), pattern(3000, char(name.size())));
        }
        QCOMPARE(readFile(target + "/0.bmp"), QByteArray("kept"));
        // The leftover temporary file in the source is not copied.
        QVERIFY(!QFileInfo::exists(target + leftover));
    }

    // Where no thread can be started (the system allows no more), the copy
    // forces its files on its own thread: it neither stops the program nor
    // leaves a file unforced.
    void copyFolderWhereNoThreadCanStart()
    {
        const QString source = path("threads-src");
        const QString target = path("threads-dst");
        const QStringList names = writePictures(source, 40, 10, 2000);
        QString failed;
        QString reason;
        QStringList calls;
        int refusals = 0;
        {
            const SystemCallFaults::SyncsSeen seen;
            // Thread starts fail with EAGAIN inside this block. A positive refusal count shows the
            // copy did try to start threads and carried on without them.
            const SystemCallFaults::ThreadsRefused refused(EAGAIN);
            QVERIFY2(QCommonUtils::CopyFolder(source, target, &failed, &reason),
                     qPrintable(failed + ": " + reason));
            calls = seen.calls();
            refusals = refused.refusals();
        }
        QVERIFY(refusals > 0);
        for (const QString &name : qAsConst(names)) {
            QCOMPARE(readFile(target + "/" + name), pattern(2000, char(name.size())));
            // Every file is still forced even though no helper thread ran.
            QVERIFY2(calls.contains("fsync " + target + "/" + name), qPrintable(name));
        }
        QVERIFY(calls.contains("fsync " + target + "/deep"));
    }

    // A named pipe or a socket holds no data: the copy goes on without
    // opening it (a pipe without a writer would hold the copy for good),
    // makes nothing for it, and names it.
    void copyFolderSkipsWhatIsNeitherFileFolderNorLink()
    {
        const QString source = path("special-src");
        const QString target = path("special-dst");
        writeFile(source + "/a.txt", "a");
        writeFile(source + "/deep/b.txt", "b");
        const QStringList pipes = {source + "/pipe", source + "/deep/later pipe"};
        for (const QString &pipe : pipes)
            QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0644) == 0);
        const QString socketPath = source + "/socket";
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(socket >= 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray socketName = QFile::encodeName(socketPath);
        // The path must fit in sun_path, with room left for its terminating zero.
        QVERIFY(size_t(socketName.size()) < sizeof(address.sun_path));
        std::memcpy(address.sun_path, socketName.constData(), size_t(socketName.size()));
        // Binding creates the socket file, and closing the descriptor leaves the file behind.
        QVERIFY(::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0);
        ::close(socket);

        std::atomic<bool> done{false};
        bool copied = false;
        QString failed;
        QString reason;
        QStringList skipped;
        // The copy runs on its own thread, so the test can release it if it blocks on a pipe.
        std::thread copying([&] {
            copied = QCommonUtils::CopyFolder(source, target, &failed, &reason, nullptr, &skipped);
            done = true;
        });
        // A copy held at a pipe gets a writer that goes at once, until it
        // is done.
        const auto release = qScopeGuard([&] {
            while (!done) {
                for (const QString &pipe : pipes) {
                    const int writer =
                        ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
                    if (writer >= 0)
                        ::close(writer);
                }
                std::this_thread::yield();
            }
            copying.join();
        });
        QTRY_VERIFY(done);
        QVERIFY2(copied, qPrintable(failed + ": " + reason));
        QCOMPARE(readFile(target + "/a.txt"), QByteArray("a"));
        QCOMPARE(readFile(target + "/deep/b.txt"), QByteArray("b"));
        // System is included so any pipe or socket made in the target would show up in the
        // listing.
        const QDir::Filters every = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;
        QCOMPARE(QDir(target).entryList(every), QStringList({"a.txt", "deep"}));
        QCOMPARE(QDir(target + "/deep").entryList(every), QStringList({"b.txt"}));
        // The caller is told what was left out.
        skipped.sort();
        // Skipped entries are reported by their full source paths.
        QStringList expected = pipes + QStringList{socketPath};
        expected.sort();
        QCOMPARE(skipped, expected);
    }

    // A copy into the folder it copies would copy itself again and again.
    void copyFolderRefusesAPlaceInsideItself_data()
    {
        QTest::addColumn<QString>("place");
        QTest::newRow("the folder itself") << "inside-src";
        QTest::newRow("a folder in it") << "inside-src/deep";
        QTest::newRow("a new folder in it") << "inside-src/deep/copy";
        // The link points at the source, so the place resolves inside it, although the path text
        // does not show that.
        QTest::newRow("through a link to it") << "inside-link/copy";
    }

    void copyFolderRefusesAPlaceInsideItself()
    {
        QFETCH(QString, place);
        const QString source = path("inside-src");
        writeFile(source + "/a.txt", "a");
        writeFile(source + "/deep/b.txt", "b");
        // The link is made once and reused by the later rows.
        if (!QFileInfo(path("inside-link")).isSymLink())
            QVERIFY(QFile::link(source, path("inside-link")));
        QString failed;
        QString reason;
        QVERIFY(!QCommonUtils::CopyFolder(source, path(place), &failed, &reason));
        QCOMPARE(failed, source);
        // failed names the source and reason gives the text for EINVAL.
        QCOMPARE(reason, QString::fromLocal8Bit(std::strerror(EINVAL)));
        // Nothing was made.
        const QDir::Filters every = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden;
        // Even "inside-src/deep/copy" must not have been created.
        QCOMPARE(QDir(source).entryList(every), QStringList({"a.txt", "deep"}));
        QCOMPARE(QDir(source + "/deep").entryList(every), QStringList({"b.txt"}));
    }

    // Both walks go on past an entry they cannot place and name the first.
    void folderTreeGoesOnPastAFailure_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("rename") << true;
        QTest::newRow("copy") << false;
    }

    void folderTreeGoesOnPastAFailure()
    {
        QFETCH(bool, move);
        // The bool argument becomes 1 or 0 in the names, so the rows use separate folders.
        const QString source = path(QString("walk-src-%1").arg(move));
        const QString target = path(QString("walk-dst-%1").arg(move));
        writeFile(source + "/a.txt", "a");
        writeFile(source + "/blocked/b.txt", "b");
        writeFile(source + "/later-blocked/c.txt", "c");
        writeFile(source + "/z.txt", "z");
        // Files where the two folders would go: neither can be made.
        writeFile(target + "/blocked", "in the way");
        writeFile(target + "/later-blocked", "in the way too");

        QString failed;
        QString reason;
        QVERIFY(!(move ? QCommonUtils::RenameFolder(source, target, &failed, &reason)
                       : QCommonUtils::CopyFolder(source, target, &failed, &reason)));
        // "blocked" is named, not "later-blocked", because only the first failure is reported.
        // Both folders fail with ENOTDIR since files stand where they would go.
        QCOMPARE(failed, source + "/blocked");
        QCOMPARE(reason, QString::fromLocal8Bit(std::strerror(ENOTDIR)));
        QCOMPARE(readFile(target + "/a.txt"), QByteArray("a"));
        // z.txt sorts after both failures, which shows the walk continued past them.
        QCOMPARE(readFile(target + "/z.txt"), QByteArray("z"));
        QCOMPARE(readFile(target + "/blocked"), QByteArray("in the way"));
        // What could not be placed stays where it was, and so does its folder.
        QCOMPARE(readFile(source + "/blocked/b.txt"), QByteArray("b"));
        QCOMPARE(readFile(source + "/later-blocked/c.txt"), QByteArray("c"));
        // A rename removes a.txt from the source, while a copy leaves it.
        QCOMPARE(QFileInfo::exists(source + "/a.txt"), !move);
        if (!move)
            return;

        // A file that cannot take its place says why, and stays.
        const QString files = path("walk-file-src");
        writeFile(files + "/x.txt", "x");
        writeFile(path("walk-file-dst") + "/x.txt/inside", "a folder where the file goes");
        // Cleared, so the comparison below shows this call set it.
        failed.clear();
        QVERIFY(!QCommonUtils::RenameFolder(files, path("walk-file-dst"), &failed, &reason));
        QCOMPARE(failed, files + "/x.txt");
        // A folder stands where the file would go, so the reason is EISDIR.
        QCOMPARE(reason, QString::fromLocal8Bit(std::strerror(EISDIR)));
        QCOMPARE(readFile(files + "/x.txt"), QByteArray("x"));
    }

    void stringDigest()
    {
        // Upper-case hex MD5 of the text's UTF-8 bytes.
        QCOMPARE(QCommonUtils::GetStringMD5("abc"), md5("abc").toUpper());
        QCOMPARE(QCommonUtils::GetStringMD5("abc"), QString("900150983CD24FB0D6963F7D28E17F72"));
        const QString chinese = QString::fromUtf8("/home/u/视频.mp4");
        QCOMPARE(QCommonUtils::GetStringMD5(chinese), md5(chinese.toUtf8()).toUpper());
        // An empty text names something stable, not the digest of zero bytes.
        const QString empty = QCommonUtils::GetStringMD5(QString());
        QCOMPARE(empty.size(), 32);
        // An empty or null text gives the same 32-character value, which differs from the digest
        // of zero bytes.
        QVERIFY(empty != md5(QByteArray()).toUpper());
        QCOMPARE(QCommonUtils::GetStringMD5(""), empty);
        // The text is cut at its first NUL character, so "ab\0zz" digests as "ab".
        QCOMPARE(QCommonUtils::GetStringMD5(QString("ab") + QChar(0) + "zz"),
                 QCommonUtils::GetStringMD5("ab"));
    }

    void fileDigest()
    {
        // Several MiB plus a ragged 17 bytes, so the result covers a large file with a partial
        // end.
        const QByteArray data = pattern(3 * 1024 * 1024 + 17);
        writeFile(path("big.bin"), data);
        QCOMPARE(QCommonUtils::CalculateFileMD5(path("big.bin")), md5(data).toUpper());
        writeFile(path("empty.bin"), QByteArray());
        QCOMPARE(QCommonUtils::CalculateFileMD5(path("empty.bin")), md5(QByteArray()).toUpper());
        QCOMPARE(QCommonUtils::CalculateFileMD5(path("missing.bin")), QString());
        // A missing file gives an empty string from both digests.
        QCOMPARE(QCommonUtils::CalculateFileMD5_Fast(path("missing.bin")), QString());
    }

    void fastDigestSamples_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("middle");
        QTest::addColumn<bool>("tail");
        QTest::newRow("100") << 100 << false << false;
        QTest::newRow("1024") << 1024 << false << false;
        QTest::newRow("2048") << 2048 << false << false;
        // The tail sample starts from 2049 bytes, and the middle one from 4098.
        QTest::newRow("2049") << 2049 << false << true;
        // At 2048 bytes the last 1024 would be exactly the unread second half, yet only the first
        // 1024 bytes are digested.
        QTest::newRow("4097") << 4097 << false << true;
        QTest::newRow("4098") << 4098 << true << true;
        QTest::newRow("1 MiB + 3") << 1048579 << true << true;
    }

    void fastDigestSamples()
    {
        QFETCH(int, size);
        QFETCH(bool, middle);
        QFETCH(bool, tail);
        const QByteArray data = pattern(size);
        // For 4098 bytes the samples are bytes 0..1023, 2049..3072 and 3074..4097. A 100-byte file
        // is digested whole, because left(1024) stops at its end.
        QByteArray samples = data.left(1024);
        if (middle)
            samples += data.mid(size / 2, 1024);
        if (tail)
            samples += data.right(1024);
        const QString file = path(QString("fast-%1.bin").arg(size));
        writeFile(file, data);
        const QString digest = QCommonUtils::CalculateFileMD5_Fast(file);
        QCOMPARE(digest, md5(samples));
        // Unlike CalculateFileMD5, the fast digest is lower-case hex.
        QCOMPARE(digest, digest.toLower());
    }

    void fastDigestIgnoresUnsampledBytes()
    {
        QByteArray first = pattern(2000);
        QByteArray second = first;
        // Byte 1500 of a 2000-byte file lies outside the only sample taken, the first 1024 bytes.
        second[1500] = char(second[1500] ^ 0x55);
        writeFile(path("same-a.bin"), first);
        writeFile(path("same-b.bin"), second);
        QCOMPARE(QCommonUtils::CalculateFileMD5_Fast(path("same-a.bin")),
                 QCommonUtils::CalculateFileMD5_Fast(path("same-b.bin")));
        QVERIFY(QCommonUtils::CalculateFileMD5(path("same-a.bin")) !=
                QCommonUtils::CalculateFileMD5(path("same-b.bin")));
    }
};

// No QApplication is needed, because no widget or font is used here.
QTEST_GUILESS_MAIN(tst_CommonUtilsFiles)
#include "tst_commonutils_files.moc"
