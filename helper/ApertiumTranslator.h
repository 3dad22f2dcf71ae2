#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Translates English texts with Apertium's installed language pairs. A target
// without a direct English pair is reached through Spanish when a Spanish
// pair to it is installed (English to Spanish, then Spanish to French).
class ApertiumTranslator
{
public:
    // Reads the mode names that "apertium -l" lists.
    static QStringList parseModeList(const QByteArray &listing);
    // The modes to run in turn for English to `targetCode` ("es", "fr", ...);
    // empty when no installed pair reaches it.
    static QStringList route(const QString &targetCode, const QStringList &modes);

    // The texts travel as HTML paragraphs, so that block bounds and inner
    // line breaks survive the engine and text is never read as markup.
    static QByteArray toHtml(const QStringList &texts);
    static bool fromHtml(const QByteArray &html, int count, QStringList *texts);

    // Asks the installed engine for its modes.
    bool installedModes(QStringList *modes, QString *error) const;
    // Runs the texts through each mode of `route`.
    bool translate(const QStringList &texts, const QStringList &route, QStringList *translations,
                   QString *error) const;

private:
    bool runEngine(const QStringList &arguments, const QByteArray &input, QByteArray *output,
                   QString *error) const;
};
