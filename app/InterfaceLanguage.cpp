/*
 * Handles the interface language: reads the offered language list, checks and resolves a code
 * against the translation files in a folder, keeps the choice in the settings under "Language",
 * and installs the translators. resolve and install both call isSafeCode, so only a code that
 * passes it becomes part of a translation file name.
 */
#include "app/InterfaceLanguage.h"

#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QTextStream>
#include <QTranslator>

#include <algorithm>

using MyQtCustom::QCommonUtils;

namespace {

// The caller owns the returned object; each use here wraps it in a QScopedPointer.
QSettings *openSettings()
{
    return new QSettings(QCommonUtils::OrganizationName(), QCommonUtils::ApplicationName());
}

QString translationFile(const QString &langFolder, const QString &prefix, const QString &code)
{
    return langFolder + "/" + prefix + code + ".qm";
}

} // namespace

QString InterfaceLanguage::folder()
{
    // Meaningful only after start-up has set g_AppDirPath.
    return g_AppDirPath + "/Lang";
}

QList<InterfaceLanguage::Entry> InterfaceLanguage::readConfig(const QString &path)
{
    QFile file(path);
    // Only an unreadable file falls back to English; a readable file with no valid line gives an
    // empty list.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {{"EN", "English"}};
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    QList<Entry> entries;
    while (!stream.atEnd()) {
        // A very long line is read in pieces, as several lines.
        const QString line = stream.readLine(512).trimmed();
        // Only the first two parts count: "DE = Deutsch" gives {"DE", "Deutsch"}, and "a=b=c"
        // drops "c".
        const QStringList parts = line.split('=');
        if (line.isEmpty() || parts.size() < 2)
            continue;
        entries << Entry{parts.at(0).trimmed(), parts.at(1).trimmed()};
    }
    return entries;
}

bool InterfaceLanguage::isSafeCode(const QString &code)
{
    // Checked by hand: a regular expression costs start-up its compilation.
    const auto isLetter = [](QChar c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    const auto isLetterOrDigit = [&](QChar c) { return isLetter(c) || (c >= '0' && c <= '9'); };
    // Accepted shapes are two letters ("ZH"), or two letters, a '-' or '_', then two to four
    // letters or digits ("ZH-CN", "zh_Hant"). "ZH-" and "ZH-C" fail on length, and "ZH-C!" fails
    // on the '!'.
    if (code.size() < 2 || !isLetter(code.at(0)) || !isLetter(code.at(1)))
        return false;
    if (code.size() == 2)
        return true;
    if (code.size() < 5 || code.size() > 7 || (code.at(2) != '-' && code.at(2) != '_'))
        return false;
    return std::all_of(code.begin() + 3, code.end(), isLetterOrDigit);
}

QString InterfaceLanguage::resolve(const QString &langFolder, const QString &code)
{
    // For "zh-cn", Lang_ZH-CN.qm is tried first, then Lang_ZH.qm giving "ZH", else "EN". A
    // two-letter code skips the second test because its language equals the code itself.
    const QString upper = code.toUpper();
    if (!isSafeCode(upper))
        return "EN";
    if (QFileInfo::exists(translationFile(langFolder, "Lang_", upper)))
        return upper;
    const QString language = upper.left(2);
    if (language != upper && QFileInfo::exists(translationFile(langFolder, "Lang_", language)))
        return language;
    return "EN";
}

QString InterfaceLanguage::storedValueAfter(const QString &stored, const QString &applied)
{
    // A stored "zh-CN" with an applied "ZH" gives "ZH-CN", the region keeping its stored case; an
    // applied "PT-BR" replaces the stored value whole.
    const bool region = stored.size() > 2 && (stored.at(2) == '-' || stored.at(2) == '_');
    if (applied.size() == 2 && region)
        return applied + stored.mid(2);
    return applied;
}

QString InterfaceLanguage::startupCode()
{
    const QString stored = storedValue();
    // A one-character or empty value counts as unset; longer values are uppercased but not checked
    // here.
    if (stored.size() > 1)
        return stored.toUpper();
    return QLocale::system().language() == QLocale::Chinese ? "ZH" : "EN";
}

QString InterfaceLanguage::storedValue()
{
    QScopedPointer<QSettings> settings(openSettings());
    return settings->value("Language").toString();
}

void InterfaceLanguage::setStoredValue(const QString &value)
{
    QScopedPointer<QSettings> settings(openSettings());
    MyQtCustom::QCommonUtils::storeSetting(*settings, "Language", value);
}

void InterfaceLanguage::install(const QString &langFolder, const QString &code)
{
    // Created once and kept for the life of the process: installed
    // translators must outlive every text they translate.
    static QTranslator *const translators[3] = {new QTranslator, new QTranslator, new QTranslator};
    // All three are reinstalled in this order on each call; removing each one first keeps a
    // repeated call from installing the same translator twice.
    static const char *const prefixes[3] = {"Qt_", "Lang_Custom_", "Lang_"};
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::removeTranslator(translators[i]);
        // An absent file leaves the translator empty; its texts stay English.
        if (isSafeCode(code))
            translators[i]->load(translationFile(langFolder, prefixes[i], code.toUpper()));
        else
            translators[i]->load(QString());
        QCoreApplication::installTranslator(translators[i]);
    }
}
