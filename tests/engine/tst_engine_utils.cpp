/*
 * Unit tests for the engine's string helpers, time-text conversion, lock, tick counter and
 * frame/audio arithmetic, run by Qt Test without a GUI. Most checks are data-driven: each
 * name_data function builds a table of rows with named, typed columns. Qt Test then calls the
 * matching function once per row, and QFETCH reads each value by its column name and type, so
 * these must match the addColumn calls exactly. Results from std::string functions are converted
 * to QString or QStringList, so a failing QCOMPARE prints both sides as readable text. The lock
 * and tick-count tests use real threads and a real sleep.
 */
#include "engine/EngineUtils.h"
#include "engine/MyClsLock.h"
#include "engine/StdStringOperation.h"
#include "engine/VDstData.h"

#include <QtTest>

#include <thread>

using VESDKManager::StdStringOperation;

namespace {

// Converts each piece in order and keeps empty pieces, so the empty strings the split tests expect
// survive the comparison.
QStringList toQStringList(const std::vector<std::string> &pieces)
{
    QStringList list;
    for (const std::string &piece : pieces)
        list << QString::fromStdString(piece);
    return list;
}

} // namespace

// Groups every engine-utility check as a private slot, so Qt Test runs each one as its own test
// function, with the _data slots feeding their partners.
class tst_EngineUtils : public QObject
{
    Q_OBJECT

private slots:
    void timeTexts_data();
    void timeTexts();
    void stringToTime_data();
    void stringToTime();
    void numberReadersNeverThrow_data();
    void numberReadersNeverThrow();
    void splitString_data();
    void splitString();
    void parseStringsFromBuffer();
    void replace_data();
    void replace();
    void trim_data();
    void trim();
    void prefixAndSuffix_data();
    void prefixAndSuffix();
    void caseAndNumbers();
    void floatToString_data();
    void floatToString();
    void hex();
    void lockExcludesOtherThreads();
    void tickCountIsMonotonic();
    void frameTimes_data();
    void frameTimes();
    void audioBytesPerFrame_data();
    void audioBytesPerFrame();
    void previewFormat();
};

void tst_EngineUtils::timeTexts_data()
{
    QTest::addColumn<qint64>("microseconds");
    QTest::addColumn<QString>("clock");
    QTest::addColumn<QString>("hundredths");
    QTest::addColumn<QString>("milliseconds");

    // 65250000 µs is 65.25 s, which is 1 min 5 s. Each row gives the three expected texts: whole
    // seconds, hundredths and milliseconds.
    QTest::newRow("65.25 s") << qint64(65250000) << "00:01:05"
                             << "00:01:05.25"
                             << "00:01:05.250";
    QTest::newRow("1.05 s") << qint64(1050000) << "00:00:01"
                            << "00:00:01.05"
                            << "00:00:01.050";
    QTest::newRow("1 h 2 min 5 s") << qint64(3725000000) << "01:02:05"
                                   << "01:02:05.00"
                                   << "01:02:05.000";
    // 219600000000 µs is 219600 s, or exactly 61 h. The expected hour field is 01, so hours are
    // shown modulo 60.
    QTest::newRow("hours wrap at 60") << qint64(219600000000) << "01:00:00"
                                      << "01:00:00.00"
                                      << "01:00:00.000";
    // 3723004999 µs is 3723.004999 s. The hundredths text must read .00 and the milliseconds text
    // .004, so the fraction is truncated.
    QTest::newRow("truncated, not rounded") << qint64(3723004999) << "01:02:03"
                                            << "01:02:03.00"
                                            << "01:02:03.004";
    QTest::newRow("zero") << qint64(0) << "00:00:00"
                          << "00:00:00.00"
                          << "00:00:00.000";
}

void tst_EngineUtils::timeTexts()
{
    QFETCH(qint64, microseconds);
    QFETCH(QString, clock);
    QFETCH(QString, hundredths);
    QFETCH(QString, milliseconds);
    QCOMPARE(QString::fromStdString(StdStringOperation::TimetoString(microseconds)), clock);
    QCOMPARE(QString::fromStdString(StdStringOperation::TimetoString2(microseconds)), hundredths);
    QCOMPARE(QString::fromStdString(StdStringOperation::TimetoString3(microseconds)), milliseconds);
}

