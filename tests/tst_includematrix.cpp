// Checks every `#include "folder/..."` of the sources against the folder
// matrix in tests/include_matrix.txt, so a layering mistake fails the tests
// with the file and line that made it.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

namespace {

// Parsed matrix: each key is a folder and its list holds the folders named after its colon. error
// is set instead of failing outright, so callers check it before using dependsOn.
struct Matrix
{
    QHash<QString, QStringList> dependsOn; // folder -> folders it builds on directly
    QString error;

    // The folder of a path relative to the source root: the longest folder of
    // the matrix that the path lies in, or "" for a path outside all of them.
    QString folderOf(const QString &relativePath) const
    {
        // Longest match wins: with keys "widgets" and "widgets/sub", the path "widgets/sub/A.h"
        // maps to "widgets/sub". The added "/" keeps "widgetsX/A.h" out of "widgets".
        QString best;
        for (auto it = dependsOn.cbegin(); it != dependsOn.cend(); ++it) {
            if (relativePath.startsWith(it.key() + "/") && it.key().length() > best.length())
                best = it.key();
        }
        return best;
    }

    // Worklist walk that returns every folder reached in one or more steps, with seen stopping
    // cycles. The start folder is in the result only when a cycle leads back to it. With app:
    // tools, tools: widgets and widgets: common, app gives {tools, widgets, common}.
    QSet<QString> reachableFrom(const QString &folder) const
    {
        QSet<QString> seen;
        QStringList pending = dependsOn.value(folder);
        while (!pending.isEmpty()) {
            const QString next = pending.takeLast();
            if (seen.contains(next))
                continue;
            seen.insert(next);
            pending += dependsOn.value(next);
        }
        return seen;
    }
};

// A malformed line stops reading at once and puts path:line in error. Blank lines and # lines are
// skipped.
Matrix readMatrix(const QString &path)
{
    Matrix matrix;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        matrix.error = "cannot read " + path;
        return matrix;
    }
    int lineNumber = 0;
    QTextStream stream(&file);
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        ++lineNumber;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const int colon = line.indexOf(':');
        // A value of -1 means the line has no colon, and 0 means the folder name is empty.
        if (colon <= 0) {
            matrix.error = QString("%1:%2: expected \"folder: folders\"").arg(path).arg(lineNumber);
            return matrix;
        }
        // A line such as "common:" stores an empty list, for a folder that builds on nothing. A
        // repeated folder replaces its earlier list.
        matrix.dependsOn.insert(line.left(colon).trimmed(),
                                line.mid(colon + 1).split(' ', Qt::SkipEmptyParts));
    }
    // Checked only after parsing, because a line may name a folder that is declared further down.
    // When several folders are unknown, error keeps the last one found.
    for (auto it = matrix.dependsOn.cbegin(); it != matrix.dependsOn.cend(); ++it) {
        for (const QString &below : it.value()) {
            if (!matrix.dependsOn.contains(below))
                matrix.error = it.key() + " builds on unknown folder " + below;
        }
    }
    return matrix;
}

// Every include of a folder that the including file's folder may not use,
// as "file:line: includes "x" (a may not include b)".
QStringList violations(const QString &root, const Matrix &matrix)
{
    // Spaces are allowed around '#'. Angle-bracket includes never match, so library headers go
    // unchecked.
    static const QRegularExpression include(R"(^\s*#\s*include\s*"([^"]+)\")");
    QStringList found;
    QDirIterator files(root, {"*.h", "*.cpp", "*.c"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = QDir(root).relativeFilePath(path);
        const QString from = matrix.folderOf(relative);
        if (from.isEmpty())
            continue; // tests, build folders and tools are not layered
        const QSet<QString> allowed = matrix.reachableFrom(from);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            found << relative + ": cannot be read";
            continue;
        }
        int lineNumber = 0;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine());
            ++lineNumber;
            const QRegularExpressionMatch match = include.match(line);
            if (!match.hasMatch())
                continue;
            // Include paths are read as relative to the source root, so a bare "Page.h" maps to no
            // folder and is skipped.
            const QString to = matrix.folderOf(match.captured(1));
            // The file's own folder is always allowed, because reachableFrom holds it only through
            // a cycle.
            if (to.isEmpty() || to == from || allowed.contains(to))
                continue;
            found << QString("%1:%2: includes \"%3\" (%4 may not include %5)")
                         .arg(relative)
                         .arg(lineNumber)
                         .arg(match.captured(1), from, to);
        }
    }
    // Sorted so that the exact list comparison in wrongIncludeIsReportedWithFileAndLine does not
    // depend on directory iteration order.
    found.sort();
    return found;
}

// Creates missing parent folders first, so that nested paths like "tools/Page.cpp" can be opened.
void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class IncludeMatrixTest : public QObject
{
    Q_OBJECT

private slots:
    void matrixHasNoCycle();
    void sourcesFollowTheMatrix();
    void wrongIncludeIsReportedWithFileAndLine();
};

// A folder that can reach itself is a cycle, and the check fails naming that folder. The matrix
// must also declare "app".
void IncludeMatrixTest::matrixHasNoCycle()
{
    const Matrix matrix =
        readMatrix(qEnvironmentVariable("HALCREST_SOURCE_DIR") + "/tests/include_matrix.txt");
    QVERIFY2(matrix.error.isEmpty(), qPrintable(matrix.error));
    QVERIFY(matrix.dependsOn.contains("app"));
    for (auto it = matrix.dependsOn.cbegin(); it != matrix.dependsOn.cend(); ++it)
        QVERIFY2(!matrix.reachableFrom(it.key()).contains(it.key()), qPrintable(it.key()));
}

void IncludeMatrixTest::sourcesFollowTheMatrix()
{
    const QString root = qEnvironmentVariable("HALCREST_SOURCE_DIR");
    const Matrix matrix = readMatrix(root + "/tests/include_matrix.txt");
    QVERIFY2(matrix.error.isEmpty(), qPrintable(matrix.error));
    const QStringList found = violations(root, matrix);
    // Every violation goes into one failure message, one per line.
    QVERIFY2(found.isEmpty(), qPrintable("\n" + found.join('\n')));
}

void IncludeMatrixTest::wrongIncludeIsReportedWithFileAndLine()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // The chain is app, tools, widgets, common: each folder may use everything below it and
    // nothing above it.
    writeFile(root.filePath("matrix.txt"),
              "common:\nwidgets: common\ntools: widgets\napp: tools\n");
    writeFile(root.filePath("tools/Page.cpp"), "#include \"tools/Page.h\"\n"
                                               "#include \"common/Utils.h\"\n"
                                               "#include <QWidget>\n"
                                               "  #  include \"app/MainWidget.h\"\n");
    // common lists nothing, so its include of widgets is reported. app reaches common and passes,
    // and matrix.txt is not scanned.
    writeFile(root.filePath("common/Utils.cpp"), "#include \"widgets/Button.h\"\n");
    writeFile(root.filePath("app/Main.cpp"), "#include \"common/Utils.h\"\n");

    const Matrix matrix = readMatrix(root.filePath("matrix.txt"));
    QVERIFY2(matrix.error.isEmpty(), qPrintable(matrix.error));
    QCOMPARE(violations(root.path(), matrix),
             QStringList({"common/Utils.cpp:1: includes \"widgets/Button.h\" "
                          "(common may not include widgets)",
                          "tools/Page.cpp:4: includes \"app/MainWidget.h\" "
                          "(tools may not include app)"}));
}

// A core application is enough, since the test only reads and writes files.
QTEST_GUILESS_MAIN(IncludeMatrixTest)
#include "tst_includematrix.moc"
