#include "tools/VoiceData.h"

#include "common/FittedName.h"
#include "common/HelperLeftovers.h"
#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "common/SoundExtraction.h"
#include "common/SrtFormat.h"
#include "common/StepFailure.h"
#include "common/WholeFile.h"
#include "tools/OCRExtractThread.h"
#include "tools/TranslationJsonReader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <cjson/cJSON.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Output of our child processes: UTF-8 up to the first NUL.
QString textUpToNul(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
}

QString absolutePath(const QString &path)
{
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

// Items are made on the interface thread and on the probe threads.
std::atomic<int> g_itemCount{0};

} // namespace

VoiceData::VoiceData(QObject *parent) : QObject(parent), m_itemNumber(++g_itemCount)
{
    progressTimer.setSingleShot(false);
    connect(&progressTimer, SIGNAL(timeout()), this, SLOT(m_timer_slots()));
    // The steps' programs keep the window's priority: the user waits for their
    // result, and a nicer program gets next to nothing of a busy machine.
    // Nor may the window wait for a new step's program to get a processor.
    process.setStartInBackground(true);
    // Made first, so the work files are gone before anyone hears of the end.
    connect(this, &VoiceData::convertfinished, this, [this] {
        if (state != StateDone)
            removeWorkFiles();
        else
            m_workFiles.clear();
    });
    connect(&process, &JobProcess::finished, this, &VoiceData::processEnded);
    connect(&process, &JobProcess::errorOccurred, this, &VoiceData::processError);
    connect(&process, &JobProcess::readyReadStandardOutput, this,
            &VoiceData::ffmpegProcess_StandardOutput_slots);
}

VoiceData::~VoiceData()
{
    // Nothing of the job may outlive its item: no process, no thread, no
    // half-written result.
    m_fileWork.waitForFinished();
    process.disconnect(this);
    if (ocrThread) {
        ocrThread->stopFlag = true;
        ocrThread->wait();
        delete ocrThread;
        ocrThread = nullptr;
    }
    if (process.state() != QProcess::NotRunning) {
        process.killTree();
        process.waitForFinished(2000);
    }
    if (!m_stepResultPath.isEmpty())
        HelperLeftovers::removeEntry(partialPathFor(m_stepResultPath));
    dropHeldResult();
    // An item that goes while its job runs (deleted, or the program ends)
    // leaves nothing in the work folder.
    if (state == StateRunning || state == StateStopped || state == StateFailed)
        removeWorkFiles();
}

void VoiceData::copyFrom(const VoiceData &other)
{
    fileName = other.fileName;
    filePath = other.filePath;
    fileSize = other.fileSize;
    duration = other.duration;
    hasVideo = other.hasVideo;
    width = other.width;
    height = other.height;
    rotation = other.rotation;
    videoBitrate = other.videoBitrate;
    videoCodec = other.videoCodec;
    videoStreamInfo = other.videoStreamInfo;
    frameRate = other.frameRate;
    hasAudio = other.hasAudio;
    audioStreamCount = other.audioStreamCount;
    sampleRate = other.sampleRate;
    channels = other.channels;
    audioBitrate = other.audioBitrate;
    audioCodec = other.audioCodec;
    audioStreams = other.audioStreams;
    subtitleStreams = other.subtitleStreams;
    attachmentCount = other.attachmentCount;
    audioStreamInfo = other.audioStreamInfo;
    probed = other.probed;
    selected = other.selected;
    showMediaInfo = other.showMediaInfo;
    canPreview = other.canPreview;
}

bool VoiceData::isUnsupportedVideo()
{
    // The pixel format is only part of the stream line, never of the codec word.
    return width >= 4096 || height >= 4096 ||
           videoStreamInfo.contains(QLatin1String("yuv420p10le"));
}

// ---- Starting steps -------------------------------------------------------------

QString VoiceData::partialPathFor(const QString &resultPath)
{
    if (resultPath.isEmpty())
        return QString();
    const QFileInfo info(resultPath);
    const QString folder = info.path();
    const QString suffix = info.suffix();
    const QString base = info.completeBaseName();
    // The suffix stays last: the media tool chooses its output's format by it.
    if (suffix.isEmpty() || base.isEmpty())
        return FittedName::path(folder, info.fileName(), QStringLiteral(".part"));
    return FittedName::path(folder, base, QStringLiteral(".part.") + suffix);
}

