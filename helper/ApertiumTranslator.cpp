#include "helper/ApertiumTranslator.h"

#include "helper/StopCleanup.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cctype>
#include <csignal>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

const int EngineTimeoutMs = 10 * 60 * 1000;

// The engine runs as a pipeline of programs; in a process group of its own
// the whole pipeline can be killed at once. Further engines of one pipeline
// join the group of the first.
class EngineProcess : public QProcess
{
public:
    void joinGroup(pid_t group) { m_group = group; }

protected:
    void setupChildProcess() override { ::setpgid(0, m_group); }

private:
    pid_t m_group = 0; // 0: a group of its own
};

// Subtitle markup that players understand: the tag as a whole, so that
// attributes (a font's colour) travel with it.
const QRegularExpression &markupTag()
{
    static const QRegularExpression tag(
        QStringLiteral("<\\s*/?\\s*(?:i|b|u|s|font)(?:\\s[^<>]*)?>"),
        QRegularExpression::CaseInsensitiveOption);
    return tag;
}

// Only the markup characters are escaped: the engine reads an escaped
// apostrophe as a word of its own.
void appendEscaped(QString *out, QStringView text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            out->append(QLatin1String("&amp;"));
        else if (c == QLatin1Char('<'))
            out->append(QLatin1String("&lt;"));
        else if (c == QLatin1Char('>'))
            out->append(QLatin1String("&gt;"));
        else if (c == QLatin1Char('\n'))
            out->append(QLatin1String("<br>"));
        else
            out->append(c);
    }
}

