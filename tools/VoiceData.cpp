#include "tools/VoiceData.h"

#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "common/SrtFormat.h"
#include "tools/OCRExtractThread.h"
#include "tools/TranslationJsonReader.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cjson/cJSON.h>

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

} // namespace

VoiceData::VoiceData(QObject *parent) : QObject(parent)
{
    connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &VoiceData::processEnded);
    connect(&process, &QProcess::errorOccurred, this, &VoiceData::processError);
    connect(&process, &QProcess::readyReadStandardOutput, this,
            &VoiceData::ffmpegProcess_StandardOutput_slots);
}

VoiceData::~VoiceData()
{
    // Nothing of the job may outlive its item: no process, no thread, no
    // half-written result.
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
        removePath(partialPathFor(m_stepResultPath));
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
    audioStreamInfo = other.audioStreamInfo;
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
    if (suffix.isEmpty() || base.isEmpty())
        return resultPath + QStringLiteral(".part");
    return folder + QLatin1Char('/') + base + QStringLiteral(".part.") + suffix;
}

void VoiceData::logCommandLine(const QStringList &arguments)
{
    qDebug("%s", qUtf8Printable(arguments.join(QLatin1Char(' '))));
}

void VoiceData::startStep(const QString &program, const QStringList &arguments,
                          const QString &workingFolder, const QString &resultPath, StepResult kind)
{
    if (process.state() != QProcess::NotRunning) {
        // The running step keeps its result path and partial file; only the
        // refused one fails.
        qWarning("A step was refused because the previous one still runs: %s",
                 qUtf8Printable(program));
        m_startFailurePending = true;
        QMetaObject::invokeMethod(this, &VoiceData::refusedStartFailed, Qt::QueuedConnection);
        return;
    }
    m_stepResultPath = resultPath;
    m_lastStepClean = false;
    if (!resultPath.isEmpty()) {
        removePath(partialPathFor(resultPath));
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
    process.setProcessEnvironment(environment);

    const QFileInfo programInfo(program);
    if (program.isEmpty() || !programInfo.isFile() || !programInfo.isExecutable()) {
        qWarning("Cannot start the program \"%s\": it is missing or not executable",
                 qUtf8Printable(program));
        m_startFailurePending = true;
        QMetaObject::invokeMethod(this, &VoiceData::startFailed, Qt::QueuedConnection);
        return;
    }
    process.start(program, arguments, QIODevice::ReadWrite);
}

void VoiceData::videoEncodeArgs(QStringList &arguments)
{
    // No hardware encoder here: every attempt encodes with x264.
    arguments << QStringLiteral("-c:v") << QStringLiteral("libx264");
    arguments << QStringLiteral("-b:v")
              << (videoBitrate < 1 ? QStringLiteral("256000") : QString::number(videoBitrate));
    if (frameRate > 0)
        arguments << QStringLiteral("-r") << QString::number(frameRate);
}

void VoiceData::extractAudio(const QString &wavPath)
{
    if (QFileInfo::exists(wavPath))
        QFile::remove(wavPath);
    const QStringList arguments{QStringLiteral("-i"),
                                absolutePath(filePath),
                                QStringLiteral("-vn"),
                                QStringLiteral("-map"),
                                QStringLiteral("0:a"),
                                QStringLiteral("-ac"),
                                QStringLiteral("1"),
                                QStringLiteral("-ar"),
                                QStringLiteral("16000"),
                                QStringLiteral("-af"),
                                QStringLiteral("aresample=async=1"),
                                QStringLiteral("-y"),
                                absolutePath(partialPathFor(wavPath))};
    stage = StageAudio;
    aborted = false;
    startStep(GetFFmpegExePath(), arguments, g_AppDirPath, wavPath);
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

bool VoiceData::jsonToSrt(const QString &jsonPath, const QString &srtPath, int mode)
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

    QByteArray srt;
    QString error;
    if (!convertJsonToSrtText(json, mode, &srt, &error)) {
        qWarning("The translation result %s is malformed: %s", qUtf8Printable(jsonPath),
                 qUtf8Printable(error));
        return false;
    }
    QSaveFile srtFile(srtPath);
    if (!srtFile.open(QIODevice::WriteOnly) || srtFile.write(srt) != srt.size() ||
        !srtFile.commit()) {
        qWarning("Cannot write the subtitle file %s: %s", qUtf8Printable(srtPath),
                 qUtf8Printable(srtFile.errorString()));
        return false;
    }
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
    // step ends when its thread notices the flag. Both count as running.
    if (!processRunning && !ocrRunning && !m_startFailurePending)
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
    return process.state() != QProcess::NotRunning || ocrThread != nullptr || m_startFailurePending;
}

void VoiceData::processEnded(int exitCode, QProcess::ExitStatus exitStatus)
{
    const bool clean = exitStatus == QProcess::NormalExit && exitCode == 0 && !aborted;
    if (aborted)
        qDebug("The step's program was stopped: %s", qUtf8Printable(process.program()));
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
    m_startFailurePending = true;
    QMetaObject::invokeMethod(this, &VoiceData::startFailed, Qt::QueuedConnection);
}

void VoiceData::refusedStartFailed()
{
    m_startFailurePending = false;
    m_lastStepClean = false;
    ffmpegProcess_Finished(-1);
}

void VoiceData::startFailed()
{
    m_startFailurePending = false;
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
        removePath(partial);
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
        removePath(partial);
        return;
    }
    if (QFileInfo::exists(result))
        QFile::remove(result);
    if (!QFile::rename(partial, result)) {
        qWarning("Cannot rename %s to %s", qUtf8Printable(partial), qUtf8Printable(result));
        QFile::remove(partial);
        m_lastStepClean = false;
    }
}

void VoiceData::removePath(const QString &path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else if (info.exists() || info.isSymLink())
        QFile::remove(path);
}

QString VoiceData::workFile(const QString &suffix) const
{
    const QString folder = MyQtCustom::QCommonUtils::GetMainTempFolder(QStringLiteral("temp"));
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + MyQtCustom::QCommonUtils::GetStringMD5(filePath) + suffix;
}

bool VoiceData::finishIsStopOrIgnored()
{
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
    const bool good = m_lastStepClean && result.exists() && result.size() >= kMinimumResultSize;
    if (!good) {
        if (result.exists())
            QFile::remove(outputPath);
        if (retryCount < kMaximumRetries) {
            ++retryCount;
            startConvert();
            return;
        }
    }
    state = good ? StateDone : StateFailed;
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