void tst_EngineUtils::stringToTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("microseconds");
    QTest::addColumn<int>("seconds");

    // "01:02,500" means 1 min, 2 s and 500 ms, which is 62500000 µs. StringToSecond drops the
    // fraction and returns 62. A comma and a point both separate the fraction.
    QTest::newRow("minutes, comma") << "01:02,500" << qint64(62500000) << 62;
    // The fraction digits are read as a count of milliseconds, not as a decimal fraction. ".5"
    // adds 5 ms, giving 3723 s + 5000 µs = 3723005000.
    QTest::newRow("hours, point, one digit") << "1:02:03.5" << qint64(3723005000) << 3723;
    // Text needs two or three colon pieces. A lone number (here) and four pieces (two rows down)
    // both yield zero.
    QTest::newRow("seconds alone") << "15" << qint64(0) << 0;
    QTest::newRow("SRT time") << "00:00:01,250" << qint64(1250000) << 1;
    QTest::newRow("four pieces") << "1:2:3:4" << qint64(0) << 0;
    QTest::newRow("empty") << "" << qint64(0) << 0;
    QTest::newRow("pieces that are not numbers") << "a:b,c" << qint64(0) << 0;
    // Unreadable seconds count as zero, but the minutes still apply: 1 min gives 60000000 µs.
    QTest::newRow("seconds not a number") << "1:x" << qint64(60000000) << 60;
    // 600 h is 2160000 s, or 2160000000000 µs. Both the microsecond result and the int seconds
    // must come out exact.
    QTest::newRow("beyond 596 hours") << "600:00:00" << qint64(2160000000000) << 2160000;
}

void tst_EngineUtils::stringToTime()
{
    QFETCH(QString, text);
    QFETCH(qint64, microseconds);
    QFETCH(int, seconds);
    QCOMPARE(StdStringOperation::StringToTime(text.toStdString()), microseconds);
    QCOMPARE(StdStringOperation::StringToSecond(text.toStdString()), seconds);
}

void tst_EngineUtils::numberReadersNeverThrow_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("asInt");
    QTest::addColumn<qint64>("asInt64");

    // Each text is read both as int and as int64. Neither reader may throw: bad text gives 0, and
    // a leading number before junk is still taken.
    QTest::newRow("plain") << "42" << 42 << qint64(42);
    QTest::newRow("leading number") << "  -17abc" << -17 << qint64(-17);
    QTest::newRow("no number") << "abc" << 0 << qint64(0);
    QTest::newRow("empty") << "" << 0 << qint64(0);
    // 3000000000 does not fit in an int. The int reader clamps it to INT_MAX while the int64
    // reader returns it exactly, and text past the int64 range clamps to its maximum.
    QTest::newRow("beyond int") << "3000000000" << INT_MAX << qint64(3000000000);
    QTest::newRow("beyond int64") << "99999999999999999999" << INT_MAX
                                  << qint64(std::numeric_limits<qint64>::max());
}

void tst_EngineUtils::numberReadersNeverThrow()
{
    QFETCH(QString, text);
    QFETCH(int, asInt);
    QFETCH(qint64, asInt64);
    QCOMPARE(StdStringOperation::StringtoInt(text.toStdString()), asInt);
    QCOMPARE(StdStringOperation::StringtoInt64(text.toStdString()), asInt64);
}

void tst_EngineUtils::splitString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("skipEmpty");
    QTest::addColumn<QStringList>("pieces");

    // In "a,,b," the trailing separator yields a final empty piece unless skipEmpty is set.
    QTest::newRow("keep empty") << "a,,b,"
                                << "," << false << QStringList{"a", "", "b", ""};
    QTest::newRow("skip empty") << "a,,b,"
                                << "," << true << QStringList{"a", "b"};
    QTest::newRow("empty text kept") << ""
                                     << "," << false << QStringList{""};
    QTest::newRow("empty text skipped") << ""
                                        << "," << true << QStringList{};
    // Only the first character of the separator text is used, so ";" stays inside the second
    // piece.
    QTest::newRow("first character only") << "a:b;c"
                                          << ":;" << false << QStringList{"a", "b;c"};
    QTest::newRow("no separator in text") << "abc"
                                          << "," << false << QStringList{"abc"};
    QTest::newRow("empty separator") << "abc"
                                     << "" << false << QStringList{"abc"};
}

