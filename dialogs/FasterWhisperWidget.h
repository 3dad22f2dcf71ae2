#pragma once

#include "common/DownloadRateWatch.h"
#include "common/JobProcess.h"
#include "dialogs/FramelessDialog.h"

#include <QProcess>
#include <QStringList>

class QLabel;

namespace MyQtCustom {
class LabelButton;
}

// Fetches the offline speech engine's archive with the downloader program
// into the per-user data folder and tells whether that worked. The archive
// is only downloaded: never unpacked or run. A download that stays under the
// least rate for a whole window is stopped, and the user told why.
class FasterWhisperWidget : public FramelessDialog
{
    Q_OBJECT

public:
    FasterWhisperWidget();

    // Where the archive lands, and under which name.
    static QString targetFolder();
    static QString archiveName();
    // The archive's address on the maker's web server.
    static QString archiveUrl();
    // The downloader's arguments for fetching `url` into `folder`.
    static QStringList downloaderArguments(const QString &folder, const QString &url);
    // The rate (bytes a second) a line of the downloader's progress summary
    // names, or -1 for any other line.
    static qint64 summaryRate(const QByteArray &line);
    // How long the download may stay under the least rate (DownloadRateWatch).
    void setSlowTransferWindow(int milliseconds) { m_rateWatch.setWindow(milliseconds); }

    MyQtCustom::LabelButton *downloadWhisperButton() const { return m_downloadWhisperButton; }
    MyQtCustom::LabelButton *downloadModelsButton() const { return m_downloadModelsButton; }
    QLabel *statusLabel() const { return m_statusLabel; }
    const JobProcess &downloadProcess() const { return dlapp_processThread; }

public slots:
    void downloadWhisperButton_slots();
    void downloadModelsButton_slots();
    void dlapp_processThread_Finished(int exitCode);
    void dlapp_processThread_error(QProcess::ProcessError error);
    void dlapp_processThread_StandardOutput();

signals:
    // The download ended: the archive is in place (true) or not (false).
    void downloadEnded(bool ok);

private:
    MyQtCustom::LabelButton *createRow(QLabel *&label, int y, const QString &text,
                                       const char *slot);
    void showStatus(const QString &text);
    void endDownload(bool ok);
    void giveUpSlowDownload();

    JobProcess dlapp_processThread;
    MyQtCustom::DownloadRateWatch m_rateWatch;
    QByteArray m_outputLine;
    bool m_givenUp = false;
    QLabel *m_engineLabel = nullptr;
    MyQtCustom::LabelButton *m_downloadWhisperButton = nullptr;
    QLabel *m_modelsLabel = nullptr;
    MyQtCustom::LabelButton *m_downloadModelsButton = nullptr;
    QLabel *m_statusLabel = nullptr;
};
