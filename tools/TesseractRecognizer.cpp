// The text recognition module (libhalcrest_textrecognition.so): the engine
// behind TextRecognizer, on Tesseract. Built as a module of its own so that
// Tesseract and what it pulls in (Leptonica, OpenMP and their image and
// network libraries) load only when text is first recognised.
#include "tools/TextRecognizer.h"

#include <QStringList>
#include <QtDebug>

#include <memory>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

namespace {

const char *const kFallbackLanguage = "eng";
// Lines whose words the engine is less sure of than this (0..100) are noise:
// colour bars, grain and time codes read around 30, real captions above 90.
constexpr float kMinimumLineConfidence = 50.0f;

class TesseractRecognizer : public TextRecognizer
{
public:
    explicit TesseractRecognizer(std::unique_ptr<tesseract::TessBaseAPI> engine)
        : m_engine(std::move(engine))
    {
    }
    ~TesseractRecognizer() override { m_engine->End(); }

    QString recognize(const QImage &image, int timeLimitMs) override;

private:
    std::unique_ptr<tesseract::TessBaseAPI> m_engine;
};

QString TesseractRecognizer::recognize(const QImage &image, int timeLimitMs)
{
    if (image.isNull())
        return QString();
    tesseract::TessBaseAPI &engine = *m_engine;
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    engine.SetImage(gray.constBits(), gray.width(), gray.height(), 1,
                    static_cast<int>(gray.bytesPerLine()));
    tesseract::ETEXT_DESC monitor;
    monitor.set_deadline_msecs(timeLimitMs);
    if (engine.Recognize(&monitor) != 0 || monitor.deadline_exceeded()) {
        if (monitor.deadline_exceeded())
            qWarning("A frame took the text recognition longer than %d ms; it counts as "
                     "having no text",
                     timeLimitMs);
        engine.Clear();
        return QString();
    }
    // Keep the lines whose words are read with enough confidence, on average.
    QStringList kept;
    std::unique_ptr<tesseract::ResultIterator> it(engine.GetIterator());
    if (it && !it->Empty(tesseract::RIL_WORD)) {
        QString lineText;
        float confidenceSum = 0;
        int words = 0;
        do {
            if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
                std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
                lineText = text ? QString::fromUtf8(text.get()) : QString();
                confidenceSum = 0;
                words = 0;
            }
            confidenceSum += it->Confidence(tesseract::RIL_WORD);
            ++words;
            if (it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) &&
                confidenceSum / words >= kMinimumLineConfidence)
                kept << lineText;
        } while (it->Next(tesseract::RIL_WORD));
    }
    engine.Clear();
    return kept.join(QLatin1Char('\n'));
}

} // namespace

extern "C" Q_DECL_EXPORT TextRecognizer *halcrestCreateTextRecognizer(const char *languages)
{
    // The engine's own worker threads only compete with ours for the same
    // cores; one engine runs on the thread that calls it.
    omp_set_num_threads(1);
    auto engine = std::make_unique<tesseract::TessBaseAPI>();
    if (engine->Init(nullptr, languages) == 0)
        return new TesseractRecognizer(std::move(engine));
    qWarning("The text recognition cannot load \"%s\"; trying \"%s\"", languages,
             kFallbackLanguage);
    engine = std::make_unique<tesseract::TessBaseAPI>();
    if (engine->Init(nullptr, kFallbackLanguage) == 0)
        return new TesseractRecognizer(std::move(engine));
    qWarning("The text recognition engine cannot start");
    return nullptr;
}
