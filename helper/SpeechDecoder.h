#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// One PocketSphinx decoder. It lives in a module of its own beside the
// helper, loaded when recognition first needs it, so that the speech
// libraries (and the numeric libraries they pull in) stay out of the start of
// every other task, a translation above all.
class SpeechDecoder
{
public:
    // A token of the best path: a word ("hello(2)") or a filler ("<sil>"),
    // and its first and last frame (a hundredth of a second each).
    struct Token
    {
        QByteArray text;
        int startFrame = 0;
        int endFrame = 0;
    };

    static const char *const kModuleName;

    virtual ~SpeechDecoder() = default;

    // Decodes one stretch of 16 kHz sound afresh, forgetting what came
    // before. Tokens whose posterior probability on the best path is below
    // the decoder's threshold are left out.
    virtual bool decode(const qint16 *samples, qint64 count, QVector<Token> *tokens) = 0;
};

// Loads the model (acoustic model folder, language model, dictionary); null,
// with a message, when the decoder cannot use it. Tokens below
// `leastPosterior` are left out of what it decodes.
using SpeechDecoderFactory = SpeechDecoder *(*)(const char *acousticModel,
                                                const char *languageModel, const char *dictionary,
                                                double leastPosterior, QString *error);
