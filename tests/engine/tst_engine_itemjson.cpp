/*
 * Tests the JSON form of timeline items and the helpers around it. A base item prints four numeric
 * keys as a multi-line object. A subtitle item nests that printed object as a string under
 * "CBaseContext", next to its own texts. setItem4Json reads a text back into an existing item and
 * leaves any field it cannot read as it was. Item ids come from one counter for the whole program,
 * and several tests install a process-wide duration refresh callback, so the first test must run
 * before any item exists and each callback must be set back to null before the test returns.
 */
#include "engine/CItemBaseInterface.h"
#include "engine/CSubTitleItem.h"
#include "engine/CVideoItem.h"
#include "engine/EngineUtils.h"
#include "engine/ItemJsonCopy.h"
#include "engine/SDKUtils.h"
#include "engine/VDstData.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cjson/cJSON.h>

#include <memory>

using VESDKManager::CItemBaseInterface;
using VESDKManager::CSubTitleItem;
using VESDKManager::CVideoItem;
using VESDKManager::ItemJsonCopy;
using VESDKManager::SDKUtils;

namespace {

// A bare item: the base's own JSON and defaults.
class PlainItem : public CItemBaseInterface
{
};

// The keys of a JSON object in text order, with the type of each value.
QStringList keysInOrder(const std::string &json, QStringList *types = nullptr)
{
    // cJSON is used here instead of QJsonObject because it keeps members in text order and keeps
    // duplicate keys, while QJsonObject sorts its keys and holds each key once.
    QStringList keys;
    cJSON *root = cJSON_Parse(json.c_str());
    // Text that does not parse gives an empty list, so the caller's comparison fails instead of
    // crashing.
    if (!root)
        return keys;
    for (const cJSON *member = root->child; member; member = member->next) {
        keys << QString::fromUtf8(member->string);
        // Types are collected only when a list is passed in; objects, arrays, booleans and null
        // all count as "other".
        if (types)
            *types << (cJSON_IsString(member)   ? "string"
                       : cJSON_IsNumber(member) ? "number"
                                                : "other");
    }
    // The key names were copied into QStrings above, so freeing the whole tree here leaves no
    // dangling pointers.
    cJSON_Delete(root);
    return keys;
}

QJsonObject objectOf(const std::string &json)
{
    // QJsonDocument drops duplicate keys and text order; text that is invalid or not an object
    // gives an empty object, and lookups on it read as 0 or an empty string.
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
}

// An item text whose base objects are given as raw texts (so that a key may
// appear twice in them), followed by string members.
QString itemText(const QStringList &bases, const QList<QPair<QString, QString>> &strings)
{
    // cJSON_AddItemToObject appends without looking for an existing key, so two bases give two
    // "CBaseContext" members. Each base is stored as a string, not parsed, so any duplicate keys
    // written inside it survive as well.
    cJSON *root = cJSON_CreateObject();
    for (const QString &base : bases)
        cJSON_AddItemToObject(root, "CBaseContext", cJSON_CreateString(base.toUtf8().constData()));
    for (const auto &member : strings)
        cJSON_AddItemToObject(root, member.first.toUtf8().constData(),
                              cJSON_CreateString(member.second.toUtf8().constData()));
    // cJSON_Print gives the formatted form in a buffer the caller owns, which is why it is
    // released with cJSON_free once it has been copied.
    char *printed = cJSON_Print(root);
    const QString text = QString::fromUtf8(printed);
    cJSON_free(printed);
    cJSON_Delete(root);
    return text;
}

// Counts the calls made through the duration refresh callback; each test resets it right after
// installing recordRefresh.
int g_refreshCount = 0;
// Returns 7 so that a test can see a setter pass the callback's result through:
// setTimeLineStartPos returns 7 while this is installed and 0 once the callback is cleared.
int recordRefresh()
{
    ++g_refreshCount;
    return 7;
}

} // namespace

// QtTest runs the private slots in declaration order, and a slot with a matching _data slot runs
// once per row. The order matters because the id test relies on running first.
class tst_EngineItemJson : public QObject
{
    Q_OBJECT

private slots:
    void idsStartAtOneAndFollowEachOther();
    void defaults();
    void activeAtBothEnds();
    void baseObjectKeys();
    void baseRoundTrip();
    void baseReading_data();
    void baseReading();
    void settersRefreshDuration();
    void subtitleObjectKeys();
    void subtitleRoundTrip();
    void subtitleReading_data();
    void subtitleReading();
    void mediaInfoObjectKeys();
    void mediaInfoRoundTrip();
    void mediaInfoReading_data();
    void mediaInfoReading();
    void mediaType_data();
    void mediaType();
    void kindNamedTwiceOrOtherwiseIsRefused_data();
    void kindNamedTwiceOrOtherwiseIsRefused();
    void timesOnlyFromAnItemText_data();
    void timesOnlyFromAnItemText();
    void copiesKeepTheTextOfTheirMoment();
    void rects();
    void bgraToRgba();
};

