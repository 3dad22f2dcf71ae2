#pragma once

#include "dialogs/FramelessDialog.h"

#include <QStringList>

class QLabel;
class QProgressBar;
class QScrollArea;

namespace MyQtCustom {
class FileDownloadObj;
class LabelButton;
} // namespace MyQtCustom

// Offers a new version with its change log and, on "Update", downloads the
// package into the update folder (or takes the one already there), shows the
// progress and opens the package once its checksum matches. Closing the
// dialog cancels the download; nothing is opened after that.
class HadUpgradeDialog : public FramelessDialog
{
    Q_OBJECT

public:
    explicit HadUpgradeDialog(QWidget *parent);

    // The change log, shown as plain text.
    void setUpdateText(const QString &text);
    void setMustUpdate(bool mustUpdate);
    void setUpdateUrl(const QStringList &urls, const QString &md5);
    void startDownload();
    QString getupdatefileurl() const;
    QString getupdateTempFolder() const;
    // The package's file name for a download address: the application name,
    // "-update" and the suffix of the address's path.
    static QString packageFileName(const QString &url);
    // The largest package a download may bring: the setting
    // "UpdatePackageMaxBytes" when it holds a positive number, else 2 GiB.
    static qint64 packageSizeLimit();
    void run_updatefile();

    QString packagePath() const { return m_packagePath; }
    QLabel *messageLabel() const { return m_messageLabel; }
    QLabel *changeLogLabel() const { return m_changeLogLabel; }
    QScrollArea *changeLogArea() const { return m_scrollArea; }
    QLabel *progressLabel() const { return m_progressLabel; }
    QLabel *linkLabel() const { return m_linkLabel; }
    QProgressBar *progressBar() const { return m_progressBar; }
    MyQtCustom::LabelButton *cancelButton() const { return m_cancelButton; }
    MyQtCustom::LabelButton *updateButton() const { return m_updateButton; }

public slots:
    void closeButton_slots();
    void cancelButton_slots();
    void updateButton_slots();
    void OpenUrl_slots(QString url);
    void downloadProgress_slots(qint64 done, qint64 total);
    void downloadfinished_slots(bool ok);

protected:
    // However the window is closed, a download under way is cancelled.
    void done(int result) override;

private:
    void cancelDownload();
    void failDownload();
    bool packageMatches() const;

    QString m_packagePath;
    int m_urlIndex = 0;
    MyQtCustom::FileDownloadObj *m_downloader = nullptr;
    QString m_expectedMd5;
    QStringList m_urls;
    bool m_closed = false;

    QLabel *m_iconLabel = nullptr;
    QLabel *m_messageLabel = nullptr;
    QLabel *m_changeLogCaption = nullptr;
    QWidget *m_changeLogFrame = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    QLabel *m_changeLogLabel = nullptr;
    MyQtCustom::LabelButton *m_cancelButton = nullptr;
    MyQtCustom::LabelButton *m_updateButton = nullptr;
    QLabel *m_progressLabel = nullptr;
    QLabel *m_linkLabel = nullptr;
    QProgressBar *m_progressBar = nullptr;
};
