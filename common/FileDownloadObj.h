#pragma once

#include "common/DownloadCeiling.h"
#include "common/DownloadRateWatch.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

namespace MyQtCustom {

// Downloads one URL into one file. The body goes to "<file>.tmp" and replaces
// the file only when the transfer is complete, has a success status, stays
// within the size limit, matches the expected MD5 and passes the caller's
// check. Failed transfers are tried up to three more times; a file that was
// refused (too large, another digest, its content) is not fetched again, and a
// transfer that receives nothing for the no-response time, or stays under the
// least rate for a whole window, is given up.
// One object per download.
class FileDownloadObj : public QObject
{
    Q_OBJECT

public:
    explicit FileDownloadObj(QObject *parent = nullptr);
    ~FileDownloadObj() override;

    // False, with no signal to follow, when the URL or file is empty or the
    // temporary file cannot be created. `md5` may be empty (no check).
    bool startDownload(const QString &url, const QString &file, const QString &md5);
    // Ends the download: `finished(false)` follows, without further attempts.
    void stopDownload();
    // How long a transfer may go without receiving anything before it is given
    // up; every download of the program uses the same default.
    static constexpr int kDefaultNoResponseTimeoutMs = 120000;
    void setNoResponseTimeout(int milliseconds);
    // How long a transfer may stay under the least rate before it is given
    // up (DownloadRateWatch).
    void setSlowTransferWindow(int milliseconds) { m_rateWatch.setWindow(milliseconds); }
    // What both times are measured on; none is the steady clock. Their
    // timers still look by the steady clock.
    void setClock(DownloadRateWatch::Clock clock) { m_rateWatch.setClock(std::move(clock)); }
    // What the current transfer has brought so far.
    qint64 receivedBytes() const { return m_receivedBytes; }
    // The most the download may bring, DownloadCeiling::kDefaultBytes unless
    // set; a longer announced length or body ends it.
    void setSizeLimit(qint64 bytes) { m_sizeLimit = bytes; }
    // Whether a complete file may take the target's place.
    void setContentCheck(std::function<bool(const QString &file)> check)
    {
        m_contentCheck = std::move(check);
    }

signals:
    void finished(bool ok);
    void updateprogress(int permyriad);
    void updateprogress(qint64 received, qint64 total);

private slots:
    void downloadProgress_slots(qint64 received, qint64 total);
    void downloadreadyRead_slots();
    void downloadfinished_slots(QNetworkReply *reply);
    void downloadTimer_slots();

private:
    void refuseOversized();
    // Ends the download without a further attempt, saying why in the log.
    void giveUp(const QString &reason);
    void releaseAttempt();
    bool replyIsUsable() const;

    QString m_url;
    QString m_target;
    QString m_temporary;
    QString m_expectedMd5;
    QFile *m_file = nullptr;
    int m_retriesLeft = 3;
    QNetworkReply *m_reply = nullptr;
    QNetworkAccessManager *m_manager = nullptr;
    QTimer m_noResponseTimer;
    int m_noResponseTimeoutMs = kDefaultNoResponseTimeoutMs;
    qint64 m_lastArrival = 0;
    qint64 m_receivedBytes = 0;
    DownloadRateWatch m_rateWatch;
    qint64 m_sizeLimit = DownloadCeiling::kDefaultBytes;
    DownloadCeiling m_ceiling;
    std::function<bool(const QString &file)> m_contentCheck;
    bool m_writeFailed = false;
    bool m_stopped = false;
};

} // namespace MyQtCustom