void tst_EngineUtils::splitString()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(bool, skipEmpty);
    QFETCH(QStringList, pieces);
    // Runs the free splitString and parseStrings on the same rows, so both must split the same
    // way.
    QCOMPARE(toQStringList(
                 VESDKManager::splitString(text.toStdString(), separator.toStdString(), skipEmpty)),
             pieces);
    // parseStrings takes a single char and std::string::at throws on an empty string, so the
    // empty-separator row is checked with splitString alone.
    if (!separator.isEmpty()) {
        QCOMPARE(toQStringList(StdStringOperation::parseStrings(
                     text.toStdString(), separator.toStdString().at(0), skipEmpty)),
                 pieces);
    }
}

void tst_EngineUtils::parseStringsFromBuffer()
{
    // sizeof counts the embedded zero and the terminating one, so the length is 8. The expected
    // {"x","y"} shows parsing stops at the first zero byte.
    const char buffer[] = "x;y\0z;w";
    // With length 2 only "x;" is read, and the separator at the end still yields a trailing empty
    // piece.
    QCOMPARE(toQStringList(StdStringOperation::parseStrings(buffer, sizeof buffer, ';', false)),
             (QStringList{"x", "y"}));
    // The length bounds the text even without a terminating zero.
    QCOMPARE(toQStringList(StdStringOperation::parseStrings(buffer, 2, ';', false)),
             (QStringList{"x", ""}));
}

void tst_EngineUtils::replace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("result");

    // Each replacement resumes after the inserted text, so "aaa" becomes six letters rather than
    // growing without end.
    QTest::newRow("inserted text is not searched again") << "aaa"
                                                         << "a"
                                                         << "aa"
                                                         << "aaaaaa";
    // An empty search text leaves the input unchanged.
    QTest::newRow("empty search text") << "abc"
                                       << ""
                                       << "x"
                                       << "abc";
    // Each newline becomes the two characters backslash and N.
    QTest::newRow("line ends") << "a\nb\n"
                               << "\n"
                               << "\\N"
                               << "a\\Nb\\N";
    QTest::newRow("removal") << "a--b--"
                             << "--"
                             << ""
                             << "ab";
}

void tst_EngineUtils::replace()
{
    QFETCH(QString, text);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, result);
    QCOMPARE(QString::fromStdString(StdStringOperation::Replace(
                 text.toStdString(), from.toStdString(), to.toStdString())),
             result);
}

void tst_EngineUtils::trim_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("characters");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");

    // The second argument is a set of characters to strip, not a substring. trimLeft and trimRight
    // each strip only their own end.
    QTest::newRow("spaces") << "  ab  "
                            << " "
                            << "ab  "
                            << "  ab";
    QTest::newRow("several characters") << "\r\n ab \r\n"
                                        << "\r\n "
                                        << "ab \r\n"
                                        << "\r\n ab";
    QTest::newRow("only such characters") << "xxx"
                                          << "x"
                                          << ""
                                          << "";
    // An empty character set strips nothing.
    QTest::newRow("no characters") << " ab "
                                   << ""
                                   << " ab "
                                   << " ab ";
}

void tst_EngineUtils::trim()
{
    QFETCH(QString, text);
    QFETCH(QString, characters);
    QFETCH(QString, left);
    QFETCH(QString, right);
    QCOMPARE(QString::fromStdString(
                 StdStringOperation::trimLeft(text.toStdString(), characters.toStdString())),
             left);
    QCOMPARE(QString::fromStdString(
                 StdStringOperation::trimRight(text.toStdString(), characters.toStdString())),
             right);
}

