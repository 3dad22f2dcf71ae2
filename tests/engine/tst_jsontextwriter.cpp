/*
 * Checks that JsonTextWriter produces exactly the text that cJSON_Print gives, byte for byte. It
 * is tested in two ways: the static print of a whole cJSON tree, and a sequence of beginObject,
 * key, value and end calls that append into a caller's std::string. Each test prints the expected
 * text with the library first and then compares the writer's output to it. Data rows cover tree
 * shapes, escapes, number edge cases, every non-zero byte, and empty or null keys and texts. The
 * last test checks that CSubTitleItem::getItem4Json matches a tree built the same way by the
 * library.
 */
#include "engine/CSubTitleItem.h"
#include "engine/JsonTextWriter.h"

#include <QtTest>

#include <cjson/cJSON.h>

#include <cmath>
#include <limits>

using VESDKManager::CSubTitleItem;
using VESDKManager::JsonTextWriter;

namespace {

// The library's own formatted print: the text every writer must match.
std::string libraryPrint(const cJSON *tree)
{
    // cJSON_Print returns null when it cannot allocate, and that case becomes an empty expected
    // text. The buffer comes from the library's allocator, so it is copied into a std::string
    // before cJSON_free releases it.
    char *printed = cJSON_Print(tree);
    const std::string text = printed ? printed : "";
    cJSON_free(printed);
    return text;
}

} // namespace

// The writer prints what the JSON library prints for the same tree, so files
// and item texts read the same whichever of the two wrote them.
class tst_JsonTextWriter : public QObject
{
    Q_OBJECT

private slots:
    // Each test below compares whole texts, so a mismatch in layout, such as tabs, newlines or
    // separators, fails just as a wrong value does.
    void treesPrintAsTheLibraryPrintsThem_data();
    void treesPrintAsTheLibraryPrintsThem();
    void numbersPrintAsTheLibraryPrintsThem_data();
    void numbersPrintAsTheLibraryPrintsThem();
    void everyByteOfAStringPrintsAsTheLibraryPrintsIt();
    void callsBuildTheSameTextAsATree();
    void emptyAndMissingTextsPrintAsEmptyStrings();
    void subtitleItemTextIsTheLibrarysPrint();
};

void tst_JsonTextWriter::treesPrintAsTheLibraryPrintsThem_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("empty object") << QByteArray("{}");
    QTest::newRow("empty array") << QByteArray("[]");
    // One row holds every scalar kind: both booleans, null, an empty string, zero, a negative
    // number and a fraction.
    QTest::newRow("scalars") << QByteArray("[true, false, null, \"\", 0, -1, 2.5]");
    QTest::newRow("nested") << QByteArray(
        "[{\"a\":1,\"b\":[{\"c\":\"x\"},{}],\"d\":{\"e\":{\"f\":[[],[1,[2]]]}}},[],{}]");
    // Each Item value is a string that itself holds formatted JSON with newlines, tabs and quotes,
    // so the writer must escape the same characters the library escapes.
    QTest::newRow("track lists") << QByteArray(
        "[{\"Index\":0,\"ListID\":100},{\"Index\":1,\"ListID\":10001,\"ItemList\":"
        "[{\"Item\":\"{\\n\\t\\\"text\\\":\\t\\\"a\\\"\\n}\"},{\"Item\":\"b\"}]}]");
    // Short escapes, low control characters, DEL, the slash, quotes and backslashes appear in both
    // a key and a value, so key escaping is checked as well as value escaping.
    QTest::newRow("escapes in keys and values")
        << QByteArray("{\"k\\\"e\\\\y\\n\":\"\\b\\f\\n\\r\\t\\u0001\\u001f\\u007f \\\"/\\\\\"}");
    QTest::newRow("non-ASCII") << QByteArray("{\"字幕\":\"Ünïcödé \\u00e9 \\ud83d\\ude00\"}");
}

void tst_JsonTextWriter::treesPrintAsTheLibraryPrintsThem()
{
    QFETCH(QByteArray, json);
    // The input is parsed first so that both printers read the same tree. A row that fails to
    // parse stops at QVERIFY instead of comparing two empty texts.
    cJSON *tree = cJSON_Parse(json.constData());
    QVERIFY(tree);
    const std::string expected = libraryPrint(tree);
    const std::string printed = JsonTextWriter::print(tree);
    // Both prints read the tree, so it is deleted only after both have run.
    cJSON_Delete(tree);
    QCOMPARE(QByteArray::fromStdString(printed), QByteArray::fromStdString(expected));
}

