/*
 * Qt Test checks for reading profiles from INI files into ProfileItemData, saving them back,
 * renaming them, fingerprinting them and drawing their icons. Each test writes an INI file into
 * one temporary folder with writeIni, reads it with readProfileIni or saves it with
 * writeProfileIni, then compares what was read, saved or fingerprinted. The styleField and
 * scriptInfoField lookups turn a field name into its value, so data tables can list fields as
 * text. Files in the folder are shared by all rows of a test, so rows that need a clean start
 * remove theirs first. After every test the style holder is emptied again.
 */
#include "engine/CLibAssConvert.h"
#include "style/ProfileIni.h"
#include "style/ProfileItemData.h"
#include "style/StyleHolderAccess.h"
#include "StyleTestFiles.h"
#include "TestSupport.h"

#include <QFontDatabase>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using VESDKManager::ScriptInfo;
using VESDKManager::V4Style;

namespace {

using StyleTestFiles::Entries;
using StyleTestFiles::pngDataUrl;
using StyleTestFiles::writeIni;

// Returns an empty array when the file cannot be opened, so comparing against a missing file fails
// rather than aborting the test.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Turns the std::string fields of V4Style and ScriptInfo into QString so QCOMPARE can print and
// compare them with Qt values.
QString text(const std::string &value)
{
    return QString::fromStdString(value);
}

// Every field of a style, by name, so tables can name the field they check.
QVariant styleField(const V4Style &style, const QString &field)
{
    // The map is rebuilt on every call and each lambda captures the style by reference, so a value
    // is read only when its name is asked for.
    const QMap<QString, std::function<QVariant()>> fields{
        {"Name", [&] { return text(style.Name); }},
        {"FontName", [&] { return text(style.Fontname); }},
        {"Fontsize", [&] { return style.Fontsize; }},
        {"PrimaryColour", [&] { return text(style.PrimaryColour); }},
        {"SecondaryColour", [&] { return text(style.SecondaryColour); }},
        {"OutlineColour", [&] { return text(style.OutlineColour); }},
        {"BackColour", [&] { return text(style.BackColour); }},
        {"Bold", [&] { return style.Bold; }},
        {"Italic", [&] { return style.Italic; }},
        {"Underline", [&] { return style.Underline; }},
        {"Strikeout", [&] { return style.StrikeOut; }},
        {"ScaleX", [&] { return style.ScaleX; }},
        {"ScaleY", [&] { return style.ScaleY; }},
        {"Spacing", [&] { return style.Spacing; }},
        {"Angle", [&] { return style.Angle; }},
        {"BorderStyle", [&] { return style.BorderStyle; }},
        {"Outline", [&] { return style.Outline; }},
        {"Shadow", [&] { return style.Shadow; }},
        {"Alignment", [&] { return style.Alignment; }},
        {"MarginL", [&] { return style.MarginL; }},
        {"MarginR", [&] { return style.MarginR; }},
        {"MarginV", [&] { return style.MarginV; }},
        {"Encoding", [&] { return style.Encoding; }},
    };
    // An unknown field name gives an invalid QVariant, so a misspelt name in a data table fails
    // its comparison instead of crashing.
    return fields.value(field, [] { return QVariant(); })();
}

// Same lookup for the script header; a name not listed here yields an invalid QVariant.
QVariant scriptInfoField(const ScriptInfo &info, const QString &field)
{
    // Pictures appear as booleans from isNull(), so the expected value true means that no picture
    // was set or read.
    const QMap<QString, std::function<QVariant()>> fields{
        {"Title", [&] { return text(info.Title); }},
        {"ScriptType", [&] { return text(info.ScriptType); }},
        {"ScaledBorderAndShadow", [&] { return text(info.ScaledBorderAndShadow); }},
        {"Collisions", [&] { return text(info.Collisions); }},
        {"WrapStyle", [&] { return info.WrapStyle; }},
        {"Timer", [&] { return double(info.Timer); }},
        {"OriginalScript", [&] { return text(info.OriginalScript); }},
        {"UpdateDetails", [&] { return text(info.UpdateDetails); }},
        {"BackgroundImage", [&] { return info.BackgroundImage.isNull(); }},
        {"BGHORMode", [&] { return info.BGHORMode; }},
        {"BGHORSpec", [&] { return info.BGHORSpec; }},
        {"FrontImageL", [&] { return info.FrontImageL.isNull(); }},
        {"FrontHORMode", [&] { return info.FrontHORMode; }},
        {"FrontHORSpec", [&] { return info.FrontHORSpec; }},
    };
    return fields.value(field, [] { return QVariant(); })();
}

} // namespace

