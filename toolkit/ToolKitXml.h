#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct ToolKitRecord;

// Reading of toolkit list and description files. They come from the maker's
// server, so a file goes to the document parser only after a streaming pass
// has found it small and shallow enough: the document parser recurses per
// element and a deep enough file would exhaust the stack.
class ToolKitXml
{
public:
    static constexpr qint64 kMaxBytes = 1024 * 1024;
    static constexpr int kMaxDepth = 64;

    // Whether `bytes` is well-formed XML of at most kMaxBytes bytes and
    // kMaxDepth nested elements; `error` says why not.
    static bool checkLimits(const QByteArray &bytes, QString *error);

    // Reads a file, no more than one byte past the size limit, and checks it.
    static bool readFile(const QString &path, QByteArray *bytes, QString *error);

    // The trimmed texts of the document element's child elements, in order.
    static bool readList(const QByteArray &bytes, QStringList *entries, QString *error);

    // Fills `record` from the document element's child elements whose names
    // are description tags; a tag written twice keeps its last text.
    static bool readDescription(const QByteArray &bytes, ToolKitRecord *record, QString *error);
};