void VoiceData::logCommandLine(const QStringList &arguments)
{
    qDebug("%s", qUtf8Printable(arguments.join(QLatin1Char(' '))));
}

void VoiceData::startStep(const QString &program, const QStringList &arguments,
                          const QString &workingFolder, const QString &resultPath, StepResult kind,
                          const QString &reportName)
{
    if (process.state() != QProcess::NotRunning) {
        // The running step keeps its result path and partial file; only the
        // refused one fails.
        qWarning("A step was refused because the previous one still runs: %s",
                 qUtf8Printable(program));
        reportEndLater([this] {
            m_lastStepError = tr("The previous step still runs");
            m_lastStepClean = false;
            ffmpegProcess_Finished(-1);
        });
        return;
    }
    m_stepResultPath = resultPath;
    m_stepResultKind = kind;
    m_writtenResult.clear();
    m_lastStepClean = false;
    m_lastStepError.clear();
    m_lastStepPermanent = false;
    m_stepOutputHead.clear();
    m_stepOutputTail.clear();
    if (!resultPath.isEmpty()) {
        HelperLeftovers::removeEntry(partialPathFor(resultPath));
        if (kind == StepResult::Folder)
            QDir().mkpath(partialPathFor(resultPath));
    }

    logCommandLine(arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(workingFolder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString fontsConf = g_AppDirPath + QStringLiteral("/font/fonts.conf");
    if (!g_AppDirPath.isEmpty() && QFileInfo::exists(fontsConf))
        environment.insert(QStringLiteral("FONTCONFIG_FILE"), fontsConf);
    // The tool takes ':' for the end of the name and '%' or a backslash as marks.
    Q_ASSERT(reportName.isEmpty() ||
             QRegularExpression(QStringLiteral("^[A-Za-z0-9.-]+$")).match(reportName).hasMatch());
    if (!reportName.isEmpty()) {
        // A report of an earlier run is not this one's.
        QFile::remove(QDir(workingFolder).filePath(reportName));
        environment.insert(QStringLiteral("FFREPORT"),
                           QStringLiteral("file=%1:level=40").arg(reportName));
    }
    process.setProcessEnvironment(environment);

    const QFileInfo programInfo(program);
    if (program.isEmpty() || !programInfo.isFile() || !programInfo.isExecutable()) {
        qWarning("Cannot start the program \"%s\": it is missing or not executable",
                 qUtf8Printable(program));
        m_lastStepError =
            StepFailure::missingText(stage == StageRecognition || stage == StageTranslation
                                         ? StepFailure::Program::Helper
                                         : StepFailure::Program::MediaTool);
        reportEndLater([this] { stepFailedToStart(); });
        return;
    }
    process.start(program, arguments, QIODevice::ReadWrite);
}

int VoiceData::legibleBitrateFloor(int width, int height)
{
    // 1 Mb/s keeps burnt-in captions sharp at 1280 x 720; other sizes get the
    // same bits per pixel. An unknown size is taken as 1920 x 1080.
    if (width <= 0 || height <= 0) {
        width = 1920;
        height = 1080;
    }
    const double pixels = static_cast<double>(width) * height;
    return static_cast<int>(std::min(1000000.0 * pixels / (1280.0 * 720.0), 200000000.0));
}

void VoiceData::videoEncodeArgs(QStringList &arguments)
{
    // No hardware encoder here: every attempt encodes with x264.
    arguments << QStringLiteral("-c:v") << QStringLiteral("libx264");
    rateArguments(arguments);
}

void VoiceData::webmVideoEncodeArgs(QStringList &arguments)
{
    // VP9 at the speed that takes about twice x264's default time, for a
    // picture at least as good at the same rate (libvpx's own default takes
    // four times as long).
    arguments << QStringLiteral("-c:v") << QStringLiteral("libvpx-vp9")
              << QStringLiteral("-deadline") << QStringLiteral("good")
              << QStringLiteral("-cpu-used") << QStringLiteral("4");
    rateArguments(arguments);
}

void VoiceData::rateArguments(QStringList &arguments) const
{
    // The source's rate, but never so low that the captions drawn into the
    // picture turn into blocks.
    const int sourceRate = videoBitrate < 1 ? 256000 : videoBitrate;
    arguments << QStringLiteral("-b:v")
              << QString::number(std::max(sourceRate, legibleBitrateFloor(width, height)));
    if (frameRate > 0)
        arguments << QStringLiteral("-r") << QString::number(frameRate);
}

void VoiceData::extractAudio(const QString &wavPath)
{
    if (QFileInfo::exists(wavPath))
        QFile::remove(wavPath);
    stage = StageAudio;
    aborted = false;
    startStep(
        GetFFmpegExePath(),
        SoundExtraction::arguments(absolutePath(filePath), absolutePath(partialPathFor(wavPath))),
        g_AppDirPath, wavPath);
}

void VoiceData::extractFrames(const QString &framesFolder, int framesPerSecond)
{
    int rate = framesPerSecond > 0 ? framesPerSecond : frameRate;
    if (rate <= 0)
        rate = 5;
    if (rate > 30)
        rate = 30;
    // The frames gather in a partial folder of their own, moved into the
    // frames folder only when the extraction has ended cleanly.
    const QString partialFolder = partialPathFor(framesFolder);
    const QStringList arguments{QStringLiteral("-y"),
                                QStringLiteral("-i"),
                                absolutePath(filePath),
                                QStringLiteral("-an"),
                                QStringLiteral("-vf"),
                                QStringLiteral("fps=%1,format=yuv420p").arg(rate),
                                absolutePath(partialFolder) + QStringLiteral("/frame_%04d.png")};
    stage = StageFrames;
    aborted = false;
    startStep(GetFFmpegExePath(), arguments, g_AppDirPath, framesFolder, StepResult::Folder);
}

void VoiceData::runSpeechRecognition(const QString &inputWav, const QString &outputPath)
{
    const QStringList arguments{QStringLiteral("--action"),
                                retryCount % 2 == 0 ? QStringLiteral("bcutasr")
                                                    : QStringLiteral("jianyingasr"),
                                QStringLiteral("--input"),
                                absolutePath(inputWav),
                                QStringLiteral("--output"),
                                absolutePath(partialPathFor(outputPath))};
    stage = StageRecognition;
    aborted = false;
    startStep(GetEdgeTTSExePath(), arguments, g_AppDirPath, outputPath);
}

void VoiceData::runTranslate(const QString &inputSrt, const QString &languageCode,
                             const QString &outputJson)
{
    if (QFileInfo::exists(outputJson))
        QFile::remove(outputJson);
    const QStringList arguments{QStringLiteral("--action"),
                                QStringLiteral("srttranlate"),
                                QStringLiteral("--translator"),
                                retryCount % 2 == 0 ? QStringLiteral("bing")
                                                    : QStringLiteral("goole"),
                                QStringLiteral("--language"),
                                languageCode,
                                QStringLiteral("--input"),
                                absolutePath(inputSrt),
                                QStringLiteral("--output"),
                                absolutePath(partialPathFor(outputJson))};
    stage = StageTranslation;
    aborted = false;
    startStep(GetEdgeTTSExePath(), arguments, g_AppDirPath, outputJson);
}

void VoiceData::startOcrThread(const QString &framesFolder, const QString &srtPath,
                               int framesPerSecond, const QString &textPath)
{
    if (ocrThread)
        return;
    ocrThread = new OCRExtractThread();
    connect(ocrThread, &QThread::finished, this, &VoiceData::ocrExtractThread_Finished);
    ocrThread->fps = std::min(30, std::max(5, framesPerSecond));
    ocrThread->framesFolder = framesFolder;
    ocrThread->srtPath = srtPath;
    ocrThread->txtPath = textPath;
    m_lastStepClean = false;
    ocrThread->start(QThread::InheritPriority);
}

// ---- Helper program protocol ---------------------------------------------------

QString VoiceData::srtTimeText(qint64 microseconds)
{
    return SrtFormat::timeText(microseconds / 1000);
}

bool VoiceData::convertJsonToSrtText(const QByteArray &json, int mode, QByteArray *srt,
                                     QString *error)
{
    return TranslationJsonReader::toSrt(json, mode, srt, error);
}

bool VoiceData::readJsonAsSrt(const QString &jsonPath, int mode, QByteArray *srt)
{
    QFile jsonFile(jsonPath);
    if (!jsonFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning("Cannot read the translation result %s", qUtf8Printable(jsonPath));
        return false;
    }
    QByteArray json = jsonFile.readAll();
    jsonFile.close();
    const int nul = json.indexOf('\0');
    if (nul >= 0)
        json.truncate(nul);
    QString error;
    if (!convertJsonToSrtText(json, mode, srt, &error)) {
        qWarning("The translation result %s is malformed: %s", qUtf8Printable(jsonPath),
                 qUtf8Printable(error));
        return false;
    }
    return true;
}

bool VoiceData::writeResultFile(const QString &path, const QByteArray &bytes, QString *reason)
{
    WholeFile file(path);
    if (file.open() && file.write(bytes) && file.commit())
        return true;
    qWarning("Cannot write the subtitle file %s: %s", qUtf8Printable(path),
             qUtf8Printable(file.errorString()));
    if (reason)
        *reason = file.errorString();
    return false;
}

void VoiceData::runFileWork(const std::function<QString()> &work,
                            const std::function<void(const QString &)> &then)
{
    auto *watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, then] {
        watcher->deleteLater();
        m_fileWorkPending = false;
        then(watcher->result());
    });
    m_fileWorkPending = true;
    m_fileWork = QtConcurrent::run(work);
    watcher->setFuture(m_fileWork);
}