// Each private slot is one test; a slot whose name ends in _data fills the table that the slot of
// the same name runs once per row.
class TestProfileIni : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void newRecordValues_data();
    void newRecordValues();
    void missingFileLeavesRecordAlone();
    void headerOnlyFromKeysThatMayBeRead();
    void isUserFlag_data();
    void isUserFlag();
    void styleNameLists_data();
    void styleNameLists();
    void styleNamesWithCommasRoundTrip_data();
    void styleNamesWithCommasRoundTrip();
    void secondaryColourKeySpelling();
    void colourTexts_data();
    void colourTexts();
    void fontResolution_data();
    void fontResolution();
    void pictures_data();
    void pictures();
    void defaultFingerprint();
    void fingerprintFields_data();
    void fingerprintFields();
    void unmodifiedRecordIsNotSaved();
    void savingRoundTripsAndKeepsForeignKeys();
    void savedFingerprintFollowsSavedContent();
    void unnamedStylesSurviveSaving();
    void failedSaveIsReportedAndChangesNothing();
    void saveOnAFullDiskKeepsTheEarlierFile();
    void renameWritesOnlyTheName();
    void rereadingTheHeldProfileSwapsStylesSafely();
    void iconIsDrawnWithTheProfilesOwnStyle();
    void swappingRedAndBlue();

private:
    // Every test file lives inside the one temporary folder, which QTemporaryDir removes when the
    // test object is destroyed.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

void TestProfileIni::initTestCase()
{
    // Without a usable folder no file can be written, so the whole run stops here.
    QVERIFY(m_dir.isValid());
}

void TestProfileIni::cleanup()
{
    // Runs after every test function, so no test leaves the holder pointing at a record that was a
    // local of that test.
    StyleHolderAccess::handOver(nullptr);
}

void TestProfileIni::newRecordValues_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<bool>("isStyle");
    // A style row is named after its field; the info lambda below prefixes "ScriptInfo " so header
    // rows stay distinct from style rows.
    const auto style = [](const char *field, const QVariant &value) {
        QTest::newRow(field) << QString(field) << value << true;
    };
    const auto info = [](const char *field, const QVariant &value) {
        QTest::newRow(qPrintable(QStringLiteral("ScriptInfo ") + field))
            << QString(field) << value << false;
    };
    // The name DEDO is also what the style read from group "Empty" reports, so a style's name is
    // not taken from its group's name.
    style("Name", "DEDO");
    style("FontName", "Arial");
    style("Fontsize", 50);
    style("PrimaryColour", "&H00FFFFFF");
    style("SecondaryColour", "&H000000FF");
    style("OutlineColour", "&H00000000");
    style("BackColour", "&H00000000");
    style("Bold", 0);
    style("Italic", 0);
    style("Underline", 0);
    style("Strikeout", 0);
    style("ScaleX", 100);
    style("ScaleY", 100);
    style("Spacing", 0);
    style("Angle", 0);
    style("BorderStyle", 1);
    style("Outline", 2);
    style("Shadow", 2);
    style("Alignment", 2);
    style("MarginL", 10);
    style("MarginR", 10);
    style("MarginV", 10);
    style("Encoding", 1);
    info("Title", "Default Advanced SubStation Alpha file");
    info("ScriptType", "v4.00+");
    info("ScaledBorderAndShadow", "No");
    info("Collisions", "Normal");
    info("WrapStyle", 0);
    info("Timer", 100.0);
    info("OriginalScript", "");
    info("UpdateDetails", "");
    info("BackgroundImage", true);
    info("BGHORMode", 0);
    info("BGHORSpec", 0);
    info("FrontImageL", true);
    info("FrontHORMode", 0);
    info("FrontHORSpec", 0);
}

// A new record, a new style and a style read from a group without keys all
// start from the same values.
void TestProfileIni::newRecordValues()
{
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    QFETCH(bool, isStyle);

    const QString file = path("empty-group.ini");
    // Group "Empty" has no keys, and Other is not in the name list, so its font size of 7 must not
    // reach the one style that is read.
    writeIni(file, {{"Main/StyleNames", "Empty"}, {"Other/Fontsize", "7"}});
    ProfileItemData fresh;
    // A fresh record starts with no styles; only reading a file creates them.
    QVERIFY(fresh.styles.empty());
    ProfileItemData read;
    QVERIFY(readProfileIni(&read, file));
    QCOMPARE(int(read.styles.size()), 1);

    if (isStyle) {
        // newStyle hands over a raw pointer; the unique_ptr deletes it when the row ends.
        std::unique_ptr<V4Style> created(ProfileItemData::newStyle());
        QCOMPARE(styleField(*created, field), expected);
        QCOMPARE(styleField(*read.styles.front(), field), expected);
    } else {
        QCOMPARE(scriptInfoField(fresh.scriptInfo, field), expected);
        QCOMPARE(scriptInfoField(read.scriptInfo, field), expected);
    }
}

void TestProfileIni::missingFileLeavesRecordAlone()
{
    ProfileItemData record;
    record.ID = 42;
    record.Name = "kept";
    record.FilePath = "/before";
    // Both a missing file and a folder make the read fail before anything in the record is
    // touched, as the checks below confirm.
    QVERIFY(!readProfileIni(&record, path("no-such-profile.ini")));
    QVERIFY(!readProfileIni(&record, m_dir.path())); // a folder is not a profile file
    QCOMPARE(record.ID, 42);
    QCOMPARE(record.Name, QString("kept"));
    QCOMPARE(record.FilePath, QString("/before"));
    QVERIFY(record.styles.empty());
}

