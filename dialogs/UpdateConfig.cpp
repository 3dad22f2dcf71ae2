/*
 * Reads the update configuration into a chosen version and a list of version items. read loads the
 * file through OutsideXml and passes its bytes to readBytes, which parses them, takes the version
 * from each root child whose Name matches platformName and gathers that platform's items with
 * their lowercase language. The items of the wanted language are kept, or the English ones when it
 * has none, sorted newest first; offeredItem then looks up the item whose Ver is the chosen
 * version.
 */
#include "dialogs/UpdateConfig.h"

#include "common/OutsideXml.h"
#include "common/QCommonUtils.h"

#include <QDomDocument>

#include <algorithm>

using MyQtCustom::QCommonUtils;

namespace {

VerItem readItem(const QDomElement &element)
{
    VerItem item;
    item.Ver = element.attribute("Ver");
    item.Size = element.attribute("Size");
    item.ReleaseDate = element.attribute("ReleaseDate");
    item.IsMustUpdate = element.attribute("IsMustUpdate");
    item.DLURL = element.attribute("DLURL");
    item.DLMD5 = element.attribute("DLMD5");
    // A child that is not an element still adds an empty line, since its null element yields an
    // empty Info.
    for (QDomNode line = element.firstChild(); !line.isNull(); line = line.nextSibling())
        item.Info += line.toElement().attribute("Info") + "\n";
    return item;
}

} // namespace

bool UpdateConfig::read(const QString &path, bool automatic, const QString &language,
                        QString *error)
{
    // Reset first, so a failed read leaves nothing from an earlier call.
    m_chosenVersion = "0.0.0";
    m_items.clear();
    QByteArray bytes;
    QString why;
    if (!OutsideXml::readFile(path, &bytes, &why)) {
        if (error)
            *error = path + ": " + why;
        return false;
    }
    return readBytes(bytes, automatic, language, error);
}

bool UpdateConfig::readBytes(const QByteArray &bytes, bool automatic, const QString &language,
                             QString *error)
{
    m_chosenVersion = "0.0.0";
    m_items.clear();
    QDomDocument document;
    if (!OutsideXml::parse(bytes, &document, error))
        return false;

    // Items of every language are gathered, so that the English ones can
    // stand in when the interface language has none.
    QList<QPair<QString, VerItem>> all;
    const QDomElement root = document.documentElement();
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement platform = node.toElement();
        // Name is compared in lower case; when several entries match, the last one's version wins
        // and the items of all are gathered.
        if (platform.attribute("Name").toLower() != platformName())
            continue;
        m_chosenVersion = platform.attribute("LastVersion");
        // A missing or empty AutoCheckVersion leaves LastVersion offered to the automatic check
        // too.
        if (automatic && !platform.attribute("AutoCheckVersion").isEmpty())
            m_chosenVersion = platform.attribute("AutoCheckVersion");
        for (QDomNode child = platform.firstChild(); !child.isNull(); child = child.nextSibling()) {
            const QDomElement element = child.toElement();
            if (element.isNull())
                continue;
            all.append({element.attribute("Lang").toLower(), readItem(element)});
        }
    }
    // E.g. language "de" with only "en" items keeps the English ones; with neither, the list stays
    // empty and true is still returned.
    for (const QString &wanted : {language.toLower(), QString("en")}) {
        for (const auto &entry : qAsConst(all)) {
            if (entry.first == wanted)
                m_items.append(entry.second);
        }
        if (!m_items.isEmpty())
            break;
    }
    // stable_sort keeps file order among items whose versions compare equal.
    std::stable_sort(m_items.begin(), m_items.end(), [](const VerItem &a, const VerItem &b) {
        return QCommonUtils::VersionToInt(a.Ver) > QCommonUtils::VersionToInt(b.Ver);
    });
    return true;
}

const VerItem *UpdateConfig::offeredItem() const
{
    for (const VerItem &item : m_items) {
        // The match is exact text, so "1.2" and "1.2.0" do not match.
        if (item.Ver == m_chosenVersion)
            return &item;
    }
    return nullptr;
}