void tst_JsonTextWriter::numbersPrintAsTheLibraryPrintsThem_data()
{
    QTest::addColumn<double>("number");
    QTest::newRow("zero") << 0.0;
    // The rows probe the places where number printing can diverge: the sign of zero, the int
    // limits and values just past them, the 15, 16 and 17 digit boundaries, tiny and huge
    // exponents, and non-finite values.
    QTest::newRow("negative zero") << -0.0;
    QTest::newRow("one") << 1.0;
    QTest::newRow("int min") << double(std::numeric_limits<int>::min());
    QTest::newRow("int max") << double(std::numeric_limits<int>::max());
    QTest::newRow("past int") << 2147483648.0;
    // 110 minutes is 110 × 60 × 1,000,000 = 6,600,000,000 µs, which is past 32-bit int range.
    // Timeline positions of this size must print unchanged.
    QTest::newRow("110 minutes in microseconds") << 6600000000.0;
    QTest::newRow("six thousand million negative") << -6000000000.0;
    QTest::newRow("15 digits") << 999999999999999.0;
    QTest::newRow("1e15") << 1e15;
    QTest::newRow("16 digits") << 1234567890123456.0;
    // 2^53 + 1 cannot be held in a double, so this literal becomes 9007199254740992 before either
    // printer sees it.
    QTest::newRow("past 2^53") << 9007199254740993.0;
    QTest::newRow("int64 max") << double(std::numeric_limits<qint64>::max());
    QTest::newRow("fraction") << 2.5;
    QTest::newRow("tenth") << 0.1;
    QTest::newRow("small") << 1.5e-7;
    QTest::newRow("large") << 1e300;
    // Infinity and NaN have no JSON form, so whatever text the library chooses, the writer must
    // produce the same.
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
}

void tst_JsonTextWriter::numbersPrintAsTheLibraryPrintsThem()
{
    QFETCH(double, number);
    // The number is wrapped in an object under the key "n" so that the writer's call sequence and
    // the library's tree have the same shape.
    cJSON *tree = cJSON_CreateObject();
    cJSON_AddNumberToObject(tree, "n", number);
    const std::string expected = libraryPrint(tree);
    cJSON_Delete(tree);

    std::string printed;
    JsonTextWriter json(&printed);
    json.beginObject();
    json.key("n");
    json.value(number);
    json.endObject();
    QCOMPARE(QByteArray::fromStdString(printed), QByteArray::fromStdString(expected));
}

void tst_JsonTextWriter::everyByteOfAStringPrintsAsTheLibraryPrintsIt()
{
    // The loop starts at 1 because cJSON_CreateString takes a C string, which would end at a zero
    // byte.
    std::string bytes;
    for (int byte = 1; byte < 256; ++byte)
        bytes.push_back(char(byte));
    cJSON *tree = cJSON_CreateArray();
    cJSON_AddItemToArray(tree, cJSON_CreateString(bytes.c_str()));
    const std::string expected = libraryPrint(tree);
    cJSON_Delete(tree);

    std::string printed;
    JsonTextWriter json(&printed);
    json.beginArray();
    json.value(bytes);
    json.endArray();
    QCOMPARE(QByteArray::fromStdString(printed), QByteArray::fromStdString(expected));
}

void tst_JsonTextWriter::callsBuildTheSameTextAsATree()
{
    // The same two-element array is built both ways. The first element is built from individual
    // calls, and the second is an existing subtree handed to value(const cJSON *).
    cJSON *tree = cJSON_CreateArray();
    cJSON *track = cJSON_CreateObject();
    cJSON_AddNumberToObject(track, "Index", 0);
    cJSON_AddNumberToObject(track, "ListID", 10001);
    cJSON *items = cJSON_AddArrayToObject(track, "ItemList");
    for (const char *text : {"one", "two\n\"quoted\""}) {
        cJSON *entry = cJSON_CreateObject();
        cJSON_AddStringToObject(entry, "Item", text);
        cJSON_AddItemToArray(items, entry);
    }
    cJSON_AddItemToArray(tree, track);
    // Once added to the array, kept is owned by tree. The cJSON_Delete further down frees it, so
    // value(kept) must run before that delete.
    cJSON *kept = cJSON_Parse("{\"Index\":1,\"ListID\":7,\"Other\":[1,{\"x\":null}]}");
    cJSON_AddItemToArray(tree, kept);
    const std::string expected = libraryPrint(tree);

    std::string printed;
    JsonTextWriter json(&printed);
    json.beginArray();
    json.beginObject();
    json.key("Index");
    // Numbers are passed as doubles to match the values cJSON_AddNumberToObject stores.
    json.value(0.0);
    json.key("ListID");
    json.value(10001.0);
    json.key("ItemList");
    json.beginArray();
    for (const char *text : {"one", "two\n\"quoted\""}) {
        json.beginObject();
        json.key("Item");
        json.value(std::string(text));
        json.endObject();
    }
    json.endArray();
    json.endObject();
    json.value(kept);
    json.endArray();
    cJSON_Delete(tree);
    QCOMPARE(QByteArray::fromStdString(printed), QByteArray::fromStdString(expected));
}

