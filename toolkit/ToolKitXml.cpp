/*
 * Turns toolkit list bytes into a list of names, and description bytes into a filled record. Both
 * readers go through parseChecked, which defers to OutsideXml::parse and yields a null element on
 * any failure. They then walk only the direct child elements of the root.
 */
#include "toolkit/ToolKitXml.h"

#include "common/OutsideXml.h"
#include "toolkit/ToolKitRecord.h"

#include <QDomDocument>

namespace {

// The document element of bytes that passed the checks, or a null element.
QDomElement parseChecked(const QByteArray &bytes, QDomDocument *document, QString *error)
{
    if (!OutsideXml::parse(bytes, document, error))
        return QDomElement();
    return document->documentElement();
}

} // namespace

bool ToolKitXml::readList(const QByteArray &bytes, QStringList *entries, QString *error)
{
    QDomDocument document;
    const QDomElement root = parseChecked(bytes, &document, error);
    if (root.isNull())
        return false;
    // Cleared only after a successful parse, so a failed read leaves the caller's entries as they
    // were. Every child element counts whatever its tag, and an empty one adds an empty entry.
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
    // The record is not reset first: fields whose tags are absent keep what they held, and unknown
    // tags are skipped.
    for (QDomElement element = root.firstChildElement(); !element.isNull();
         element = element.nextSiblingElement()) {
        if (QString *field = record->fieldForTag(element.tagName()))
            *field = element.text().trimmed();
    }
    return true;
}