// Timer and ScriptType have no keys; Title follows the profile's name; a file
// that is not INI at all still reads as one default style.
void TestProfileIni::headerOnlyFromKeysThatMayBeRead()
{
    const QString file = path("header.ini");
    // Timer and ScriptType are set here only to show that they are ignored; the key "Original
    // Script" has a blank where the field name has none.
    writeIni(file, {{"Main/Name", "Cinema"},
                    {"Main/Timer", "50"},
                    {"Main/ScriptType", "v4.00"},
                    {"Main/Collisions", "Reverse"},
                    {"Main/WrapStyle", "2"},
                    {"Main/Original Script", "someone"},
                    {"Main/ScaledBorderAndShadow", ""}});
    ProfileItemData record;
    QVERIFY(readProfileIni(&record, file));
    QCOMPARE(text(record.scriptInfo.Title), QString("Cinema"));
    // Both keep their fixed values, 100 and v4.00+, whatever the file says.
    QCOMPARE(record.scriptInfo.Timer, 100.0f);
    QCOMPARE(text(record.scriptInfo.ScriptType), QString("v4.00+"));
    QCOMPARE(text(record.scriptInfo.Collisions), QString("Reverse"));
    QCOMPARE(record.scriptInfo.WrapStyle, 2);
    QCOMPARE(text(record.scriptInfo.OriginalScript), QString("someone"));
    // An empty value keeps the default "No".
    QCOMPARE(text(record.scriptInfo.ScaledBorderAndShadow), QString("No"));

    const QString garbage = path("garbage.ini");
    QFile out(garbage);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // Bytes that are not INI text; the read must still succeed and fall back to defaults.
    out.write("\x01\x02 not an ini file at all \xff\xfe\n[[[");
    out.close();
    ProfileItemData broken;
    QVERIFY(readProfileIni(&broken, garbage));
    QCOMPARE(int(broken.styles.size()), 1);
    QCOMPARE(text(broken.styles.front()->Name), QString("DEDO"));
    QVERIFY(broken.Name.isEmpty());
    // Even a file that yields nothing gets a fingerprint of what was read, a 32-character text.
    QCOMPARE(broken.MD5, profileFingerprint(broken));
    QCOMPARE(broken.MD5.size(), 32);
}

void TestProfileIni::isUserFlag_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("isUser");
    // Only the exact text "1" turns the flag on; "2", empty and non-numeric values all read as
    // off.
    QTest::newRow("1") << "1" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("2") << "2" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("not a number") << "yes" << false;
}

void TestProfileIni::isUserFlag()
{
    QFETCH(QString, value);
    QFETCH(bool, isUser);
    const QString file = path("isuser.ini");
    // Removed first so a key left by the previous row cannot change this one.
    QFile::remove(file);
    writeIni(file, {{"Main/Isuser", value}, {"Main/ID", "7"}});
    ProfileItemData record;
    // The flag starts opposite to the expected value, so the read must set it in both directions
    // rather than leave it alone.
    record.Isuser = !isUser;
    QVERIFY(readProfileIni(&record, file));
    QCOMPARE(record.Isuser, isUser);
    QCOMPARE(record.ID, 7);
}

void TestProfileIni::styleNameLists_data()
{
    QTest::addColumn<QString>("names");
    QTest::addColumn<QList<int>>("sizes");
    // Each group carries its own font size; the keys outside any group have 55.
    QTest::newRow("two groups") << "A,B" << QList<int>{11, 33};
    // Names are split on commas but not trimmed, so "A, B" reads groups A and " B" and finds 11
    // and 22.
    QTest::newRow("blank stays part of the name") << "A, B" << QList<int>{11, 22};
    // A leading comma does not split the list: ",A" is read as one group named ",A", giving 44.
    QTest::newRow("leading comma is one name") << ",A" << QList<int>{44};
    // An empty part reads the keys outside any group, so "A,,B" gives 11, 55 and 33.
    QTest::newRow("empty middle part is the keys outside groups")
        << "A,,B" << QList<int>{11, 55, 33};
    QTest::newRow("one name") << "B" << QList<int>{33};
    // With no name list the record holds one style, taken from the keys outside any group.
    QTest::newRow("missing list reads the keys outside groups") << "" << QList<int>{55};
}

void TestProfileIni::styleNameLists()
{
    QFETCH(QString, names);
    QFETCH(QList<int>, sizes);
    const QString file = path("names.ini");
    QFile::remove(file);
    // Groups " B" and ",A" exist only to show which names the split produces.
    writeIni(file, {{"Main/StyleNames", names},
                    {"A/Fontsize", "11"},
                    {" B/Fontsize", "22"},
                    {"B/Fontsize", "33"},
                    {",A/Fontsize", "44"},
                    {"Fontsize", "55"}});
    ProfileItemData record;
    QVERIFY(readProfileIni(&record, file));
    QList<int> read;
    for (const V4Style *style : record.styles)
        read << style->Fontsize;
    QCOMPARE(read, sizes);
}

