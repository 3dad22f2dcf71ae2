/*
 * Checks XML bytes with a streaming pass before any document parse. checkLimits refuses input
 * larger than kMaxBytes, nested deeper than kMaxDepth, or malformed, and readFile and parse both
 * run it first. Every refusal goes through refuse, which fills the error text only when one is
 * given and returns false, so callers may pass null.
 */
#include "common/OutsideXml.h"

#include <QDomDocument>
#include <QFile>
#include <QXmlStreamReader>

namespace {

bool refuse(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

bool OutsideXml::checkLimits(const QByteArray &bytes, QString *error)
{
    if (bytes.size() > kMaxBytes)
        return refuse(error, QStringLiteral("larger than %1 bytes").arg(kMaxBytes));
    QXmlStreamReader reader(bytes);
    int depth = 0;
    // Depth counts the elements open at this point. A malformed document stops the reader, which
    // ends the loop, and its error is reported below.
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > kMaxDepth)
                return refuse(error,
                              QStringLiteral("elements nested deeper than %1").arg(kMaxDepth));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        return refuse(
            error,
            QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(reader.errorString()));
    }
    return true;
}

bool OutsideXml::readFile(const QString &path, QByteArray *bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(error, file.errorString());
    // One byte more than allowed is enough to know the file is too large.
    *bytes = file.read(kMaxBytes + 1);
    // A short read alone cannot tell a failure from a small file, so the device's error is checked
    // separately.
    if (file.error() != QFileDevice::NoError)
        return refuse(error, file.errorString());
    return checkLimits(*bytes, error);
}

bool OutsideXml::parse(const QByteArray &bytes, QDomDocument *document, QString *error)
{
    if (!checkLimits(bytes, error))
        return false;
    QString message;
    int line = 0;
    if (!document->setContent(bytes, &message, &line))
        return refuse(error, QStringLiteral("line %1: %2").arg(line).arg(message));
    // A parse may succeed without any root element, so the document element is checked before
    // success is reported.
    if (document->documentElement().isNull())
        return refuse(error, QStringLiteral("the document has no element"));
    return true;
}