// One counter serves every item class: a PlainItem and then a CSubTitleItem get ids 1 and 2, so
// ids are unique across kinds and are not counted per class.
void tst_EngineItemJson::idsStartAtOneAndFollowEachOther()
{
    // Must stay the first test: no item exists before it in this program.
    PlainItem first;
    CSubTitleItem second(0);
    QCOMPARE(first.id, int64_t(1));
    QCOMPARE(second.id, int64_t(2));
}

// Checks the state of a freshly built item. A subtitle item reports kind 2 and ignores
// setFileName. Init stores the format pointer and marks the item as inited; UnInit clears only
// that mark and leaves DstData pointing at the same block.
void tst_EngineItemJson::defaults()
{
    PlainItem item;
    QCOMPARE(item.TimeLineStartPos.load(), int64_t(0));
    QCOMPARE(item.TimeLineEndPos.load(), int64_t(0));
    QCOMPARE(item.ShowIndex, 0);
    QVERIFY(!item.isInited());
    QVERIFY(!item.getOwnerList());
    QCOMPARE(item.getMediaDuration(), int64_t(0));
    QCOMPARE(item.getFileName(), std::string());
    QVERIFY(!item.IsEOF());

    CSubTitleItem subtitle(0);
    QCOMPARE(subtitle.MediaType, 2);
    QVERIFY(subtitle.text.empty() && subtitle.transtate_text.empty());
    QVERIFY(subtitle.transtate_lang.empty());
    QVERIFY(!subtitle.TestMode);
    QVERIFY(subtitle.CacheImage.isNull());
    // This is the null rectangle a default QRect holds: from (0,0) to (-1,-1), width and height 0.
    QCOMPARE(subtitle.CacheRect, QRect(QPoint(0, 0), QPoint(-1, -1)));
    QVERIFY(!subtitle.isInited());
    subtitle.setFileName("ignored");
    QCOMPARE(subtitle.getFileName(), std::string());

    VESDKManager::VDstData block;
    VESDKManager::VDstData *format = &block;
    subtitle.Init(format, 1);
    QVERIFY(subtitle.isInited());
    QCOMPARE(subtitle.DstData, format);
    subtitle.UnInit();
    QVERIFY(!subtitle.isInited());
    QCOMPARE(subtitle.DstData, format);
}

// isActiveAt is inclusive at both ends. With start 1000000 and end 2000000 it is true at exactly
// 1000000 and at exactly 2000000, and false one microsecond outside either end.
void tst_EngineItemJson::activeAtBothEnds()
{
    PlainItem item;
    item.setTimeLineEndPos(2000000);
    item.setTimeLineStartPos(1000000);
    QVERIFY(!item.isActiveAt(999999));
    QVERIFY(item.isActiveAt(1000000));
    QVERIFY(item.isActiveAt(2000000));
    QVERIFY(!item.isActiveAt(2000001));
}

void tst_EngineItemJson::baseObjectKeys()
{
    PlainItem item;
    QStringList types;
    // Index is the key that carries ShowIndex, as baseRoundTrip shows with the value 3.
    QCOMPARE(keysInOrder(item.getItem4Json(), &types),
             (QStringList{"MediaType", "TimeLineStartPos", "TimeLineEndPos", "Index"}));
    QCOMPARE(types, (QStringList{"number", "number", "number", "number"}));
    // Formatted (multi-line) print.
    QVERIFY(item.getItem4Json().find('\n') != std::string::npos);
}

void tst_EngineItemJson::baseRoundTrip()
{
    PlainItem item;
    item.MediaType = 2;
    // 9000000000 is above both 2^31 and 2^32, so a time stored or read through 32 bits would come
    // back wrong. A JSON number is a double, which holds integers exactly up to 2^53.
    item.setTimeLineEndPos(9000000000LL); // beyond 2^31 and 2^32
    item.setTimeLineStartPos(-5);
    item.setShowIndex(3);

    PlainItem fresh;
    QVERIFY(fresh.setItem4Json(item.getItem4Json()));
    QCOMPARE(fresh.MediaType, 2);
    QCOMPARE(fresh.TimeLineStartPos.load(), int64_t(-5));
    QCOMPARE(fresh.TimeLineEndPos.load(), int64_t(9000000000LL));
    QCOMPARE(fresh.ShowIndex, 3);
    // Reading a text does not carry the id over: fresh keeps the id it was given when it was
    // built.
    QVERIFY(fresh.id != item.id);
}

