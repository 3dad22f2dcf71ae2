#pragma once

#include <QString>

class QNetworkReply;

namespace MyQtCustom {

// The most a download may bring, held against both the length its reply
// announces and the bytes that arrive. The announced length is looked at on
// every signal that may be the first to carry it (the reply's meta data, a
// progress report, data, the end of the transfer), so that a refusal never
// depends on the order in which a busy machine delivers them.
class DownloadCeiling
{
public:
    static constexpr qint64 kDefaultBytes = qint64(2) * 1024 * 1024 * 1024;
    // What a reply may hold before its reader has written it out (its read
    // buffer size): the transfer waits while it is full, so a fast server
    // cannot fill the memory.
    static constexpr qint64 kReplyBufferBytes = 1024 * 1024;

    // The positive number of bytes stored under `key` in the program's
    // settings, else kDefaultBytes.
    static qint64 fromSetting(const QString &key);

    // Starts a transfer under the ceiling `bytes`.
    void start(qint64 bytes);
    qint64 bytes() const { return m_bytes; }
    qint64 received() const { return m_received; }
    // Once over, a transfer stays over.
    bool exceeded() const { return m_exceeded; }

    // Each is false once the transfer is over the ceiling.
    bool allowsAnnounced(const QNetworkReply *reply); // its Content-Length, when known
    bool allowsAnnounced(qint64 total);               // a progress report's total
    bool allowsArrived(qint64 bytes);                 // adds to the running count

private:
    qint64 m_bytes = kDefaultBytes;
    qint64 m_received = 0;
    bool m_exceeded = false;
};

} // namespace MyQtCustom