void tst_JsonTextWriter::emptyAndMissingTextsPrintAsEmptyStrings()
{
    // Built by hand, as a tree read from outside or an item may leave a key or
    // a text without any characters behind it.
    cJSON *tree = cJSON_CreateObject();
    // A string item whose text is freed and set to null is a state that cJSON_CreateString never
    // produces. It stands in for items that carry no characters.
    cJSON *missingText = cJSON_CreateString("");
    cJSON_free(missingText->valuestring);
    missingText->valuestring = nullptr;
    cJSON_AddItemToObject(tree, "", cJSON_CreateString(""));
    cJSON_AddItemToObject(tree, "missing", missingText);
    // The name is removed only after cJSON_AddItemToObject has set it, which leaves a member of
    // the object with no key at all.
    cJSON *nameless = cJSON_CreateString("x");
    cJSON_AddItemToObject(tree, "nameless", nameless);
    cJSON_free(nameless->string);
    nameless->string = nullptr;
    // The tree form must print the null text and the null key exactly as the library does.
    const std::string fromTree = JsonTextWriter::print(tree);
    QCOMPARE(QByteArray::fromStdString(fromTree), QByteArray::fromStdString(libraryPrint(tree)));
    cJSON_Delete(tree);

    std::string printed;
    JsonTextWriter json(&printed);
    json.beginObject();
    json.key("");
    json.value("");
    // A null key and a null text in the call interface both come out as "", as the expected text
    // below shows. This gives two members with an empty key.
    json.key(nullptr);
    json.value(static_cast<const char *>(nullptr));
    json.key("text");
    json.value(std::string());
    json.endObject();
    // Each member sits on its own line indented by a tab, with a tab after the colon, which is the
    // library's formatted layout.
    QCOMPARE(QByteArray::fromStdString(printed),
             QByteArray("{\n\t\"\":\t\"\",\n\t\"\":\t\"\",\n\t\"text\":\t\"\"\n}"));
    // The library reads it back.
    cJSON *read = cJSON_Parse(printed.c_str());
    QVERIFY(read);
    // The lookup by "text" finds the last member despite the repeated empty keys ahead of it, and
    // reads back a zero-length string.
    QCOMPARE(QByteArray(cJSON_GetObjectItem(read, "text")->valuestring), QByteArray());
    cJSON_Delete(read);
}

void tst_JsonTextWriter::subtitleItemTextIsTheLibrarysPrint()
{
    CSubTitleItem item(0);
    // 6600000000 and 6601500000 are past int range, so the item's positions must reach the text at
    // full precision.
    item.TimeLineStartPos = 6600000000LL;
    item.TimeLineEndPos = 6601500000LL;
    item.ShowIndex = 3;
    item.text = "Line \"one\"\nsecond\tline 字幕";
    item.transtate_text = "Zeile";
    item.transtate_lang = "de";

    // The expected item text holds the base fields printed as their own formatted object and
    // stored as a string under CBaseContext. The inner JSON therefore appears escaped inside the
    // outer text. MediaType 2 and Index 3 come from the subtitle kind and ShowIndex.
    cJSON *base = cJSON_CreateObject();
    cJSON_AddNumberToObject(base, "MediaType", 2);
    cJSON_AddNumberToObject(base, "TimeLineStartPos", 6600000000.0);
    cJSON_AddNumberToObject(base, "TimeLineEndPos", 6601500000.0);
    cJSON_AddNumberToObject(base, "Index", 3);
    cJSON *tree = cJSON_CreateObject();
    cJSON_AddStringToObject(tree, "CBaseContext", libraryPrint(base).c_str());
    cJSON_AddStringToObject(tree, "text", item.text.c_str());
    cJSON_AddStringToObject(tree, "transtate_text", "Zeile");
    cJSON_AddStringToObject(tree, "transtate_lang", "de");
    const std::string expected = libraryPrint(tree);
    cJSON_Delete(tree);
    cJSON_Delete(base);
    QCOMPARE(QByteArray::fromStdString(item.getItem4Json()), QByteArray::fromStdString(expected));
}

// This runs the test class with a core application and no GUI.
QTEST_GUILESS_MAIN(tst_JsonTextWriter)
#include "tst_jsontextwriter.moc"