void VoiceData::prepareStep(const std::function<QString()> &work,
                            const std::function<void()> &start)
{
    // The step begins here: a stop of an earlier one is over.
    aborted = false;
    runFileWork(work, [this, start](const QString &failure) {
        if (finishIsStopOrIgnored())
            return;
        if (!failure.isEmpty()) {
            failRun(failure);
            return;
        }
        start();
    });
}

bool VoiceData::jsonToSrt(const QString &jsonPath, const QString &srtPath, int mode)
{
    QByteArray srt;
    if (!readJsonAsSrt(jsonPath, mode, &srt) || !writeResultFile(srtPath, srt))
        return false;
    QFile::remove(jsonPath);
    return true;
}

void VoiceData::checkHelperOutputError(const QString &output)
{
    const auto containsAfterStart = [&output](const QString &text) {
        return output.indexOf(text) > 0;
    };
    const bool failed =
        output.contains(QLatin1String("Error loading Python DLL")) ||
        output.contains(QLatin1String("Failed to load Python DLL")) ||
        output.contains(QLatin1String("SSL: TLSV1_ALERT_PROTOCOL_VERSION")) ||
        output.contains(QLatin1String("ImportError: DLL load failed while importing")) ||
        (output.contains(QLatin1String("Failed to execute script")) &&
         containsAfterStart(QStringLiteral("due to unhandled exception"))) ||
        (output.contains(QLatin1String("SystemTimeWarning: System time is way off")) &&
         containsAfterStart(QStringLiteral("This will probably lead to SSL verification errors")));
    if (failed && !g_UseX86EdgeTTS) {
        qWarning("The helper program cannot start; later runs use its other build");
        g_UseX86EdgeTTS = true;
    }
}

