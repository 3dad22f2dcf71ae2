#pragma once

#include "common/QCommonUtils.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

// Shared set-up of the toolkit tests: a private application folder with a
// "data" folder, the program's names, the default skin, and small builders of
// list and description files.
namespace ToolkitFixtures {

inline void initProgram()
{
    QCoreApplication::setOrganizationName("Velmorin");
    QCoreApplication::setApplicationName("Halcrest");
    MyQtCustom::QCommonUtils::InitName("Velmorin", "Halcrest");
    halcrestInitResources();
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
}

inline void setWebServer(const QString &base)
{
    QSettings settings("Velmorin", "Halcrest");
    settings.setValue("WebServerBaseUrl", base);
    settings.sync();
}

using TestSupport::writeFile;

using Fields = QList<QPair<QString, QString>>;

inline QByteArray description(const Fields &fields)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ToolKit>\n";
    for (const auto &field : fields) {
        xml += "  <" + field.first.toUtf8() + ">" + field.second.toHtmlEscaped().toUtf8() + "</" +
               field.first.toUtf8() + ">\n";
    }
    return xml + "</ToolKit>\n";
}

inline QByteArray list(const QStringList &entries)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<List Name=\"ToolKits\">\n";
    for (const QString &entry : entries)
        xml += "  <Item>" + entry.toHtmlEscaped().toUtf8() + "</Item>\n";
    return xml + "</List>\n";
}

// A document whose elements nest `depth` deep, made by a loop.
inline QByteArray nestedXml(int depth)
{
    QByteArray xml;
    xml.reserve(depth * 7 + 8);
    for (int i = 0; i < depth; ++i)
        xml += "<a>";
    xml += "x";
    for (int i = 0; i < depth; ++i)
        xml += "</a>";
    return xml;
}

// A description of exactly `size` bytes: `fields` and a comment to fill it.
inline QByteArray paddedDescription(const Fields &fields, int size)
{
    const QByteArray plain = description(fields);
    const QByteArray end = "</ToolKit>\n";
    const QByteArray head = plain.left(plain.size() - end.size()) + "<!--";
    const int filler = size - head.size() - 3 - end.size();
    return filler < 0 ? QByteArray() : head + QByteArray(filler, 'x') + "-->" + end;
}

// Entities that would expand to a billion words if a parser let them.
inline QByteArray billionLaughs()
{
    QByteArray xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE ToolKit [\n"
                     "  <!ENTITY lol0 \"lol\">\n";
    for (int level = 1; level <= 9; ++level) {
        xml += "  <!ENTITY lol" + QByteArray::number(level) + " \"";
        for (int i = 0; i < 10; ++i)
            xml += "&lol" + QByteArray::number(level - 1) + ";";
        xml += "\">\n";
    }
    return xml + "]>\n<ToolKit><PRODUCTINFO_COMPANY>V</PRODUCTINFO_COMPANY>"
                 "<Title>&lol9;</Title></ToolKit>\n";
}

// One entry of a zip archive written byte by byte, so that tests can give it
// the attributes and host system that no archiver here would write.
struct ZipEntry
{
    QByteArray name;
    QByteArray data;
    quint32 externalAttributes = quint32(0100644) << 16; // a plain Unix file
    quint8 host = 3;                                     // 0 FAT, 3 Unix
    bool wrongChecksum = false;
};

inline quint32 crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// Stored (uncompressed) entries, a central directory and its end record.
inline QByteArray zipArchive(const QList<ZipEntry> &entries)
{
    const auto put16 = [](QByteArray &out, quint32 value) {
        out += char(value & 0xFF);
        out += char((value >> 8) & 0xFF);
    };
    const auto put32 = [&](QByteArray &out, quint32 value) {
        put16(out, value & 0xFFFF);
        put16(out, value >> 16);
    };
    QByteArray body;
    QByteArray directory;
    for (const ZipEntry &entry : entries) {
        const quint32 crc = crc32Of(entry.data) ^ (entry.wrongChecksum ? 0x1 : 0);
        const quint32 offset = quint32(body.size());
        QByteArray common; // version needed .. extra length, shared by both headers
        put16(common, 20);
        put16(common, 0);    // flags
        put16(common, 0);    // stored
        put16(common, 0);    // time
        put16(common, 0x21); // 1980-01-01
        put32(common, crc);
        put32(common, quint32(entry.data.size()));
        put32(common, quint32(entry.data.size()));
        put16(common, quint32(entry.name.size()));
        put16(common, 0);
        put32(body, 0x04034b50);
        body += common + entry.name + entry.data;

        put32(directory, 0x02014b50);
        put16(directory, (quint32(entry.host) << 8) | 20);
        directory += common;
        put16(directory, 0); // comment length
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        put32(directory, entry.externalAttributes);
        put32(directory, offset);
        directory += entry.name;
    }
    QByteArray end;
    put32(end, 0x06054b50);
    put16(end, 0);
    put16(end, 0);
    put16(end, quint32(entries.size()));
    put16(end, quint32(entries.size()));
    put32(end, quint32(directory.size()));
    put32(end, quint32(body.size()));
    put16(end, 0);
    return body + directory + end;
}

// A link entry as a FAT-host zip carries it: the Unix link mode in the upper
// half of the attributes, which 7z honours although the host is not Unix.
inline ZipEntry fatHostLink(const QByteArray &name, const QByteArray &target)
{
    return ZipEntry{name, target, (quint32(0120777) << 16) | 0x20, 0, false};
}

// The per-toolkit settings store a card reads and writes.
inline QString storeValue(const QString &company, const QString &product, const QString &key)
{
    const QSettings store(company, product);
    return store.value(key).toString();
}

} // namespace ToolkitFixtures
