/*
 * Downloads one URL into a ".tmp" file next to the target and renames it over the target only when
 * the reply was error-free with a 2xx status, the written size matches any Content-Length, every
 * write succeeded, and the optional MD5 and content check pass. startDownload sets up one attempt
 * (file, network manager, reply, signals, timer); readyRead writes data under a DownloadCeiling,
 * while a DownloadRateWatch and the no-response timer give up on stalled transfers. The finished
 * slot decides the outcome, tries a failed transfer again while retries last, and emits
 * finished(ok); releaseAttempt frees each attempt's objects.
 */
#include "common/FileDownloadObj.h"

#include "common/QCommonUtils.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>

#include <cstdio>

namespace MyQtCustom {

FileDownloadObj::FileDownloadObj(QObject *parent) : QObject(parent)
{
    m_noResponseTimer.setSingleShot(true);
    connect(&m_noResponseTimer, SIGNAL(timeout()), this, SLOT(downloadTimer_slots()));
    connect(&m_rateWatch, &DownloadRateWatch::tooSlow, this,
            [this] { giveUp(m_rateWatch.reason()); });
}

FileDownloadObj::~FileDownloadObj()
{
    // Disconnecting before abort keeps the abort's finished signal from reaching this
    // half-destroyed object.
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        disconnect(m_manager, nullptr, this, nullptr);
        m_reply->abort();
    }
    const QString temporary = m_temporary;
    // releaseAttempt nulls m_file, so whether a transfer was running is read first; only then is
    // its partial file removed.
    const bool running = m_file != nullptr;
    releaseAttempt();
    if (running)
        QFile::remove(temporary);
}

void FileDownloadObj::setNoResponseTimeout(int milliseconds)
{
    m_noResponseTimeoutMs = milliseconds;
}

bool FileDownloadObj::startDownload(const QString &url, const QString &file, const QString &md5)
{
    if (url.isEmpty() || file.isEmpty())
        return false;
    m_url = url;
    m_target = file;
    m_expectedMd5 = md5;
    m_temporary = file + ".tmp";
    // Any temporary file left from earlier goes, so the file starts empty.
    QFile::remove(m_temporary);

    m_file = new QFile(m_temporary);
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        delete m_file;
        m_file = nullptr;
        return false;
    }
    m_writeFailed = false;
    m_manager = new QNetworkAccessManager(this);

    // The system proxy is used only while m_retriesLeft is 3; an attempt made after a decrement
    // connects without it.
    if (m_retriesLeft == 3) {
        QString type, host, port;
        if (QCommonUtils::GetSystemProxyConfig(type, host, port)) {
            QNetworkProxy proxy;
            if (type.contains("socks", Qt::CaseInsensitive))
                proxy.setType(QNetworkProxy::Socks5Proxy);
            else if (type.contains("http", Qt::CaseInsensitive))
                proxy.setType(QNetworkProxy::HttpProxy);
            else
                proxy.setType(QNetworkProxy::DefaultProxy);
            proxy.setHostName(host);
            // A port that is not a decimal number becomes 0.
            proxy.setPort(quint16(port.toInt(nullptr, 10)));
            m_manager->setProxy(proxy);
        }
    }

    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    // A redirect is an answer like any other (and a failed one): no other host
    // is contacted behind the caller's back.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    if (url.contains("https:")) {
        QSslConfiguration configuration = request.sslConfiguration();
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        configuration.setProtocol(QSsl::SecureProtocols);
        request.setSslConfiguration(configuration);
    }

    // Ceiling, rate watch, byte count and quiet-time stamp are reset for every attempt, so a retry
    // is measured afresh.
    m_ceiling.start(m_sizeLimit);
    m_rateWatch.start();
    m_receivedBytes = 0;
    m_lastArrival = m_rateWatch.now();
    m_reply = m_manager->get(request);
    m_reply->setReadBufferSize(DownloadCeiling::kReplyBufferBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        if (m_reply && !m_ceiling.allowsAnnounced(m_reply))
            refuseOversized();
    });
    connect(m_reply, SIGNAL(downloadProgress(qint64, qint64)), this,
            SLOT(downloadProgress_slots(qint64, qint64)));
    connect(m_reply, SIGNAL(readyRead()), this, SLOT(downloadreadyRead_slots()));
    connect(m_manager, SIGNAL(finished(QNetworkReply *)), this,
            SLOT(downloadfinished_slots(QNetworkReply *)));
    m_noResponseTimer.start(m_noResponseTimeoutMs);
    return true;
}

void FileDownloadObj::stopDownload()
{
    if (!m_reply)
        return;
    // Marks the stop so that the finished slot does not retry the aborted transfer.
    m_stopped = true;
    m_reply->abort();
}

void FileDownloadObj::downloadProgress_slots(qint64 received, qint64 total)
{
    // Qt reports an unknown total as -1, which never exceeds the ceiling.
    if (!m_ceiling.allowsAnnounced(total)) {
        refuseOversized();
        return;
    }
    if (received > 0)
        m_lastArrival = m_rateWatch.now(); // something arrived: the quiet time starts again
    // Progress is sent only while a total is known and not yet reached, which also keeps the
    // division from seeing 0 or -1.
    if (!(received > 0 && received < total))
        return;
    // In hundredths of a percent: 5000 of 20000 bytes gives 2500.
    emit updateprogress(int(received * 10000 / total));
    emit updateprogress(received, total);
}

bool FileDownloadObj::replyIsUsable() const
{
    if (m_reply->error() != QNetworkReply::NoError)
        return false;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A redirect (3xx) counts as unusable, since redirects are not followed.
    return status >= 200 && status < 300;
}

