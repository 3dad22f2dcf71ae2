#pragma once

#include "helper/RecognizedWord.h"
#include "helper/SpeechDecoder.h"

#include <QString>
#include <QStringList>

#include <memory>

// English speech recognition with PocketSphinx and its US English model (the
// decoder itself in the speech module, SpeechDecoder).
class SpeechRecognizer
{
public:
    SpeechRecognizer();
    ~SpeechRecognizer();
    SpeechRecognizer(const SpeechRecognizer &) = delete;
    SpeechRecognizer &operator=(const SpeechRecognizer &) = delete;

    // Loads the model; returns false with a message when it is missing. Any
    // number of decoders may load at once on threads of their own.
    bool open(QString *error);
    // The model's files (acoustic model folder, language model, dictionary)
    // and their size in bytes.
    static QStringList modelPaths();
    static qint64 modelSize();

    // Decodes one stretch of 16 kHz sound that starts `offsetMs` into the
    // recording; the words' times count from the recording's start. Each
    // stretch is decoded afresh, so the words never depend on what this
    // decoder heard before. Words the decoder itself doubts are left out.
    bool recognize(const qint16 *samples, qint64 count, qint64 offsetMs, RecognizedWordList *words,
                   QString *error);

    // Turns a decoder token into a word: "hello(2)" is "hello"; fillers such
    // as "<sil>" and "[NOISE]" give an empty text.
    static QString wordFromToken(const QString &token);

private:
    std::unique_ptr<SpeechDecoder> m_decoder;
};