void tst_EngineItemJson::baseReading_data()
{
    // Every row starts from an item at start 10, end 20, index 1; the expected columns show which
    // of these a row changes.
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<int>("index");

    // The item starts as start 10, end 20, index 1.
    QTest::newRow("fraction truncated")
        << R"({"TimeLineStartPos": 2500000.9})" << true << qint64(2500000) << qint64(20) << 1;
    // Truncation goes toward zero, so -2.9 becomes -2 and not -3.
    QTest::newRow("negative fraction toward zero")
        << R"({"TimeLineStartPos": -2.9})" << true << qint64(-2) << qint64(20) << 1;
    QTest::newRow("large end from the double")
        << R"({"TimeLineEndPos": 9000000000})" << true << qint64(10) << qint64(9000000000) << 1;
    // A key that appears twice is not refused in a bare base object: the later value, 5, is taken.
    QTest::newRow("later key wins")
        << R"({"Index": 4, "Index": 5})" << true << qint64(10) << qint64(20) << 5;
    // Keys must match exactly in case; lowercase names are ignored, and the text is still
    // accepted.
    QTest::newRow("key case matters")
        << R"({"index": 4, "timelinestartpos": 1})" << true << qint64(10) << qint64(20) << 1;
    QTest::newRow("empty object") << "{}" << true << qint64(10) << qint64(20) << 1;
    // A string where a number belongs is skipped, and the text as a whole is still accepted.
    QTest::newRow("not a number") << R"({"Index": "4"})" << true << qint64(10) << qint64(20) << 1;
    // The missing closing brace makes parsing fail, so the call returns false and all three fields
    // keep their starting values.
    QTest::newRow("not JSON") << "{\"Index\": 4" << false << qint64(10) << qint64(20) << 1;
    QTest::newRow("empty text") << "" << false << qint64(10) << qint64(20) << 1;
    // 1e30 is outside the range of qint64; the end is clamped to the largest qint64 value and does
    // not wrap.
    QTest::newRow("huge number saturates") << R"({"TimeLineEndPos": 1e30})" << true << qint64(10)
                                           << qint64(std::numeric_limits<qint64>::max()) << 1;
}

void tst_EngineItemJson::baseReading()
{
    QFETCH(QString, json);
    QFETCH(bool, accepted);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(int, index);

    PlainItem item;
    item.setTimeLineStartPos(10);
    item.setTimeLineEndPos(20);
    item.setShowIndex(1);
    // The return value tells whether the text was taken at all; the comparisons that follow show
    // which fields were changed.
    QCOMPARE(item.setItem4Json(json.toStdString()), accepted);
    QCOMPARE(item.TimeLineStartPos.load(), start);
    QCOMPARE(item.TimeLineEndPos.load(), end);
    QCOMPARE(item.ShowIndex, index);
}

void tst_EngineItemJson::settersRefreshDuration()
{
    // With the callback installed, each time setter calls it once and returns its result.
    // setShowIndex and setItem4Json do not call it, which is why the count stays at 2 after both.
    VESDKManager::SetDurationRefreshFunction(recordRefresh);
    g_refreshCount = 0;
    PlainItem item;
    QCOMPARE(item.setTimeLineStartPos(5), 7);
    QCOMPARE(item.setTimeLineEndPos(6), 7);
    QCOMPARE(g_refreshCount, 2);
    item.setShowIndex(2);
    QVERIFY(item.setItem4Json(R"({"TimeLineStartPos": 1})"));
    QCOMPARE(g_refreshCount, 2);
    // Clears the process-wide callback so that later tests do not count into this one; after that
    // the setter returns 0.
    VESDKManager::SetDurationRefreshFunction(nullptr);
    QCOMPARE(item.setTimeLineStartPos(5), 0);
}

void tst_EngineItemJson::subtitleObjectKeys()
{
    CSubTitleItem item(0);
    item.text = "Hello";
    QStringList types;
    const std::string json = item.getItem4Json();
    // The subtitle's own members come after the base in a fixed order, and all four values are
    // strings.
    QCOMPARE(keysInOrder(json, &types),
             (QStringList{"CBaseContext", "text", "transtate_text", "transtate_lang"}));
    QCOMPARE(types, (QStringList{"string", "string", "string", "string"}));
    // The base object is a printed JSON text of its own.
    const QJsonObject base =
        objectOf(objectOf(json).value("CBaseContext").toString().toStdString());
    QCOMPARE(base.value("MediaType").toInt(), 2);
}

