// The maker's web server address, blocking page fetches (Qt's network access
// with curl as the fall-back), fire-and-forget requests, the system proxy
// query and network time over the Daytime protocol.
#include "common/QCommonUtils.h"

#include "common/DownloadCeiling.h"
#include "common/JobProcess.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSettings>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTime>
#include <QTimer>
#include <QUrl>

namespace MyQtCustom {

namespace {

const char *const kDefaultWebServer = "https://velmorin.example";
const char *const kDateTimeFormat = "yyyy-MM-dd hh:mm:ss";
// A page is a short text (a toolkit list, a help page): anything longer is
// not taken, however the server sends it.
constexpr qint64 kPageMaxBytes = 1024 * 1024;

// Server bodies and program output are read up to the first NUL byte.
QString textUpToNul(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
}

void logSslSupport()
{
    if (QSslSocket::supportsSsl())
        qDebug(" QSslSocket::supportsSsl true \n");
    else
        qDebug(" QSslSocket::supportsSsl false \n");
}

// Certificates are checked and only current protocol versions are offered.
void secureRequest(QNetworkRequest &request)
{
    QSslConfiguration configuration = request.sslConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    configuration.setProtocol(QSsl::SecureProtocols);
    request.setSslConfiguration(configuration);
}

bool isSuccessStatus(const QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return true; // not HTTP
    const int code = status.toInt();
    return code >= 200 && code < 300;
}

QString findCurl()
{
    const QString appFolder = QCoreApplication::applicationDirPath();
    for (const char *name : {"/curl", "/curl.exe", "/data/curl"}) {
        const QString candidate = appFolder + name;
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return QStandardPaths::findExecutable("curl");
}

// "host" or "host:port"; false for an empty host or a port outside 1..65535.
bool parseServer(const QString &entry, QString *host, quint16 *port)
{
    *host = entry.trimmed();
    *port = 13;
    const int colon = host->lastIndexOf(':');
    if (colon >= 0) {
        bool numeric = false;
        const int value = host->mid(colon + 1).toInt(&numeric, 10);
        if (!numeric || value < 1 || value > 65535)
            return false;
        *port = quint16(value);
        host->truncate(colon);
    }
    return !host->isEmpty();
}

// Read as UTC from the start: a local reading fails inside a daylight-saving gap.
QDateTime parseUtc(const QString &text)
{
    if (text.size() != 19 || text.at(10) != ' ')
        return QDateTime();
    const QDate date = QDate::fromString(text.left(10), "yyyy-MM-dd");
    const QTime time = QTime::fromString(text.mid(11), "hh:mm:ss");
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

QString QCommonUtils::GetWebServerBaseUrl()
{
    const QSettings settings(OrganizationName(), ApplicationName());
    QString base = settings.value("WebServerBaseUrl").toString().trimmed();
    while (base.endsWith('/'))
        base.chop(1);
    return base.isEmpty() ? QString::fromLatin1(kDefaultWebServer) : base;
}

QString QCommonUtils::MyGetHtmlData(const QString &url, bool useSystemProxy, int waitMs)
{
    const bool secure = url.contains("https://");
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    if (secure) {
        logSslSupport();
        secureRequest(request);
    }

    auto *manager = new QNetworkAccessManager;
    if (useSystemProxy) {
        QString type, host, port;
        GetSystemProxyConfig(type, host, port); // reports none on this platform
    }
    QNetworkReply *reply = manager->get(request);
    reply->setReadBufferSize(DownloadCeiling::kReplyBufferBytes);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    // The body is taken as it arrives and held to the ceiling on both its
    // announced length and what came; a page over it is refused, not retried.
    DownloadCeiling ceiling;
    ceiling.start(kPageMaxBytes);
    QByteArray body;
    const auto take = [&] {
        const QByteArray chunk = reply->readAll();
        if (ceiling.allowsAnnounced(reply) && ceiling.allowsArrived(chunk.size()))
            body += chunk;
        else if (reply->isRunning())
            reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        if (!ceiling.allowsAnnounced(reply))
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
    timer.start(waitMs);
    loop.exec();

    const bool timedOut = !timer.isActive();
    timer.stop();
    QString result;
    bool failed = false;
    if (timedOut && !reply->isFinished()) {
        // A plain page that did not arrive in time gives "", never a partial body;
        // a secure one is tried once more through curl.
        qDebug("page not received within %d ms: %s", waitMs, qPrintable(url));
        reply->abort();
        failed = secure;
    } else {
        take();
        if (ceiling.exceeded())
            qDebug() << "page over" << kPageMaxBytes << "bytes refused:" << url;
        else if (reply->error() != QNetworkReply::NoError || !isSuccessStatus(reply))
            failed = true;
        else
            result = textUpToNul(body);
    }
    if (failed)
        result = MyGetHtmlDataByCurl(url);

    reply->close();
    reply->abort();
    reply->deleteLater();
    manager->deleteLater();
    return result;
}

QString QCommonUtils::MyGetHtmlDataByCurl(const QString &url, int waitMs)
{
    // Only web pages: anything else (a local file, a bare word that curl would
    // take for a host name) is not fetched.
    if (!url.startsWith("http://", Qt::CaseInsensitive) &&
        !url.startsWith("https://", Qt::CaseInsensitive))
        return QString();
    const QString program = findCurl();
    if (program.isEmpty())
        return QString();

    // Certificates are checked, HTTP errors give no output, and the URL is
    // passed as an option value so that it is never read as an option.
    QStringList arguments{"--silent", "--fail", "--proto", "=http,https", "--max-filesize",
                          QString::number(kPageMaxBytes)};
    if (url.contains("https://"))
        arguments << "--tlsv1.2";
    arguments << "--url" << url;

    JobProcess process;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&process, &JobProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &JobProcess::errorOccurred, &loop,
                     [&](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             loop.quit();
                     });
    // curl's own limit sees only an announced length; a body that keeps
    // coming is cut here.
    QByteArray output;
    bool tooLong = false;
    QObject::connect(&process, &JobProcess::readyReadStandardOutput, &loop, [&] {
        output += process.readAllStandardOutput();
        if (output.size() > kPageMaxBytes) {
            tooLong = true;
            loop.quit();
        }
    });
    timer.start(waitMs);
    process.start(program, arguments, QIODevice::ReadWrite);
    if (process.state() != QProcess::NotRunning || process.error() != QProcess::FailedToStart)
        loop.exec();
    timer.stop();

    output += process.readAllStandardOutput();
    process.readAllStandardError();
    if (tooLong || output.size() > kPageMaxBytes) {
        process.kill();
        process.waitForFinished(1000);
        return QString();
    }
    const QString result = textUpToNul(output);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
        return QString(); // a transfer cut off by the time limit is not the page
    }
    // curl prints what arrived before a failure; that is not the page either.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return result;
}

void QCommonUtils::MySendHtmlData(const QString &url)
{
    if (url.isEmpty() || !url.startsWith("http"))
        return;
    static QNetworkAccessManager *const manager = new QNetworkAccessManager;

    QString type, host, port;
    GetSystemProxyConfig(type, host, port); // reports none on this platform
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    if (url.contains("https://")) {
        logSslSupport();
        secureRequest(request);
    }
    request.setAttribute(QNetworkRequest::SynchronousRequestAttribute, true);
    QNetworkReply *reply = manager->get(request);
    reply->deleteLater(); // nobody reads the answer
}

bool QCommonUtils::GetSystemProxyConfig(QString &type, QString &host, QString &port)
{
    Q_UNUSED(type);
    Q_UNUSED(host);
    Q_UNUSED(port);
    return false;
}

// ---- Network time ------------------------------------------------------------------

QStringList QCommonUtils::DefaultDaytimeServers()
{
    return {"time-a-g.nist.gov", "time-b-g.nist.gov", "time-c-g.nist.gov"};
}

QString QCommonUtils::GetCurrentNetDateTime_UTC()
{
    return GetCurrentNetDateTime_UTC(DefaultDaytimeServers());
}

QString QCommonUtils::GetCurrentNetDateTime_UTC(const QStringList &servers)
{
    for (const QString &server : servers) {
        QString host;
        quint16 port = 0;
        if (!parseServer(server, &host, &port)) {
            qWarning("daytime server refused: %s", qPrintable(server));
            continue;
        }
        QString candidate;
        QTcpSocket socket;
        socket.connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
        if (socket.waitForConnected(3000) && socket.waitForReadyRead(3000))
            candidate = textUpToNul(socket.readAll()).trimmed().section(' ', 1, 2);
        socket.close();

        if (candidate.size() >= 3) {
            const QDateTime time = parseUtc("20" + candidate);
            if (time.isValid())
                return time.toString(kDateTimeFormat);
        }
    }
    return QString();
}

QString QCommonUtils::GetCurrentNetDateTime_Locale()
{
    return GetCurrentNetDateTime_Locale(DefaultDaytimeServers());
}

QString QCommonUtils::GetCurrentNetDateTime_Locale(const QStringList &servers)
{
    const QString utcText = GetCurrentNetDateTime_UTC(servers);
    if (utcText.isEmpty())
        return QString();
    const QDateTime utc = parseUtc(utcText);
    if (!utc.isValid())
        return QString();
    const QDateTime local = utc.toTimeSpec(Qt::LocalTime);
    if (!local.isValid())
        return QString();
    return local.toString(kDateTimeFormat);
}

} // namespace MyQtCustom
