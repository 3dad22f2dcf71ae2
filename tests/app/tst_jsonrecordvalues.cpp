/*
 * Tests the free functions that read one top-level value from a JSON record string.
 * GetJsonStringValue and GetJsonItemType return a string or an empty one. GetJsonNumberValue
 * returns a qint64 or 0. The data rows cover duplicate names, wrong value types, malformed input
 * and numbers beyond int range.
 */
#include "timeline/JsonRecord.h"

#include <QtTest>

class JsonRecordValuesTest : public QObject
{
    Q_OBJECT

private slots:
    void strings_data();
    void strings();
    void numbers_data();
    void numbers();
};

void JsonRecordValuesTest::strings_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("record type") << R"({"TYPE":"Delete_Item","ItemID":3})"
                                 << "TYPE"
                                 << "Delete_Item";
    // A member that exists but is not a string gives an empty string.
    QTest::newRow("number is no string") << R"({"TYPE":3})"
                                         << "TYPE"
                                         << "";
    // With duplicate names, the first member that is a string wins. The leading number is passed
    // over, so the result is "second".
    QTest::newRow("first string of that name") << R"({"TYPE":3,"TYPE":"second","TYPE":"third"})"
                                               << "TYPE"
                                               << "second";
    QTest::newRow("names match exactly") << R"({"type":"lower"})"
                                         << "TYPE"
                                         << "";
    QTest::newRow("only the top level") << R"({"Inner":{"TYPE":"deep"}})"
                                        << "TYPE"
                                        << "";
    QTest::newRow("not ascii") << R"({"DefaultText":"字幕 ü"})"
                               << "DefaultText"
                               << "字幕 ü";
    // A record cut off before its closing brace yields nothing, not the value before the break.
    QTest::newRow("not json") << R"({"TYPE":"x")"
                              << "TYPE"
                              << "";
    QTest::newRow("an array") << R"(["TYPE"])"
                              << "TYPE"
                              << "";
    QTest::newRow("empty") << ""
                           << "TYPE"
                           << "";
}

void JsonRecordValuesTest::strings()
{
    QFETCH(QString, json);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QCOMPARE(GetJsonStringValue(json, key), value);
    // For the TYPE key, GetJsonItemType must agree with GetJsonStringValue on every row.
    if (key == "TYPE")
        QCOMPARE(GetJsonItemType(json), value);
}

void JsonRecordValuesTest::numbers_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<qint64>("value");
    // 6000000000 exceeds 32-bit int, so this checks that the value is not narrowed.
    QTest::newRow("beyond 32 bits") << R"({"Duration":6000000000})" << qint64(6000000000);
    QTest::newRow("negative") << R"({"Duration":-1})" << qint64(-1);
    // Fractions truncate toward zero: 2.9 gives 2 and -2.9 gives -2.
    QTest::newRow("fraction truncated") << R"({"Duration":2.9})" << qint64(2);
    QTest::newRow("negative fraction truncated") << R"({"Duration":-2.9})" << qint64(-2);
    // For numbers, unlike strings, the first member of the name decides. Here it is the string
    // "5", so the result is 0, not 7.
    QTest::newRow("first member of the name decides")
        << R"({"Duration":"5","Duration":7})" << qint64(0);
    QTest::newRow("absent") << R"({"Start":7})" << qint64(0);
    QTest::newRow("not json") << "Duration: 7" << qint64(0);
    // 1e300 is beyond qint64 and clamps to the maximum instead of wrapping.
    QTest::newRow("huge saturates")
        << R"({"Duration":1e300})" << std::numeric_limits<qint64>::max();
}

void JsonRecordValuesTest::numbers()
{
    QFETCH(QString, json);
    QFETCH(qint64, value);
    QCOMPARE(GetJsonNumberValue(json, "Duration"), value);
}

// No widgets are used, so a QCoreApplication-only main is enough.
QTEST_GUILESS_MAIN(JsonRecordValuesTest)
#include "tst_jsonrecordvalues.moc"