// ---- Process output and progress -----------------------------------------------

QString VoiceData::parseTimeField(const QString &line)
{
    static const QRegularExpression timeStamp(
        QStringLiteral("time\\s*=\\s*\\d+:\\d+:\\d+(?:[.,]\\d+)?"));
    const QRegularExpressionMatch match = timeStamp.match(line);
    if (!match.hasMatch() || match.capturedLength() < 4)
        return QString();
    QString text = match.captured(0);
    text.remove(QStringLiteral("time"));
    text.remove(QLatin1Char('='));
    return text.trimmed();
}

void VoiceData::handleProcessOutput(const QString &output, const QString &errorOutput)
{
    if (!output.isEmpty())
        qDebug("%s", qUtf8Printable(output));
    if (!errorOutput.isEmpty())
        qDebug("%s", qUtf8Printable(errorOutput));
    collectStepOutput(output);
    collectStepOutput(errorOutput);
    if (output.isEmpty())
        return;
    checkHelperOutputError(output);
    checkHelperOutputError(errorOutput);

    if (stage != StageVideoEncoding)
        return;
    // Status lines end in "\r"; a chunk is split only at "\n", so each line
    // counts with its first time stamp.
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        const QString field = parseTimeField(line);
        if (field.length() < 6)
            continue;
        const qint64 time = MyQtCustom::QCommonUtils::StringToTime(field);
        if (time <= 0 || duration <= 0)
            continue;
        const double share = std::min(9999.0, time * 10000.0 / static_cast<double>(duration));
        if (share > progress)
            progress = static_cast<int>(share);
        emit updateProgress(this);
    }
}

