/*
 * Checks the text helpers of QCommonUtils against fixed expectations: clock texts built from times
 * counted in microseconds, time stamps parsed back from text, file, disk and speed size texts,
 * version numbers turned into comparable integers, and string, hex and bit-rotation helpers. Each
 * data-driven slot pairs a _data function, which adds columns and named rows, with a slot that
 * fetches one row and compares one call per column. Times are qint64 microseconds throughout, so
 * 3723004000 is 1 h 2 min 3.004 s.
 */
#include "common/QCommonUtils.h"

#include <QtTest>

using MyQtCustom::QCommonUtils;

// Time, size, speed and version texts and the string helpers.
class tst_CommonUtilsText : public QObject
{
    Q_OBJECT

private slots:
    // The three formatters differ only in shape: full h:m:s, the same with milliseconds, and a
    // short form that drops the hour field when it is zero (65.25 s gives "01:05") but keeps it
    // from one hour on.
    void clockTexts_data()
    {
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QString>("hms");
        QTest::addColumn<QString>("withMilliseconds");
        QTest::addColumn<QString>("shortForm");
        QTest::newRow("zero") << 0LL << "00:00:00"
                              << "00:00:00.000"
                              << "00:00";
        QTest::newRow("65.25 s") << 65250000LL << "00:01:05"
                                 << "00:01:05.250"
                                 << "01:05";
        QTest::newRow("1h2m3.004s") << 3723004000LL << "01:02:03"
                                    << "01:02:03.004"
                                    << "01:02:03";
        QTest::newRow("one hour") << 3600000000LL << "01:00:00"
                                  << "01:00:00.000"
                                  << "01:00:00";
        // 216000000000 µs is 60 hours, and the hour field comes out as 00, so hours are expected
        // to wrap at 60; the next row, 61 hours, shows 01.
        QTest::newRow("60 hours wrap") << 216000000000LL << "00:00:00"
                                       << "00:00:00.000"
                                       << "00:00";
        QTest::newRow("61 hours") << 219600000000LL << "01:00:00"
                                  << "01:00:00.000"
                                  << "01:00:00";
        // 999 µs is under one millisecond, so the millisecond field is truncated to 000 rather
        // than rounded.
        QTest::newRow("sub-millisecond") << 999LL << "00:00:00"
                                         << "00:00:00.000"
                                         << "00:00";
        // -61500000 µs is -61.5 s; each field carries its own sign (-1 min, -1 s, -500 ms) instead
        // of one leading minus.
        QTest::newRow("negative") << -61500000LL << "00:-1:-1"
                                  << "00:-1:-1.-500"
                                  << "-1:-1";
    }

    void clockTexts()
    {
        QFETCH(qint64, time);
        QFETCH(QString, hms);
        QFETCH(QString, withMilliseconds);
        QFETCH(QString, shortForm);
        QCOMPARE(QCommonUtils::TimetoString(time), hms);
        QCOMPARE(QCommonUtils::TimetoString2(time), withMilliseconds);
        QCOMPARE(QCommonUtils::TimetoString3(time), shortForm);
    }

    // The field getters wrap hours the same way as the texts: 61 hours in microseconds gives hour
    // 1. QTimetominsecond goes the other way, from a QTime to microseconds.
    void clockFields()
    {
        const qint64 time = 3723004000LL;
        QCOMPARE(QCommonUtils::Timetohour(time), 1);
        QCOMPARE(QCommonUtils::Timetominute(time), 2);
        QCOMPARE(QCommonUtils::Timetosecond(time), 3);
        QCOMPARE(QCommonUtils::Timetohour(219600000000LL), 1);
        QCOMPARE(QCommonUtils::QTimetominsecond(QTime(1, 2, 3, 4)), 3723004000LL);
        QCOMPARE(QCommonUtils::QTimetominsecond(QTime(0, 0)), 0LL);
    }

