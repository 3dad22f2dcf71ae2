/*
 * Translates subtitle blocks by wrapping them in numbered HTML paragraphs and piping that through
 * one apertium process per language pair, each chained stdout to stdin. The last process's output
 * is then parsed back into blocks. A caller gets the installed modes, picks a route from them, and
 * passes that route to translate. runEngines owns the temporary files and puts all engines into
 * one process group. That group is reported to StopCleanup while the engines run, and the whole
 * group is killed on timeout.
 */
#include "helper/ApertiumTranslator.h"

#include "helper/StopCleanup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {

// Each engine's wait gets this much in turn, so a long pipeline can run past ten minutes in total.
const int EngineTimeoutMs = 10 * 60 * 1000;

// The engine runs as a pipeline of programs; in a process group of its own
// the whole pipeline can be killed at once. Further engines of one pipeline
// join the group of the first.
class EngineProcess : public QProcess
{
public:
    // This must be set before start(), because setupChildProcess reads it in the child.
    void joinGroup(pid_t group) { m_group = group; }

protected:
    // Runs in the child after the fork and before exec. setpgid(0, 0) makes the child a group
    // leader.
    void setupChildProcess() override
    {
        ::setpgid(0, m_group);
        // Each program of the pipeline goes when the helper goes, even when
        // the helper is killed outright.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    }

private:
    pid_t m_group = 0; // 0: a group of its own
};

// Subtitle markup that players understand: the tag as a whole, so that
// attributes (a font's colour) travel with it.
const QRegularExpression &markupTag()
{
    // Built once and shared. A name must be followed by ">" or whitespace, so "<b class=x>"
    // matches but "<bold>" and "<br>" do not.
    static const QRegularExpression tag(
        QStringLiteral("<\\s*/?\\s*(?:i|b|u|s|font)(?:\\s[^<>]*)?>"),
        QRegularExpression::CaseInsensitiveOption);
    return tag;
}

// "&" is replaced first; otherwise the "&" of "&lt;" would become "&amp;lt;".
QString escapeText(QString text)
{
    // Only the markup characters are escaped: the engine reads an escaped
    // apostrophe as a word of its own.
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return text;
}

// Pairs are named with two- or three-letter codes ("eng-spa", "es-fr").
QString twoLetterCode(const QString &code)
{
    // Any code not in the table, two-letter codes included, comes back unchanged.
    static const QHash<QString, QString> threeLetter{{QStringLiteral("eng"), QStringLiteral("en")},
                                                     {QStringLiteral("spa"), QStringLiteral("es")},
                                                     {QStringLiteral("fra"), QStringLiteral("fr")},
                                                     {QStringLiteral("fre"), QStringLiteral("fr")},
                                                     {QStringLiteral("por"), QStringLiteral("pt")},
                                                     {QStringLiteral("deu"), QStringLiteral("de")},
                                                     {QStringLiteral("ger"), QStringLiteral("de")},
                                                     {QStringLiteral("rus"), QStringLiteral("ru")},
                                                     {QStringLiteral("tur"), QStringLiteral("tr")},
                                                     {QStringLiteral("jpn"), QStringLiteral("ja")},
                                                     {QStringLiteral("kor"), QStringLiteral("ko")}};
    return threeLetter.value(code, code);
}

// The mode for `from` to `to`, or an empty text.
QString findMode(const QString &from, const QString &to, const QStringList &modes)
{
    // Only bare pair names match, so a name with anything after the second code is skipped. The
    // first match in list order wins.
    static const QRegularExpression pair(QStringLiteral("^([a-z]{2,3})-([a-z]{2,3})$"));
    for (const QString &mode : modes) {
        const QRegularExpressionMatch match = pair.match(mode);
        if (match.hasMatch() && twoLetterCode(match.captured(1)) == from &&
            twoLetterCode(match.captured(2)) == to)
            return mode;
    }
    return QString();
}

QString decodeEntities(QString text)
{
    // Numeric references come in decimal or hex, and named ones come from the small table below.
    static const QRegularExpression entity(QStringLiteral("&(#x[0-9a-fA-F]+|#[0-9]+|[a-zA-Z]+);"));
    static const QHash<QString, QString> named{{QStringLiteral("amp"), QStringLiteral("&")},
                                               {QStringLiteral("lt"), QStringLiteral("<")},
                                               {QStringLiteral("gt"), QStringLiteral(">")},
                                               {QStringLiteral("quot"), QStringLiteral("\"")},
                                               {QStringLiteral("apos"), QStringLiteral("'")},
                                               {QStringLiteral("nbsp"), QStringLiteral(" ")}};
    QString result;
    int position = 0;
    QRegularExpressionMatchIterator it = entity.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Copies the plain text that lies between the previous match and this one.
        result += text.mid(position, match.capturedStart() - position);
        const QString name = match.captured(1);
        bool ok = false;
        uint codePoint = 0;
        if (name.startsWith(QLatin1String("#x")))
            codePoint = name.mid(2).toUInt(&ok, 16);
        else if (name.startsWith(QLatin1Char('#')))
            codePoint = name.mid(1).toUInt(&ok, 10);
        // A numeric value that fails to parse, is 0, or lies past U+10FFFF, like an unknown name,
        // keeps its entity text. For example, "&#x41;" becomes "A" and "&foo;" stays as it is.
        if (ok && codePoint > 0 && codePoint <= 0x10FFFF)
            result += QString::fromUcs4(&codePoint, 1);
        else
            result += named.value(name, match.captured(0));
        position = match.capturedEnd();
    }
    result += text.mid(position);
    return result;
}

} // namespace

