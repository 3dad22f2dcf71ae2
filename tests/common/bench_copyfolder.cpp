// Copies a strip of 1,440 pictures (160x90 BMP files, a minute of video's
// picture strip) with CopyFolder, as Save As does, against the same copy with
// nothing forced to the disk (the system's sync calls answer at once), in
// turns that flip order each round; prints the medians and their ratio. The
// dirty pages of a round are written out before the next one starts. With a
// number of megabytes, another program writes that much into the same file
// system right before each copy, and leaves it to be written out: a copy
// must not wait for other programs' data.
//
// Built, not run by CTest. Run it in a scratch home, with the folder to copy
// in (by default the build's bench-media folder; /dev/shm for tmpfs):
//   tests/isolate.sh build/tests/bin/bench_copyfolder [rounds] [folder] [megabytes]
#include "common/QCommonUtils.h"

#include "BenchmarkSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>

#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_forcing{true};

template <typename Function> Function *next(const char *name)
{
    return reinterpret_cast<Function *>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int fsync(int handle)
{
    static const auto real = next<int(int)>("fsync");
    return g_forcing ? real(handle) : 0;
}

int fdatasync(int handle)
{
    static const auto real = next<int(int)>("fdatasync");
    return g_forcing ? real(handle) : 0;
}

int syncfs(int handle) __THROW
{
    static const auto real = next<int(int)>("syncfs");
    return g_forcing ? real(handle) : 0;
}

int sync_file_range(int handle, off64_t offset, off64_t bytes, unsigned int flags)
{
    static const auto real = next<int(int, off64_t, off64_t, unsigned int)>("sync_file_range");
    return g_forcing ? real(handle, offset, bytes, flags) : 0;
}

} // extern "C"

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? QString(argv[1]).toInt() : 7;
    const QString root = (argc > 2 ? QString(argv[2]) : BenchmarkSupport::generatedMediaFolder()) +
                         "/copyfolder-" + QString::number(::getpid());
    const int otherMegabytes = argc > 3 ? QString(argv[3]).toInt() : 0;
    const QString strip = root + "/strip";
    QDir().mkpath(strip);
    for (int i = 0; i < 1440; ++i) {
        QImage picture(160, 90, QImage::Format_RGB888);
        picture.fill(QColor::fromHsv(i % 360, 200, 200));
        picture.setPixelColor(i % 160, i % 90, Qt::white);
        if (!picture.save(strip + QString("/%1.bmp").arg(i), "BMP")) {
            std::printf("cannot write the strip in %s\n", qPrintable(root));
            return 1;
        }
    }
    std::printf("machine load: %s\n", qPrintable(BenchmarkSupport::machineLoad()));

    std::vector<double> forced;
    std::vector<double> unforced;
    int copies = 0;
    const auto copy = [&](bool forcing) {
        const QString target = root + QString("/copy%1").arg(copies++);
        ::sync();
        if (otherMegabytes > 0 &&
            QProcess::execute("dd", {"if=/dev/zero", "of=" + root + "/other", "bs=1M",
                                     "count=" + QString::number(otherMegabytes), "status=none"}) !=
                0)
            std::printf("the other program could not write\n");
        g_forcing = forcing;
        QElapsedTimer clock;
        clock.start();
        const bool copied = MyQtCustom::QCommonUtils::CopyFolder(strip, target);
        const double ms = clock.nsecsElapsed() / 1e6;
        g_forcing = true;
        QDir(target).removeRecursively();
        QFile::remove(root + "/other");
        if (!copied)
            std::printf("the copy failed\n");
        (forcing ? forced : unforced).push_back(ms);
    };
    for (int round = 0; round < rounds; ++round) {
        copy(round % 2 == 0);
        copy(round % 2 != 0);
    }
    QDir(root).removeRecursively();
    const double withForcing = BenchmarkSupport::median(forced);
    const double without = BenchmarkSupport::median(unforced);
    std::printf("CopyFolder of 1,440 pictures%s: %.0f ms, without forcing %.0f ms, ratio %.2f\n",
                otherMegabytes > 0
                    ? qPrintable(QString(" after another program wrote %1 MB").arg(otherMegabytes))
                    : "",
                withForcing, without, withForcing / without);
    return 0;
}
