/*
 * Loads the recognition module on first use and wraps each engine its entry point returns in a
 * unique_ptr.
 */
#include "tools/TextRecognizer.h"

#include "common/ProgramModule.h"

const char *const TextRecognizer::kModuleName = "libhalcrest_textrecognition.so";

std::unique_ptr<TextRecognizer> TextRecognizer::create(const QString &languages)
{
    // This is a function-local static, so the lookup runs once on the first call, even if it
    // fails, and every later call reuses that result.
    static const auto factory = reinterpret_cast<TextRecognizerFactory>(
        ProgramModule::resolve(kModuleName, "halcrestCreateTextRecognizer"));
    if (!factory)
        return nullptr;
    return std::unique_ptr<TextRecognizer>(factory(languages.toUtf8().constData()));
}