QStringList ApertiumTranslator::parseModeList(const QByteArray &listing)
{
    QStringList modes;
    // Surrounding whitespace is trimmed and blank lines are dropped.
    const QList<QByteArray> lines = listing.split('\n');
    for (const QByteArray &line : lines) {
        const QString mode = QString::fromUtf8(line.trimmed());
        if (!mode.isEmpty())
            modes << mode;
    }
    return modes;
}

QStringList ApertiumTranslator::route(const QString &targetCode, const QStringList &modes)
{
    const QString english = QStringLiteral("en");
    const QString spanish = QStringLiteral("es");
    // The subtitles are English already; a round trip through Spanish would only blur them.
    if (targetCode == english)
        return {};
    // A direct pair is preferred; Spanish is used only as a bridge when both legs are installed.
    const QString direct = findMode(english, targetCode, modes);
    if (!direct.isEmpty())
        return {direct};
    const QString toSpanish = findMode(english, spanish, modes);
    const QString onward = findMode(spanish, targetCode, modes);
    if (!toSpanish.isEmpty() && !onward.isEmpty())
        return {toSpanish, onward};
    return {};
}

QByteArray ApertiumTranslator::toHtml(const QStringList &texts)
{
    QString html;
    // Paragraph ids start at b1 and follow list order, which fromHtml checks.
    for (int i = 0; i < texts.size(); ++i) {
        const QString &text = texts.at(i);
        QString body;
        int position = 0;
        QRegularExpressionMatchIterator it = markupTag().globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            // Only the text between markup tags is escaped; the tags themselves are copied
            // verbatim.
            body += escapeText(text.mid(position, match.capturedStart() - position));
            body += match.captured(0);
            position = match.capturedEnd();
        }
        body += escapeText(text.mid(position));
        // Line breaks become <br> after escaping, so the tag itself is not escaped.
        body.replace(QLatin1Char('\n'), QLatin1String("<br>"));
        // For example, {"a < b", "<i>hi</i>\nyo"} becomes <p id="b1">a &lt; b</p> and <p
        // id="b2"><i>hi</i><br>yo</p>.
        html += QStringLiteral("<p id=\"b%1\">%2</p>\n").arg(i + 1).arg(body);
    }
    return html.toUtf8();
}

