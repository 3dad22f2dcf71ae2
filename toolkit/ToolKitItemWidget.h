#pragma once

#include <QPoint>
#include <QSharedPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "common/DownloadCeiling.h"
#include "common/FileDownloadObj.h"
#include "toolkit/ToolKitRecord.h"

class QFile;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class JobProcess;
class QProgressBar;
class QTemporaryDir;

namespace MyQtCustom {
class MyTempButton2;
}

// One toolkit on the toolkit page: icon, title, description and one action
// button that opens the installed program, downloads and unpacks the package,
// runs an installer or opens the help page, by state.
//
// A package is unpacked only after its MD5 (from the description, never empty)
// matches, and only when its listing shows no entry that would land outside the
// install folder. Download and unpacking run in the background; the card shows
// their progress.
class ToolKitItemWidget : public QWidget
{
    Q_OBJECT

public:
    enum State {
        OpenState = 0,
        DownloadState = 1,
        UpgradeState = 2,
        InstallState = 3,
        MoreState = 4
    };

    explicit ToolKitItemWidget(QWidget *parent = nullptr);
    ~ToolKitItemWidget() override;

    void setRecord(const QSharedPointer<ToolKitRecord> &record);
    ToolKitRecord *record() const { return m_record.data(); }

    void layoutWidgets();
    void updateContent();
    void checkInstalled();
    void startDownload();
    void startDrag();

    // GetDefaultPath("AppsInstallPath") + "/" + company + "/" + product, or ""
    // when the record names no safe company and product.
    static QString installFolder(const ToolKitRecord &record);
    // The largest package a download may bring: the setting
    // "ToolkitPackageMaxBytes" when it holds a positive number, else 2 GiB.
    // Descriptions name no package size, so the setting is the only bound.
    static qint64 packageSizeLimit();

    int state() const { return m_state; }
    QString programPath() const { return m_programPath; }
    QString installedVersion() const { return m_installedVersion; }
    bool isInstalled() const { return m_installed; }
    QString currentDownloadUrl() const { return m_downloadUrl; }
    int attemptCount() const { return m_attempts; }
    // How long a package download may go without receiving anything.
    void setTransferTimeout(int milliseconds) { m_transferTimeoutMs = milliseconds; }
    // How long a package download may stay under the least rate (DownloadRateWatch).
    void setSlowTransferWindow(int milliseconds) { m_rateWatch.setWindow(milliseconds); }
    // True while a download or an unpack runs.
    bool isBusy() const;
    MyQtCustom::MyTempButton2 *actionButton() const { return m_button; }
    QProgressBar *progressBar() const { return m_progress; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *descriptionLabel() const { return m_description; }
    QLabel *badge() const { return m_badge; }
    QLabel *iconLabel() const { return m_icon; }

signals:
    // A tick of the check timer has looked for the installation again.
    void installedChecked();

public slots:
    void downloadProgress_slots(qint64 received, qint64 total);
    void downloadreadyRead_slots();
    void downloadfinished_slots(QNetworkReply *reply);
    void operateButton_slots();
    void m_timer_check_slots();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void closeDownloadFile(bool remove);
    // Ends a download that has passed the size limit; it is not tried again.
    void refuseOversizedPackage();
    void startUnpack();
    void startArchiver(const QStringList &arguments);
    void archiverFinished(bool ok);
    void finishUnpack(bool ok);
    void showBusy(bool busy);
    QString installerBaseName() const;

    QSharedPointer<ToolKitRecord> m_record;
    QString m_downloadFolder;
    QString m_downloadUrl;
    QString m_programPath;
    QString m_installedVersion;
    bool m_installed = false;
    QWidget *m_background = nullptr;
    QWidget *m_iconFrame = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_description = nullptr;
    QLabel *m_separator = nullptr;
    QLabel *m_badge = nullptr;
    MyQtCustom::MyTempButton2 *m_button = nullptr;
    QProgressBar *m_progress = nullptr;
    QTimer m_checkTimer;
    QFile *m_downloadFile = nullptr;
    QString m_downloadFilePath;
    int m_attempts = 0;
    QNetworkReply *m_reply = nullptr;
    QNetworkAccessManager *m_manager = nullptr;
    MyQtCustom::DownloadCeiling m_ceiling;
    MyQtCustom::DownloadRateWatch m_rateWatch;
    int m_transferTimeoutMs = MyQtCustom::FileDownloadObj::kDefaultNoResponseTimeoutMs;
    int m_state = OpenState;
    QPoint m_pressPosition;

    // The archiver runs twice per package: first to list the entries, then to
    // unpack them.
    enum class ArchiverStep { None, List, Extract };
    JobProcess *m_archiver = nullptr;
    QString m_archiverProgram;
    ArchiverStep m_archiverStep = ArchiverStep::None;
    QTimer m_archiverTimer;
    QString m_unpackFolder;
    // The archiver unpacks into a fresh folder inside the install folder; its
    // content moves into place only once the unpack has succeeded and holds
    // no link, so a failed or refused unpack leaves nothing behind.
    std::unique_ptr<QTemporaryDir> m_staging;
};
