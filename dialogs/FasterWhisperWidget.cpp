/*
 * Builds a small settings window with a download row for the engine and one for models, and runs
 * the external downloader program as a child process to fetch the engine archive. A click checks
 * the program and the folder, resets the rate watch and starts the process. Standard output is
 * split into lines whose progress summaries feed the rate watch, and when the watch reports too
 * slow a transfer the process tree is stopped. The outcome reaches the user as a status line and
 * reaches callers through the downloadEnded signal.
 */
#include "dialogs/FasterWhisperWidget.h"

#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "widgets/LabelButton.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QStandardPaths>

using MyQtCustom::DownloadRateWatch;
using MyQtCustom::LabelButton;
using MyQtCustom::QCommonUtils;

FasterWhisperWidget::FasterWhisperWidget() : FramelessDialog(nullptr)
{
    setSettingsWindow(500, 246);

    buildSettingsFrame(40);
    m_titleLabel->setText(tr("Whisper Settings (Offline)"));

    // The rows sit 40 pixels apart before scaling, at 75 and 115.
    m_downloadWhisperButton =
        createRow(m_engineLabel, 75, tr("Faster Whisper:"), SLOT(downloadWhisperButton_slots()));
    m_downloadModelsButton =
        createRow(m_modelsLabel, 75 + 40, tr("Models:"), SLOT(downloadModelsButton_slots()));

    m_statusLabel = new QLabel(this);
    m_statusLabel->setGeometry(s(30), s(165), width() - s(60), s(48));
    m_statusLabel->setStyleSheet(labelSheet(13, "txtcolor1"));
    m_statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_statusLabel->setWordWrap(true);
    m_statusLabel->setTextFormat(Qt::PlainText);

    connect(&dlapp_processThread, SIGNAL(finished(int, QProcess::ExitStatus)), this,
            SLOT(dlapp_processThread_Finished(int)));
    connect(&dlapp_processThread, SIGNAL(readyReadStandardOutput()), this,
            SLOT(dlapp_processThread_StandardOutput()));
    connect(&dlapp_processThread, SIGNAL(errorOccurred(QProcess::ProcessError)), this,
            SLOT(dlapp_processThread_error(QProcess::ProcessError)));
    connect(&m_rateWatch, &DownloadRateWatch::tooSlow, this,
            &FasterWhisperWidget::giveUpSlowDownload);
}