void TestProfileIni::styleNamesWithCommasRoundTrip_data()
{
    QTest::addColumn<QStringList>("names");
    // Each row holds names that contain commas, blanks or backslashes, which a plain comma-joined
    // list could not carry back.
    QTest::newRow("comma and blank") << QStringList{"A, B"};
    QTest::newRow("comma name first of two") << QStringList{"A,B", "C"};
    QTest::newRow("leading comma") << QStringList{",lead", "D"};
    QTest::newRow("backslash before a comma") << QStringList{"E\\", "F\\,G"};
}

// A saved profile reads back with the same styles and fingerprint, whatever
// its style names hold.
void TestProfileIni::styleNamesWithCommasRoundTrip()
{
    QFETCH(QStringList, names);
    const QString file = path("comma-names.ini");
    QFile::remove(file);
    ProfileItemData record;
    record.FilePath = file;
    for (int i = 0; i < names.size(); ++i) {
        V4Style *style = ProfileItemData::newStyle();
        style->Name = names.at(i).toStdString();
        // Font sizes 30, 31 and so on mark each style, so the check below also proves that the
        // order survives.
        style->Fontsize = 30 + i;
        record.styles.push_back(style);
    }
    // The record must be marked modified, or writeProfileIni saves nothing.
    record.modified = true;
    QVERIFY(writeProfileIni(&record, false));

    ProfileItemData read;
    QVERIFY(readProfileIni(&read, file));
    QStringList readNames;
    QList<int> readSizes;
    for (const V4Style *style : read.styles) {
        readNames << text(style->Name);
        readSizes << style->Fontsize;
    }
    QCOMPARE(readNames, names);
    QCOMPARE(readSizes.size(), names.size());
    for (int i = 0; i < readSizes.size(); ++i)
        QCOMPARE(readSizes.at(i), 30 + i);
    // The fingerprint stored on save equals both the fingerprint read back and one computed again
    // from the read record.
    QCOMPARE(read.MD5, record.MD5);
    QCOMPARE(profileFingerprint(read), record.MD5);
}

void TestProfileIni::secondaryColourKeySpelling()
{
    const QString file = path("secondary.ini");
    // Both spellings are present with different values; reading must take SecodaryColour.
    writeIni(file, {{"Main/StyleNames", "S"},
                    {"S/Name", "S"},
                    {"S/SecodaryColour", "&H00112233"},
                    {"S/SecondaryColour", "&H00445566"}});
    ProfileItemData record;
    QVERIFY(readProfileIni(&record, file));
    QCOMPARE(text(record.styles.front()->SecondaryColour), QString("&H00112233"));

    record.styles.front()->SecondaryColour = "&H00ABCDEF";
    record.modified = true;
    QVERIFY(writeProfileIni(&record, false));
    QSettings saved(file, QSettings::IniFormat);
    // Saving updates only the SecodaryColour key and leaves SecondaryColour with the value it had
    // in the file.
    QCOMPARE(saved.value("S/SecodaryColour").toString(), QString("&H00ABCDEF"));
    QCOMPARE(saved.value("S/SecondaryColour").toString(), QString("&H00445566"));
}

void TestProfileIni::colourTexts_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("primary");
    // A colour is kept as written only if it is &H followed by exactly eight hexadecimal digits,
    // in either case.
    QTest::newRow("eight digits") << "&H80FF00AA" << "&H80FF00AA";
    QTest::newRow("lower-case digits") << "&H80ff00aa" << "&H80ff00aa";
    // Anything else, for example six digits, nine digits or trailing markup, falls back to the
    // default primary colour &H00FFFFFF.
    QTest::newRow("six digits") << "&HFF00AA" << "&H00FFFFFF";
    QTest::newRow("nine digits") << "&H80FF00AA0" << "&H00FFFFFF";
    QTest::newRow("not hex") << "&H0000000G" << "&H00FFFFFF";
    QTest::newRow("no prefix") << "80FF00AA" << "&H00FFFFFF";
    QTest::newRow("a colour name") << "red" << "&H00FFFFFF";
    QTest::newRow("markup") << "&H00FFFFFF<b>" << "&H00FFFFFF";
}

void TestProfileIni::colourTexts()
{
    QFETCH(QString, value);
    QFETCH(QString, primary);
    const QString file = path("colour.ini");
    QFile::remove(file);
    // Removing the file first keeps each row's single key from mixing with the previous row's.
    writeIni(file, {{"Main/StyleNames", "S"}, {"S/PrimaryColour", value}});
    ProfileItemData record;
    QVERIFY(readProfileIni(&record, file));
    QCOMPARE(text(record.styles.front()->PrimaryColour), primary);
}

void TestProfileIni::fontResolution_data()
{
    QTest::addColumn<QString>("fontName");
    QTest::addColumn<QString>("resolved");
    // The first family Qt reports stands for a font that is surely installed.
    const QString installed = QFontDatabase().families().value(0);
    // A failure in a _data function fails the test, so a system without fonts reports that clearly
    // instead of producing empty rows.
    QVERIFY2(!installed.isEmpty(), "the test needs one installed font family");
    QTest::newRow("first installed family")
        << "No Such Family Qx, " + installed << installed;
    QTest::newRow("none installed gives the first name, trimmed")
        << " No Such Family Qx , Another Missing Qy" << "No Such Family Qx";
    QTest::newRow("a single name stays as read") << "No Such Family Qx" << "No Such Family Qx";
    // A leading comma means the value is not treated as a list and it stays whole, comma included.
    QTest::newRow("leading comma is not a list") << "," + installed << "," + installed;
}

