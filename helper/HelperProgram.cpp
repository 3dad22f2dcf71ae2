/*
 * Carries out the helper's two tasks once the command line is parsed: run() sends the work to
 * recognize() or translate(). Each task checks its input, and that the output can be created,
 * before any long work, and writes the result file only at the very end. Recognition reads a 16
 * kHz WAV, starts loading the decoders while SpeechSegmenter finds the speech regions, decodes
 * them in parallel, builds subtitle blocks and writes SRT. Translation finds an installed route
 * for the language, reads the SRT blocks, translates their texts inside a temporary folder
 * registered with StopCleanup and writes JSON. Every error goes through fail(), whose return value
 * becomes the process exit code.
 */
#include "helper/HelperProgram.h"

#include "helper/ApertiumTranslator.h"
#include "helper/ParallelRecognizer.h"
#include "helper/ResultFile.h"
#include "helper/SpeechSegmenter.h"
#include "helper/SrtReader.h"
#include "helper/SrtWriter.h"
#include "helper/StopCleanup.h"
#include "helper/SubtitleBlockBuilder.h"
#include "helper/TranslationResult.h"
#include "helper/WavReader.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// recognize() refuses any other rate and does not resample.
const int RecognitionSampleRate = 16000;

// The engine's temporary folder, removed by a stop while it exists. It lies
// beside the output, in the caller's work folder, so that a caller that
// kills the helper outright removes it with its other work files.
class EngineFolder
{
public:
    // QTemporaryDir replaces the XXXXXX with a unique tail, so an output of "/work/a.json" gives a
    // folder named "/work/a.json.apertium-" followed by six characters.
    explicit EngineFolder(const QString &outputPath)
        : m_folder(QFileInfo(outputPath).absoluteFilePath() + QStringLiteral(".apertium-XXXXXX"))
    {
        // The folder is registered only when it was created, so StopCleanup never receives a path
        // that does not exist.
        if (m_folder.isValid())
            StopCleanup::setTemporaryFolder(m_folder.path());
    }
    // Once the folder is unregistered here, a stop no longer targets it, and the QTemporaryDir
    // member then removes it as it is destroyed.
    ~EngineFolder() { StopCleanup::setTemporaryFolder(QString()); }

    bool isValid() const { return m_folder.isValid(); }
    QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
};

} // namespace

void HelperProgram::progress(const QString &message)
{
    // Each line is flushed at once, so a caller reading the pipe sees progress as it happens
    // rather than when the buffer fills.
    std::fprintf(stdout, "edgetts: %s\n", message.toUtf8().constData());
    std::fflush(stdout);
}

int HelperProgram::fail(const QString &message, ExitCode code)
{
    // Every error path passes through here, so StopCleanup is consulted before each error line is
    // written.
    StopCleanup::holdIfStopping();
    std::fprintf(stderr, "edgetts: error: %s\n", message.toUtf8().constData());
    std::fflush(stderr);
    return code;
}

int HelperProgram::run(const QStringList &arguments)
{
    HelperCommandLine commandLine;
    QString error;
    if (!commandLine.parse(arguments, &error)) {
        std::fprintf(stderr, "edgetts: error: %s\n%s", error.toUtf8().constData(),
                     HelperCommandLine::usage().toUtf8().constData());
        return UsageError;
    }
    if (commandLine.task == HelperCommandLine::Task::Recognition)
        return recognize(commandLine);
    return translate(commandLine);
}

