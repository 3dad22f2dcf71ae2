#include "style/ProfileIni.h"

#include "common/QCommonUtils.h"
#include "common/WholeFile.h"
#include "engine/CLibAssConvert.h"
#include "style/ProfileItemData.h"
#include "style/StyleHolderAccess.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImageReader>
#include <QRegularExpression>
#include <QSettings>

#include <cerrno>
#include <cstring>
#include <memory>

using VESDKManager::ScriptInfo;
using VESDKManager::V4Style;

namespace {

const char kMainGroup[] = "Main";
const char kPngPrefix[] = "data:image/png;base64,";
const char kDateFormat[] = "yyyy-MM-dd HH:mm:ss";
// A picture bigger than this is refused before it is decoded: a profile is
// outside input and must not make the program allocate gigabytes.
const int kLargestPictureSide = 4096;
// The row picture is drawn 160 x 80 and shown smaller still.
const int kLargestIconSide = 1024;

// The header keys that are written only when not empty, with their fields.
struct HeaderKey
{
    const char *key;
    std::string ScriptInfo::*field;
};
const HeaderKey kOptionalHeaderKeys[] = {
    {"ScaledBorderAndShadow", &ScriptInfo::ScaledBorderAndShadow},
    {"Collisions", &ScriptInfo::Collisions},
    {"Original Script", &ScriptInfo::OriginalScript},
    {"Original Translation", &ScriptInfo::OriginalTranslation},
    {"Original Editing", &ScriptInfo::OriginalEditing},
    {"Original Timing", &ScriptInfo::OriginalTiming},
    {"Script Updated By", &ScriptInfo::ScriptUpdatedBy},
    {"Update Details", &ScriptInfo::UpdateDetails},
};

// The integer keys of a style group, in file order.
struct NumberKey
{
    const char *key;
    int V4Style::*field;
};
const NumberKey kStyleNumberKeys[] = {
    {"Bold", &V4Style::Bold},           {"Italic", &V4Style::Italic},
    {"Underline", &V4Style::Underline}, {"Strikeout", &V4Style::StrikeOut},
    {"ScaleX", &V4Style::ScaleX},       {"ScaleY", &V4Style::ScaleY},
    {"Spacing", &V4Style::Spacing},     {"Angle", &V4Style::Angle},
    {"BorderStyle", &V4Style::BorderStyle}, {"Outline", &V4Style::Outline},
    {"Shadow", &V4Style::Shadow},       {"Alignment", &V4Style::Alignment},
    {"MarginL", &V4Style::MarginL},     {"MarginR", &V4Style::MarginR},
    {"MarginV", &V4Style::MarginV},     {"Encoding", &V4Style::Encoding},
};

// The colour keys; the secondary colour's key is spelled "SecodaryColour" in
// every profile file there is, so it stays that way.
struct ColourKey
{
    const char *key;
    std::string V4Style::*field;
};
const ColourKey kStyleColourKeys[] = {
    {"PrimaryColour", &V4Style::PrimaryColour},
    {"SecodaryColour", &V4Style::SecondaryColour},
    {"OutlineColour", &V4Style::OutlineColour},
    {"BackColour", &V4Style::BackColour},
};

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

std::string toUtf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

void openUtf8(QSettings &settings)
{
    settings.setIniCodec("UTF-8");
}

// The failure of a profile whose file is not there.
bool missingFile(const QString &path, QString *error)
{
    if (error)
        *error = WholeFile::failureText(path, QString::fromLocal8Bit(std::strerror(ENOENT)));
    return false;
}

// The first family of a comma-separated list that the system has, else the
// first name; a single name stays as it is.
QString resolveFontName(const QString &name)
{
    if (name.indexOf(QLatin1Char(',')) < 1)
        return name;
    const QStringList parts = name.split(QLatin1Char(','));
    const QStringList families = QFontDatabase().families();
    for (const QString &part : parts) {
        if (families.contains(part.trimmed()))
            return part.trimmed();
    }
    return parts.first().trimmed();
}

QString fingerprintOf(const ScriptInfo &info, const std::vector<V4Style *> &styles)
{
    QString text = QString::number(info.WrapStyle) + fromUtf8(info.Collisions);
    for (const V4Style *style : styles) {
        if (!style)
            continue;
        text += fromUtf8(style->Name) + fromUtf8(style->Fontname) +
                QString::number(style->Fontsize) + fromUtf8(style->PrimaryColour) +
                fromUtf8(style->SecondaryColour) + fromUtf8(style->OutlineColour) +
                fromUtf8(style->BackColour);
        for (const NumberKey &number : kStyleNumberKeys)
            text += QString::number(style->*(number.field));
    }
    return MyQtCustom::QCommonUtils::GetStringMD5(text);
}

// What reading the saved style back would give: empty texts read as the
// values a new style starts from, so they are saved as those values.
void normaliseForSaving(V4Style &style)
{
    const V4Style fresh;
    if (style.Name.empty())
        style.Name = fresh.Name;
    if (style.Fontname.empty())
        style.Fontname = fresh.Fontname;
    for (const ColourKey &colour : kStyleColourKeys) {
        if (!isAssColourText(fromUtf8(style.*(colour.field))))
            style.*(colour.field) = fresh.*(colour.field);
    }
}

// Decodes `bytes` (of `format`, or whatever they hold when null) after
// checking the size the picture's header announces.
QImage readPictureWithin(QByteArray bytes, const char *format, int largestSide)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > largestSide || size.height() > largestSide)
        return QImage();
    return reader.read();
}

} // namespace

