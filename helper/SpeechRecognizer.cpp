#include "helper/SpeechRecognizer.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <mutex>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <sphinxbase/logmath.h>

namespace {
const int FramesPerSecond = 100;
// The decoder's posterior probability of a word on its best path: words of
// clear speech stay above one in ten thousand, words it makes up from noise
// can fall far below.
const double LeastWordPosterior = 1e-4;
} // namespace

SpeechRecognizer::SpeechRecognizer() = default;

SpeechRecognizer::~SpeechRecognizer()
{
    if (m_decoder)
        ps_free(m_decoder);
}

QStringList SpeechRecognizer::modelPaths()
{
    const QString modelDir = QStringLiteral(HALCREST_POCKETSPHINX_MODELDIR "/en-us");
    return {modelDir + QStringLiteral("/en-us"), modelDir + QStringLiteral("/en-us.lm.bin"),
            modelDir + QStringLiteral("/cmudict-en-us.dict")};
}

qint64 SpeechRecognizer::modelSize()
{
    qint64 size = 0;
    for (const QString &path : modelPaths()) {
        QDirIterator files(path, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            files.next();
            size += files.fileInfo().size();
        }
        if (QFileInfo(path).isFile())
            size += QFileInfo(path).size();
    }
    return size;
}

bool SpeechRecognizer::open(QString *error)
{
    const QStringList paths = modelPaths();
    for (const QString &path : paths) {
        if (!QFileInfo::exists(path)) {
            *error = QStringLiteral("the English speech model is missing (\"%1\")").arg(path);
            return false;
        }
    }
    // The decoder's own chatter would drown our progress lines.
    static std::once_flag quiet;
    std::call_once(quiet, [] { err_set_logfp(nullptr); });
    const QByteArray acousticPath = paths.at(0).toLocal8Bit();
    const QByteArray languagePath = paths.at(1).toLocal8Bit();
    const QByteArray dictionaryPath = paths.at(2).toLocal8Bit();
    // Silence is kept so that frame numbers stay true times within a stretch.
    cmd_ln_t *config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acousticPath.constData(),
                                   "-lm", languagePath.constData(), "-dict",
                                   dictionaryPath.constData(), "-remove_silence", "no", nullptr);
    if (!config) {
        *error = QStringLiteral("the speech decoder rejected its configuration");
        return false;
    }
    m_decoder = ps_init(config);
    cmd_ln_free_r(config);
    if (!m_decoder) {
        *error = QStringLiteral("the speech decoder could not load its model");
        return false;
    }
    m_leastWordPosterior = logmath_log(ps_get_logmath(m_decoder), LeastWordPosterior);
    return true;
}

QString SpeechRecognizer::wordFromToken(const QString &token)
{
    if (token.isEmpty() || token.startsWith(QLatin1Char('<')) ||
        token.startsWith(QLatin1Char('[')) || token.startsWith(QLatin1Char('+')))
        return QString();
    static const QRegularExpression variant(QStringLiteral("\\(\\d+\\)$"));
    QString word = token;
    word.remove(variant);
    return word;
}

bool SpeechRecognizer::recognize(const qint16 *samples, qint64 count, qint64 offsetMs,
                                 RecognizedWordList *words, QString *error)
{
    // A new stream forgets the noise level learnt from earlier stretches.
    ps_start_stream(m_decoder);
    if (ps_start_utt(m_decoder) < 0 ||
        ps_process_raw(m_decoder, samples, static_cast<size_t>(count), FALSE, TRUE) < 0 ||
        ps_end_utt(m_decoder) < 0) {
        *error = QStringLiteral("the speech decoder failed");
        return false;
    }
    for (ps_seg_t *segment = ps_seg_iter(m_decoder); segment; segment = ps_seg_next(segment)) {
        const QString text = wordFromToken(QString::fromUtf8(ps_seg_word(segment)));
        if (text.isEmpty())
            continue;
        int acoustic = 0;
        int language = 0;
        int backoff = 0;
        if (ps_seg_prob(segment, &acoustic, &language, &backoff) < m_leastWordPosterior)
            continue;
        int startFrame = 0;
        int endFrame = 0;
        ps_seg_frames(segment, &startFrame, &endFrame);
        RecognizedWord word;
        word.text = text;
        word.startMs = offsetMs + startFrame * 1000 / FramesPerSecond;
        word.endMs = offsetMs + (endFrame + 1) * 1000 / FramesPerSecond;
        words->append(word);
    }
    return true;
}