void VoiceData::ffmpegProcess_StandardOutput_slots()
{
    if (aborted)
        return;
    const QString output = textUpToNul(process.readAllStandardOutput());
    const QString errorOutput = textUpToNul(process.readAllStandardError());
    handleProcessOutput(output, errorOutput);
}

// ---- Job control ---------------------------------------------------------------

void VoiceData::startConvert()
{
    state = StateRunning;
    finishIgnored = false;
    failReason.clear();
}

void VoiceData::setFinishIgnored()
{
    finishIgnored = true;
}

void VoiceData::getProcessList(QStringList &pids, QStringList &parentPids)
{
    const QVector<JobProcess::ProcessEntry> table = JobProcess::readProcessTable();
    for (int i = table.size() - 1; i >= 0; --i) {
        pids.append(QString::number(table.at(i).pid));
        parentPids.append(QString::number(table.at(i).parentPid));
    }
}

QStringList VoiceData::getChildProcessIds()
{
    QStringList chain;
    const qint64 ownId = process.processId();
    if (ownId < 2)
        return chain;
    QStringList pids;
    QStringList parentPids;
    getProcessList(pids, parentPids);
    if (pids.size() != parentPids.size())
        return chain;
    QString current = QString::number(ownId);
    int searchStart = 0;
    for (;;) {
        if (current.toLongLong() < 2)
            break;
        chain.append(current);
        if (searchStart >= pids.size())
            break;
        const int at = parentPids.indexOf(current, searchStart);
        if (at < 0)
            break;
        ++searchStart;
        current = pids.at(at);
    }
    return chain;
}

void VoiceData::stopConvert()
{
    const bool ocrRunning = ocrThread != nullptr;
    if (ocrThread)
        ocrThread->stopFlag = true;
    aborted = true;
    const bool processRunning = process.state() != QProcess::NotRunning;
    // A step that failed to start reports its end a moment later; the OCR
    // step ends when its thread notices the flag, file work once it is done.
    // They all count as running.
    if (!processRunning && !ocrRunning && m_endReportsPending == 0 && !m_fileWorkPending)
        return;
    state = StateStopped;
    progress = 0;
    if (!processRunning)
        return;

    const qint64 ownId = process.processId();
    if (ownId != 0)
        qDebug("Current ppid %ld", static_cast<long>(ownId));
    // The window must not wait for the tree to die: the killed program's end
    // arrives like any other, and its partial result is removed then.
    process.stopTree();
}

bool VoiceData::isBusy() const
{
    return process.state() != QProcess::NotRunning || ocrThread != nullptr ||
           m_endReportsPending > 0 || m_fileWorkPending;
}

void VoiceData::processEnded(int exitCode, QProcess::ExitStatus exitStatus)
{
    if (!aborted)
        ffmpegProcess_StandardOutput_slots();
    // The media tool ends with exit code 0 when the trailer or the close of
    // its output failed (a full disk): only its log tells. Not -xerror, which
    // would also end it at the first damaged packet of an input it can read past.
    const QString writeError = stepRunsMediaTool() && !aborted
                                   ? StepFailure::mediaToolWriteError(lastStepOutput())
                                   : QString();
    const bool clean =
        exitStatus == QProcess::NormalExit && exitCode == 0 && !aborted && writeError.isEmpty();
    // The helper says so by its exit status; the media tool by refusing.
    m_lastStepPermanent =
        !aborted && (stepRunsMediaTool()
                         ? StepFailure::isMediaToolRefusal(lastStepOutput(), process.arguments(),
                                                           exitCode, exitStatus)
                         : StepFailure::isPermanent(exitCode, exitStatus));
    if (clean || aborted) {
        m_lastStepError.clear();
    } else if (!writeError.isEmpty()) {
        // Where the disk ran full, the file it could not write tells.
        m_lastStepError =
            m_stepResultPath.isEmpty()
                ? writeError
                : WholeFile::failureText(partialPathFor(m_stepResultPath), writeError);
    } else {
        m_lastStepError = StepFailure::describe(lastStepOutput(), process.program(),
                                                process.arguments(), exitCode, exitStatus);
    }
    if (aborted)
        qDebug("The step's program was stopped: %s", qUtf8Printable(process.program()));
    else if (!writeError.isEmpty())
        qWarning("The step's program could not write its output: %s: %s",
                 qUtf8Printable(process.program()), qUtf8Printable(writeError));
    else if (exitStatus == QProcess::CrashExit)
        qWarning("The step's program crashed: %s", qUtf8Printable(process.program()));
    else if (exitCode != 0)
        qWarning("The step's program ended with exit code %d: %s", exitCode,
                 qUtf8Printable(process.program()));
    settleStepResult(clean);
    ffmpegProcess_Finished(exitCode);
}

