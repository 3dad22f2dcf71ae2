/*
 * Locates the US English model under the configured model folder, loads the decoder module when it
 * is first needed, and turns the decoder's tokens into timed words. open checks that all three
 * model paths exist, then calls the module's factory. recognize needs a successful open, and maps
 * each kept token's frames to milliseconds from the recording's start. wordFromToken drops fillers
 * and the suffixes that mark pronunciation variants.
 */
#include "helper/SpeechRecognizer.h"

#include "common/ProgramModule.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
const int FramesPerSecond = 100;
// The decoder's posterior probability of a word on its best path: words of
// clear speech stay above one in ten thousand, words it makes up from noise
// can fall far below.
const double LeastWordPosterior = 1e-4;
} // namespace

const char *const SpeechDecoder::kModuleName = "libedgetts_speech.so";

SpeechRecognizer::SpeechRecognizer() = default;

SpeechRecognizer::~SpeechRecognizer() = default;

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
        // Walks a folder's files at any depth; a path that is a plain file is counted by the check
        // below instead.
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
    // Resolved once per process and shared by every recogniser, whichever thread opens first.
    static const auto factory = reinterpret_cast<SpeechDecoderFactory>(
        ProgramModule::resolve(SpeechDecoder::kModuleName, "halcrestCreateSpeechDecoder"));
    if (!factory) {
        *error = QStringLiteral("the speech decoder's module \"%1\" cannot be loaded")
                     .arg(QLatin1String(SpeechDecoder::kModuleName));
        return false;
    }
    // The byte strings live until the call returns, so the factory gets valid paths; when it
    // fails, it fills the message itself.
    m_decoder.reset(factory(paths.at(0).toLocal8Bit().constData(),
                            paths.at(1).toLocal8Bit().constData(),
                            paths.at(2).toLocal8Bit().constData(), LeastWordPosterior, error));
    return m_decoder != nullptr;
}

QString SpeechRecognizer::wordFromToken(const QString &token)
{
    if (token.isEmpty() || token.startsWith(QLatin1Char('<')) ||
        token.startsWith(QLatin1Char('[')) || token.startsWith(QLatin1Char('+')))
        return QString();
    // Only a parenthesised number at the very end counts as a variant mark, so "word(s)" and inner
    // digits stay as they are.
    static const QRegularExpression variant(QStringLiteral("\\(\\d+\\)$"));
    QString word = token;
    word.remove(variant);
    return word;
}

bool SpeechRecognizer::recognize(const qint16 *samples, qint64 count, qint64 offsetMs,
                                 RecognizedWordList *words, QString *error)
{
    QVector<SpeechDecoder::Token> tokens;
    // Needs a decoder from a successful open.
    if (!m_decoder->decode(samples, count, &tokens)) {
        *error = QStringLiteral("the speech decoder failed");
        return false;
    }
    for (const SpeechDecoder::Token &token : qAsConst(tokens)) {
        const QString text = wordFromToken(QString::fromUtf8(token.text));
        if (text.isEmpty())
            continue;
        RecognizedWord word;
        word.text = text;
        // The last frame counts whole, hence the +1: frames 150 to 162 with an offset of 2000 ms
        // give 3500 to 3630 ms.
        word.startMs = offsetMs + token.startFrame * 1000 / FramesPerSecond;
        word.endMs = offsetMs + (token.endFrame + 1) * 1000 / FramesPerSecond;
        // Words are appended, so one list can gather the words of several stretches.
        words->append(word);
    }
    return true;
}
