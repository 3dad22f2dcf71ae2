#pragma once

#include <QByteArray>
#include <QString>

class QDomDocument;

// XML from outside the program (the toolkit lists and descriptions, the update
// configuration) reaches the document parser only after a streaming pass has
// found it small and shallow enough: the document parser recurses per element,
// and a deep enough file would exhaust the stack.
class OutsideXml
{
public:
    static constexpr qint64 kMaxBytes = 1024 * 1024;
    static constexpr int kMaxDepth = 64;

    // Whether `bytes` is well-formed XML of at most kMaxBytes bytes and
    // kMaxDepth nested elements; `error` says why not.
    static bool checkLimits(const QByteArray &bytes, QString *error);

    // Reads a file, no more than one byte past the size limit, and checks it.
    static bool readFile(const QString &path, QByteArray *bytes, QString *error);

    // Checks `bytes`, then parses them into `document`, which then has a
    // document element.
    static bool parse(const QByteArray &bytes, QDomDocument *document, QString *error);
};