void VoiceData::processError(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart)
        return;
    qWarning("Cannot start the program \"%s\": %s", qUtf8Printable(process.program()),
             qUtf8Printable(process.errorString()));
    m_lastStepError = StepFailure::cannotStartText(process.program());
    reportEndLater([this] { stepFailedToStart(); });
}

void VoiceData::reportEndLater(const std::function<void()> &report)
{
    ++m_endReportsPending;
    QMetaObject::invokeMethod(
        this,
        [this, report] {
            --m_endReportsPending;
            report();
        },
        Qt::QueuedConnection);
}

void VoiceData::stepFailedToStart()
{
    settleStepResult(false);
    ffmpegProcess_Finished(-1);
}

void VoiceData::settleStepResult(bool clean)
{
    m_lastStepClean = clean;
    if (m_stepResultPath.isEmpty())
        return;
    const QString result = m_stepResultPath;
    const QString partial = partialPathFor(result);
    m_stepResultPath.clear();
    const QFileInfo partialInfo(partial);
    if (!clean || !partialInfo.exists()) {
        HelperLeftovers::removeEntry(partial);
        return;
    }
    if (partialInfo.isDir()) {
        // Frames: move each into the frames folder, which may already exist.
        QDir().mkpath(result);
        const QStringList names = QDir(partial).entryList(QDir::Files);
        for (const QString &name : names) {
            const QString target = result + QLatin1Char('/') + name;
            QFile::remove(target);
            if (!QFile::rename(partial + QLatin1Char('/') + name, target))
                qWarning("Cannot move %s into %s", qUtf8Printable(name), qUtf8Printable(result));
        }
        HelperLeftovers::removeEntry(partial);
        return;
    }
    if (stage == StageAudio) {
        const QString problem = extractedAudioProblem(partial);
        if (!problem.isEmpty()) {
            qWarning("The extracted sound %s is no whole result: %s", qUtf8Printable(partial),
                     qUtf8Printable(problem));
            QFile::remove(partial);
            m_lastStepClean = false;
            m_lastStepError = problem;
            return;
        }
    }
    if (m_stepResultKind == StepResult::HeldFile) {
        m_heldResultPath = result;
        return;
    }
    if (QFileInfo::exists(result))
        QFile::remove(result);
    if (!QFile::rename(partial, result)) {
        qWarning("Cannot rename %s to %s", qUtf8Printable(partial), qUtf8Printable(result));
        QFile::remove(partial);
        m_lastStepClean = false;
        return;
    }
    m_writtenResult = absolutePath(result);
}

QString VoiceData::workFileStem() const
{
    return MyQtCustom::QCommonUtils::GetStringMD5(filePath) + QLatin1Char('-') +
           QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-row") +
           QString::number(m_itemNumber);
}

QString VoiceData::workFile(const QString &suffix) const
{
    const QString path = MyQtCustom::QCommonUtils::PathInFolder(
        MyQtCustom::QCommonUtils::GetMainTempFolder(QStringLiteral("temp")),
        workFileStem() + suffix);
    addWorkFile(path);
    return path;
}

void VoiceData::removeFilesUnder(const QString &stem)
{
    removeFromWorkFolders({stem + QStringLiteral(".*")}, [](const QString &) { return true; });
}

void VoiceData::removeFromWorkFolders(const QStringList &nameFilters,
                                      const std::function<bool(const QString &)> &removable)
{
    for (const char *sub : {"temp", "cache"}) {
        const QString folder =
            MyQtCustom::QCommonUtils::GetMainTempFolder(QString::fromLatin1(sub));
        if (folder.isEmpty())
            continue;
        const QStringList names = QDir(folder).entryList(
            nameFilters, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &name : names) {
            if (removable(name))
                HelperLeftovers::removeEntry(folder + QLatin1Char('/') + name);
        }
    }
}

void VoiceData::addWorkFile(const QString &path) const
{
    if (!path.isEmpty() && !m_workFiles.contains(path))
        m_workFiles.append(path);
}

