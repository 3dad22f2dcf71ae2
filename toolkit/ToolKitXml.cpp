#include "toolkit/ToolKitXml.h"

#include "toolkit/ToolKitRecord.h"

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

// The document element of bytes that passed the checks, or a null element.
QDomElement parseChecked(const QByteArray &bytes, QDomDocument *document, QString *error)
{
    if (!ToolKitXml::checkLimits(bytes, error))
        return QDomElement();
    QString message;
    int line = 0;
    if (!document->setContent(bytes, &message, &line)) {
        refuse(error, QStringLiteral("line %1: %2").arg(line).arg(message));
        return QDomElement();
    }
    const QDomElement root = document->documentElement();
    if (root.isNull())
        refuse(error, QStringLiteral("the document has no element"));
    return root;
}

} // namespace

bool ToolKitXml::checkLimits(const QByteArray &bytes, QString *error)
{
    if (bytes.size() > kMaxBytes)
        return refuse(error, QStringLiteral("larger than %1 bytes").arg(kMaxBytes));
    QXmlStreamReader reader(bytes);
    int depth = 0;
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

bool ToolKitXml::readFile(const QString &path, QByteArray *bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(error, file.errorString());
    // One byte more than allowed is enough to know the file is too large.
    *bytes = file.read(kMaxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return refuse(error, file.errorString());
    return checkLimits(*bytes, error);
}

bool ToolKitXml::readList(const QByteArray &bytes, QStringList *entries, QString *error)
{
    QDomDocument document;
    const QDomElement root = parseChecked(bytes, &document, error);
    if (root.isNull())
        return false;
    entries->clear();
    for (QDomElement entry = root.firstChildElement(); !entry.isNull();
         entry = entry.nextSiblingElement())
        entries->append(entry.text().trimmed());
    return true;
}

bool ToolKitXml::readDescription(const QByteArray &bytes, ToolKitRecord *record, QString *error)
{
    QDomDocument document;
    const QDomElement root = parseChecked(bytes, &document, error);
    if (root.isNull())
        return false;
    for (QDomElement element = root.firstChildElement(); !element.isNull();
         element = element.nextSiblingElement()) {
        if (QString *field = record->fieldForTag(element.tagName()))
            *field = element.text().trimmed();
    }
    return true;
}
