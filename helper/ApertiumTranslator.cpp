#include "helper/ApertiumTranslator.h"

#include "helper/StopCleanup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

const int EngineTimeoutMs = 10 * 60 * 1000;

const qint64 PipeChunk = 64 * 1024;

void closeDescriptor(int *fd)
{
    if (*fd >= 0)
        ::close(*fd);
    *fd = -1;
}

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
    stopEngines(true);
}

void ApertiumTranslator::stopEngines(bool kill)
{
    closeDescriptor(&m_input);
    closeDescriptor(&m_output);
    if (kill && m_group > 0 && !m_engines.empty())
        ::kill(-static_cast<pid_t>(m_group), SIGKILL);
    for (Engine &engine : m_engines) {
        if (engine.status >= 0)
            continue;
        int status = 0;
        while (::waitpid(static_cast<pid_t>(engine.pid), &status, 0) < 0 && errno == EINTR) {
        }
        engine.status = status;
    }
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
    QList<QByteArray> environment;
    for (char **variable = environ; *variable; ++variable) {
        if (m_temporaryFolder.isEmpty() || std::strncmp(*variable, "TMPDIR=", 7) != 0)
            environment << QByteArray(*variable);
    }
    if (!m_temporaryFolder.isEmpty())
        environment << "TMPDIR=" + QFile::encodeName(m_temporaryFolder);
    std::vector<char *> environmentPointers;
    for (QByteArray &variable : environment)
        environmentPointers.push_back(variable.data());
    environmentPointers.push_back(nullptr);
    const QByteArray file = QFile::encodeName(program);

    // posix_spawn: the child shares the helper's memory until it runs the
    // engine, so starting one copies no page tables and leaves no
    // copy-on-write faults behind (a tenth of the time of a fork).
    int input[2];
    if (::pipe2(input, O_CLOEXEC) != 0) {
        *error = QStringLiteral("the translation engine could not be started: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_input = input[1];
    int previous = input[0]; // what the next engine reads
    for (int i = 0; i < stages.size(); ++i) {
        int output[2] = {-1, -1};
        const QByteArray errorsPath =
            QFile::encodeName(folder + QStringLiteral("/errors-%1").arg(i));
        int errors = ::open(errorsPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        int result = ::pipe2(output, O_CLOEXEC) == 0 && errors >= 0 ? 0 : errno;
        QList<QByteArray> arguments{file};
        for (const QString &argument : stages.at(i))
            arguments << argument.toLocal8Bit();
        std::vector<char *> argumentPointers;
        for (QByteArray &argument : arguments)
            argumentPointers.push_back(argument.data());
        argumentPointers.push_back(nullptr);
        pid_t pid = 0;
        if (result == 0) {
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, previous, STDIN_FILENO);
            posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
            posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
            posix_spawnattr_t attributes;
            posix_spawnattr_init(&attributes);
            // The pipeline in a process group of its own, the first engine's,
            // so that it can be killed at once; no signal blocked, each one's
            // default (an engine whose reader has gone ends on SIGPIPE).
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                      POSIX_SPAWN_SETSIGDEF);
            posix_spawnattr_setpgroup(&attributes, static_cast<pid_t>(m_group));
            sigset_t signalSet;
            sigemptyset(&signalSet);
            posix_spawnattr_setsigmask(&attributes, &signalSet);
            sigfillset(&signalSet);
            posix_spawnattr_setsigdefault(&attributes, &signalSet);
            result = ::posix_spawn(&pid, file.constData(), &actions, &attributes,
                                   argumentPointers.data(), environmentPointers.data());
            posix_spawnattr_destroy(&attributes);
            posix_spawn_file_actions_destroy(&actions);
        }
        closeDescriptor(&previous);
        closeDescriptor(&output[1]);
        closeDescriptor(&errors);
        previous = output[0];
        if (result != 0) {
            closeDescriptor(&previous);
            *error = QStringLiteral("the translation engine could not be started: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(result)));
            stopEngines(true);
            return false;
        }
        if (i == 0) {
            m_group = pid;
            StopCleanup::setEngineGroup(m_group);
        }
        m_engines.push_back(Engine{pid, -1});
    }
    m_output = previous;
    return true;
}

bool ApertiumTranslator::finishEngines(const QByteArray &input, QByteArray *output, QString *error)
{
    // Writing to an engine that stopped reading fails (it tells why itself)
    // rather than ending the helper.
    ::signal(SIGPIPE, SIG_IGN);
    // The first engine is fed and the last one drained as each is ready, so
    // that neither waits for the other however long the text.
    ::fcntl(m_input, F_SETFL, ::fcntl(m_input, F_GETFL) | O_NONBLOCK);
    qint64 written = 0;
    if (input.isEmpty())
        closeDescriptor(&m_input);
    QElapsedTimer timer;
    timer.start();
    bool timedOut = false;
    while (m_output >= 0) {
        pollfd descriptors[2];
        int count = 0;
        if (m_input >= 0)
            descriptors[count++] = {m_input, POLLOUT, 0};
        descriptors[count++] = {m_output, POLLIN, 0};
        const qint64 left = EngineTimeoutMs - timer.elapsed();
        const int ready = left > 0 ? ::poll(descriptors, count, static_cast<int>(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            timedOut = true;
            break;
        }
        if (m_input >= 0 && descriptors[0].revents != 0) {
            const ssize_t done =
                ::write(m_input, input.constData() + written,
                        static_cast<size_t>(qMin(PipeChunk, input.size() - written)));
            if (done > 0)
                written += done;
            if ((done < 0 && errno != EAGAIN && errno != EINTR) || written == input.size())
                closeDescriptor(&m_input);
        }
        if (descriptors[count - 1].revents != 0) {
            char buffer[PipeChunk];
            const ssize_t got = ::read(m_output, buffer, sizeof buffer);
            if (got > 0)
                output->append(buffer, static_cast<int>(got));
            else if (got == 0 || (errno != EAGAIN && errno != EINTR))
                closeDescriptor(&m_output);
        }
    }
    stopEngines(timedOut);
    if (timedOut) {
        *error = QStringLiteral("the translation engine did not finish");
        return false;
    }
    const QString folder = m_ownFolder ? m_ownFolder->path() : m_temporaryFolder;
    for (size_t i = 0; i < m_engines.size(); ++i) {
        const int status = m_engines.at(i).status;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            QFile errors(folder + QStringLiteral("/errors-%1").arg(i));
            *error = QStringLiteral("the translation engine failed: %1")
                         .arg(errors.open(QIODevice::ReadOnly)
                                  ? QString::fromUtf8(errors.read(4096)).trimmed()
                                  : QString());
            return false;
        }
    }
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