void tst_EngineItemJson::subtitleRoundTrip()
{
    CSubTitleItem item(0);
    // The text mixes a newline, quotes and multi-byte UTF-8 sequences, so it checks escaping and
    // decoding both ways.
    item.text = "Zwei\nZeilen \xe2\x80\x94 \"quoted\" \xe4\xb8\xad\xe6\x96\x87";
    item.transtate_text = "Two\nlines";
    item.transtate_lang = "en";
    item.setTimeLineEndPos(7200000000LL);
    item.setTimeLineStartPos(3600000000LL);
    item.setShowIndex(9);

    CSubTitleItem fresh(0);
    QVERIFY(fresh.setItem4Json(item.getItem4Json()));
    QCOMPARE(fresh.text, item.text);
    QCOMPARE(fresh.transtate_text, item.transtate_text);
    QCOMPARE(fresh.transtate_lang, item.transtate_lang);
    QCOMPARE(fresh.TimeLineStartPos.load(), int64_t(3600000000LL));
    QCOMPARE(fresh.TimeLineEndPos.load(), int64_t(7200000000LL));
    QCOMPARE(fresh.ShowIndex, 9);
    QCOMPARE(fresh.MediaType, 2);
    // Printing the read copy gives byte-for-byte the same text, so a round trip neither loses nor
    // reorders anything.
    QCOMPARE(fresh.getItem4Json(), item.getItem4Json());
}

void tst_EngineItemJson::subtitleReading_data()
{
    // Every row starts from text "old" and translation "alt". These texts have no "CBaseContext",
    // so only the subtitle's own members are read.
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("translation");

    // The item starts with text "old" and translation "alt".
    QTest::newRow("empty object") << "{}" << true << "old"
                                  << "alt";
    QTest::newRow("not JSON") << "text" << false << "old"
                              << "alt";
    // A number under "text" is skipped, and the text as a whole is still accepted.
    QTest::newRow("number under text") << R"({"text": 5})" << true << "old"
                                       << "alt";
    // A duplicated "text" key is taken in order, so "b" wins.
    QTest::newRow("later key wins") << R"({"text": "a", "text": "b"})" << true << "b"
                                    << "alt";
    QTest::newRow("key case matters") << R"({"Text": "a"})" << true << "old"
                                      << "alt";
    // A member that is missing leaves its field alone: only the translation changes here.
    QTest::newRow("translation only") << R"({"transtate_text": "t"})" << true << "old"
                                      << "t";
    // An empty string is a real value and overwrites "old" and "alt".
    QTest::newRow("empty strings are values")
        << R"({"text": "", "transtate_text": ""})" << true << ""
        << "";
}

void tst_EngineItemJson::subtitleReading()
{
    QFETCH(QString, json);
    QFETCH(bool, accepted);
    QFETCH(QString, text);
    QFETCH(QString, translation);

    CSubTitleItem item(0);
    item.text = "old";
    item.transtate_text = "alt";
    QCOMPARE(item.setItem4Json(json.toStdString()), accepted);
    QCOMPARE(QString::fromStdString(item.text), text);
    QCOMPARE(QString::fromStdString(item.transtate_text), translation);
}

void tst_EngineItemJson::mediaInfoObjectKeys()
{
    VESDKManager::VACoderINFO info;
    QStringList types;
    // Fifteen keys come out in a fixed order; the codec name text is not among them.
    const QStringList keys = keysInOrder(SDKUtils::GetJson_VACoderINFO(&info), &types);
    QCOMPARE(keys, (QStringList{"Duration", "Seekable", "bVideoStream", "VideoFormat", "Width",
                                "Height", "FrameRateNum", "FrameRateDen", "bAudioStream",
                                "AudioFormat", "SampleRate", "nChannel", "BitsPerSample",
                                "VideoBitRate", "AudioBitRate"}));
    // Every value is numeric, because the number of "number" types equals the number of keys.
    QCOMPARE(types.count("number"), keys.size());
}

