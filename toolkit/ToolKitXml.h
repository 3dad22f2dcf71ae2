#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct ToolKitRecord;

// Reading of toolkit list and description files. They come from the maker's
// server, so both readers take only what passes OutsideXml's size and nesting
// checks.
class ToolKitXml
{
public:
    // The trimmed texts of the document element's child elements, in order.
    static bool readList(const QByteArray &bytes, QStringList *entries, QString *error);

    // Fills `record` from the document element's child elements whose names
    // are description tags; a tag written twice keeps its last text.
    static bool readDescription(const QByteArray &bytes, ToolKitRecord *record, QString *error);
};
