#pragma once

#include <QImage>
#include <QString>

#include <memory>

// A text recognition engine for the frames of one thread. The engine and the
// libraries behind it live in a module of the application folder that is
// loaded when the first engine is asked for, so a start of the program that
// never reads burnt-in captions does not load them.
class TextRecognizer
{
public:
    virtual ~TextRecognizer() = default;

    // The lines of `image` read with enough confidence, as the engine gives
    // them; "" when nothing was read or the reading took longer than
    // `timeLimitMs`.
    virtual QString recognize(const QImage &image, int timeLimitMs) = 0;

    // An engine for `languages` ("eng+chi_sim"), falling back to English;
    // null (and a logged reason) when the module or the engine cannot start.
    static std::unique_ptr<TextRecognizer> create(const QString &languages);

    // The module's file name in the application folder.
    static const char *const kModuleName;
};

// The module's one entry point: a new engine (freed with delete) or null.
extern "C" {
typedef TextRecognizer *(*TextRecognizerFactory)(const char *languages);
}
