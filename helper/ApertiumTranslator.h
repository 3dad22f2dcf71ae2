#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QTemporaryDir;

// Translates English texts with Apertium's installed language pairs. A target
// without a direct English pair is reached through Spanish when a Spanish
// pair to it is installed (English to Spanish, then Spanish to French).
class ApertiumTranslator
{
public:
    ApertiumTranslator();
    // Ends engines still running, with their whole pipeline.
    ~ApertiumTranslator();
    ApertiumTranslator(const ApertiumTranslator &) = delete;
    ApertiumTranslator &operator=(const ApertiumTranslator &) = delete;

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
    // Starts the engines of `route`, in one pipeline, waiting for their
    // input: the engine takes a tenth of a second to start, time in which the
    // caller reads the texts. translate() then hands the texts over (once).
    bool start(const QStringList &route, QString *error);
    bool translate(const QStringList &texts, QStringList *translations, QString *error);

private:
    static QString engineProgram(QString *error);
    // Starts the engine once for each list of arguments, as one pipeline:
    // each one's output into the next. finishEngines() gives the first its
    // input and returns the last one's output.
    bool startEngines(const QList<QStringList> &stages, QString *error);
    bool finishEngines(const QByteArray &input, QByteArray *output, QString *error);
    // Waits for every engine to end, killing the pipeline first if `kill`.
    void stopEngines(bool kill);

    struct Engine
    {
        qint64 pid = 0;
        int status = -1; // as waitpid() gives it, once ended
    };

    QString m_temporaryFolder;
    std::unique_ptr<QTemporaryDir> m_ownFolder; // when no folder was given
    std::vector<Engine> m_engines;
    int m_input = -1;   // the first engine's input
    int m_output = -1;  // the last engine's output
    qint64 m_group = 0; // the pipeline's process group
};