    // Invalid text, an empty string, three comma parts or four colon fields all give 0 rather than
    // a partial time.
    void stringToTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("time");
        // Both the comma and the point are accepted before the fraction, so one parser reads both
        // subtitle styles.
        QTest::newRow("SRT comma") << "00:01:02,500" << 62500000LL;
        QTest::newRow("VTT point") << "00:01:02.500" << 62500000LL;
        QTest::newRow("spaces inside") << "  1 : 02  " << 62000000LL;
        QTest::newRow("letters") << "abc" << 0LL;
        QTest::newRow("three comma parts") << "1,2,3" << 0LL;
        QTest::newRow("minutes and seconds") << "05,250" << 250000LL;
        // The fraction is scaled by its digit count: ".34" is 340 ms, ".5" is 500 ms, and
        // ".123456" is cut to 123 ms.
        QTest::newRow("hundredths from the media tool") << "00:01:02.34" << 62340000LL;
        QTest::newRow("one fraction digit") << "00:00:01.5" << 1500000LL;
        QTest::newRow("microsecond digits") << "00:00:01.123456" << 1123000LL;
        QTest::newRow("round trip") << "01:02:03.004" << 3723004000LL;
        QTest::newRow("four fields") << "1:2:3:4" << 0LL;
        QTest::newRow("empty") << "" << 0LL;
        // 700 h is 2,520,000,000 ms, beyond a 32-bit int, so the sum must be built in 64 bits;
        // parsing has no 60-hour wrap.
        QTest::newRow("700 hours, past 32 bits of ms") << "700:00:00.000" << 2520000000000LL;
    }

    void stringToTime()
    {
        QFETCH(QString, text);
        QFETCH(qint64, time);
        QCOMPARE(QCommonUtils::StringToTime(text), time);
    }

    // StringToSecond returns whole seconds and drops any fraction after a point or comma; a single
    // field gives 0, and a field that is not a number counts as 0, so "00:01:xx" is 60.
    void stringToSecond_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds");
        QTest::newRow("h:m:s") << "01:02:03" << 3723;
        QTest::newRow("m:s") << "02:03" << 123;
        QTest::newRow("fraction with point") << "00:00:05.250" << 5;
        QTest::newRow("fraction with comma") << "00:00:05,250" << 5;
        QTest::newRow("one field") << "42" << 0;
        QTest::newRow("bad seconds") << "00:01:xx" << 60;
    }

    void stringToSecond()
    {
        QFETCH(QString, text);
        QFETCH(int, seconds);
        QCOMPARE(QCommonUtils::StringToSecond(text), seconds);
    }

    // Binary steps of 1024 with two decimals; anything under 1024, negatives included, stays as
    // plain "bytes".
    void fileSizeText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0LL << "0 bytes";
        QTest::newRow("1023") << 1023LL << "1023 bytes";
        QTest::newRow("negative") << -5LL << "-5 bytes";
        QTest::newRow("1024") << 1024LL << "1.00 KB";
        QTest::newRow("1536") << 1536LL << "1.50 KB";
        // 1048575 bytes is still under 1 MiB, so it stays in KB, and 1023.999 is rounded to
        // "1024.00 KB".
        QTest::newRow("just below a MiB") << 1048575LL << "1024.00 KB";
        QTest::newRow("1 MiB") << 1048576LL << "1.00 MB";
        QTest::newRow("1 GiB") << 1073741824LL << "1.00 GB";
        QTest::newRow("5.5 GiB") << 5905580032LL << "5.50 GB";
    }

    void fileSizeText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(QCommonUtils::GetFileSizeString(bytes), text);
    }

    // Decimal steps of 1000, and a unit is taken only above the step: 1000 stays "1000 Bytes"
    // while 1001 becomes "1.00 KB".
    void diskSizeText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("1000") << 1000LL << "1000 Bytes";
        QTest::newRow("1001") << 1001LL << "1.00 KB";
        QTest::newRow("1,000,000") << 1000000LL << "1000.00 KB";
        QTest::newRow("1,000,001") << 1000001LL << "1.00 MB";
        QTest::newRow("1e9") << 1000000000LL << "1000.00 MB";
        QTest::newRow("2.5e9") << 2500000000LL << "2.50 GB";
    }

    void diskSizeText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(QCommonUtils::GetDisksizeString(bytes), text);
    }

    // Units are binary and case does not matter; a fraction is allowed, so 1.5 MB is 1.5 × 1048576
    // = 1572864.
    void speedTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("MB/s") << "1.5 MB/s" << 1572864LL;
        QTest::newRow("lower-case kb") << "3kb" << 3072LL;
        QTest::newRow("GB") << "2GB" << 2147483648LL;
        QTest::newRow("unit alone") << "MB" << 0LL;
        QTest::newRow("plain bytes") << "512" << 512LL;
        // A unit counts only after the number, so "KB5" is read as 5 plain bytes and "MB" alone as
        // 0.
        QTest::newRow("unit in first place does not count") << "KB5" << 5LL;
    }

    void speedTexts()
    {
        QFETCH(QString, text);
        QFETCH(qint64, bytes);
        QCOMPARE(QCommonUtils::convertSpeedStringtoInt(text), bytes);
    }

    // No space before the unit, and bytes are kept up to and including 1024: 1024 gives
    // "1024Byte/s" while 2048 gives "2.00KB/s". 3LL << 30 is 3 GiB.
    void speedToText()
    {
        QCOMPARE(QCommonUtils::convertSpeedInttoString(1572864), QString("1.50MB/s"));
        QCOMPARE(QCommonUtils::convertSpeedInttoString(1024), QString("1024Byte/s"));
        QCOMPARE(QCommonUtils::convertSpeedInttoString(2048), QString("2.00KB/s"));
        QCOMPARE(QCommonUtils::convertSpeedInttoString(3LL << 30), QString("3.00GB/s"));
        QCOMPARE(QCommonUtils::convertSpeedInttoString(0), QString("0Byte/s"));
    }

    // Each row must map to a larger integer than its partner: "1.10.0" above "1.9.0" shows parts
    // are compared as numbers, and "1.1.3" above "1.0.259" shows a third part past 255 does not
    // carry into the second.
    void versionsCompareByParts_data()
    {
        QTest::addColumn<QString>("newer");
        QTest::addColumn<QString>("older");
        QTest::newRow("two parts vs three") << "1.1"
                                            << "1.0.41";
        QTest::newRow("large third part") << "1.1.3"
                                          << "1.0.259";
        QTest::newRow("third part") << "1.0.42"
                                    << "1.0.41";
        QTest::newRow("major") << "2.0"
                               << "1.9.9";
        QTest::newRow("numbers, not text") << "1.10.0"
                                           << "1.9.0";
    }

    void versionsCompareByParts()
    {
        QFETCH(QString, newer);
        QFETCH(QString, older);
        QVERIFY2(QCommonUtils::VersionToInt(newer) > QCommonUtils::VersionToInt(older),
                 qPrintable(newer + " vs " + older));
    }

    // Missing parts count as zero, parts after the third are ignored, and a part that is not a
    // number counts as zero.
    void versionValues()
    {
        QCOMPARE(QCommonUtils::VersionToInt(""), 0);
        QCOMPARE(QCommonUtils::VersionToInt("1.0"), QCommonUtils::VersionToInt("1.0.0"));
        QCOMPARE(QCommonUtils::VersionToInt("1.0.41.7"), QCommonUtils::VersionToInt("1.0.41"));
        QCOMPARE(QCommonUtils::VersionToInt("x.2"), QCommonUtils::VersionToInt("0.2"));
        QVERIFY(QCommonUtils::VersionToInt("2.0.10") > 0);
    }

    // The start marker is matched without regard to case ("duration:" finds "Duration:"), the text
    // between the markers is trimmed, and the out-parameter receives the index of the end marker
    // so the next call can start searching from there.
    void trimSubStr()
    {
        const QString line = "  Duration: 00:01:02.34, start: 0.000000, bitrate: 128 kb/s";
        int end = -1;
        QCOMPARE(QCommonUtils::TrimSubStr(line, "duration:", ",", 0, &end), QString("00:01:02.34"));
        QCOMPARE(end, line.indexOf(','));
        QCOMPARE(QCommonUtils::TrimSubStr(line, "bitrate:", "kb/s", end, &end), QString("128"));

        int untouched = 77;
        // When either marker is missing, the result is a null QString and the out-parameter keeps
        // its old value; a null pointer there is accepted.
        QCOMPARE(QCommonUtils::TrimSubStr(line, "start:", "missing", 0, &untouched), QString());
        QCOMPARE(untouched, 77);
        QCOMPARE(QCommonUtils::TrimSubStr(line, "nothing", ",", 0, &untouched), QString());
        QCOMPARE(untouched, 77);
        QCOMPARE(QCommonUtils::TrimSubStr(line, "start:", ",", 0, nullptr), QString("0.000000"));
    }

    // Each outermost pair, nested pairs inside it included, is replaced by one space: "a (b (c) d)
    // e" becomes "a " + " " + " e". Only the given pair is touched, and an unclosed opening is
    // left as it is.
    void removeSubStr_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("close");
        QTest::addColumn<QString>("result");
        QTest::newRow("nested") << "a (b (c) d) e"
                                << "("
                                << ")"
                                << "a   e";
        QTest::newRow("two groups") << "x(1)y[2]z(3)"
                                    << "("
                                    << ")"
                                    << "x y[2]z ";
        QTest::newRow("brackets") << "Stream #0:0[0x1](und): Video"
                                  << "["
                                  << "]"
                                  << "Stream #0:0 (und): Video";
        QTest::newRow("unclosed") << "a (b"
                                  << "("
                                  << ")"
                                  << "a (b";
        QTest::newRow("deep") << "((()))."
                              << "("
                              << ")"
                              << " .";
    }

    void removeSubStr()
    {
        QFETCH(QString, text);
        QFETCH(QString, open);
        QFETCH(QString, close);
        QFETCH(QString, result);
        // RemoveSubStr edits the string in place; its result is read from text itself.
        QCommonUtils::RemoveSubStr(text, open, close, 0);
        QCOMPARE(text, result);
    }

    // Punctuation from the list and control characters such as tab and 0x7f are dropped, spaces at
    // the ends are trimmed, and inner spaces, CJK letters and parentheses stay.
    void removeSymbol()
    {
        QCOMPARE(QCommonUtils::removeSymbol(" .:/\\|*<>?@$%^~!#\" "), QString());
        QCOMPARE(QCommonUtils::removeSymbol("my: video?.mp4"), QString("my videomp4"));
        QCOMPARE(QCommonUtils::removeSymbol(QString("a\tb") + QChar(0x7f) + "c"), QString("abc"));
        QCOMPARE(QCommonUtils::removeSymbol(QString::fromUtf8("字幕 (1)")),
                 QString::fromUtf8("字幕 (1)"));
    }

    // A slash is added only when neither side has one; two slashes are kept as they are.
    void appendUrl()
    {
        QCOMPARE(QCommonUtils::AppendURL("http://h/", "/p"), QString("http://h//p"));
        QCOMPARE(QCommonUtils::AppendURL("http://h", "p"), QString("http://h/p"));
        QCOMPARE(QCommonUtils::AppendURL("http://h/", "p"), QString("http://h/p"));
    }

    // Hex is lower case, two digits per byte; parsing skips spaces and colons and stops at the
    // first 00 byte, so "610062" gives "a". Chinese text survives the round trip.
    void codecsAndHex()
    {
        QCOMPARE(QCommonUtils::Data2HexString("abc"), QString("616263"));
        QCOMPARE(QCommonUtils::HexString2Data("616263"), QString("abc"));
        QCOMPARE(QCommonUtils::HexString2Data("61 62:63"), QString("abc"));
        QCOMPARE(QCommonUtils::HexString2Data("610062"), QString("a"));
        const QString chinese = QString::fromUtf8("中文字幕");
        QCOMPARE(QCommonUtils::HexString2Data(QCommonUtils::Data2HexString(chinese)), chinese);
        QCOMPARE(QCommonUtils::GBK2UTF8(chinese), chinese);
    }

    // The rotations work on 8 bits: the count is taken modulo 8 (9 acts as 1, 8 as none), and a
    // negative count turns the other way.
    void rotations()
    {
        QCOMPARE(static_cast<unsigned char>(QCommonUtils::croLeft(0x81, 1)), 0x03);
        QCOMPARE(static_cast<unsigned char>(QCommonUtils::croLeft(0x81, 9)), 0x03);
        QCOMPARE(static_cast<unsigned char>(QCommonUtils::croLeft(0x81, 0)), 0x81);
        QCOMPARE(static_cast<unsigned char>(QCommonUtils::croLeft(0x03, -1)), 0x81);
        QCOMPARE(QCommonUtils::croRight(0x01, 1), static_cast<unsigned char>(0x80));
        QCOMPARE(QCommonUtils::croRight(0x80, -1), static_cast<unsigned char>(0x01));
        QCOMPARE(QCommonUtils::croRight(0x5A, 8), static_cast<unsigned char>(0x5A));
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(tst_CommonUtilsText)
#include "tst_commonutils_text.moc"
