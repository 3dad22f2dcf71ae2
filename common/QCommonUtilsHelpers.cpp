// Proxy settings in free text, frame-rate texts, folder access and the
// desktop's colour scheme.
#include "common/QCommonUtils.h"

#include <QFileInfo>
#include <QRegExp>

namespace MyQtCustom {

bool QCommonUtils::MatchRegular_ProxyPort(const QString &text, QString &protocol, QString &address,
                                          QString &port)
{
    struct Pattern
    {
        const char *prefix;
        const char *separator;
        const char *protocol;
    };
    static const Pattern patterns[] = {
        {"[hH][tT][tT][pP]=", "=", "http"},
        {"[hH][tT][tT][pP] ", " ", "http"},
        {"[hH][tT][tT][pP]://", "://", "http"},
        {"[hH][tT][tT][pP][sS]=", "=", "https"},
        {"[hH][tT][tT][pP][sS] ", " ", "https"},
        {"[hH][tT][tT][pP][sS]://", "://", "https"},
        {"[sS][oO][cC][kK][sS]=", "=", "socks"},
        {"[sS][oO][cC][kK][sS] ", " ", "socks"},
        {"[sS][oO][cC][kK][sS]5=", "=", "socks5"},
        {"[sS][oO][cC][kK][sS]5 ", " ", "socks5"},
        {"", "=", ""},
    };
    static const QString addressAndPort = QStringLiteral(
        "((25[0-5]|2[0-4]\\d|[01]?\\d\\d?)\\.){3}(25[0-5]|2[0-4]\\d|[01]?\\d\\d?)\\:[0-9]{3,6}");

    for (const Pattern &pattern : patterns) {
        QRegExp expression(QString::fromLatin1(pattern.prefix) + addressAndPort);
        if (text.indexOf(expression, 0) < 0)
            continue;
        const QString match = expression.cap(0).trimmed();
        const QString separator = QString::fromLatin1(pattern.separator);
        const int separatorAt = match.indexOf(separator);
        const int addressStart = separatorAt < 0 ? 0 : separatorAt + separator.size();
        const int colon = match.indexOf(':', separator.size() > 1 ? addressStart : 0);
        const QString foundAddress = match.mid(addressStart, colon - addressStart);
        const QString foundPort = match.mid(colon + 1);
        // Up to six digits match; a port must still fit in 16 bits.
        if (foundPort.toInt() > 65535)
            continue;
        if (foundAddress.isEmpty() || foundPort.isEmpty())
            continue;
        protocol = QString::fromLatin1(pattern.protocol);
        address = foundAddress;
        port = foundPort;
        return true;
    }
    return false;
}

// Reads as dividend over divisor. (1, 30) divides exactly and gives "30 FPS"; (1001, 30000) does
// not and gives "29.97 FPS". A zero divisor gives an empty string.
QString QCommonUtils::ConvertFrameRatetoQString(int divisor, int dividend)
{
    if (divisor == 0)
        return QString();
    // 64-bit, so that INT_MIN / -1 cannot overflow.
    const qint64 a = divisor;
    const qint64 b = dividend;
    QString number;
    if (b % a == 0)
        number = QString::number(b / a, 10);
    else
        number = QString::number(double(float(dividend) / float(divisor)), 'f', 2);
    return number + " FPS";
}

bool QCommonUtils::CheckDirectoryHasReadWritePermission(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isDir())
        return false;
    // Both flags are asked together, so this holds only when the user can both read and write the
    // folder.
    return info.permission(QFile::ReadUser | QFile::WriteUser);
}

bool QCommonUtils::CheckCurrentSystemIsDarkMode()
{
    return false;
}

} // namespace MyQtCustom