void tst_EngineUtils::prefixAndSuffix_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("part");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<bool>("contains");

    // An empty part is never a prefix or suffix, yet strStrWith still reports it as contained,
    // even in empty text.
    QTest::newRow("both empty") << ""
                                << "" << false << false << true;
    QTest::newRow("empty part") << "abc"
                                << "" << false << false << true;
    QTest::newRow("empty text") << ""
                                << "a" << false << false << false;
    QTest::newRow("prefix") << "abc"
                            << "ab" << true << false << true;
    QTest::newRow("suffix") << "abc"
                            << "bc" << false << true << true;
    QTest::newRow("whole") << "abc"
                           << "abc" << true << true << true;
    // A part longer than the text matches in none of the three checks.
    QTest::newRow("longer part") << "ab"
                                 << "abc" << false << false << false;
    QTest::newRow("inside") << "abcd"
                            << "bc" << false << false << true;
}

void tst_EngineUtils::prefixAndSuffix()
{
    QFETCH(QString, text);
    QFETCH(QString, part);
    QFETCH(bool, starts);
    QFETCH(bool, ends);
    QFETCH(bool, contains);
    QCOMPARE(StdStringOperation::startsWith(text.toStdString(), part.toStdString()), starts);
    QCOMPARE(StdStringOperation::endsWith(text.toStdString(), part.toStdString()), ends);
    QCOMPARE(StdStringOperation::strStrWith(text.toStdString(), part.toStdString()), contains);
}

void tst_EngineUtils::caseAndNumbers()
{
    QCOMPARE(StdStringOperation::toLower("AbC-1"), std::string("abc-1"));
    QCOMPARE(StdStringOperation::toUpper("AbC-1"), std::string("ABC-1"));
    // Bytes of UTF-8 sequences pass unchanged.
    QCOMPARE(StdStringOperation::toUpper("\xc3\xa9"), std::string("\xc3\xa9"));
    QCOMPARE(StdStringOperation::IntToString(-42), std::string("-42"));
    QCOMPARE(StdStringOperation::Int64ToString(9000000000LL), std::string("9000000000"));
}

void tst_EngineUtils::floatToString_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");

    // The 2, 4 and 6 decimal widths are honoured. For 1 decimal the output is the default
    // six-place %f form, "1.500000".
    QTest::newRow("4 decimals") << 1.5f << 4 << "1.5000";
    QTest::newRow("1 decimal falls back to %f") << 1.5f << 1 << "1.500000";
    QTest::newRow("2 decimals") << 100.0f << 2 << "100.00";
    QTest::newRow("6 decimals") << 0.25f << 6 << "0.250000";
}

void tst_EngineUtils::floatToString()
{
    QFETCH(float, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(StdStringOperation::FloatToString(value, decimals)), text);
}

void tst_EngineUtils::hex()
{
    // A width of 2 yields four zero-padded digits, while 0 applies no padding. Output digits are
    // upper case.
    QCOMPARE(StdStringOperation::Int2Hex(255, 2), std::string("00FF"));
    QCOMPARE(StdStringOperation::Int2Hex(0xABCD, 0), std::string("ABCD"));
    // Hex2Int accepts lower case and an optional 0x prefix, and returns 0 for text that is not
    // hex.
    QCOMPARE(StdStringOperation::Hex2Int("ff"), 255L);
    QCOMPARE(StdStringOperation::Hex2Int("0xFF"), 255L);
    QCOMPARE(StdStringOperation::Hex2Int("zz"), 0L);
}