void tst_EngineItemJson::mediaInfoRoundTrip()
{
    VESDKManager::VACoderINFO info;
    // Duration and VideoBitRate are both above 2^32, so they must travel as 64-bit values.
    info.Duration = 9000000000LL;
    info.Seekable = 1;
    info.bVideoStream = 1;
    info.VideoFormat = 27;
    info.VideoBitRate = 12000000000LL;
    info.Width = 1920;
    info.Height = 1080;
    info.FrameRateNum = 30000;
    info.FrameRateDen = 1001;
    info.VideoCodecName = "h264";
    info.bAudioStream = 1;
    info.AudioFormat = 86018;
    info.AudioBitRate = 128000;
    info.SampleRate = 48000;
    info.nChannel = 2;
    info.BitsPerSample = 16;

    VESDKManager::VACoderINFO back;
    // SetJson_VACoderINFO returns 0 here for a text it has just printed itself.
    QCOMPARE(SDKUtils::SetJson_VACoderINFO(&back, SDKUtils::GetJson_VACoderINFO(&info)), 0);
    QCOMPARE(back.Duration, info.Duration);
    QCOMPARE(back.Seekable, info.Seekable);
    QCOMPARE(back.bVideoStream, info.bVideoStream);
    QCOMPARE(back.VideoFormat, info.VideoFormat);
    QCOMPARE(back.VideoBitRate, info.VideoBitRate);
    QCOMPARE(back.Width, info.Width);
    QCOMPARE(back.Height, info.Height);
    QCOMPARE(back.FrameRateNum, info.FrameRateNum);
    QCOMPARE(back.FrameRateDen, info.FrameRateDen);
    QCOMPARE(back.bAudioStream, info.bAudioStream);
    QCOMPARE(back.AudioFormat, info.AudioFormat);
    QCOMPARE(back.AudioBitRate, info.AudioBitRate);
    QCOMPARE(back.SampleRate, info.SampleRate);
    QCOMPARE(back.nChannel, info.nChannel);
    QCOMPARE(back.BitsPerSample, info.BitsPerSample);
    // Texts are not part of the object.
    QCOMPARE(back.VideoCodecName, std::string());
}

void tst_EngineItemJson::mediaInfoReading_data()
{
    // Each row starts from 640 x 480 and 5000000. SetJson_VACoderINFO returns 0 for every row,
    // including text that is not JSON, and fields it cannot read keep their values.
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<qint64>("duration");

    // The record starts as 640 x 480, 5 s.
    QTest::newRow("fraction truncated") << R"({"Width": 1920.7})" << 1920 << 480 << qint64(5000000);
    // A 9000000000 duration read back from the double keeps all 64 bits.
    QTest::newRow("long duration")
        << R"({"Duration": 9000000000})" << 640 << 480 << qint64(9000000000);
    // Keys are matched in exact case, so lowercase "width" is ignored, and so is a key the record
    // does not have.
    QTest::newRow("other keys ignored")
        << R"({"width": 1, "Extra": 2})" << 640 << 480 << qint64(5000000);
    QTest::newRow("not JSON") << R"({"Width": 1)" << 640 << 480 << qint64(5000000);
    // A string holding digits is not converted into a number.
    QTest::newRow("string value ignored")
        << R"({"Height": "720"})" << 640 << 480 << qint64(5000000);
}

void tst_EngineItemJson::mediaInfoReading()
{
    QFETCH(QString, json);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(qint64, duration);

    VESDKManager::VACoderINFO info;
    info.Width = 640;
    info.Height = 480;
    info.Duration = 5000000;
    // No row names SampleRate, so it must come through at 44100, which shows that fields not in
    // the text are left alone.
    info.SampleRate = 44100;
    QCOMPARE(SDKUtils::SetJson_VACoderINFO(&info, json.toStdString()), 0);
    QCOMPARE(info.Width, width);
    QCOMPARE(info.Height, height);
    QCOMPARE(info.Duration, duration);
    QCOMPARE(info.SampleRate, 44100);
}

