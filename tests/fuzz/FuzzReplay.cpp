// Runs each input once through a fuzz target's entry point, for builds
// without libFuzzer: the arguments are files or folders of files, as with a
// libFuzzer binary told to run its corpus once.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

bool runFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    const QByteArray bytes = file.readAll();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()),
                           static_cast<size_t>(bytes.size()));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QFile::decodeName(argv[i]);
        if (argument.startsWith(QLatin1Char('-')))
            continue; // libFuzzer options mean nothing here
        QStringList paths{argument};
        if (QFileInfo(argument).isDir()) {
            paths.clear();
            const QDir folder(argument);
            for (const QString &name : folder.entryList(QDir::Files, QDir::Name))
                paths << folder.filePath(name);
        }
        for (const QString &path : qAsConst(paths)) {
            if (!runFile(path))
                return 1;
            ++inputs;
        }
    }
    std::printf("ran %d inputs\n", inputs);
    // A corpus that is missing or empty tests nothing.
    return inputs > 0 ? 0 : 1;
}