bool VoiceData::copyToWorkFile(const QString &from, const QString &to, QString *reason)
{
    QFile source(from);
    QString error;
    if (source.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = source.readAll();
        if (source.error() == QFileDevice::NoError && writeWorkFile(to, bytes, &error))
            return true;
    }
    if (error.isEmpty())
        error = source.errorString();
    qWarning("Cannot copy %s to %s: %s", qUtf8Printable(from), qUtf8Printable(to),
             qUtf8Printable(error));
    if (reason)
        *reason = error;
    return false;
}

bool VoiceData::writeWorkFile(const QString &path, const QByteArray &bytes, QString *error)
{
    WholeFile file(path);
    file.setSyncToDisk(false);
    if (file.open() && file.write(bytes) && file.commit())
        return true;
    *error = file.errorString();
    return false;
}

void VoiceData::removeWorkFiles()
{
    dropHeldResult();
    const QStringList paths = m_workFiles;
    m_workFiles.clear();
    for (const QString &path : paths) {
        HelperLeftovers::remove(path);
        HelperLeftovers::remove(partialPathFor(path));
    }
}

QString VoiceData::noResultText()
{
    return tr("No usable result was written");
}

QString VoiceData::noWorkFolderText()
{
    return tr("No private work folder can be made");
}

QString VoiceData::inputProblem(bool needsSound) const
{
    if (!QFileInfo(filePath).isFile())
        return tr("The file does not exist");
    if (probed && hasVideo == 0 && hasAudio == 0)
        return tr("Not a media file");
    if (probed && needsSound && hasAudio == 0)
        return tr("No audio stream");
    return QString();
}

void VoiceData::failRun(const QString &reason)
{
    failReason = reason;
    state = StateFailed;
    endRun();
}

void VoiceData::retryOrFail(const QString &reason)
{
    if (retryCount < kMaximumRetries) {
        ++retryCount;
        startConvert();
        return;
    }
    failRun(reason.isEmpty() ? noResultText() : reason);
}

void VoiceData::retryStepOrFail(const QString &reason)
{
    if (m_lastStepPermanent) {
        failRun(reason.isEmpty() ? noResultText() : reason);
        return;
    }
    retryOrFail(reason);
}

void VoiceData::endRun()
{
    removeWorkFiles();
    retryCount = 0;
    progress = 0;
    emit convertfinished(this);
}

void VoiceData::finishWithOutput(bool written, const QString &failure)
{
    if (written && QFileInfo::exists(outputPath)) {
        state = StateDone;
    } else {
        // The callers log why nothing was written; a written file that has
        // gone since is logged here.
        if (written)
            qWarning("The output is gone since it was written: %s", qUtf8Printable(outputPath));
        failReason = failure;
        state = StateFailed;
    }
    endRun();
}

// ---- Why a step failed -----------------------------------------------------------

QString VoiceData::lastStepOutput() const
{
    return m_stepOutputHead + QLatin1Char('\n') + m_stepOutputTail;
}

bool VoiceData::stepRunsMediaTool() const
{
    return stage != StageRecognition && stage != StageTranslation;
}

QString VoiceData::extractedAudioProblem(const QString &wavPath) const
{
    // The log's promise is the finer one: the probe gives whole seconds.
    qint64 expected = StepFailure::mediaToolExpectedLength(lastStepOutput());
    if (expected < 0)
        expected = duration;
    return StepFailure::extractedAudioProblem(wavPath, expected,
                                              StepFailure::lengthTolerance(frameRate));
}

// ---- Results held for a look --------------------------------------------------------

QString VoiceData::heldResult() const
{
    return m_heldResultPath.isEmpty() ? QString() : partialPathFor(m_heldResultPath);
}

bool VoiceData::releaseHeldResult(QString *error)
{
    const QString partial = heldResult();
    const QString result = m_heldResultPath;
    m_heldResultPath.clear();
    if (partial.isEmpty()) {
        *error = noResultText();
        return false;
    }
    // A rename never replaces a file, and one that appeared meanwhile is not ours.
    QFile file(partial);
    if (file.rename(result)) {
        m_writtenResult = absolutePath(result);
        return true;
    }
    *error = QFileInfo::exists(result) ? tr("Output file exists") : file.errorString();
    qWarning("Cannot rename %s to %s: %s", qUtf8Printable(partial), qUtf8Printable(result),
             qUtf8Printable(*error));
    QFile::remove(partial);
    return false;
}