void tst_EngineUtils::lockExcludesOtherThreads()
{
    VESDKManager::MyClsLock lock;
    long counter = 0;
    // Each increment runs under a guard built on the shared lock, so the lock is released at the
    // end of every loop pass.
    auto work = [&] {
        for (int i = 0; i < 100000; ++i) {
            VESDKManager::MyClsLockGuard guard(lock);
            ++counter;
        }
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    // Two threads each add 100000. The total reaches 200000 only if no two increments overlap.
    QCOMPARE(counter, 200000L);
    // Once both threads have finished, the lock must be free again: Lock and then Unlock each
    // return 0.
    QCOMPARE(lock.Lock(), 0);
    QCOMPARE(lock.Unlock(), 0);
}

void tst_EngineUtils::tickCountIsMonotonic()
{
    const int64_t before = VESDKManager::GetTickCount();
    VESDKManager::MySleep(20);
    const int64_t after = VESDKManager::GetTickCount();
    // The tick count must advance by at least the 20 passed to MySleep. On failure the message
    // shows the measured difference.
    QVERIFY2(after - before >= 20, qPrintable(QString::number(after - before)));
}

void tst_EngineUtils::frameTimes_data()
{
    QTest::addColumn<int>("den");
    QTest::addColumn<int>("num");
    QTest::addColumn<qint64>("frame");
    QTest::addColumn<qint64>("start");

    // Frame start is frame × den × 1000000 / num µs. Frame 1 at 1/10 gives 100000 µs.
    QTest::newRow("preview 1/10, frame 1") << 1 << 10 << qint64(1) << qint64(100000);
    QTest::newRow("NTSC frame 30") << 1001 << 30000 << qint64(30) << qint64(1001000);
    // 1001 × 1000000 / 30000 = 33366.67, truncated to 33366. Thirty frames give exactly 1001000.
    QTest::newRow("NTSC frame 1 truncates") << 1001 << 30000 << qint64(1) << qint64(33366);
    // 90000 frames at 25 fps is 3600000000 µs, or one hour; the product 90000 × 1000000 only fits
    // in 64 bits.
    QTest::newRow("25 fps after an hour") << 1 << 25 << qint64(90000) << qint64(3600000000);
    // A zero numerator yields 0 instead of dividing by zero.
    QTest::newRow("no rate") << 1 << 0 << qint64(5) << qint64(0);
}

void tst_EngineUtils::frameTimes()
{
    QFETCH(int, den);
    QFETCH(int, num);
    QFETCH(qint64, frame);
    QFETCH(qint64, start);
    VESDKManager::VDstData format;
    format.FrameRateDen = den;
    format.FrameRateNum = num;
    QCOMPARE(VESDKManager::VDstDataFrameTime(format, frame), start);
}

void tst_EngineUtils::audioBytesPerFrame_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("den");
    QTest::addColumn<int>("num");
    QTest::addColumn<int>("bytes");

    // Bytes per frame is rate × channels × bytes per sample × den / num: 22050 × 2 × 2 / 10 =
    // 8820.
    QTest::newRow("preview") << 22050 << 2 << 16 << 1 << 10 << 8820;
    // 48000 × 4 / 25 = 7680, already a whole number of 4-byte sample frames.
    QTest::newRow("48 kHz at 25 fps") << 48000 << 2 << 16 << 1 << 25 << 7680;
    // 44100 * 4 * 1001 / 30000 = 5885.88 bytes, cut to whole 4-byte sample frames.
    QTest::newRow("44.1 kHz at NTSC rate") << 44100 << 2 << 16 << 1001 << 30000 << 5884;
    // A zero numerator gives 0 bytes instead of dividing by zero.
    QTest::newRow("no rate") << 48000 << 2 << 16 << 1 << 0 << 0;
}

void tst_EngineUtils::audioBytesPerFrame()
{
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(int, bits);
    QFETCH(int, den);
    QFETCH(int, num);
    QFETCH(int, bytes);
    VESDKManager::VDstData format;
    format.SampleRate = rate;
    format.Channels = channels;
    format.BitsPerSample = bits;
    format.FrameRateDen = den;
    format.FrameRateNum = num;
    QCOMPARE(VESDKManager::VDstDataAudioBytesPerFrame(format), bytes);
}

void tst_EngineUtils::previewFormat()
{
    // The preview format must carry the same 8820 in its stored AudioBytesPerFrame field that the
    // formula computes. Its frame time must also match the 1/10 row above.
    const VESDKManager::VDstData format = VESDKManager::VDstDataPreviewFormat();
    QCOMPARE(format.Channels, 2);
    QCOMPARE(format.BitsPerSample, 16);
    QCOMPARE(format.SampleRate, 22050);
    QCOMPARE(format.FrameRateDen, 1);
    QCOMPARE(format.FrameRateNum, 10);
    QCOMPARE(format.AudioBytesPerFrame, 8820);
    QCOMPARE(VESDKManager::VDstDataFrameTime(format, 1), qint64(100000));
}

QTEST_GUILESS_MAIN(tst_EngineUtils)
#include "tst_engine_utils.moc"
