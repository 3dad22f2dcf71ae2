// A second process that writes through WholeFile, for the tests of what a
// write killed part way leaves behind and of two writers in one folder:
//   wholefilewriter write <path> <size>   writes <size> patterned bytes
//   wholefilewriter settings <path>       writes the settings below
//   wholefilewriter hold <path>           readies a write, says "held", waits
//                                         for a line on its input, commits
//   wholefilewriter hold-settings <path>  the same inside writeSettings
//   wholefilewriter hold-folder <folder>  makes a held folder in <folder>,
//                                         with its own file "own-file" in it,
//                                         says "held", waits for a line
// A failed write also prints why.
// With WHOLEFILE_KILL_AT=N in its environment it kills itself (SIGKILL) right
// before the Nth call of the write that changes a file; with
// WHOLEFILE_NO_UNNAMED=1 it makes no file without a name, as on a file system
// that does not know them. It ends with 0 when the write was done.
#include "common/HeldFolder.h"
#include "common/WholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_counting{false};
std::atomic<int> g_calls{0};

int environmentNumber(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::atoi(value) : 0;
}

// One call that changes a file is about to be made.
void changeAhead()
{
    static const int killAt = environmentNumber("WHOLEFILE_KILL_AT");
    if (g_counting.load() && killAt > 0 && ++g_calls == killAt)
        ::kill(::getpid(), SIGKILL);
}

template <typename Function> Function *next(const char *name)
{
    return reinterpret_cast<Function *>(::dlsym(RTLD_NEXT, name));
}

bool creates(int flags)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
}

int refusedUnnamed(int flags)
{
    static const bool noUnnamed = environmentNumber("WHOLEFILE_NO_UNNAMED") == 1;
    if (!noUnnamed || (flags & O_TMPFILE) != O_TMPFILE)
        return 0;
    errno = EOPNOTSUPP;
    return -1;
}

QByteArray patterned(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char('A' + i % 26);
    return bytes;
}

void waitForALine(const char *said)
{
    std::cout << said << std::endl;
    std::string line;
    std::getline(std::cin, line);
}

} // namespace

#define HANDED_ON(name, signature, ...)                                                            \
    static const auto real = next<signature>(name);                                                \
    return real(__VA_ARGS__)

extern "C" {

// The calls that open a file, with or without a folder, make one when they
// are asked to create it.
#define OPENING(name, signature, ...)                                                              \
    va_list arguments;                                                                             \
    va_start(arguments, flags);                                                                    \
    const mode_t mode = creates(flags) ? mode_t(va_arg(arguments, int)) : 0;                       \
    va_end(arguments);                                                                             \
    if (refusedUnnamed(flags))                                                                     \
        return -1;                                                                                 \
    if (creates(flags))                                                                            \
        changeAhead();                                                                             \
    HANDED_ON(name, signature, __VA_ARGS__, mode)

int open(const char *path, int flags, ...)
{
    OPENING("open", int(const char *, int, ...), path, flags);
}

int open64(const char *path, int flags, ...)
{
    OPENING("open64", int(const char *, int, ...), path, flags);
}

int openat(int folder, const char *path, int flags, ...)
{
    OPENING("openat", int(int, const char *, int, ...), folder, path, flags);
}

int openat64(int folder, const char *path, int flags, ...)
{
    OPENING("openat64", int(int, const char *, int, ...), folder, path, flags);
}

ssize_t write(int handle, const void *data, size_t size)
{
    // What the program says on its standard channels is no file's change.
    if (handle > 2)
        changeAhead();
    HANDED_ON("write", ssize_t(int, const void *, size_t), handle, data, size);
}

int fsync(int handle)
{
    changeAhead();
    HANDED_ON("fsync", int(int), handle);
}

int fdatasync(int handle)
{
    changeAhead();
    HANDED_ON("fdatasync", int(int), handle);
}

int fchmod(int handle, mode_t mode) __THROW
{
    changeAhead();
    HANDED_ON("fchmod", int(int, mode_t), handle, mode);
}

int flock(int handle, int operation) __THROW
{
    changeAhead();
    HANDED_ON("flock", int(int, int), handle, operation);
}

int link(const char *from, const char *to) __THROW
{
    changeAhead();
    HANDED_ON("link", int(const char *, const char *), from, to);
}

int linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags) __THROW
{
    changeAhead();
    HANDED_ON("linkat", int(int, const char *, int, const char *, int), fromFolder, from, toFolder,
              to, flags);
}

int rename(const char *from, const char *to) __THROW
{
    changeAhead();
    HANDED_ON("rename", int(const char *, const char *), from, to);
}

int renameat(int fromFolder, const char *from, int toFolder, const char *to) __THROW
{
    changeAhead();
    HANDED_ON("renameat", int(int, const char *, int, const char *), fromFolder, from, toFolder,
              to);
}

int renameat2(int fromFolder, const char *from, int toFolder, const char *to,
              unsigned int flags) __THROW
{
    changeAhead();
    HANDED_ON("renameat2", int(int, const char *, int, const char *, unsigned int), fromFolder,
              from, toFolder, to, flags);
}

int unlink(const char *path) __THROW
{
    changeAhead();
    HANDED_ON("unlink", int(const char *), path);
}

int unlinkat(int folder, const char *path, int flags) __THROW
{
    changeAhead();
    HANDED_ON("unlinkat", int(int, const char *, int), folder, path, flags);
}

int mkdir(const char *path, mode_t mode) __THROW
{
    changeAhead();
    HANDED_ON("mkdir", int(const char *, mode_t), path, mode);
}

int rmdir(const char *path) __THROW
{
    changeAhead();
    HANDED_ON("rmdir", int(const char *), path);
}

} // extern "C"

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 3)
        return 2;
    const QString task = arguments.at(1);
    const QString path = arguments.at(2);
    const auto settingsFill = [](QSettings &settings) {
        settings.setValue("Name", "the new name");
        // Longer than one write of the settings' own buffer.
        settings.setValue("Picture", QString(40000, QChar('p')));
        settings.setValue("Style/Fontname", "Arial");
    };

    g_counting = true;
    bool done = false;
    QString error;
    if (task == "write") {
        done = WholeFile::write(path, patterned(arguments.value(3).toInt()), &error);
    } else if (task == "settings") {
        done = WholeFile::writeSettings(path, settingsFill);
    } else if (task == "hold") {
        WholeFile file(path);
        done = file.open() && file.write("written by the other process") && file.prepare();
        waitForALine("held");
        done = done && file.commit();
    } else if (task == "hold-settings") {
        done = WholeFile::writeSettings(path, [](QSettings &settings) {
            waitForALine("held");
            settings.setValue("Name", "written by the other process");
        });
    } else if (task == "hold-folder") {
        HeldFolder folder([](const QByteArray &name) { return name.startsWith("own-"); });
        QString reason;
        done = folder.make(path, ".held-XXXXXX", &reason) &&
               WholeFile::write(folder.path() + "/own-file", "held");
        waitForALine("held");
    }
    g_counting = false;
    std::cout << (done ? "done" : "failed") << std::endl;
    if (!error.isEmpty())
        std::cout << qPrintable(error) << std::endl;
    return done ? 0 : 1;
}
