#include "dialogs/FasterWhisperWidget.h"

#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "widgets/LabelButton.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>

using MyQtCustom::LabelButton;
using MyQtCustom::QCommonUtils;

FasterWhisperWidget::FasterWhisperWidget() : FramelessDialog(nullptr)
{
    setSettingsWindow(500, 246);

    buildSettingsFrame(40);
    m_titleLabel->setText(tr("Whisper Settings (Offline)"));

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
}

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

void FasterWhisperWidget::downloadWhisperButton_slots()
{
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
    dlapp_processThread.start(program, downloaderArguments(folder, archiveUrl()),
                              QIODevice::ReadWrite);
}

void FasterWhisperWidget::downloadModelsButton_slots() {}

void FasterWhisperWidget::dlapp_processThread_Finished(int exitCode)
{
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
    // The summary lines are not shown; reading them keeps the buffer small.
    dlapp_processThread.readAllStandardOutput();
}

void FasterWhisperWidget::showStatus(const QString &text)
{
    m_statusLabel->setText(text);
}

void FasterWhisperWidget::endDownload(bool ok)
{
    showStatus(ok ? tr("Download complete.") : tr("Download failed. Please try again."));
    emit downloadEnded(ok);
}