void tst_EngineItemJson::mediaType_data()
{
    // GetJson_MediaType reads the kind from the item's "CBaseContext" string; GetJson_MediaType2
    // reads "MediaType" from a bare base object. Each returns -1 where the shape it expects is
    // missing or where the kind is named more than once.
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("baseKind");

    CSubTitleItem subtitle(0);
    PlainItem media;
    media.MediaType = 0;
    // Builds a media item text by hand: a base object of kind 0 printed into "CBaseContext", plus
    // a FileName member.
    cJSON *mediaObject = cJSON_CreateObject();
    cJSON_AddStringToObject(mediaObject, "CBaseContext", media.getItem4Json().c_str());
    cJSON_AddStringToObject(mediaObject, "FileName", "/tmp/a.mp4");
    char *printed = cJSON_Print(mediaObject);
    const QString mediaJson = QString::fromUtf8(printed);
    cJSON_free(printed);
    cJSON_Delete(mediaObject);

    // A full item has no top-level "MediaType", so the bare lookup gives -1 for it.
    QTest::newRow("subtitle item") << QString::fromStdString(subtitle.getItem4Json()) << 2 << -1;
    QTest::newRow("media item") << mediaJson << 0 << -1;
    QTest::newRow("base value not a string") << R"({"CBaseContext": 5})" << -1 << -1;
    QTest::newRow("base object alone") << R"({"MediaType": 2})" << -1 << 2;
    // A fractional kind is truncated, so 2.9 reads as 2.
    QTest::newRow("base object truncated kind") << R"({"MediaType": 2.9})" << -1 << 2;
    QTest::newRow("empty object") << "{}" << -1 << -1;
    QTest::newRow("not JSON") << "MediaType" << -1 << -1;
    QTest::newRow("nested text not JSON") << R"({"CBaseContext": "{"})" << -1 << -1;
    QTest::newRow("nested text without kind")
        << R"({"CBaseContext": "{\"Index\": 1}"})" << -1 << -1;
    // A "CBaseContext" that is not a string is passed over, and the string one after it supplies
    // the kind 2.
    QTest::newRow("first string base counts")
        << R"({"CBaseContext": 1, "CBaseContext": "{\"MediaType\": 2}"})" << 2 << -1;
    // A kind written twice inside one base refuses the text, even though both entries are valid
    // kinds.
    QTest::newRow("kind twice in the base")
        << itemText({R"({"MediaType": 0, "MediaType": 2})"}, {}) << -1 << -1;
    QTest::newRow("base object naming its kind twice")
        << R"({"MediaType": 2, "MediaType": 2})" << -1 << -1;
    // A kind in each of two bases gives -1, even though the first base alone would read as 0.
    QTest::newRow("kind in two bases")
        << itemText({R"({"MediaType": 0})", R"({"MediaType": 2})"}, {}) << -1 << -1;
    // When the first string base has no kind, a kind in a later base is not used, and the result
    // is -1.
    QTest::newRow("kind only in the second base")
        << itemText({R"({"Index": 1})", R"({"MediaType": 2})"}, {}) << -1 << -1;
}

void tst_EngineItemJson::mediaType()
{
    QFETCH(QString, json);
    QFETCH(int, kind);
    QFETCH(int, baseKind);
    QCOMPARE(SDKUtils::GetJson_MediaType(json.toStdString()), kind);
    QCOMPARE(SDKUtils::GetJson_MediaType2(json.toStdString()), baseKind);
}

// A text whose kind appears twice, or names another class than the item's, is
// refused whole: a media item must never be read as a subtitle line (its file
// would be written into the subtitle text) nor a subtitle as a media item.
void tst_EngineItemJson::kindNamedTwiceOrOtherwiseIsRefused_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("subtitleReads");
    QTest::addColumn<bool>("mediaReads");

    // Every row also carries a file name and a text, so a text that was wrongly accepted would
    // show up in the item's file name or text.
    const QPair<QString, QString> file("FileName", "/private/clip.mp4");
    const QPair<QString, QString> text("text", "Read me");
    QTest::newRow("kind twice, media first")
        << itemText({R"({"MediaType": 0, "MediaType": 2, "TimeLineStartPos": 5})"}, {file, text})
        << -1 << false << false;
    QTest::newRow("kind twice, subtitle first")
        << itemText({R"({"MediaType": 2, "TimeLineStartPos": 5, "MediaType": 0})"}, {file, text})
        << -1 << false << false;
    // Naming the same kind twice is refused as well: the duplication itself is refused, not only
    // disagreement between the two values.
    QTest::newRow("kind twice, the same value")
        << itemText({R"({"MediaType": 2, "MediaType": 2, "TimeLineStartPos": 5})"}, {text}) << -1
        << false << false;
    QTest::newRow("two bases, media first")
        << itemText({R"({"MediaType": 0})", R"({"MediaType": 2, "TimeLineStartPos": 5})"},
                    {file, text})
        << -1 << false << false;
    QTest::newRow("two bases, subtitle first")
        << itemText({R"({"MediaType": 2, "TimeLineStartPos": 5})", R"({"MediaType": 0})"},
                    {file, text})
        << -1 << false << false;
    QTest::newRow("media text") << itemText({R"({"MediaType": 0, "TimeLineStartPos": 5})"}, {file})
                                << 0 << false << true;
    QTest::newRow("subtitle text")
        << itemText({R"({"MediaType": 2, "TimeLineStartPos": 5})"}, {text}) << 2 << true << false;
    // A second base that names no kind does not disturb the first, so the subtitle takes the text.
    QTest::newRow("second base without a kind")
        << itemText({R"({"MediaType": 2})", R"({"TimeLineStartPos": 5})"}, {text}) << 2 << true
        << false;
    // With no kind anywhere, GetJson_MediaType gives -1 and both classes accept the text, each
    // taking the members it knows.
    QTest::newRow("no kind at all")
        << itemText({R"({"TimeLineStartPos": 5})"}, {file, text}) << -1 << true << true;
}