int HelperProgram::recognize(const HelperCommandLine &commandLine)
{
    QElapsedTimer timer;
    timer.start();
    QString error;
    // A missing input is a permanent failure, because retrying cannot create the file.
    if (!QFileInfo(commandLine.input).isFile())
        return fail(QStringLiteral("cannot read the input file \"%1\"").arg(commandLine.input),
                    PermanentFailure);
    // Found now rather than after a long recognition.
    if (!ResultFile::checkCreatable(commandLine.output, &error))
        return fail(error);
    std::vector<qint16> samples;
    int sampleRate = 0;
    if (!WavReader::readFile(commandLine.input, &samples, &sampleRate, &error))
        return fail(error, PermanentFailure);
    if (sampleRate != RecognitionSampleRate)
        return fail(
            QStringLiteral("the WAV file must be sampled at 16000 Hz, not %1 Hz").arg(sampleRate),
            PermanentFailure);
    // For example, 480000 samples at 16000 Hz give 30.0 s.
    const double seconds = static_cast<double>(samples.size()) / sampleRate;
    progress(QStringLiteral("recognising %1 s of sound from \"%2\"")
                 .arg(seconds, 0, 'f', 1)
                 .arg(commandLine.input));

    // The decoders load while the sound is cut into stretches.
    ParallelRecognizer recognizer;
    // This is the time already spent reading the WAV. The final report adds it to
    // firstStretchSeconds(), which counts from startLoading(), so that figure is measured from the
    // start of the run.
    const double startSeconds = timer.nsecsElapsed() / 1e9;
    // Called before findRegions() so that loading the decoders overlaps segmentation. soundBytes
    // keeps its default of 0 because the sound has already been read.
    recognizer.startLoading(ParallelRecognizer::availableCores(), seconds);
    const QVector<SpeechRegion> regions = SpeechSegmenter::findRegions(samples, sampleRate);
    const QString noSpeech =
        QStringLiteral("no speech was recognised in \"%1\"").arg(commandLine.input);
    // Returning here destroys the recognizer, whose destructor cancels the decoders that are still
    // loading and joins their threads.
    if (regions.isEmpty())
        return fail(noSpeech, PermanentFailure);
    QVector<RecognizedWordList> words;
    // Integer percentage: 3 of 7 regions done gives 300 / 7 = 42%. regions cannot be empty here,
    // so the division is never by zero.
    const auto reportProgress = [&regions](int done) {
        progress(QStringLiteral("progress %1%").arg(done * 100 / regions.size()));
    };
    if (!recognizer.recognize(samples, sampleRate, regions, &words, &error, reportProgress))
        return fail(error);
    SubtitleBlockBuilder builder;
    for (const RecognizedWordList &regionWords : qAsConst(words))
        builder.addRegion(regionWords);
    const SubtitleBlockList blocks = builder.blocks();
    // Regions can decode to no words at all, so this check can fail even when regions were found.
    if (blocks.isEmpty())
        return fail(noSpeech, PermanentFailure);
    if (!ResultFile::write(commandLine.output, SrtWriter::toSrt(blocks), &error))
        return fail(error);
    // Clamped to at least 1 ms so the speed ratio stays finite on a very short run.
    const double elapsed = qMax<qint64>(1, timer.elapsed()) / 1000.0;
    progress(QStringLiteral("wrote %1 blocks to \"%2\" (%3 s of sound per second; decoding "
                            "threads: %4; loading a decoder: %5 s, decoding from %6 s, idle at "
                            "the end: %7 s; memory: %8 MB for each decoder, %9 MB at the most)")
                 .arg(blocks.size())
                 .arg(commandLine.output)
                 .arg(seconds / elapsed, 0, 'f', 1)
                 .arg(recognizer.threadsUsed())
                 .arg(recognizer.loadSeconds(), 0, 'f', 2)
                 .arg(recognizer.firstStretchSeconds() + startSeconds, 0, 'f', 2)
                 .arg(recognizer.idleAtEndSeconds(), 0, 'f', 2)
                 .arg(recognizer.decoderMemory() >> 20)
                 .arg(ParallelRecognizer::peakMemory() >> 20));
    return Success;
}

int HelperProgram::translate(const HelperCommandLine &commandLine)
{
    QString error;
    if (!QFileInfo(commandLine.input).isFile())
        return fail(QStringLiteral("the input file \"%1\" does not exist").arg(commandLine.input),
                    PermanentFailure);
    ApertiumTranslator translator;
    QStringList modes;
    if (!translator.installedModes(&modes, &error))
        return fail(error);
    // An empty route means no chain of installed language modes leads from English to the
    // requested language.
    const QStringList route = ApertiumTranslator::route(commandLine.language, modes);
    if (route.isEmpty())
        return fail(QStringLiteral("unsupported language \"%1\": no installed language pair "
                                   "translates English into it")
                        .arg(commandLine.language),
                    PermanentFailure);
    // Checked only after the route is known, so an unsupported language is reported first as the
    // permanent failure.
    if (!ResultFile::checkCreatable(commandLine.output, &error))
        return fail(error);

    SubtitleBlockList blocks;
    QStringList refused;
    if (!SrtReader::readFile(commandLine.input, &blocks, &refused, &error))
        return fail(error, PermanentFailure);
    // A block that cannot be read is left out alone; its number stays unused.
    const QString unreadable =
        QStringLiteral("the input file \"%1\" has a subtitle block that cannot be read, %2");
    // When every block was refused, the first refused block is named as the reason for the
    // failure.
    if (blocks.isEmpty() && !refused.isEmpty())
        return fail(unreadable.arg(commandLine.input, refused.first()), PermanentFailure);
    if (blocks.isEmpty())
        return fail(
            QStringLiteral("the input file \"%1\" holds no subtitle blocks").arg(commandLine.input),
            PermanentFailure);
    // When only some blocks were refused, each is reported as progress and translation goes on
    // without it.
    for (const QString &block : qAsConst(refused))
        progress(unreadable.arg(commandLine.input, block) + QStringLiteral("; it is left out"));
    progress(QStringLiteral("translating %1 blocks into \"%2\" (%3)")
                 .arg(blocks.size())
                 .arg(commandLine.language, route.join(QStringLiteral(", "))));

    QStringList texts;
    for (const SubtitleBlock &block : qAsConst(blocks))
        texts << block.text;
    // Created just before translating, so a temporary folder is registered only while the engine
    // runs. It stays alive until the function returns.
    const EngineFolder engineFolder(commandLine.output);
    if (!engineFolder.isValid())
        return fail(QStringLiteral("cannot create a temporary folder beside \"%1\"")
                        .arg(commandLine.output));
    translator.setTemporaryFolder(engineFolder.path());
    QStringList translations;
    // translations pairs with texts by index, and TranslationResult uses that order to match each
    // translation to its block.
    if (!translator.translate(texts, route, &translations, &error))
        return fail(error);
    if (!ResultFile::write(commandLine.output, TranslationResult::toJson(blocks, translations),
                           &error))
        return fail(error);
    progress(QStringLiteral("wrote \"%1\"").arg(commandLine.output));
    return Success;
}