void FileDownloadObj::downloadreadyRead_slots()
{
    if (!m_reply || !m_file)
        return;
    m_lastArrival = m_rateWatch.now();
    if (!replyIsUsable()) {
        qDebug("Download Error(%d): %d",
               m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
               int(m_reply->error()));
        // An unusable body is read and discarded, so the bounded read buffer does not fill and
        // stall the reply.
        m_reply->readAll();
        return;
    }
    const QByteArray data = m_reply->readAll();
    // Checked before writing, so no byte past the ceiling reaches the file.
    if (!m_ceiling.allowsAnnounced(m_reply) || !m_ceiling.allowsArrived(data.size())) {
        refuseOversized();
        return;
    }
    if (m_file->write(data) != data.size())
        m_writeFailed = true;
    m_receivedBytes += data.size();
    m_rateWatch.arrived(data.size());
}

void FileDownloadObj::refuseOversized()
{
    // The reply ends at once and reports as finished, where the file goes.
    if (m_reply)
        m_reply->abort();
}

void FileDownloadObj::downloadfinished_slots(QNetworkReply *reply)
{
    if (reply != m_reply)
        return;
    disconnect(m_reply, nullptr, this, nullptr);
    disconnect(m_manager, nullptr, this, nullptr);
    m_noResponseTimer.stop();

    // A refused file is not what the caller asked for: fetching it again would
    // bring the same, so only a failed transfer is tried again.
    enum class Outcome { Done, TransferFailed, Refused } outcome = Outcome::TransferFailed;
    const bool usable = replyIsUsable();
    // Data still buffered in the reply when it finished.
    const QByteArray rest = m_reply->isOpen() ? m_reply->readAll() : QByteArray();
    // The announced length counts whatever ended the transfer, even a reply
    // whose end came with its headers.
    if (!m_ceiling.allowsAnnounced(m_reply) || (usable && !m_ceiling.allowsArrived(rest.size()))) {
        qWarning("Download of %s refused: larger than %lld bytes", qPrintable(m_url),
                 static_cast<long long>(m_ceiling.bytes()));
        outcome = Outcome::Refused;
    } else if (usable) {
        if (m_file->write(rest) != rest.size() || !m_file->flush())
            m_writeFailed = true;
        m_receivedBytes += rest.size();
        const qint64 written = m_file->size();
        m_file->close();
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        // Complete when no Content-Length was sent or the file size equals it: an announced 1000
        // bytes with 998 written leaves the outcome as TransferFailed, which is retried.
        const bool complete = !length.isValid() || length.toLongLong() == written;
        if (!m_writeFailed && complete) {
            outcome = Outcome::Done;
            if (!m_expectedMd5.isEmpty() &&
                QCommonUtils::CalculateFileMD5(m_temporary).toUpper() != m_expectedMd5.toUpper()) {
                qWarning("Download of %s refused: its MD5 is not %s", qPrintable(m_url),
                         qPrintable(m_expectedMd5));
                outcome = Outcome::Refused;
            } else if (m_contentCheck && !m_contentCheck(m_temporary)) {
                outcome = Outcome::Refused;
            }
        }
    }
    // Closes the file on the refused and failed paths too, before it is renamed or removed.
    m_file->close();
    // rename(2) replaces the old file in one step, so the target is either
    // the old file or the complete new one.
    const bool ok =
        outcome == Outcome::Done && std::rename(QFile::encodeName(m_temporary).constData(),
                                                QFile::encodeName(m_target).constData()) == 0;
    if (!ok)
        QFile::remove(m_temporary);
    releaseAttempt();

    if (outcome == Outcome::TransferFailed && !m_stopped) {
        // Tries again while the count before decrementing is positive, e.g. 3 gives three more
        // attempts. If startDownload cannot begin, finished(false) is emitted.
        const int before = m_retriesLeft--;
        if (before > 0 && startDownload(m_url, m_target, m_expectedMd5))
            return;
    }
    emit finished(ok);
}

void FileDownloadObj::downloadTimer_slots()
{
    // Data only stamps its arrival; the timer looks again for the time left.
    const qint64 quiet = m_rateWatch.now() - m_lastArrival;
    if (quiet < m_noResponseTimeoutMs) {
        m_noResponseTimer.start(int(m_noResponseTimeoutMs - quiet));
        return;
    }
    giveUp(QStringLiteral("nothing arrived for %1 s").arg(m_noResponseTimeoutMs / 1000.0));
}

void FileDownloadObj::giveUp(const QString &reason)
{
    // Does nothing once the attempt has ended. A transfer given up is never retried.
    if (!m_reply)
        return;
    qWarning("Download of %s given up: %s", qPrintable(m_url), qPrintable(reason));
    m_noResponseTimer.stop();
    disconnect(m_reply, nullptr, this, nullptr);
    disconnect(m_manager, nullptr, this, nullptr);
    m_reply->abort();
    if (m_file)
        m_file->close();
    QFile::remove(m_temporary);
    releaseAttempt();
    emit finished(false);
}

void FileDownloadObj::releaseAttempt()
{
    m_rateWatch.stop();
    if (m_reply) {
        m_reply->close();
        m_reply->abort();
        // deleteLater, because this can run inside a signal from the reply or the manager
        // themselves.
        m_reply->deleteLater();
    }
    if (m_manager)
        m_manager->deleteLater();
    delete m_file;
    m_reply = nullptr;
    m_manager = nullptr;
    m_file = nullptr;
}

} // namespace MyQtCustom