// Pairs are named with two- or three-letter codes ("eng-spa", "es-fr").
QString twoLetterCode(const QString &code)
{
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
    static const QRegularExpression pair(QStringLiteral("^([a-z]{2,3})-([a-z]{2,3})$"));
    for (const QString &mode : modes) {
        const QRegularExpressionMatch match = pair.match(mode);
        if (match.hasMatch() && twoLetterCode(match.captured(1)) == from &&
            twoLetterCode(match.captured(2)) == to)
            return mode;
    }
    return QString();
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r'));
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Appends `text` with its character references ("&amp;", "&#233;", "&#xe9;")
// decoded; one that names nothing known stays as it stands.
void appendDecoded(QString *out, QStringView text)
{
    static const QHash<QString, QChar> named{
        {QStringLiteral("amp"), QLatin1Char('&')},   {QStringLiteral("lt"), QLatin1Char('<')},
        {QStringLiteral("gt"), QLatin1Char('>')},    {QStringLiteral("quot"), QLatin1Char('"')},
        {QStringLiteral("apos"), QLatin1Char('\'')}, {QStringLiteral("nbsp"), QLatin1Char(' ')}};
    int position = 0;
    for (int amp = text.indexOf(QLatin1Char('&')); amp >= 0;
         amp = text.indexOf(QLatin1Char('&'), amp + 1)) {
        // "&#x" hex digits ";", "&#" digits ";" or "&" letters ";".
        int end = amp + 1;
        int base = 0;
        if (end + 1 < text.size() && text.at(end) == QLatin1Char('#') &&
            text.at(end + 1) == QLatin1Char('x')) {
            end += 2;
            base = 16;
            while (end < text.size() && text.at(end).unicode() < 128 &&
                   std::isxdigit(text.at(end).unicode()))
                ++end;
        } else if (end < text.size() && text.at(end) == QLatin1Char('#')) {
            end += 1;
            base = 10;
            while (end < text.size() && text.at(end) >= QLatin1Char('0') &&
                   text.at(end) <= QLatin1Char('9'))
                ++end;
        } else {
            while (end < text.size() && isAsciiLetter(text.at(end)))
                ++end;
        }
        const int digitsFrom = amp + 1 + (base == 16 ? 2 : base == 10 ? 1 : 0);
        if (end == digitsFrom || end >= text.size() || text.at(end) != QLatin1Char(';'))
            continue;
        out->append(text.mid(position, amp - position));
        const QStringView name = text.mid(amp + 1, end - amp - 1);
        bool ok = false;
        const uint codePoint =
            base > 0 ? text.mid(digitsFrom, end - digitsFrom).toUInt(&ok, base) : 0;
        if (ok && codePoint > 0 && codePoint <= 0x10FFFF) {
            out->append(QString::fromUcs4(&codePoint, 1));
        } else {
            const auto found = named.constFind(name.toString());
            if (found != named.constEnd())
                out->append(*found);
            else
                out->append(text.mid(amp, end + 1 - amp));
        }
        position = end + 1;
        amp = end;
    }
    out->append(text.mid(position));
}

// Whether `tag` ("<...>", no ">" inside) is subtitle markup as a whole.
bool isMarkupTag(QStringView tag)
{
    int i = 1;
    const int last = tag.size() - 1;
    const auto skipBlanks = [&] {
        while (i < last && isBlank(tag.at(i)))
            ++i;
    };
    skipBlanks();
    if (i < last && tag.at(i) == QLatin1Char('/'))
        ++i;
    skipBlanks();
    static const QLatin1String names[] = {QLatin1String("font"), QLatin1String("i"),
                                          QLatin1String("b"), QLatin1String("u"),
                                          QLatin1String("s")};
    for (const QLatin1String &name : names) {
        const int after = i + name.size();
        if (after > last || tag.mid(i, name.size()).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // The name ends the tag, or a blank follows it and no "<" comes after.
        if (after == last)
            return true;
        if (isBlank(tag.at(after)) && tag.mid(after, last - after).indexOf(QLatin1Char('<')) < 0)
            return true;
    }
    return false;
}

// Where the line break tag ("<br>", "<BR/>", "<br />") starting at `at` ends, or -1.
int lineBreakEnd(QStringView text, int at)
{
    if (at + 3 > text.size() ||
        text.mid(at + 1, 2).compare(QLatin1String("br"), Qt::CaseInsensitive) != 0)
        return -1;
    int i = at + 3;
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    if (i < text.size() && text.at(i) == QLatin1Char('/'))
        ++i;
    return i < text.size() && text.at(i) == QLatin1Char('>') ? i + 1 : -1;
}

// One paragraph's body as text: line break tags become line breaks, markup
// tags stay as they are, other tags go and entities are text.
QString paragraphText(QStringView body)
{
    QString withBreaks;
    withBreaks.reserve(body.size());
    int position = 0;
    for (int open = body.indexOf(QLatin1Char('<')); open >= 0;
         open = body.indexOf(QLatin1Char('<'), open + 1)) {
        const int end = lineBreakEnd(body, open);
        if (end < 0)
            continue;
        withBreaks.append(body.mid(position, open - position));
        withBreaks.append(QLatin1Char('\n'));
        position = end;
        open = end - 1;
    }
    withBreaks.append(body.mid(position));

    const QStringView broken(withBreaks);
    QString text;
    text.reserve(broken.size());
    position = 0;
    for (int open = broken.indexOf(QLatin1Char('<')); open >= 0;
         open = broken.indexOf(QLatin1Char('<'), position)) {
        const int close = broken.indexOf(QLatin1Char('>'), open);
        if (close < 0)
            break;
        appendDecoded(&text, broken.mid(position, open - position));
        const QStringView tag = broken.mid(open, close + 1 - open);
        if (isMarkupTag(tag))
            text.append(tag);
        position = close + 1;
    }
    appendDecoded(&text, broken.mid(position));
    return text;
}

} // namespace

QStringList ApertiumTranslator::parseModeList(const QByteArray &listing)
{
    QStringList modes;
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
    for (int i = 0; i < texts.size(); ++i) {
        const QString &text = texts.at(i);
        html += QLatin1String("<p id=\"b");
        html += QString::number(i + 1);
        html += QLatin1String("\">");
        int position = 0;
        if (text.contains(QLatin1Char('<'))) {
            QRegularExpressionMatchIterator it = markupTag().globalMatch(text);
            while (it.hasNext()) {
                const QRegularExpressionMatch match = it.next();
                appendEscaped(&html,
                              QStringView(text).mid(position, match.capturedStart() - position));
                html += match.captured(0).replace(QLatin1Char('\n'), QLatin1String("<br>"));
                position = match.capturedEnd();
            }
        }
        appendEscaped(&html, QStringView(text).mid(position));
        html += QLatin1String("</p>\n");
    }
    return html.toUtf8();
}

bool ApertiumTranslator::fromHtml(const QByteArray &html, int count, QStringList *texts)
{
    // The engine moves blanks inside a tag ("<b> word</b>"); they belong outside.
    static const QRegularExpression blankAfterOpening(
        QStringLiteral("(<\\s*(?:i|b|u|s|font)(?:\\s[^<>]*)?>)( +)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blankBeforeClosing(
        QStringLiteral("( +)(<\\s*/\\s*(?:i|b|u|s|font)\\s*>)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString whole = QString::fromUtf8(html);
    const QStringView page(whole);
    const QLatin1String opening("<p id=\"b");
    const QLatin1String closing("</p>");
    QStringList result;
    result.reserve(count);
    // Each paragraph <p id="bN">...</p>, numbered from 1 in order; what lies
    // between paragraphs is not ours.
    for (int from = page.indexOf(opening); from >= 0; from = page.indexOf(opening, from + 1)) {
        int digitsEnd = from + opening.size();
        while (digitsEnd < page.size() && page.at(digitsEnd) >= QLatin1Char('0') &&
               page.at(digitsEnd) <= QLatin1Char('9'))
            ++digitsEnd;
        const int bodyStart = digitsEnd + 2;
        if (digitsEnd == from + opening.size() || bodyStart > page.size() ||
            page.mid(digitsEnd, 2) != QLatin1String("\">"))
            continue;
        const int bodyEnd = page.indexOf(closing, bodyStart);
        if (bodyEnd < 0)
            break;
        if (page.mid(from + opening.size(), digitsEnd - from - opening.size()).toInt() !=
            result.size() + 1)
            return false;
        QString text = paragraphText(page.mid(bodyStart, bodyEnd - bodyStart));
        if (text.contains(QLatin1Char('<'))) {
            text.replace(blankAfterOpening, QStringLiteral("\\2\\1"));
            text.replace(blankBeforeClosing, QStringLiteral("\\2\\1"));
        }
        // Lines trimmed, runs of blanks made one.
        QString cleaned;
        cleaned.reserve(text.size());
        const QVector<QStringRef> lines = text.splitRef(QLatin1Char('\n'));
        for (int l = 0; l < lines.size(); ++l) {
            if (l > 0)
                cleaned += QLatin1Char('\n');
            const QStringRef line = lines.at(l).trimmed();
            for (int c = 0; c < line.size(); ++c) {
                if (c == 0 || line.at(c) != QLatin1Char(' ') || line.at(c - 1) != QLatin1Char(' '))
                    cleaned += line.at(c);
            }
        }
        result << cleaned;
        from = bodyEnd + closing.size() - 1;
    }
    if (result.size() != count)
        return false;
    *texts = result;
    return true;
}

QString ApertiumTranslator::engineProgram(QString *error)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("apertium"));
    if (program.isEmpty())
        *error = QStringLiteral("the translation engine \"apertium\" is not installed");
    return program;
}

ApertiumTranslator::ApertiumTranslator() = default;

ApertiumTranslator::~ApertiumTranslator()
{
    stopEngines();
}

void ApertiumTranslator::stopEngines()
{
    bool running = false;
    for (const std::unique_ptr<QProcess> &engine : m_engines)
        running = running || engine->state() != QProcess::NotRunning;
    if (running && m_group > 0)
        ::kill(-static_cast<pid_t>(m_group), SIGKILL);
    for (const std::unique_ptr<QProcess> &engine : m_engines)
        engine->waitForFinished();
    if (m_group > 0)
        StopCleanup::setEngineGroup(0);
    m_group = 0;
}

bool ApertiumTranslator::startEngines(const QList<QStringList> &stages, QString *error)
{
    const QString program = engineProgram(error);
    if (program.isEmpty())
        return false;
    // Each engine's complaints go to a file, so that only the first engine's
    // input and the last one's output need us while they run.
    if (m_temporaryFolder.isEmpty()) {
        m_ownFolder = std::make_unique<QTemporaryDir>();
        if (!m_ownFolder->isValid()) {
            *error = QStringLiteral("cannot create a temporary folder for the translation engine");
            return false;
        }
    }
    const QString folder = m_ownFolder ? m_ownFolder->path() : m_temporaryFolder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!m_temporaryFolder.isEmpty())
        environment.insert(QStringLiteral("TMPDIR"), m_temporaryFolder);
    for (int i = 0; i < stages.size(); ++i) {
        m_engines.push_back(std::make_unique<EngineProcess>());
        m_engines.back()->setProcessEnvironment(environment);
        m_engines.back()->setStandardErrorFile(folder + QStringLiteral("/errors-%1").arg(i));
        if (i > 0)
            m_engines.at(i - 1)->setStandardOutputProcess(m_engines.back().get());
    }
    for (int i = 0; i < stages.size(); ++i) {
        if (i > 0)
            static_cast<EngineProcess *>(m_engines.at(i).get())
                ->joinGroup(static_cast<pid_t>(m_group));
        m_engines.at(i)->start(program, stages.at(i));
        if (!m_engines.at(i)->waitForStarted()) {
            *error = QStringLiteral("the translation engine could not be started: %1")
                         .arg(m_engines.at(i)->errorString());
            stopEngines();
            return false;
        }
        const pid_t pid = static_cast<pid_t>(m_engines.at(i)->processId());
        if (i == 0) {
            // Set from both sides, so the group exists whichever side runs first.
            m_group = pid;
            ::setpgid(pid, pid);
            StopCleanup::setEngineGroup(m_group);
        } else {
            ::setpgid(pid, static_cast<pid_t>(m_group));
        }
    }
    return true;
}

bool ApertiumTranslator::finishEngines(const QByteArray &input, QByteArray *output, QString *error)
{
    // The event loop feeds the first engine and drains the last one as each
    // is ready, so that neither waits for the other however long the text.
    QProcess *first = m_engines.front().get();
    QProcess *last = m_engines.back().get();
    QEventLoop loop;
    QObject::connect(last, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    first->write(input);
    first->closeWriteChannel();
    if (last->state() != QProcess::NotRunning) {
        timeout.start(EngineTimeoutMs);
        loop.exec();
    }
    const bool finished = last->state() == QProcess::NotRunning;
    stopEngines();
    if (!finished) {
        *error = QStringLiteral("the translation engine did not finish");
        return false;
    }
    const QString folder = m_ownFolder ? m_ownFolder->path() : m_temporaryFolder;
    for (size_t i = 0; i < m_engines.size(); ++i) {
        const QProcess &engine = *m_engines.at(i);
        if (engine.exitStatus() != QProcess::NormalExit || engine.exitCode() != 0) {
            QFile errors(folder + QStringLiteral("/errors-%1").arg(i));
            *error = QStringLiteral("the translation engine failed: %1")
                         .arg(errors.open(QIODevice::ReadOnly)
                                  ? QString::fromUtf8(errors.read(4096)).trimmed()
                                  : QString());
            return false;
        }
    }
    *output = last->readAllStandardOutput();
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
    ApertiumTranslator lister;
    lister.setTemporaryFolder(m_temporaryFolder);
    if (!lister.startEngines({{QStringLiteral("-l")}}, error) ||
        !lister.finishEngines(QByteArray(), &listing, error))
        return false;
    *modes = parseModeList(listing);
    return true;
}

bool ApertiumTranslator::start(const QStringList &route, QString *error)
{
    // One pipeline for the whole route: the second pair's engine translates
    // while the first still reads.
    QList<QStringList> stages;
    for (const QString &mode : route)
        stages << QStringList{QStringLiteral("-u"), QStringLiteral("-f"), QStringLiteral("html"),
                              mode};
    return startEngines(stages, error);
}

bool ApertiumTranslator::translate(const QStringList &texts, QStringList *translations,
                                   QString *error)
{
    QByteArray html;
    if (!finishEngines(toHtml(texts), &html, error))
        return false;
    if (!fromHtml(html, texts.size(), translations)) {
        *error = QStringLiteral("the translation engine's output does not match the blocks");
        return false;
    }
    return true;
}