void TestProfileIni::fontResolution()
{
    QFETCH(QString, fontName);
    QFETCH(QString, resolved);
    const QString file = path("font.ini");
    QFile::remove(file);
    writeIni(file, {{"Main/StyleNames", "S"}, {"S/FontName", fontName}});
    ProfileItemData record;
    QVERIFY(readProfileIni(&record, file));
    QCOMPARE(text(record.styles.front()->Fontname), resolved);
}

void TestProfileIni::pictures_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QSize>("size");
    // Pictures up to 4096 pixels on each side are accepted; one pixel more on either side, a
    // payload that is not a PNG, or an empty value leaves no picture.
    QTest::newRow("small") << pngDataUrl(3, 2) << QSize(3, 2);
    QTest::newRow("widest allowed") << pngDataUrl(4096, 1) << QSize(4096, 1);
    QTest::newRow("too wide") << pngDataUrl(4097, 1) << QSize();
    QTest::newRow("too tall") << pngDataUrl(1, 4097) << QSize();
    QTest::newRow("not a picture") << "data:image/png;base64,bm90IGEgcGljdHVyZQ==" << QSize();
    QTest::newRow("empty") << "" << QSize();
}

void TestProfileIni::pictures()
{
    QFETCH(QString, data);
    QFETCH(QSize, size);
    const QString file = path("picture.ini");
    QFile::remove(file);
    // The front picture is given only as DataR, so the left picture must stay empty while the
    // right one follows the same rules as the background.
    writeIni(file, {{"BGImage/Data", data},
                    {"BGImage/HORMode", "1"},
                    {"BGImage/HORSpec", "-12"},
                    {"FrontImage/DataR", data},
                    {"FrontImage/HORMode", "2"}});
    ProfileItemData record;
    QVERIFY(readProfileIni(&record, file));
    const QSize none;
    QCOMPARE(record.scriptInfo.BackgroundImage.isNull() ? none : record.scriptInfo.BackgroundImage.size(),
             size);
    QCOMPARE(record.scriptInfo.FrontImageR.isNull() ? none : record.scriptInfo.FrontImageR.size(),
             size);
    QVERIFY(record.scriptInfo.FrontImageL.isNull());
    // The mode and spec values are read even when the picture is rejected, and a negative spec is
    // kept.
    QCOMPARE(record.scriptInfo.BGHORMode, 1);
    QCOMPARE(record.scriptInfo.BGHORSpec, -12);
    QCOMPARE(record.scriptInfo.FrontHORMode, 2);
}

void TestProfileIni::defaultFingerprint()
{
    ProfileItemData record;
    record.styles.push_back(ProfileItemData::newStyle());
    // The fingerprint of a record holding one default style and nothing else.
    QCOMPARE(profileFingerprint(record), QString("D06425305DEAF6114FEE1D10AEF4B8F2"));

    // A file without an MD5 gets the fingerprint of what was read.
    const QString file = path("default.ini");
    // A file with only a name reads as one default style and gets the same fingerprint, so the
    // name does not enter it.
    writeIni(file, {{"Main/Name", "Plain"}});
    ProfileItemData read;
    QVERIFY(readProfileIni(&read, file));
    QCOMPARE(read.MD5, QString("D06425305DEAF6114FEE1D10AEF4B8F2"));

    // A stored MD5 is taken as it stands.
    writeIni(file, {{"Main/MD5", "0123456789ABCDEF0123456789ABCDEF"}});
    QVERIFY(readProfileIni(&read, file));
    QCOMPARE(read.MD5, QString("0123456789ABCDEF0123456789ABCDEF"));
}

void TestProfileIni::fingerprintFields_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("changes");
    // Profile name, date, header texts, scaled border flag and pictures leave the fingerprint
    // unchanged; wrap style, collisions and every style field change it.
    QTest::newRow("profile name") << "Main/Name" << "Other" << false;
    QTest::newRow("date") << "Main/CreateDate" << "2001-01-01 00:00:00" << false;
    QTest::newRow("scaled border") << "Main/ScaledBorderAndShadow" << "Yes" << false;
    QTest::newRow("icon") << "Main/IconData" << pngDataUrl(2, 2) << false;
    QTest::newRow("header text") << "Main/Original Script" << "someone" << false;
    QTest::newRow("background picture") << "BGImage/Data" << pngDataUrl(2, 2) << false;
    QTest::newRow("wrap style") << "Main/WrapStyle" << "2" << true;
    QTest::newRow("collisions") << "Main/Collisions" << "Reverse" << true;
    QTest::newRow("style name") << "S/Name" << "Other" << true;
    QTest::newRow("font") << "S/FontName" << "Serif" << true;
    QTest::newRow("font size") << "S/Fontsize" << "51" << true;
    QTest::newRow("primary colour") << "S/PrimaryColour" << "&H00FFFFFE" << true;
    // Secondary colour is set through the SecodaryColour key, the spelling the reader takes.
    QTest::newRow("secondary colour") << "S/SecodaryColour" << "&H00FFFFFE" << true;
    QTest::newRow("bold") << "S/Bold" << "1" << true;
    QTest::newRow("alignment") << "S/Alignment" << "8" << true;
    QTest::newRow("vertical margin") << "S/MarginV" << "11" << true;
    QTest::newRow("encoding") << "S/Encoding" << "0" << true;
}