bool isAssColourText(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^&H[0-9A-Fa-f]{8}$"));
    return pattern.match(text).hasMatch();
}

QString joinStyleNames(const QStringList &names)
{
    QStringList escaped;
    for (QString name : names) {
        name.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        name.replace(QLatin1Char(','), QLatin1String("\\,"));
        escaped << name;
    }
    return escaped.join(QLatin1Char(','));
}

QStringList splitStyleNames(const QString &list)
{
    // Lists without a backslash read as they always have: "A,B" names two
    // groups, and a list that starts with a comma is one group name.
    if (!list.contains(QLatin1Char('\\')))
        return list.indexOf(QLatin1Char(',')) >= 1 ? list.split(QLatin1Char(','))
                                                    : QStringList{list};
    QStringList names;
    QString name;
    for (int i = 0; i < list.size(); ++i) {
        const QChar c = list.at(i);
        const QChar next = i + 1 < list.size() ? list.at(i + 1) : QChar();
        if (c == QLatin1Char('\\') && (next == QLatin1Char(',') || next == QLatin1Char('\\'))) {
            name += next;
            ++i;
        } else if (c == QLatin1Char(',')) {
            names << name;
            name.clear();
        } else {
            name += c;
        }
    }
    names << name;
    return names;
}

QImage decodeProfileImage(const QString &text)
{
    if (text.isEmpty())
        return QImage();
    QString base64 = text;
    base64.remove(QLatin1String(kPngPrefix));
    return readPictureWithin(QByteArray::fromBase64(base64.toUtf8()), "png", kLargestPictureSide);
}

QImage decodeProfileIcon(const QString &iconData)
{
    if (iconData.isEmpty())
        return QImage();
    const int comma = iconData.indexOf(QLatin1Char(','));
    return readPictureWithin(QByteArray::fromBase64(iconData.mid(comma + 1).toLatin1()), nullptr,
                             kLargestIconSide);
}