void VoiceData::dropHeldResult()
{
    const QString partial = heldResult();
    m_heldResultPath.clear();
    if (!partial.isEmpty())
        QFile::remove(partial);
}

void VoiceData::collectStepOutput(const QString &text)
{
    // What a program says about its failure stands near the start of its
    // output (before the media tool's status lines) or at its very end.
    constexpr int kKept = 16384;
    if (text.isEmpty())
        return;
    const int intoHead = std::min(text.size(), std::max(0, kKept - m_stepOutputHead.size()));
    m_stepOutputHead += text.left(intoHead);
    if (intoHead == text.size())
        return;
    m_stepOutputTail += text.mid(intoHead);
    if (m_stepOutputTail.size() > kKept)
        m_stepOutputTail.remove(0, m_stepOutputTail.size() - kKept);
}

// ---- Work files left by an earlier run --------------------------------------------

namespace {

// Held (shared) for as long as the program runs; see removeStaleWorkFiles.
int g_workFolderLock = -1;

} // namespace

void VoiceData::removeStaleWorkFiles()
{
    const QString root = MyQtCustom::QCommonUtils::GetMainTempFolder(QString());
    if (root.isEmpty() || g_workFolderLock >= 0)
        return;
    const QByteArray lockPath = QFile::encodeName(root + QStringLiteral("/batch-items.lock"));
    g_workFolderLock =
        ::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (g_workFolderLock < 0)
        return;
    // Alone only when no other copy holds the lock; then the files are ours.
    if (::flock(g_workFolderLock, LOCK_EX | LOCK_NB) == 0) {
        // The names of the work files of the batch items (the MD5 of the
        // input path, upper case, then the program's process id and the
        // item's number; earlier versions used the MD5 alone) and of the
        // editor's jobs (an MD5 or "tmptranslate", then the process id and a
        // serial); their partial results and what a killed helper left beside them.
        static const QRegularExpression ours(
            QStringLiteral("^([0-9A-F]{32}|([0-9A-F]{32}|tmptranslate)-(\\d+)-(row)?\\d+)"
                           "(\\.part)?\\.(wav|srt|vtt|json|ass|log)(\\..+)?$"));
        // The program may have started jobs before it got here.
        const QString ownId = QString::number(QCoreApplication::applicationPid());
        removeFromWorkFolders({}, [&ownId](const QString &name) {
            const QRegularExpressionMatch match = ours.match(name);
            return match.hasMatch() && match.captured(3) != ownId;
        });
    }
    ::flock(g_workFolderLock, LOCK_SH);
}

void VoiceData::startProgressTicks()
{
    progressTimer.start(20);
}

void VoiceData::m_timer_slots()
{
    const int mark = speechStageProgressMark(stage);
    if (mark >= 0 && progress <= mark) {
        progress += 2;
        emit updateProgress(this);
    }
}

bool VoiceData::finishIsStopOrIgnored()
{
    progressTimer.stop();
    if (finishIgnored)
        return true;
    if (!aborted)
        return false;
    progress = 0;
    emit convertfinished(this);
    return true;
}

int VoiceData::speechStageProgressMark(int stage)
{
    switch (stage) {
    case StageAudio:
        return 3000;
    case StageRecognition:
        return 6800;
    case StageTranslation:
        return 9800;
    default:
        return -1;
    }
}

void VoiceData::ffmpegProcess_Finished(int exitCode)
{
    Q_UNUSED(exitCode)
    if (finishIgnored)
        return;
    if (aborted) {
        retryCount = 0;
        emit convertfinished(this);
        return;
    }
    const QFileInfo result(outputPath);
    if (!m_lastStepClean || !result.exists() || result.size() < kMinimumResultSize) {
        // Only what the job wrote: in a long run another program may have
        // put a file of its own at that path.
        if (result.exists() && absolutePath(outputPath) == m_writtenResult)
            QFile::remove(outputPath);
        retryStepOrFail(m_lastStepError);
        return;
    }
    state = StateDone;
    retryCount = 0;
    emit convertfinished(this);
}

void VoiceData::ocrExtractThread_Finished()
{
    OCRExtractThread *thread = ocrThread;
    if (!thread)
        return;
    disconnect(thread, &QThread::finished, this, &VoiceData::ocrExtractThread_Finished);
    thread->deleteLater();
    ocrThread = nullptr;
    m_lastStepClean = !aborted;
    ffmpegProcess_Finished(0);
}