bool ApertiumTranslator::fromHtml(const QByteArray &html, int count, QStringList *texts)
{
    // The match is lazy and dot matches newlines, so each paragraph ends at its own first </p>.
    static const QRegularExpression paragraph(QStringLiteral("<p id=\"b(\\d+)\">(.*?)</p>"),
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression lineBreak(QStringLiteral("<br\\s*/?>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression anyTag(QStringLiteral("<[^>]*>"));
    // The engine moves blanks inside a tag ("<b> word</b>"); they belong outside.
    static const QRegularExpression blankAfterOpening(
        QStringLiteral("(<\\s*(?:i|b|u|s|font)(?:\\s[^<>]*)?>)( +)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blankBeforeClosing(
        QStringLiteral("( +)(<\\s*/\\s*(?:i|b|u|s|font)\\s*>)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression doubleBlank(QStringLiteral(" {2,}"));
    QStringList result;
    QRegularExpressionMatchIterator it = paragraph.globalMatch(QString::fromUtf8(html));
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // The numbers must run 1, 2, 3 with no gap or reordering; any mismatch fails the whole
        // call.
        if (match.captured(1).toInt() != result.size() + 1)
            return false;
        QString body = match.captured(2);
        // <br> becomes a newline before tags are stripped, so the line breaks survive.
        body.replace(lineBreak, QStringLiteral("\n"));
        // Markup tags stay as they are; other tags go; entities are text.
        QString text;
        int position = 0;
        QRegularExpressionMatchIterator tags = anyTag.globalMatch(body);
        while (tags.hasNext()) {
            const QRegularExpressionMatch tag = tags.next();
            text += decodeEntities(body.mid(position, tag.capturedStart() - position));
            // A tag is kept only when the markup pattern covers all of it; any other tag, such as
            // <span>, is dropped.
            if (markupTag().match(tag.captured(0)).capturedLength() == tag.capturedLength())
                text += tag.captured(0);
            position = tag.capturedEnd();
        }
        text += decodeEntities(body.mid(position));
        // The captures swap places, so "<b> word" becomes " <b>word".
        text.replace(blankAfterOpening, QStringLiteral("\\2\\1"));
        text.replace(blankBeforeClosing, QStringLiteral("\\2\\1"));
        // Runs of blanks left by the moves collapse to one, and each line is then trimmed.
        text.replace(doubleBlank, QStringLiteral(" "));
        const QStringList lines = text.split(QLatin1Char('\n'));
        QStringList trimmed;
        for (const QString &line : lines)
            trimmed << line.trimmed();
        result << trimmed.join(QLatin1Char('\n'));
    }
    // A paragraph count unequal to the input count also fails, and *texts is left untouched.
    if (result.size() != count)
        return false;
    *texts = result;
    return true;
}

QString ApertiumTranslator::engineProgram(QString *error)
{
    // The program is looked up on PATH.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("apertium"));
    if (program.isEmpty())
        *error = QStringLiteral("the translation engine \"apertium\" is not installed");
    return program;
}

bool ApertiumTranslator::runEngines(const QList<QStringList> &stages, const QByteArray &input,
                                    QByteArray *output, QString *error) const
{
    const QString program = engineProgram(error);
    if (program.isEmpty())
        return false;
    // The input comes from a file and each engine's complaints go to one, so
    // that only the last engine's output pipe needs us while they run.
    std::unique_ptr<QTemporaryDir> ownFolder;
    // With no folder configured, a fresh temporary directory is used; it is removed when ownFolder
    // goes out of scope on return.
    if (m_temporaryFolder.isEmpty())
        ownFolder = std::make_unique<QTemporaryDir>();
    const QString folder = ownFolder ? ownFolder->path() : m_temporaryFolder;
    const QString inputPath = folder + QStringLiteral("/input.html");
    QFile inputFile(inputPath);
    // An empty folder path, or a short or failed write, ends the call before any engine starts.
    if (folder.isEmpty() || !inputFile.open(QIODevice::WriteOnly) ||
        inputFile.write(input) != input.size() || !inputFile.flush()) {
        *error =
            QStringLiteral("cannot write the translation engine's input in \"%1\"").arg(folder);
        return false;
    }
    inputFile.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The engines' own temporary files follow into the configured folder.
    if (!m_temporaryFolder.isEmpty())
        environment.insert(QStringLiteral("TMPDIR"), m_temporaryFolder);
    std::vector<std::unique_ptr<EngineProcess>> engines;
    for (int i = 0; i < stages.size(); ++i) {
        engines.push_back(std::make_unique<EngineProcess>());
        engines.back()->setProcessEnvironment(environment);
        // Each stage writes its complaints to a file named by its index, which errorText reads
        // back.
        engines.back()->setStandardErrorFile(folder + QStringLiteral("/errors-%1").arg(i));
        if (i == 0)
            engines.back()->setStandardInputFile(inputPath);
        else
            engines.at(i - 1)->setStandardOutputProcess(engines.back().get());
    }
    // At most 4096 bytes of a stage's error file go into the message.
    const auto errorText = [&folder](int stage) {
        QFile errors(folder + QStringLiteral("/errors-%1").arg(stage));
        return errors.open(QIODevice::ReadOnly) ? QString::fromUtf8(errors.read(4096)).trimmed()
                                                : QString();
    };
    pid_t group = 0;
    bool started = true;
    for (int i = 0; i < stages.size() && started; ++i) {
        // The first engine gets 0, giving it a group of its own; each later engine joins the first
        // engine's pid.
        engines.at(i)->joinGroup(group);
        engines.at(i)->start(program, stages.at(i));
        started = engines.at(i)->waitForStarted();
        if (!started) {
            *error = QStringLiteral("the translation engine could not be started: %1")
                         .arg(engines.at(i)->errorString());
        } else if (i == 0) {
            // Set from both sides, so the group exists whichever side runs first.
            group = static_cast<pid_t>(engines.at(i)->processId());
            ::setpgid(group, group);
            // StopCleanup holds the group only while the engines run, and is set back to 0 once
            // they have all ended.
            StopCleanup::setEngineGroup(group);
        } else {
            ::setpgid(static_cast<pid_t>(engines.at(i)->processId()), group);
        }
    }
    bool finished = started;
    // The loop waits from the last stage back to the first, and stops at the first wait that times
    // out.
    for (int i = stages.size() - 1; i >= 0 && finished; --i)
        finished = engines.at(i)->waitForFinished(EngineTimeoutMs);
    // A negative pid signals every process in the group at once.
    if (!finished && group > 0)
        ::kill(-group, SIGKILL);
    // Waits for every engine, including those already killed, before the process objects are
    // destroyed.
    for (const std::unique_ptr<EngineProcess> &engine : engines)
        engine->waitForFinished();
    StopCleanup::setEngineGroup(0);
    // The start error message was already set in the loop.
    if (!started)
        return false;
    if (!finished) {
        *error = QStringLiteral("the translation engine did not finish");
        return false;
    }
    // The first stage that crashed or exited non-zero is reported, with its error text.
    for (int i = 0; i < stages.size(); ++i) {
        if (engines.at(i)->exitStatus() != QProcess::NormalExit || engines.at(i)->exitCode() != 0) {
            *error = QStringLiteral("the translation engine failed: %1").arg(errorText(i));
            return false;
        }
    }
    *output = engines.back()->readAllStandardOutput();
    return true;
}

bool ApertiumTranslator::installedModes(QStringList *modes, QString *error) const
{
    const QString program = engineProgram(error);
    if (program.isEmpty())
        return false;
    // The engine lists the "*.mode" files of its data folder, which lies
    // beside its program unless the environment names another.
    QString dataFolder = qEnvironmentVariable("APERTIUM_DATADIR");
    // The canonical path resolves symlinks, so a link on PATH still leads to the real install's
    // ../share/apertium.
    if (dataFolder.isEmpty())
        dataFolder = QFileInfo(QFileInfo(program).canonicalFilePath())
                         .dir()
                         .filePath(QStringLiteral("../share/apertium"));
    const QDir modeFolder(dataFolder + QStringLiteral("/modes"));
    if (modeFolder.exists()) {
        modes->clear();
        const QStringList files =
            modeFolder.entryList({QStringLiteral("*.mode")}, QDir::Files, QDir::Name);
        for (const QString &file : files)
            *modes << file.chopped(5);
        return true;
    }
    QByteArray listing;
    // When no mode folder exists, the engine is asked to list its modes, with empty input.
    if (!runEngines({{QStringLiteral("-l")}}, QByteArray(), &listing, error))
        return false;
    *modes = parseModeList(listing);
    return true;
}

bool ApertiumTranslator::translate(const QStringList &texts, const QStringList &route,
                                   QStringList *translations, QString *error) const
{
    // One pipeline for the whole route: the second pair's engine translates
    // while the first still reads.
    QList<QStringList> stages;
    // Each mode in the route becomes one stage, with the same flags for every stage.
    for (const QString &mode : route)
        stages << QStringList{QStringLiteral("-u"), QStringLiteral("-f"), QStringLiteral("html"),
                              mode};
    QByteArray html;
    if (!runEngines(stages, toHtml(texts), &html, error))
        return false;
    // This checks that the output has exactly one block for each input text.
    if (!fromHtml(html, texts.size(), translations)) {
        *error = QStringLiteral("the translation engine's output does not match the blocks");
        return false;
    }
    return true;
}