QString readIniValue(QSettings &settings, const QString &group, const QString &key)
{
    const QVariant value =
        settings.value(group.isEmpty() ? key : group + QLatin1Char('/') + key);
    // An unquoted value with commas (a file written by hand) reads as a list.
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

void writeIniValue(QSettings &settings, const QString &group, const QString &key,
                   const QString &value)
{
    settings.setValue(group.isEmpty() ? key : group + QLatin1Char('/') + key, value);
}

V4Style *readStyleGroup(QSettings &settings, const QString &group)
{
    V4Style *style = ProfileItemData::newStyle();
    const auto text = [&](const char *key) { return readIniValue(settings, group, key); };

    QString value = text("Name");
    if (!value.isEmpty())
        style->Name = toUtf8(value);
    value = text("FontName");
    if (!value.isEmpty())
        style->Fontname = toUtf8(resolveFontName(value));
    value = text("Fontsize");
    if (!value.isEmpty())
        style->Fontsize = value.toInt();
    for (const ColourKey &colour : kStyleColourKeys) {
        value = text(colour.key);
        if (isAssColourText(value))
            style->*(colour.field) = toUtf8(value);
    }
    for (const NumberKey &number : kStyleNumberKeys) {
        value = text(number.key);
        if (!value.isEmpty())
            style->*(number.field) = value.toInt();
    }
    return style;
}

QString writeStyleGroup(QSettings &settings, const V4Style &style)
{
    // A style without a name would land outside any group, where reading it
    // back under its own name finds nothing; it is saved as the default name.
    const QString group = style.Name.empty() ? QStringLiteral("DEDO") : fromUtf8(style.Name);
    const auto writeText = [&](const char *key, const std::string &field) {
        if (!field.empty())
            writeIniValue(settings, group, key, fromUtf8(field));
    };
    writeText("Name", style.Name);
    writeText("FontName", style.Fontname);
    for (const ColourKey &colour : kStyleColourKeys)
        writeText(colour.key, style.*(colour.field));
    writeIniValue(settings, group, "Fontsize", QString::number(style.Fontsize));
    for (const NumberKey &number : kStyleNumberKeys)
        writeIniValue(settings, group, number.key, QString::number(style.*(number.field)));
    return group;
}

bool readProfileIni(ProfileItemData *record, const QString &path)
{
    if (!record || !QFileInfo(path).isFile())
        return false;
    QSettings settings(path, QSettings::IniFormat);
    openUtf8(settings);
    const auto main = [&](const char *key) { return readIniValue(settings, kMainGroup, key); };

    const QString isUser = main("Isuser");
    const QString name = main("Name");
    ScriptInfo info;
    if (!name.isEmpty())
        info.Title = toUtf8(name);
    for (const HeaderKey &header : kOptionalHeaderKeys) {
        const QString value = main(header.key);
        if (!value.isEmpty())
            info.*(header.field) = toUtf8(value);
    }
    const QString wrapStyle = main("WrapStyle");
    if (!wrapStyle.isEmpty())
        info.WrapStyle = wrapStyle.toInt();

    info.BackgroundImage = decodeProfileImage(readIniValue(settings, "BGImage", "Data"));
    QString value = readIniValue(settings, "BGImage", "HORMode");
    if (!value.isEmpty())
        info.BGHORMode = value.toInt();
    value = readIniValue(settings, "BGImage", "HORSpec");
    if (!value.isEmpty())
        info.BGHORSpec = value.toInt();
    info.FrontImageL = decodeProfileImage(readIniValue(settings, "FrontImage", "DataL"));
    info.FrontImageR = decodeProfileImage(readIniValue(settings, "FrontImage", "DataR"));
    value = readIniValue(settings, "FrontImage", "HORMode");
    if (!value.isEmpty())
        info.FrontHORMode = value.toInt();
    value = readIniValue(settings, "FrontImage", "HORSpec");
    if (!value.isEmpty())
        info.FrontHORSpec = value.toInt();

    std::vector<V4Style *> styles;
    for (const QString &group : splitStyleNames(main("StyleNames")))
        styles.push_back(readStyleGroup(settings, group));

    QString md5 = main("MD5");
    if (md5.isEmpty())
        md5 = fingerprintOf(info, styles);

    record->FilePath = path;
    record->Isuser = !isUser.isEmpty() && isUser.toInt() == 1;
    record->ID = main("ID").toInt();
    record->Name = name;
    record->Name_ZH = main("Name_ZH");
    record->CreateDate = main("CreateDate");
    record->IconData = main("IconData");
    record->MD5 = md5;
    {
        // The holder may be drawing from this record (a reset re-reads the
        // current profile), so its records change under the holder's lock.
        StyleHolderAccess::Guard guard;
        record->scriptInfo = info;
        record->replaceStyles(std::move(styles));
    }
    return true;
}

bool writeProfileIni(ProfileItemData *record, bool makeIcon, QString *error)
{
    if (!record || !record->modified)
        return true;
    if (record->FilePath.isEmpty())
        return missingFile(record->FilePath, error);
    const QString oldDate = record->CreateDate;
    const QString oldIcon = record->IconData;
    const QString oldMd5 = record->MD5;

    {
        StyleHolderAccess::Guard guard;
        for (V4Style *style : record->styles) {
            if (style)
                normaliseForSaving(*style);
        }
    }
    record->CreateDate = QDateTime::currentDateTime().toString(kDateFormat);
    if (makeIcon)
        makeProfileIcon(record);
    // The fingerprint follows what is saved, so a project's copy of this
    // profile is recognised as this profile when the project is opened.
    record->MD5 = profileFingerprint(*record);

    // The whole file is written and read back before it replaces the old
    // one, so a failed save leaves the old file whole.
    const auto fill = [&](QSettings &settings) {
        openUtf8(settings);
        const ScriptInfo &info = record->scriptInfo;
        const auto main = [&](const char *key, const QString &value) {
            writeIniValue(settings, kMainGroup, key, value);
        };
        main("ID", QString::number(record->ID));
        main("Isuser", record->Isuser ? QStringLiteral("1") : QStringLiteral("0"));
        main("Name", record->Name);
        main("CreateDate", record->CreateDate);
        main("IconData", record->IconData);
        main("WrapStyle", QString::number(info.WrapStyle));
        main("MD5", record->MD5);
        for (const HeaderKey &header : kOptionalHeaderKeys) {
            if (!(info.*(header.field)).empty())
                main(header.key, fromUtf8(info.*(header.field)));
        }
        QStringList groups;
        for (const V4Style *style : record->styles) {
            if (style)
                groups << writeStyleGroup(settings, *style);
        }
        main("StyleNames", joinStyleNames(groups));
    };
    const bool saved = WholeFile::writeSettings(record->FilePath, fill, error);
    if (saved) {
        record->modified = false;
    } else {
        record->CreateDate = oldDate;
        record->IconData = oldIcon;
        record->MD5 = oldMd5;
    }
    return saved;
}

bool writeProfileName(const ProfileItemData *record, QString *error)
{
    if (!record)
        return false;
    // A file that went would come back holding the name alone.
    if (!QFileInfo(record->FilePath).isFile())
        return missingFile(record->FilePath, error);
    return WholeFile::writeSettings(
        record->FilePath,
        [&](QSettings &settings) {
            openUtf8(settings);
            writeIniValue(settings, kMainGroup, "Name", record->Name);
        },
        error);
}

QString profileFingerprint(const ProfileItemData &record)
{
    return fingerprintOf(record.scriptInfo, record.styles);
}

void makeProfileIcon(ProfileItemData *record)
{
    if (!record)
        return;
    const int width = 160;
    const int height = 80;
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[width * height * 4]());

    // The holder draws the sample with whatever profile it holds: it is lent
    // a copy of this one for the drawing and then handed back the one it had.
    VESDKManager::CLibAssConvert *holder = StyleHolderAccess::holder();
    int previousId = 0;
    ScriptInfo *previousInfo = nullptr;
    std::vector<V4Style *> *previousStyles = nullptr;
    {
        StyleHolderAccess::Guard guard;
        previousId = holder->ProfileID;
        previousInfo = holder->ScriptInfoPtr;
        previousStyles = holder->StylesPtr;
    }
    // Margins are pixels of the video; on a 160 x 80 sample they would push
    // the letter out of the picture, so the sample keeps the default margins.
    ScriptInfo sampleInfo = record->scriptInfo;
    std::vector<V4Style> sampleStyles;
    for (const V4Style *style : record->styles) {
        if (!style)
            continue;
        const V4Style fresh;
        sampleStyles.push_back(*style);
        sampleStyles.back().MarginL = fresh.MarginL;
        sampleStyles.back().MarginR = fresh.MarginR;
        sampleStyles.back().MarginV = fresh.MarginV;
    }
    std::vector<V4Style *> sampleStylePointers;
    for (V4Style &style : sampleStyles)
        sampleStylePointers.push_back(&style);
    holder->setAssParams(record->ID, &sampleInfo, &sampleStylePointers);
    holder->ProcessTestImage(pixels.get(), width, height);
    holder->setAssParams(previousId, previousInfo, previousStyles);

    const QImage image(pixels.get(), width, height, width * 4, QImage::Format_ARGB32);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    record->IconData = QLatin1String(kPngPrefix) + QString::fromLatin1(png.toBase64());
}

void swapRedBlue(uint8_t *buffer, int width, int height)
{
    if (!buffer || width <= 0 || height <= 0)
        return;
    const qint64 pixels = qint64(width) * height;
    for (qint64 i = 0; i < pixels; ++i)
        std::swap(buffer[i * 4], buffer[i * 4 + 2]);
}