void TestProfileIni::fingerprintFields()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, changes);
    const QString base = path("print-base.ini");
    const QString changed = path("print-changed.ini");
    QFile::remove(base);
    QFile::remove(changed);
    const Entries common{{"Main/StyleNames", "S"}, {"Main/Name", "Base"}};
    writeIni(base, common);
    // The changed file is the base entries plus one key, so any difference in fingerprint comes
    // from that key alone.
    writeIni(changed, Entries(common) << qMakePair(key, value));
    ProfileItemData first;
    ProfileItemData second;
    QVERIFY(readProfileIni(&first, base));
    QVERIFY(readProfileIni(&second, changed));
    QCOMPARE(first.MD5 != second.MD5, changes);
}

void TestProfileIni::unmodifiedRecordIsNotSaved()
{
    const QString file = path("unmodified.ini");
    ProfileItemData record;
    record.FilePath = file;
    record.CreateDate = "2020-02-02 02:02:02";
    record.styles.push_back(ProfileItemData::newStyle());
    // Nothing is marked modified, so the call reports success without creating the file, stamping
    // a date or making an icon, even with true as its second argument.
    QVERIFY(writeProfileIni(&record, true));
    QVERIFY(!QFile::exists(file));
    QCOMPARE(record.CreateDate, QString("2020-02-02 02:02:02"));
    QVERIFY(record.IconData.isEmpty());
}

void TestProfileIni::savingRoundTripsAndKeepsForeignKeys()
{
    const QString file = path("roundtrip.ini");
    const QString picture = pngDataUrl(4, 4);
    writeIni(file, {{"Main/StyleNames", "Old"},
                    {"Main/Name_ZH", "\u9ed8\u8ba4"},
                    {"BGImage/Data", picture},
                    {"BGImage/HORMode", "1"}});
    ProfileItemData record;
    QVERIFY(readProfileIni(&record, file));
    record.ID = 9;
    record.Isuser = true;
    record.Name = "Round \u00e9 trip";
    record.scriptInfo.WrapStyle = 2;
    record.scriptInfo.OriginalTiming = "timing person";
    V4Style *style = record.styles.front();
    style->Name = "Main style";
    style->Fontname = "Liberation Serif";
    style->Fontsize = 37;
    style->PrimaryColour = "&H10203040";
    style->Bold = 1;
    style->StrikeOut = 1;
    style->Alignment = 7;
    style->MarginV = 99;
    V4Style *second = ProfileItemData::newStyle();
    second->Name = "Second";
    second->Outline = 5;
    record.styles.push_back(second);
    record.modified = true;
    // The time before saving, moved back one second to allow for the seconds-only date format.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QVERIFY(writeProfileIni(&record, false));
    // Saving stamps CreateDate with the current time; two seconds of slack cover a change of
    // second during the call.
    QVERIFY(QDateTime::fromString(record.CreateDate, "yyyy-MM-dd HH:mm:ss") >= before.addSecs(-1));
    QVERIFY(!record.modified); // saved: nothing is left to save

    ProfileItemData read;
    QVERIFY(readProfileIni(&read, file));
    QCOMPARE(read.ID, 9);
    QVERIFY(read.Isuser);
    QCOMPARE(read.Name, record.Name);
    QCOMPARE(read.Name_ZH, QString("\u9ed8\u8ba4"));
    QCOMPARE(read.CreateDate, record.CreateDate);
    QCOMPARE(read.MD5, record.MD5);
    QCOMPARE(read.scriptInfo.WrapStyle, 2);
    QCOMPARE(text(read.scriptInfo.OriginalTiming), QString("timing person"));
    QCOMPARE(read.scriptInfo.BackgroundImage.size(), QSize(4, 4));
    QCOMPARE(read.scriptInfo.BGHORMode, 1);
    QCOMPARE(int(read.styles.size()), 2);
    for (const char *field : {"Name", "FontName", "Fontsize", "PrimaryColour", "Bold",
                              "Strikeout", "Alignment", "MarginV", "Outline"}) {
        QCOMPARE(styleField(*read.styles[0], field), styleField(*record.styles[0], field));
        QCOMPARE(styleField(*read.styles[1], field), styleField(*record.styles[1], field));
    }
    QSettings saved(file, QSettings::IniFormat);
    // The saved list is the styles' names joined by commas in record order.
    QCOMPARE(saved.value("Main/StyleNames").toString(), QString("Main style,Second"));
    // Group "Old" was only named in the list and never had keys, so renaming its style leaves no
    // trace of it.
    QVERIFY(saved.contains("Old/Fontsize") == false); // never written, never invented
}