void tst_EngineItemJson::kindNamedTwiceOrOtherwiseIsRefused()
{
    QFETCH(QString, json);
    QFETCH(int, kind);
    QFETCH(bool, subtitleReads);
    QFETCH(bool, mediaReads);
    const std::string text = json.toStdString();
    QCOMPARE(SDKUtils::GetJson_MediaType(text), kind);

    // The subtitle starts with text "before" and start 0, and the CVideoItem starts with an empty
    // file name and start 0, so a refused read leaves exactly these values.
    CSubTitleItem subtitle(0);
    subtitle.text = "before";
    QCOMPARE(subtitle.setItem4Json(text), subtitleReads);
    // The object's own kind stays 2 whatever kind the text names, and the media item likewise
    // stays 0.
    QCOMPARE(subtitle.MediaType, 2);
    // Refused means untouched; read means every field was taken.
    QCOMPARE(subtitle.text, std::string(subtitleReads ? "Read me" : "before"));
    QCOMPARE(subtitle.TimeLineStartPos.load(), int64_t(subtitleReads ? 5 : 0));

    CVideoItem media;
    QCOMPARE(media.setItem4Json(text), mediaReads);
    QCOMPARE(media.MediaType, 0);
    QCOMPARE(media.getFileName(), std::string(mediaReads ? "/private/clip.mp4" : ""));
    QCOMPARE(media.TimeLineStartPos.load(), int64_t(mediaReads ? 5 : 0));
}

void tst_EngineItemJson::timesOnlyFromAnItemText_data()
{
    // Runs the same check once on a subtitle and once on a media item.
    QTest::addColumn<bool>("subtitle");
    QTest::newRow("subtitle") << true;
    QTest::newRow("media item") << false;
}

// An undo of a move or a trim hands the item its text from before the edit:
// the item takes the times from it, and keeps everything else it has now.
void tst_EngineItemJson::timesOnlyFromAnItemText()
{
    QFETCH(bool, subtitle);
    std::unique_ptr<CItemBaseInterface> before;
    std::unique_ptr<CItemBaseInterface> item;
    std::unique_ptr<CItemBaseInterface> otherKind;
    if (subtitle) {
        auto *old = new CSubTitleItem(0);
        old->setText("Old words");
        old->setTranslation("Viejo", "es");
        auto *now = new CSubTitleItem(0);
        now->setText("Typed since");
        now->setTranslation("Escrito", "pt");
        before.reset(old);
        item.reset(now);
        // otherKind is always the opposite class, so its text names the other kind.
        otherKind.reset(new CVideoItem);
    } else {
        auto *old = new CVideoItem;
        old->setFileName("/old.mp4");
        old->setMediaMinPos(1000);
        old->setMediaMaxPos(9000000);
        // The old media item also gets a played range and disabled tracks, so the test can see
        // which of these setTimes4Json takes over.
        old->setMediaDisable(1, 1);
        auto *now = new CVideoItem;
        now->setFileName("/now.mp4");
        before.reset(old);
        item.reset(now);
        otherKind.reset(new CSubTitleItem(0));
    }
    before->setTimeLineStartPos(1000000);
    before->setTimeLineEndPos(2500000);
    // The old ShowIndex of 4 is not taken over: the item keeps 0.
    before->setShowIndex(4);
    item->setTimeLineStartPos(5000000);
    item->setTimeLineEndPos(8000000);
    otherKind->setTimeLineEndPos(9000000);
    // This snapshot proves below that the two refused calls leave the whole item unchanged.
    const std::string kept = item->getItem4Json();

    VESDKManager::SetDurationRefreshFunction(recordRefresh);
    g_refreshCount = 0;
    // A text of the other kind, or none at all, changes nothing.
    QVERIFY(!item->setTimes4Json(otherKind->getItem4Json()));
    QVERIFY(!item->setTimes4Json("times"));
    QCOMPARE(item->getItem4Json(), kept);
    // Only the accepted call calls the refresh callback: one call in total, none for the two
    // refusals.
    QVERIFY(item->setTimes4Json(before->getItem4Json()));
    QCOMPARE(g_refreshCount, 1);
    VESDKManager::SetDurationRefreshFunction(nullptr);

    QCOMPARE(item->TimeLineStartPos.load(), int64_t(1000000));
    QCOMPARE(item->TimeLineEndPos.load(), int64_t(2500000));
    // Index is not a time, so it stays at the item's own value of 0.
    QCOMPARE(item->ShowIndex, 0);
    if (subtitle) {
        const auto *now = static_cast<CSubTitleItem *>(item.get());
        QCOMPARE(now->text, std::string("Typed since"));
        QCOMPARE(now->transtate_text, std::string("Escrito"));
        QCOMPARE(now->transtate_lang, std::string("pt"));
    } else {
        auto *now = static_cast<CVideoItem *>(item.get());
        QCOMPARE(now->getFileName(), std::string("/now.mp4"));
        // The part of the media it plays belongs to its times.
        QCOMPARE(now->getMediaMinPos(), int64_t(1000));
        QCOMPARE(now->getMediaMaxPos(), int64_t(9000000));
        int video = -1;
        int audio = -1;
        now->getMediaDisable(&video, &audio);
        // The disable flags are not taken from the text: the item keeps 0 for both, although the
        // old item had 1 and 1.
        QCOMPARE(video, 0);
        QCOMPARE(audio, 0);
    }
}

