/*
 * Checks that the translation files under lang keep up with the sources. Each test copies a .ts
 * file into a scratch folder, runs lupdate on the copy against the source folders, and parses the
 * result with a streaming XML reader into Message records. One test fails when a message is
 * unfinished or has a blank form. The other compares the %-placeholders of each finished
 * translation with those of its source text. Only the scratch copies are rewritten, never the
 * files in the source tree.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include "TestSupport.h"

namespace {

// One translatable text of a .ts file, with the context name it was found under.
struct Message
{
    QString context;
    QString source;
    bool numerus = false;
    // True only when the translation element carried no type attribute, so a type such as
    // "unfinished" leaves it false.
    bool finished = false;
    QStringList forms; // the translation, or its plural forms
};

// Walks start elements in document order. A name element sets the context for the messages after
// it, a message element resets the record, source fills it, and translation fills the forms and
// appends the record, so a message with no translation element is never returned. Failing to open
// gives an empty list and *error; an XML error gives the messages read so far and *error.
QList<Message> readMessages(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    QList<Message> messages;
    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QStringRef name = xml.name();
        if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            // Reset here so the forms and flags of the previous message do not carry over.
            message = Message{context, QString(), false, false, {}};
            message.numerus = xml.attributes().value("numerus") == QLatin1String("yes");
        } else if (name == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            const QStringRef type = xml.attributes().value("type");
            message.finished = type.isEmpty();
            if (message.numerus) {
                // Each child element of a plural translation becomes one form, in file order; the
                // loop stops at the translation's end tag.
                while (xml.readNextStartElement())
                    message.forms << xml.readElementText();
            } else {
                message.forms << xml.readElementText();
            }
            // Appended at the translation, not at the message's end tag.
            messages << message;
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return messages;
}

// The placeholders of a text: %1 .. %99 and, in plural texts, %n.
QStringList placeholders(const QString &text)
{
    // Matches one or two digits, so "%12" is one placeholder and "%123" yields "%12". Example: "%1
    // of %n, %1" gives ["%1", "%n"].
    static const QRegularExpression pattern("%(\\d{1,2}|n)");
    QStringList found;
    auto it = pattern.globalMatch(text);
    while (it.hasNext())
        found << it.next().captured(0);
    // Sorted and deduplicated so that two texts compare equal whatever order they use and however
    // often they repeat a placeholder.
    found.sort();
    found.removeDuplicates();
    return found;
}

} // namespace

class TranslationsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyTextIsTranslated_data();
    void everyTextIsTranslated();
    void translationsKeepPlaceholders();

private:
    // The language's .ts file brought up to date with the sources, in a
    // scratch folder.
    QList<Message> currentMessages(const QString &file);

    // Holds the copies lupdate rewrites; it goes away with the test object.
    QTemporaryDir m_scratch;
};

void TranslationsTest::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    QVERIFY(QFileInfo::exists(TestSupport::sourceDir() + "/lang/Lang_ZH.ts"));
}

// Returns an empty list when the copy or lupdate fails; everyTextIsTranslated then fails its count
// check.
QList<Message> TranslationsTest::currentMessages(const QString &file)
{
    const QString source = TestSupport::sourceDir();
    const QString copy = m_scratch.filePath(file);
    // QFile::copy does not overwrite, so the copy left by an earlier data row or test is removed
    // first.
    QFile::remove(copy);
    if (!QFile::copy(source + "/lang/" + file, copy))
        return {};
    QStringList arguments = {"-silent",     "-no-obsolete", "-locations", "none",
                             "-extensions", "cpp,h",        "-I",         source};
    // For the source language, only plural texts are taken in, matching the English data row.
    if (file == "Lang_EN.ts")
        arguments << "-pluralonly";
    // The folders to scan come as one comma-separated list, each relative to the source folder.
    for (const QString &folder : QString(HALCREST_TR_FOLDERS).split(','))
        arguments << source + "/" + folder;
    arguments << "-ts" << copy;
    QString output;
    if (TestSupport::runProgram(HALCREST_LUPDATE, arguments, &output) != 0) {
        qWarning("lupdate failed: %s", qPrintable(output));
        return {};
    }
    QString error;
    const QList<Message> messages = readMessages(copy, &error);
    if (!error.isEmpty())
        qWarning("%s: %s", qPrintable(file), qPrintable(error));
    return messages;
}

void TranslationsTest::everyTextIsTranslated_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("fewest"); // a scan that found less went wrong
    QTest::newRow("Chinese") << "Lang_ZH.ts" << 300;
    // English is the source language: only plural forms need a translation.
    QTest::newRow("English plurals") << "Lang_EN.ts" << 1;
}

void TranslationsTest::everyTextIsTranslated()
{
    QFETCH(QString, file);
    QFETCH(int, fewest);
    const QList<Message> messages = currentMessages(file);
    // On failure, the message shows how many messages were found.
    QVERIFY2(messages.size() >= fewest, qPrintable(QString::number(messages.size())));
    QStringList missing;
    for (const Message &message : messages) {
        // A message counts as missing when it is unfinished, has no form, or has any form that is
        // blank after trimming.
        bool empty = message.forms.isEmpty();
        for (const QString &form : message.forms)
            empty = empty || form.trimmed().isEmpty();
        if (!message.finished || empty)
            missing << message.context + ": \"" + message.source + "\"";
    }
    QVERIFY2(missing.isEmpty(),
             qPrintable(QString("%1 text(s) without a translation in lang/%2 (run `cmake --build "
                                "build --target update_translations`, then translate):\n  %3")
                            .arg(missing.size())
                            .arg(file, missing.join("\n  "))));
}

void TranslationsTest::translationsKeepPlaceholders()
{
    QStringList wrong;
    for (const QString &file : {QString("Lang_ZH.ts"), QString("Lang_EN.ts")}) {
        for (const Message &message : currentMessages(file)) {
            const QStringList wanted = placeholders(message.source);
            for (const QString &form : message.forms) {
                // A plural form may leave the number out ("one item").
                QStringList found = placeholders(form);
                // For a plural text, a form without %n is treated as having it, so "one item"
                // matches a source "%n items"; the list is sorted again so the comparison still
                // holds.
                if (message.numerus && !found.contains("%n")) {
                    found << "%n";
                    found.sort();
                }
                // Unfinished translations are left to everyTextIsTranslated, which reports them.
                if (message.finished && found != wanted)
                    wrong << file + " " + message.context + ": \"" + message.source + "\" -> \"" +
                                 form + "\"";
            }
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("\n")));
}

QTEST_MAIN(TranslationsTest)
#include "tst_translations.moc"
