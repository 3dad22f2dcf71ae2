#pragma once

#include "dialogs/FramelessDialog.h"
#include "dialogs/VerItem.h"

#include <QList>
#include <QStringList>

class QLabel;
class QMovie;

namespace MyQtCustom {
class FileDownloadObj;
}

// Finds out whether a newer version exists: fetches the update configuration
// into a cache file (the daily check reads a cache loaded the same day
// instead), compares the version offered with the running one and offers
// the new version, says the program is up to date, or says the fetch failed.
// Shown only for a check the user asked for; the daily check stays hidden
// and speaks only when a newer version exists.
class CheckUpgradeDialog : public FramelessDialog
{
    Q_OBJECT

public:
    explicit CheckUpgradeDialog(QWidget *parent);

    void startCheck(bool automatic);
    // False when nothing was read (dialog closed, file missing or not XML);
    // true whenever the file was read, whatever it offered.
    bool loadUpdateInfo(const QString &path);
    // The change log of the items newer than the running version, in list order.
    static QString getUpdateContext(const QList<VerItem> &items);

    // The update configuration's address on the maker's web server.
    static QString configUrl();
    QString cachePath() const { return m_cachePath; }
    QStringList configUrls() const { return m_urls; }
    QLabel *messageLabel() const { return m_messageLabel; }

public slots:
    void downloadfinished_slots(bool ok);
    void closeButton_slots();

protected:
    // However the window is closed, a check still under way is abandoned.
    void done(int result) override;

private:
    static QString runningVersion();
    // loadUpdateInfo on the cache file, which is deleted when it cannot be read.
    bool loadCache();

    MyQtCustom::FileDownloadObj *m_downloader = nullptr;
    QString m_cachePath;
    bool m_closed = false;
    bool m_automatic = false;
    QStringList m_urls;
    int m_urlIndex = 0;

    QMovie *m_movie = nullptr;
    QLabel *m_animationLabel = nullptr;
    QLabel *m_messageLabel = nullptr;
};