void tst_EngineItemJson::copiesKeepTheTextOfTheirMoment()
{
    // A copy is printed later, on another thread, after the editor changed
    // or deleted the item: it gives the text of the moment it was taken.
    auto *subtitle = new CSubTitleItem(0);
    // The fields are assigned directly here rather than through the setters.
    subtitle->TimeLineStartPos = 6600000000LL;
    subtitle->TimeLineEndPos = 6601500000LL;
    subtitle->ShowIndex = 2;
    subtitle->text = "<i>Line</i> \"one\"\n字幕";
    subtitle->transtate_text = "Zeile";
    subtitle->transtate_lang = "de";
    const std::string subtitleText = subtitle->getItem4Json();
    // The copy takes the item's text when it is built; the item is changed and then deleted before
    // the copy is read.
    const ItemJsonCopy subtitleCopy(subtitle);
    subtitle->text = "changed";
    subtitle->TimeLineStartPos = 0;
    delete subtitle;
    QCOMPARE(QByteArray::fromStdString(subtitleCopy.text()),
             QByteArray::fromStdString(subtitleText));

    auto *media = new CVideoItem;
    media->setFileName("/media/film.mp4");
    media->setTimeLineEndPos(9000000000LL);
    const std::string mediaText = media->getItem4Json();
    const ItemJsonCopy mediaCopy(media);
    media->setFileName("/media/other.mp4");
    delete media;
    QCOMPARE(QByteArray::fromStdString(mediaCopy.text()), QByteArray::fromStdString(mediaText));
}

void tst_EngineItemJson::rects()
{
    VESDKManager::MyRect a;
    VESDKManager::MyRect b;
    SDKUtils::SetMyRectValue(a, 0, 0, 1, 1);
    SDKUtils::SetMyRectValue(b, 0.00005f, 0, 1, 1);
    // MyRectEqual accepts a difference of 0.00005 in one coordinate but not 0.001. The overload
    // that takes a rectangle copies all four fields, right included.
    QVERIFY(SDKUtils::MyRectEqual(a, b));
    SDKUtils::SetMyRectValue(b, 0.001f, 0, 1, 1);
    QVERIFY(!SDKUtils::MyRectEqual(a, b));
    SDKUtils::SetMyRectValue(b, a);
    QVERIFY(SDKUtils::MyRectEqual(a, b));
    QCOMPARE(b.right, 1.0f);
}

void tst_EngineItemJson::bgraToRgba()
{
    uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 9};
    // Swaps bytes 0 and 2 of each 4-byte pixel over a two-by-one area: {1,2,3,4,5,6,7,8} becomes
    // {3,2,1,4,7,6,5,8}, and the trailing 9, 9 are past the last pixel and stay unchanged.
    SDKUtils::convertBGRAtoRGBA(pixels, 2, 1);
    const uint8_t expected[] = {3, 2, 1, 4, 7, 6, 5, 8, 9, 9};
    QVERIFY(std::equal(std::begin(pixels), std::end(pixels), std::begin(expected)));
    // A zero or negative dimension changes no bytes at all.
    SDKUtils::convertBGRAtoRGBA(pixels, 0, 5);
    SDKUtils::convertBGRAtoRGBA(pixels, -2, 1);
    QVERIFY(std::equal(std::begin(pixels), std::end(pixels), std::begin(expected)));
}

// Builds a main() with a QCoreApplication and no GUI; the .moc include that follows is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(tst_EngineItemJson)
#include "tst_engine_itemjson.moc"