// The fingerprint is taken from what is saved, so an edited profile and its
// copy in a project are recognised as equal.
void TestProfileIni::savedFingerprintFollowsSavedContent()
{
    const QString file = path("print-saved.ini");
    writeIni(file, {{"Main/StyleNames", "S"}});
    ProfileItemData record;
    QVERIFY(readProfileIni(&record, file));
    // The fingerprint as read, before the font size change.
    const QString readPrint = record.MD5;
    record.styles.front()->Fontsize = 64;
    record.modified = true;
    QVERIFY(writeProfileIni(&record, false));
    // Saving recomputes the fingerprint from the new content instead of keeping the value read.
    QVERIFY(record.MD5 != readPrint);
    QCOMPARE(record.MD5, profileFingerprint(record));

    QFile::remove(path("print-saved-copy.ini"));
    QVERIFY(QFile::copy(file, path("print-saved-copy.ini")));
    // Clearing MD5 in the copy forces the reader to compute it from content, which must give the
    // value saving stored.
    writeIni(path("print-saved-copy.ini"), {{"Main/MD5", ""}});
    ProfileItemData recomputed;
    QVERIFY(readProfileIni(&recomputed, path("print-saved-copy.ini")));
    QCOMPARE(recomputed.MD5, record.MD5);
}

void TestProfileIni::unnamedStylesSurviveSaving()
{
    const QString file = path("unnamed.ini");
    ProfileItemData record;
    record.FilePath = file;
    V4Style *first = ProfileItemData::newStyle();
    // A style with no name and no font; saving and reading must still keep it as its own style.
    first->Name.clear();
    first->Fontname.clear();
    first->Fontsize = 21;
    V4Style *second = ProfileItemData::newStyle();
    second->Name = "B";
    second->Fontsize = 22;
    record.styles = {first, second};
    record.modified = true;
    QVERIFY(writeProfileIni(&record, false));

    QSettings saved(file, QSettings::IniFormat);
    // The nameless style is saved under DEDO, so the list has no empty part and its keys stay
    // apart from the keys outside any group.
    QCOMPARE(saved.value("Main/StyleNames").toString(), QString("DEDO,B"));
    ProfileItemData read;
    QVERIFY(readProfileIni(&read, file));
    QCOMPARE(int(read.styles.size()), 2);
    QCOMPARE(read.styles[0]->Fontsize, 21);
    // The empty font name reads back as Arial.
    QCOMPARE(text(read.styles[0]->Fontname), QString("Arial"));
    QCOMPARE(read.styles[1]->Fontsize, 22);
    QCOMPARE(read.MD5, record.MD5);
}

void TestProfileIni::failedSaveIsReportedAndChangesNothing()
{
    // A plain file where the profile's folder should be: nothing can be saved.
    const QString blocker = path("blocker");
    // A plain file where the profile's folder should be, so no file can be created under it.
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    ProfileItemData record;
    record.FilePath = blocker + "/profile.ini";
    record.CreateDate = "2020-02-02 02:02:02";
    record.MD5 = "0123456789ABCDEF0123456789ABCDEF";
    record.styles.push_back(ProfileItemData::newStyle());
    record.modified = true;
    QVERIFY(!writeProfileIni(&record, false));
    // A failed save leaves the date, fingerprint and modified flag as they were, so the record can
    // be saved again later.
    QCOMPARE(record.CreateDate, QString("2020-02-02 02:02:02"));
    QCOMPARE(record.MD5, QString("0123456789ABCDEF0123456789ABCDEF"));
    QVERIFY(!QFile::exists(record.FilePath));
    QVERIFY(record.modified); // still to be saved

    record.FilePath.clear();
    // A record without a file path cannot be saved and reports failure.
    QVERIFY(!writeProfileIni(&record, false));
}

void TestProfileIni::saveOnAFullDiskKeepsTheEarlierFile()
{
    const QString file = path("full.ini");
    // The earlier file whose bytes every failed save below must leave exactly as they are.
    writeIni(file, {{"Main/Name", "Earlier"}, {"Main/CreateDate", "2020-02-02 02:02:02"}});
    const QByteArray earlier = readBytes(file);
    ProfileItemData record;
    QVERIFY(readProfileIni(&record, file));
    // A picture makes the file larger than the 16 KiB a writer may keep back.
    record.IconData = "data:image/png;base64," + QString(30000, QChar('A'));
    record.Name = "Later";
    // Each room is smaller than the file the icon makes; the save must fail for each one and leave
    // the earlier file in place.
    for (int room : {0, 100, 4096, 16384, 20000, 30000}) {
        record.modified = true;
        bool saved = true;
        {
            // The braces end the limit object's scope before the file is compared, and the final
            // save after the loop runs without any limit.
            const TestSupport::FileSizeLimit limit(room);
            QVERIFY(limit.isActive());
            saved = writeProfileIni(&record, false);
        }
        QVERIFY2(!saved, qPrintable(QString("room %1").arg(room)));
        QVERIFY(record.modified);
        QCOMPARE(readBytes(file), earlier);
    }
    // Without a limit the same record saves, and reading it back gives the new name and the full
    // icon.
    QVERIFY(writeProfileIni(&record, false));
    ProfileItemData reread;
    QVERIFY(readProfileIni(&reread, file));
    QCOMPARE(reread.Name, QString("Later"));
    QCOMPARE(reread.IconData, record.IconData);
}

