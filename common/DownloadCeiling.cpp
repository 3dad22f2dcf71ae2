/*
 * Holds one transfer against a byte ceiling. start sets the ceiling and clears the count and the
 * exceeded flag; allowsAnnounced compares a total the server states, and allowsArrived adds bytes
 * to a running count and compares that. Once any call sets m_exceeded, every later call returns
 * false until the next start.
 */
#include "common/DownloadCeiling.h"

#include "common/QCommonUtils.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>

namespace MyQtCustom {

qint64 DownloadCeiling::fromSetting(const QString &key)
{
    const QSettings settings(QCommonUtils::OrganizationName(), QCommonUtils::ApplicationName());
    bool ok = false;
    const qint64 bytes = settings.value(key).toLongLong(&ok);
    return ok && bytes > 0 ? bytes : kDefaultBytes;
}

void DownloadCeiling::start(qint64 bytes)
{
    m_bytes = bytes;
    m_received = 0;
    m_exceeded = false;
}

bool DownloadCeiling::allowsAnnounced(const QNetworkReply *reply)
{
    bool known = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    return allowsAnnounced(known ? length : -1);
}

// An unknown total comes as -1 and never exceeds: with a ceiling of 100, -1 and 100 pass while 101
// fails.
bool DownloadCeiling::allowsAnnounced(qint64 total)
{
    if (total > m_bytes)
        m_exceeded = true;
    return !m_exceeded;
}

bool DownloadCeiling::allowsArrived(qint64 bytes)
{
    m_received += bytes;
    if (m_received > m_bytes)
        m_exceeded = true;
    return !m_exceeded;
}

} // namespace MyQtCustom