// Lays out a caption sized to its text at (30, y) and a 24-pixel-high Download button 10 pixels to
// its right, connects the button to slot and hands the caption back through label.
LabelButton *FasterWhisperWidget::createRow(QLabel *&label, int y, const QString &text,
                                            const char *slot)
{
    label = new QLabel(this);
    label->setText(text);
    label->setStyleSheet(labelSheet(14, "txtcolor"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->adjustSize();
    label->setGeometry(s(30), s(y), label->width(), s(24));

    auto *button = new LabelButton(this);
    connect(button, SIGNAL(clicked()), this, slot);
    button->setSkinConfig("Button2", s(13), 0, s(5), 1, true, true, true, true);
    button->setAlignment(Qt::AlignCenter);
    button->setText(tr("Download"));
    // The button keeps its unfitted width, plus a margin.
    button->setGeometry(label->x() + label->width() + s(10), label->y(), button->width() + s(10),
                        label->height());
    return button;
}

QString FasterWhisperWidget::targetFolder()
{
    // Per user: a system-wide install cannot write its own folder.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/resource/bin";
}

QString FasterWhisperWidget::archiveName()
{
    return "faster-whisper-gpu.7z";
}

QString FasterWhisperWidget::archiveUrl()
{
    return QCommonUtils::GetWebServerBaseUrl() +
           "/apps/offline_engine/Faster-Whisper-XXL_r245.2_windows.7z";
}

// -x2 and -s2 allow two connections and two pieces, with ten-second timeouts and two tries.
// --continue resumes a partial file, and with renaming off and overwriting allowed the file keeps
// the exact name the finished check looks for. The one-second summary interval is what summaryRate
// reads.
QStringList FasterWhisperWidget::downloaderArguments(const QString &folder, const QString &url)
{
    // The output name is bare: the downloader puts it under --dir.
    return {"--show-console-readout=false",
            "--summary-interval=1",
            "-x2",
            "-s2",
            "--connect-timeout=10",
            "--timeout=10",
            "--max-tries=2",
            "--retry-wait=1",
            "--continue=true",
            "--auto-file-renaming=false",
            "--allow-overwrite=true",
            "--dir=" + folder,
            "--out=" + archiveName(),
            url};
}

qint64 FasterWhisperWidget::summaryRate(const QByteArray &line)
{
    // "[#2089b0 400.0KiB/33MiB(1%) CN:2 DL:115.7KiB ETA:4m51s]"
    static const QRegularExpression progress(
        "^\\[#[0-9a-fA-F]+ .*\\bDL:([0-9]+(?:\\.[0-9]+)?)(Ki|Mi|Gi|Ti)?B\\b");
    const QRegularExpressionMatch match = progress.match(QString::fromUtf8(line.trimmed()));
    if (!match.hasMatch())
        return -1;
    const QString unit = match.captured(2);
    // Worked through: DL:115.7KiB gives the unit Ki, whose K is at index 0 in KMGT, so power 1 and
    // 115.7 × 1024 = 118476 after truncation; Mi gives power 2 and a factor of 1048576; no unit
    // means plain bytes.
    const int power = unit.isEmpty() ? 0 : QString("KMGT").indexOf(unit.at(0)) + 1;
    return qint64(match.captured(1).toDouble() * double(qint64(1) << (10 * power)));
}

void FasterWhisperWidget::downloadWhisperButton_slots()
{
    // A second click while a download runs is ignored.
    if (dlapp_processThread.state() != QProcess::NotRunning)
        return;
    const QString program = GetAria2cExePath();
    const QString folder = targetFolder();
    if (program.isEmpty()) {
        qWarning("offline engine download: no downloader program");
        endDownload(false);
        return;
    }
    if (!QDir().mkpath(folder)) {
        qWarning("offline engine download: cannot make %s", qPrintable(folder));
        endDownload(false);
        return;
    }
    showStatus(tr("Downloading..."));
    // The give-up flag and the partial-line buffer are cleared before the process starts, since
    // both would otherwise carry over from a previous download.
    m_givenUp = false;
    m_outputLine.clear();
    m_rateWatch.start();
    dlapp_processThread.start(program, downloaderArguments(folder, archiveUrl()),
                              QIODevice::ReadWrite);
}

void FasterWhisperWidget::downloadModelsButton_slots() {}

void FasterWhisperWidget::dlapp_processThread_Finished(int exitCode)
{
    // A download given up for slowness reports its own message instead of endDownload's; with a
    // 30000 ms window the text reads "for 30 s".
    if (m_givenUp) {
        m_rateWatch.stop();
        showStatus(tr("The download was stopped: it stayed under %1 KiB/s for %2 s. "
                      "Please try again later.")
                       .arg(DownloadRateWatch::kLeastBytesPerSecond / 1024)
                       .arg(m_rateWatch.window() / 1000.0));
        emit downloadEnded(false);
        return;
    }
    // Success needs all three: exit code 0, a normal exit rather than a crash, and the archive
    // present under its fixed name.
    const bool landed = QFileInfo(targetFolder() + "/" + archiveName()).isFile();
    if (exitCode != 0 || !landed)
        qWarning("offline engine download failed: exit code %d", exitCode);
    endDownload(exitCode == 0 && dlapp_processThread.exitStatus() == QProcess::NormalExit &&
                landed);
}

void FasterWhisperWidget::dlapp_processThread_error(QProcess::ProcessError error)
{
    // Only a start failure has no finished() to follow.
    if (error != QProcess::FailedToStart)
        return;
    qWarning("offline engine download: the downloader did not start: %s",
             qPrintable(dlapp_processThread.errorString()));
    endDownload(false);
}

void FasterWhisperWidget::dlapp_processThread_StandardOutput()
{
    // The downloader has no window of time for its least rate; its summary,
    // one a second, names the current rate, and a second's worth of it counts
    // as arrived.
    m_outputLine += dlapp_processThread.readAllStandardOutput();
    // Each complete line is parsed and removed, while a trailing partial line stays in the buffer
    // until the rest of it arrives; rates are no longer fed in once the download has been given
    // up.
    for (int end = m_outputLine.indexOf('\n'); end >= 0; end = m_outputLine.indexOf('\n')) {
        const qint64 rate = summaryRate(m_outputLine.left(end));
        m_outputLine.remove(0, end + 1);
        if (rate > 0 && !m_givenUp)
            m_rateWatch.arrived(rate);
    }
    // A tail longer than 64 KiB with no newline is dropped, so the buffer cannot grow without
    // bound.
    if (m_outputLine.size() > 64 * 1024)
        m_outputLine.clear();
}

void FasterWhisperWidget::giveUpSlowDownload()
{
    // A late tooSlow after the process has ended does nothing.
    if (dlapp_processThread.state() == QProcess::NotRunning)
        return;
    m_givenUp = true;
    qWarning("offline engine download given up: %s", qPrintable(m_rateWatch.reason()));
    // finished() follows once the downloader and whatever it started are gone.
    dlapp_processThread.stopTree();
}

void FasterWhisperWidget::showStatus(const QString &text)
{
    m_statusLabel->setText(text);
}

void FasterWhisperWidget::endDownload(bool ok)
{
    // Every ending except the give-up path, which stops the watch itself, passes through here.
    m_rateWatch.stop();
    showStatus(ok ? tr("Download complete.") : tr("Download failed. Please try again."));
    emit downloadEnded(ok);
}