void TestProfileIni::renameWritesOnlyTheName()
{
    const QString file = path("rename.ini");
    writeIni(file, {{"Main/Name", "Before"},
                    {"Main/MD5", "0123456789ABCDEF0123456789ABCDEF"},
                    {"Main/CreateDate", "2020-02-02 02:02:02"}});
    ProfileItemData record;
    QVERIFY(readProfileIni(&record, file));
    record.Name = "After";
    // Only Main/Name is written; the fingerprint and date keys in the file stay, and no style list
    // is added.
    QVERIFY(writeProfileName(&record));
    QSettings saved(file, QSettings::IniFormat);
    // The file is read back as UTF-8 so non-ASCII names would compare correctly.
    saved.setIniCodec("UTF-8");
    QCOMPARE(saved.value("Main/Name").toString(), QString("After"));
    QCOMPARE(saved.value("Main/MD5").toString(), QString("0123456789ABCDEF0123456789ABCDEF"));
    QCOMPARE(saved.value("Main/CreateDate").toString(), QString("2020-02-02 02:02:02"));
    QVERIFY(!saved.contains("Main/StyleNames"));

    record.FilePath = path("gone.ini");
    // Renaming a profile whose file does not exist fails and does not create the file.
    QVERIFY(!writeProfileName(&record));
    QVERIFY(!QFile::exists(record.FilePath));
}

// Reading into the record the holder draws from (a reset) swaps in the new
// styles; the holder keeps pointing at the record and sees the new values.
void TestProfileIni::rereadingTheHeldProfileSwapsStylesSafely()
{
    const QString file = path("held.ini");
    writeIni(file, {{"Main/StyleNames", "S"}, {"S/Fontsize", "30"}});
    ProfileItemData record;
    QVERIFY(readProfileIni(&record, file));
    // From here the holder draws from this record; cleanup empties the holder again.
    StyleHolderAccess::handOver(&record);
    QCOMPARE(StyleHolderAccess::holder()->drawingState().style.Fontsize, 30);

    // Only the font size changes; the style list written before stays in the file, so the reread
    // record still has style S.
    writeIni(file, {{"S/Fontsize", "31"}});
    QVERIFY(readProfileIni(&record, file));
    // The holder still points at the same record after the styles are swapped, and its drawing
    // state shows the new size.
    QVERIFY(StyleHolderAccess::isHeldProfile(&record));
    QCOMPARE(StyleHolderAccess::holder()->drawingState().style.Fontsize, 31);
}

void TestProfileIni::iconIsDrawnWithTheProfilesOwnStyle()
{
    ProfileItemData held;
    // A held profile with a default style, to show that making another profile's icon does not
    // change or release it.
    held.styles.push_back(ProfileItemData::newStyle());
    StyleHolderAccess::handOver(&held);

    // Outline and shadow are zero, so the icon's coloured pixels come only from the fill colour.
    const auto iconOf = [](const char *colour) {
        ProfileItemData record;
        record.ID = 5;
        V4Style *style = ProfileItemData::newStyle();
        style->PrimaryColour = colour;
        style->Outline = 0;
        style->Shadow = 0;
        record.styles.push_back(style);
        makeProfileIcon(&record);
        return record.IconData;
    };
    // ASS colours are written &HAABBGGRR, so this one is red and the next one blue.
    const QString red = iconOf("&H000000FF");
    const QString blue = iconOf("&H00FF0000");
    QVERIFY(red.startsWith("data:image/png;base64,"));
    QVERIFY(red != blue);
    // Making icons for other records left the held profile in place.
    QVERIFY(StyleHolderAccess::isHeldProfile(&held));

    const QImage picture = decodeProfileImage(red);
    QCOMPARE(picture.size(), QSize(160, 80));
    int redPixels = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            // Counts clearly red pixels; more than 50 of the 160 by 80 pixels shows the icon used
            // the record's own colour.
            if (pixel.alpha() > 200 && pixel.red() > 200 && pixel.blue() < 60)
                ++redPixels;
        }
    }
    QVERIFY2(redPixels > 50, qPrintable(QString::number(redPixels)));
}

void TestProfileIni::swappingRedAndBlue()
{
    // Two pixels of four bytes each, width 2 and height 1.
    uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    swapRedBlue(pixels, 2, 1);
    // In each pixel the first and third bytes change places while the second and fourth stay, so
    // 1,2,3,4 becomes 3,2,1,4.
    const uint8_t expected[8] = {3, 2, 1, 4, 7, 6, 5, 8};
    QVERIFY(std::equal(pixels, pixels + 8, expected));
    swapRedBlue(nullptr, 2, 1); // nothing to do, nothing to crash
}

// QTEST_MAIN supplies main, and the moc include provides the meta-object code for a QObject
// declared in this source file.
QTEST_MAIN(TestProfileIni)
#include "tst_profileini.moc"
