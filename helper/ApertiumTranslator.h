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
    // line breaks survive the engine. Subtitle markup (<i>, <b>, <u>, <s>,
    // <font ...>) goes as real tags, which the engine carries through without
    // translating; every other "<", ">" and "&" is text.
    static QByteArray toHtml(const QStringList &texts);
    static bool fromHtml(const QByteArray &html, int count, QStringList *texts);

    // The engine's temporary files go into this folder (the system's when empty).
    void setTemporaryFolder(const QString &path) { m_temporaryFolder = path; }

    // The installed engine's modes, read from its mode files (asking the
    // engine to list them costs a tenth of a second).
    bool installedModes(QStringList *modes, QString *error) const;
    // Runs the texts through each mode of `route`, in one pipeline.
    bool translate(const QStringList &texts, const QStringList &route, QStringList *translations,
                   QString *error) const;

private:
    static QString engineProgram(QString *error);
    // Runs the engine once for each list of arguments, as one pipeline: the
    // input into the first, each one's output into the next, the last one's
    // output back.
    bool runEngines(const QList<QStringList> &stages, const QByteArray &input, QByteArray *output,
                    QString *error) const;

    QString m_temporaryFolder;
};
