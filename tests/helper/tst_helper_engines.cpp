/*
 * Checks the helper's engine-side logic through ApertiumTranslator, WavReader, SpeechSegmenter,
 * SpeechRecognizer, ParallelRecognizer and SubtitleBlockBuilder, without starting any engine. The
 * helpers in the anonymous namespace build every input in memory: whole WAV and RF64 files from a
 * few header fields and samples, and 16 kHz sound made of silence, a voice-like signal and summed
 * sines. Many slots are data-driven, with each row of a _data slot fetched by the slot of the same
 * name. The voice generator keeps a static seed, so the sound a row gets depends on what earlier
 * rows generated.
 */
#include "helper/ApertiumTranslator.h"
#include "helper/ParallelRecognizer.h"
#include "helper/SpeechRecognizer.h"
#include "helper/SpeechSegmenter.h"
#include "helper/SubtitleBlockBuilder.h"
#include "helper/WavReader.h"

#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>

// The engine-side pieces that can be checked without running an engine:
// language routes, the text exchange with the translator, WAV reading,
// finding speech, sharing it out between decoding threads and grouping words
// into blocks.
class HelperEnginesTest : public QObject
{
    Q_OBJECT

private slots:
    void routes_data();
    void routes();
    void htmlRoundTrip();
    void htmlMismatchIsRejected();
    void markupTravelsAsTags();
    void wavFormats_data();
    void wavFormats();
    void speechRegionsFollowPauses();
    void silenceHasNoRegion();
    void heldSoundIsNoSpeech_data();
    void heldSoundIsNoSpeech();
    void blocksBreakAtPausesAndLength();
    void decoderTokens_data();
    void decoderTokens();
    void sharesBalanceTheThreads_data();
    void sharesBalanceTheThreads();
    void threadsChooseByTheirSpeed_data();
    void threadsChooseByTheirSpeed();
    void decodersFitTheMemory_data();
    void decodersFitTheMemory();
};

namespace {

// Mode names in the order the translator is expected to list them. They include prefixed and
// regional-variant names that the expected routes below never use.
const QStringList InstalledModes{"eco-es-fr", "eco-fr-es", "eng-spa", "es-fr",   "es-pt",
                                 "es-pt_BR",  "fr-es",     "pt-es",   "spa-eng", "spa-eng_US"};

// Assembles a whole WAV file: a RIFF header whose size field stays zero, an unrelated "LIST" chunk
// the reader has to step over, then "fmt " and "data". Only the format tag, channels, rate and bit
// depth are filled in; byte rate and block align stay zero. For example, wav(1, 1, 16000, 16,
// {100, -200, 300}) ends in a 6-byte data chunk.
QByteArray wav(int format, int channels, int rate, int bits, const QVector<qint16> &samples,
               bool extensible = false)
{
    // Sized for the 40-byte extensible layout. Plain files keep only the first 16 bytes, which
    // drops the sub-format written at offset 24.
    char header[40] = {};
    qToLittleEndian<quint16>(extensible ? 0xFFFE : format, header);
    qToLittleEndian<quint16>(channels, header + 2);
    qToLittleEndian<quint32>(rate, header + 4);
    qToLittleEndian<quint16>(bits, header + 14);
    qToLittleEndian<quint16>(format, header + 24); // the extensible header's sub-format
    const QByteArray fmt(header, extensible ? 40 : 16);
    QByteArray data;
    for (const qint16 sample : samples) {
        char bytes[2];
        qToLittleEndian<qint16>(sample, bytes);
        data.append(bytes, 2);
    }
    // Each chunk is its four-letter id, a little-endian 32-bit body length, then the body. No pad
    // byte is added; that matters only for odd lengths, and every body built here is even.
    auto chunk = [](const QByteArray &id, const QByteArray &body) {
        QByteArray size(4, '\0');
        qToLittleEndian<quint32>(body.size(), size.data());
        return id + size + body;
    };
    return "RIFF" + QByteArray(4, '\0') + "WAVE" + chunk("LIST", "abcd") + chunk("fmt ", fmt) +
           chunk("data", data);
}

// The data chunk's size as a writer leaves it when it does not know the size.
QByteArray withUnknownDataSize(QByteArray bytes)
{
    // Patches the 32-bit size that follows the first "data" id in the bytes.
    qToLittleEndian<quint32>(0xFFFFFFFFu, bytes.data() + bytes.indexOf("data") + 4);
    return bytes;
}

// The same sound as RF64: the data size lives in a "ds64" chunk (left out
// when `dataSize` is negative).
QByteArray asRf64(const QByteArray &riff, qint64 dataSize)
{
    // RF64 keeps the same chunks but marks the data size unknown and renames the header, so the
    // reader has to take the size from ds64.
    QByteArray bytes = withUnknownDataSize(riff);
    bytes.replace(0, 4, "RF64");
    if (dataSize < 0)
        return bytes;
    // The 28-byte ds64 body holds a 64-bit RIFF size (dataSize + 36), the 64-bit data size, and a
    // zero sample count and table length. It is inserted at offset 12, straight after "WAVE" and
    // ahead of every other chunk.
    char ds64[8 + 28] = {'d', 's', '6', '4'};
    qToLittleEndian<quint32>(28, ds64 + 4);
    qToLittleEndian<qint64>(dataSize + 36, ds64 + 8);
    qToLittleEndian<qint64>(dataSize, ds64 + 16);
    return bytes.insert(12, QByteArray(ds64, sizeof ds64));
}

enum class Sound { Silence, Voice };

// Silence, or a stand-in for a voice at about -15 dBFS: harmonics of a pitch
// that jumps every 20 ms, as a speaker's pitch and formants never hold still.
void append(std::vector<qint16> *samples, int milliseconds, Sound sound)
{
    // The seed is static, so it carries over between calls and between test rows, and it also
    // advances during silence. Each voice stretch therefore gets a different pitch sequence, fixed
    // only by the order of calls since start-up.
    static quint32 seed = 12345;
    // 16 samples per millisecond means 16 kHz sound, the rate every test here passes to the
    // segmenter.
    const int count = milliseconds * 16;
    double pitch = 150;
    double phase = 0;
    for (int i = 0; i < count; ++i) {
        // Every 320 samples (20 ms), a linear congruential step draws a new pitch of 100 to 299 Hz
        // from its upper bits. The phase keeps running, so the jump leaves no break in the wave.
        if (i % 320 == 0) {
            seed = seed * 1103515245u + 12345u;
            pitch = 100 + (seed >> 16) % 200;
        }
        phase += 2 * M_PI * pitch / 16000;
        const double value =
            std::sin(phase) + 0.6 * std::sin(2 * phase) + 0.3 * std::sin(3 * phase);
        // The three harmonics sum to at most 1.9, so a voice sample stays within about ±5700 and
        // never overflows qint16.
        samples->push_back(sound == Sound::Voice ? static_cast<qint16>(3000 * value) : 0);
    }
}

// Sums sines of the given frequencies (Hz) at `amplitude` each onto the
// samples from `fromMs` for `milliseconds`, growing the sound as needed.
void addTones(std::vector<qint16> *samples, int fromMs, int milliseconds,
              const QVector<double> &frequencies, double amplitude)
{
    // Indexes are absolute sample positions, so a frequency keeps its phase from one call to the
    // next. The vector is zero-padded when the span runs past its end.
    const size_t first = static_cast<size_t>(fromMs) * 16;
    const size_t end = first + static_cast<size_t>(milliseconds) * 16;
    if (samples->size() < end)
        samples->resize(end, 0);
    // Each sample is added to what is already there and clamped to the qint16 range, so a tone
    // laid over a voice cannot wrap around.
    for (size_t i = first; i < end; ++i) {
        double value = (*samples)[i];
        for (const double frequency : frequencies)
            value += amplitude * std::sin(i * 2 * M_PI * frequency / 16000);
        (*samples)[i] = static_cast<qint16>(qBound(-32768.0, value, 32767.0));
    }
}

} // namespace

// A route is the chain of modes applied in turn. English goes to Spanish with eng-spa, and other
// targets add one step from Spanish, so French is eng-spa then es-fr. A code with no such chain
// gives an empty list; so do English itself, an empty code and a variant name like pt_BR.
void HelperEnginesTest::routes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("route");

    QTest::newRow("Spanish directly") << "es" << QStringList{"eng-spa"};
    QTest::newRow("French through Spanish") << "fr" << QStringList{"eng-spa", "es-fr"};
    QTest::newRow("Portuguese through Spanish") << "pt" << QStringList{"eng-spa", "es-pt"};
    QTest::newRow("English is no target") << "en" << QStringList{};
    QTest::newRow("German not installed") << "de" << QStringList{};
    QTest::newRow("Chinese") << "zh-Hans" << QStringList{};
    QTest::newRow("empty code") << "" << QStringList{};
    QTest::newRow("variant name is no code") << "pt_BR" << QStringList{};
}

void HelperEnginesTest::routes()
{
    QFETCH(QString, code);
    QFETCH(QStringList, route);
    // The listing is fed with a two-blank indent per line and a trailing newline. parseModeList
    // has to trim each line and drop the empty last one while keeping the order.
    const QStringList modes =
        ApertiumTranslator::parseModeList("  " + InstalledModes.join("\n  ").toUtf8() + "\n");
    QCOMPARE(modes, InstalledModes);
    QCOMPARE(ApertiumTranslator::route(code, modes), route);
}

void HelperEnginesTest::htmlRoundTrip()
{
    // The texts cover an ampersand and a tag-like word that must be escaped, a line break, an
    // empty text that still needs its own block, and non-ASCII and apostrophe characters.
    const QStringList texts{"Tom & Jerry <live>", "two\nlines", "", "caf\u00e9 don't"};
    const QByteArray html = ApertiumTranslator::toHtml(texts);
    QVERIFY(!html.contains("<live>"));
    // The break replaces the newline, so the HTML carries no raw newline before it.
    QVERIFY(!html.contains("\n<br>") && html.contains("two<br>lines"));
    QStringList back;
    QVERIFY(ApertiumTranslator::fromHtml(html, texts.size(), &back));
    QCOMPARE(back, texts);
    // What the engine may hand back: numeric entities, doubled blanks, self-closing breaks.
    QVERIFY(ApertiumTranslator::fromHtml(
        "<p id=\"b1\">caf&#233;  y &#x74;&eacute;<br/>s&iacute;</p>", 1, &back));
    // Numeric references, decimal or hexadecimal, are decoded, a run of blanks becomes one, and
    // "<br/>" becomes a newline. Named references such as &eacute; are left as written.
    QCOMPARE(back, QStringList{QString::fromUtf8("caf\xC3\xA9 y t&eacute;\ns&iacute;")});
    // Breaks in any spelling (other tags go); references that name nothing
    // stay text; what lies outside the paragraphs is not a block's.
    QVERIFY(ApertiumTranslator::fromHtml("<html><p id=\"b1\">a<BR />b<br >c<br/ >d</p>\n"
                                         "<p id=\"bx\">no</p><p id=\"b2\">&#0; &#x; &amp;lt; "
                                         "&#xZZ; x&#x41;&#65;</p></html>",
                                         2, &back));
    // "<BR />" and "<br >" break lines, while "<br/ >" is dropped like other tags, giving "cd".
    // The paragraph "bx" and the text outside paragraphs are ignored, so block 2 comes from "b2".
    // "&amp;lt;" is decoded once to "&lt;", "&#x41;" and "&#65;" both give "A", and "&#0;", "&#x;"
    // and "&#xZZ;" stay as text.
    QCOMPARE(back, (QStringList{"a\nb\ncd", "&#0; &#x; &lt; &#xZZ; xAA"}));
}

void HelperEnginesTest::markupTravelsAsTags()
{
    // Italic, font, bold, underline and strike tags are markup and must survive the trip
    // unchanged. The unknown "<eat>" and "<script>" are plain text.
    const QStringList texts{"<i>Run</i>, <FONT color=\"#ff0000\">now</FONT>!",
                            "a <b>bold</b> and <u>under</u> &amp; <s>gone</s> <eat> <script>"};
    const QByteArray html = ApertiumTranslator::toHtml(texts);
    // Markup goes as tags the engine leaves alone; anything else stays text.
    QVERIFY(html.contains("<i>Run</i>") && html.contains("<FONT color=\"#ff0000\">now</FONT>"));
    // An ampersand already written as "&amp;" in the subtitle is text, so it is escaped again to
    // "&amp;amp;" and comes back as "&amp;".
    QVERIFY(html.contains("&amp;amp;") && html.contains("&lt;eat&gt;") &&
            html.contains("&lt;script&gt;"));
    QStringList back;
    QVERIFY(ApertiumTranslator::fromHtml(html, texts.size(), &back));
    QCOMPARE(back, texts);

    // The engine moves blanks into tags and may add tags of its own.
    QVERIFY(ApertiumTranslator::fromHtml(
        "<p id=\"b1\"> <b> Quiero</b> el <u>coche </u>rojo<span>.</span></p>", 1, &back));
    // The leading blank inside "<b>" and the trailing one inside "<u>" end up outside their tags.
    // The engine's own "<span>" is dropped while its text stays.
    QCOMPARE(back, QStringList{"<b>Quiero</b> el <u>coche</u> rojo."});
}

void HelperEnginesTest::htmlMismatchIsRejected()
{
    QStringList back;
    // One paragraph where two blocks are expected fails.
    QVERIFY(!ApertiumTranslator::fromHtml("<p id=\"b1\">a</p>", 2, &back));
    // Paragraphs must come in block order: b2 before b1 fails even though both are present.
    QVERIFY(!ApertiumTranslator::fromHtml("<p id=\"b2\">a</p><p id=\"b1\">b</p>", 2, &back));
}

void HelperEnginesTest::wavFormats_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    // Holds the samples expected after parsing; it is checked only when "valid" is true.
    QTest::addColumn<QVector<qint16>>("mono");

    QTest::newRow("mono 16-bit") << wav(1, 1, 16000, 16, {100, -200, 300}) << true
                                 << QVector<qint16>{100, -200, 300};
    // Stereo frames are averaged into one channel: (100 + 300) / 2 = 200 and (-200 + -400) / 2 =
    // -300.
    QTest::newRow("stereo mixed down")
        << wav(1, 2, 16000, 16, {100, 300, -200, -400}) << true << QVector<qint16>{200, -300};
    QTest::newRow("extensible PCM")
        << wav(1, 1, 16000, 16, {7, 8}, true) << true << QVector<qint16>{7, 8};
    // Float samples (format 3) and 8-bit samples are refused.
    QTest::newRow("float samples") << wav(3, 1, 16000, 32, {0, 0}) << false << QVector<qint16>{};
    QTest::newRow("8-bit samples") << wav(1, 1, 16000, 8, {0}) << false << QVector<qint16>{};
    QTest::newRow("not RIFF") << QByteArray("ID3 this is an mp3 file") << false
                              << QVector<qint16>{};
    // An empty data chunk is just its 8-byte id and size, so chopping 8 bytes leaves a file with
    // no data chunk at all.
    QByteArray noData = wav(1, 1, 16000, 16, {});
    noData.chop(8);
    QTest::newRow("no data chunk") << noData << false << QVector<qint16>{};
    // With the size at 0xFFFFFFFF, the reader is expected to take the bytes up to the end of the
    // file, all three samples.
    QTest::newRow("streamed, data size never filled in")
        << withUnknownDataSize(wav(1, 1, 16000, 16, {1, 2, 3})) << true << QVector<qint16>{1, 2, 3};
    // The 64-bit size rules: it says 4 bytes, so the third sample is not sound.
    QTest::newRow("RF64") << asRf64(wav(1, 1, 16000, 16, {1, 2, 3}), 4) << true
                          << QVector<qint16>{1, 2};
    // The ds64 size claims 5 GiB, but only two stereo frames exist, so reading stops at the end of
    // the bytes: (10 + 20) / 2 = 15 and (30 + 40) / 2 = 35.
    QTest::newRow("RF64 beyond 4 GiB, cut short")
        << asRf64(wav(1, 2, 16000, 16, {10, 20, 30, 40}), 5LL << 30) << true
        << QVector<qint16>{15, 35};
    // An RF64 file with an unknown size and no ds64 chunk is refused.
    QTest::newRow("RF64 without its size chunk")
        << asRf64(wav(1, 1, 16000, 16, {1, 2}), -1) << false << QVector<qint16>{};
}

void HelperEnginesTest::wavFormats()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(QVector<qint16>, mono);

    std::vector<qint16> samples;
    int rate = 0;
    QString error;
    // parse reports success exactly when error stays empty. The rate and the samples are checked
    // only on success.
    QCOMPARE(WavReader::parse(bytes, &samples, &rate, &error), valid);
    QCOMPARE(error.isEmpty(), valid);
    if (valid) {
        QCOMPARE(rate, 16000);
        QCOMPARE(QVector<qint16>(samples.begin(), samples.end()), mono);
    }
}

// Every stretch is timed in milliseconds at 16 samples each, so the sound lies at 500–1500,
// 2500–3300 and 3400–3800 ms.
void HelperEnginesTest::speechRegionsFollowPauses()
{
    // 0.5 s quiet, 1 s sound, 1 s quiet, 0.8 s sound, 0.1 s quiet (too short to split),
    // 0.4 s sound, 0.5 s quiet.
    std::vector<qint16> samples;
    append(&samples, 500, Sound::Silence);
    append(&samples, 1000, Sound::Voice);
    append(&samples, 1000, Sound::Silence);
    append(&samples, 800, Sound::Voice);
    append(&samples, 100, Sound::Silence);
    append(&samples, 400, Sound::Voice);
    append(&samples, 500, Sound::Silence);

    const QVector<SpeechRegion> regions = SpeechSegmenter::findRegions(samples, 16000);
    QCOMPARE(regions.size(), 2);
    // Each region holds its sound with a little margin, never more than 200 ms.
    QVERIFY(regions.at(0).startSample <= 500 * 16 && regions.at(0).startSample >= 300 * 16);
    QVERIFY(regions.at(0).endSample >= 1500 * 16 && regions.at(0).endSample <= 1700 * 16);
    // The 100 ms gap at 3300 ms is bridged, so the second region runs from at most 2500 ms to at
    // least 3800 ms.
    QVERIFY(regions.at(1).startSample <= 2500 * 16 && regions.at(1).startSample >= 2300 * 16);
    QVERIFY(regions.at(1).endSample >= 3800 * 16 && regions.at(1).endSample <= 4000 * 16);
}

void HelperEnginesTest::silenceHasNoRegion()
{
    std::vector<qint16> samples;
    append(&samples, 2000, Sound::Silence);
    QVERIFY(SpeechSegmenter::findRegions(samples, 16000).isEmpty());
    // Both an all-zero sound and an empty sample vector give no region.
    QVERIFY(SpeechSegmenter::findRegions({}, 16000).isEmpty());
}

void HelperEnginesTest::heldSoundIsNoSpeech_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("regions");

    // Steady tones, hum and chords held for half a second must not count as speech. The voice must
    // give one region whether alone, under a tone or after chords.
    QTest::newRow("steady tone") << "tone" << 0;
    QTest::newRow("mains hum") << "hum" << 0;
    QTest::newRow("chords changing twice a second") << "chords" << 0;
    QTest::newRow("voice alone") << "voice" << 1;
    QTest::newRow("voice over a steady tone") << "voice over tone" << 1;
    QTest::newRow("chords, a pause, then a voice") << "chords then voice" << 1;
}

void HelperEnginesTest::heldSoundIsNoSpeech()
{
    QFETCH(QString, kind);
    QFETCH(int, regions);

    std::vector<qint16> samples;
    // Each row starts with 500 ms of silence. The held sounds then fill 500–3500 ms, with addTones
    // growing the vector from 8000 to 56000 samples.
    append(&samples, 500, Sound::Silence);
    if (kind == "tone")
        addTones(&samples, 500, 3000, {440}, 8000);
    if (kind == "hum")
        addTones(&samples, 500, 3000, {50, 100, 150, 250}, 3000);
    if (kind.startsWith("chords")) {
        const QVector<QVector<double>> chords{
            {220, 277, 330}, {247, 311, 370}, {262, 330, 392}, {196, 247, 294}};
        // Six chords of 500 ms each cycle through the four chord sets, changing pitch every half
        // second.
        for (int i = 0; i < 6; ++i)
            addTones(&samples, 500 + i * 500, 500, chords.at(i % chords.size()), 3000);
    }
    // In this row the voice follows the chords after a 500 ms pause, running 4000–5500 ms.
    if (kind == "chords then voice") {
        append(&samples, 500, Sound::Silence);
        append(&samples, 1500, Sound::Voice);
    }
    if (kind.startsWith("voice"))
        append(&samples, 3000, Sound::Voice);
    // The tone is laid over the voice already there, at amplitude 1500 against the voice's scale
    // of 3000.
    if (kind == "voice over tone")
        addTones(&samples, 500, 3000, {440}, 1500);
    append(&samples, 500, Sound::Silence);

    const QVector<SpeechRegion> found = SpeechSegmenter::findRegions(samples, 16000);
    QCOMPARE(found.size(), regions);
    // The single region must not begin before the chords end at 3500 ms.
    if (kind == "chords then voice")
        QVERIFY(found.at(0).startSample >= 3500 * 16);
}

void HelperEnginesTest::blocksBreakAtPausesAndLength()
{
    SubtitleBlockBuilder builder;
    // Words are {text, start ms, end ms}. "there" ends at 800 and "friend" starts at 1300, a 500
    // ms pause that starts a second block; every other gap here is 50 ms or less.
    builder.addRegion({{"hello", 100, 400},
                       {"there", 420, 800},
                       {"friend", 1300, 1700},
                       {"i", 1750, 1800},
                       {"think", 1800, 2000},
                       {"i'm", 2000, 2100},
                       {"in", 2100, 2200}});
    RecognizedWordList talk;
    // Twenty words of 250 ms each, with 50 ms gaps, from 5000 ms. That is too many for one block,
    // so they split by word count.
    for (int i = 0; i < 20; ++i)
        talk.append({"word", 5000 + i * 300, 5000 + i * 300 + 250});
    builder.addRegion(talk);

    const SubtitleBlockList blocks = builder.blocks();
    QCOMPARE(blocks.size(), 4);
    QCOMPARE(blocks.at(0).text, QString("Hello there"));
    QCOMPARE(blocks.at(0).startMs, 100);
    QCOMPARE(blocks.at(0).endMs, 800);
    QCOMPARE(blocks.at(1).text, QString("Friend I think I'm in")); // after a 500 ms pause
    QCOMPARE(blocks.at(2).startMs, 5000);                          // a new stretch of speech
    // Counting "ord" catches the capitalized "Word" that opens the block as well as each "word".
    QCOMPARE(blocks.at(2).text.count("ord"), SubtitleBlockBuilder::MostWords);
    // Blocks are numbered from 1 across regions, and the last block ends where the last word ends.
    QCOMPARE(blocks.at(3).number, 4);
    QCOMPARE(blocks.at(3).endMs, 5000 + 19 * 300 + 250);
}

// A "(2)" suffix is stripped from a word, and each of the marker tokens gives an empty string.
void HelperEnginesTest::decoderTokens_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("word");
    QTest::newRow("word") << "hello"
                          << "hello";
    QTest::newRow("variant") << "hello(2)"
                             << "hello";
    QTest::newRow("silence") << "<sil>"
                             << "";
    QTest::newRow("sentence start") << "<s>"
                                    << "";
    QTest::newRow("noise") << "[NOISE]"
                           << "";
    QTest::newRow("filler") << "++UH++"
                            << "";
}

void HelperEnginesTest::decoderTokens()
{
    QFETCH(QString, token);
    QFETCH(QString, word);
    QCOMPARE(SpeechRecognizer::wordFromToken(token), word);
}

void HelperEnginesTest::sharesBalanceTheThreads_data()
{
    QTest::addColumn<QVector<qint64>>("lengths");
    QTest::addColumn<int>("threads");

    // A narration's stretches in tenths of seconds: taking the longest left
    // each time ends with one thread 3.3 s behind the other.
    QTest::newRow("narration, 2 threads")
        << QVector<qint64>{133, 111, 120, 136, 88, 109, 114, 54} << 2;
    // Longest first ends at 11 here; 5+4, 5+4 and 3+3+3 end at 9.
    QTest::newRow("3 threads") << QVector<qint64>{5, 5, 4, 4, 3, 3, 3} << 3;
    // The total of 12 splits into 3 + 3 and 2 + 2 + 2. Taking the longest next on the least-loaded
    // thread would end at 5 and 7.
    QTest::newRow("2 threads, three small") << QVector<qint64>{3, 3, 2, 2, 2} << 2;
    // No split beats the 90 on its own, so all the shorter stretches must go to the other thread.
    QTest::newRow("one long, many short")
        << QVector<qint64>{90, 10, 10, 10, 10, 10, 10, 10, 10} << 2;
    QTest::newRow("one thread") << QVector<qint64>{20, 70, 30} << 1;
    // A thread with nothing to do still gets an empty share, so there is one share per thread.
    QTest::newRow("more threads than stretches") << QVector<qint64>{30, 50} << 3;
    QTest::newRow("equal stretches") << QVector<qint64>{40, 40, 40, 40, 40} << 2;
}

void HelperEnginesTest::sharesBalanceTheThreads()
{
    QFETCH(QVector<qint64>, lengths);
    QFETCH(int, threads);

    // Each share lists indexes into lengths for one thread.
    const QVector<QVector<int>> shares = ParallelRecognizer::planShares(lengths, threads);
    QCOMPARE(shares.size(), threads);
    QVector<int> taken(lengths.size());
    qint64 largest = 0;
    for (const QVector<int> &share : shares) {
        qint64 sum = 0;
        for (int i = 0; i < share.size(); ++i) {
            ++taken[share.at(i)];
            sum += lengths.at(share.at(i));
            // Longest first within a share.
            if (i > 0)
                QVERIFY(lengths.at(share.at(i - 1)) >= lengths.at(share.at(i)));
        }
        largest = qMax(largest, sum);
    }
    // Every stretch must be in exactly one share.
    QCOMPARE(taken, QVector<int>(lengths.size(), 1));

    // The best split, tried every way.
    qint64 best = std::numeric_limits<qint64>::max();
    // Every assignment is counted as a number in base threads, with one digit per stretch, giving
    // threads^n ways (2^8 = 256 for the narration row). Digit i names the thread of stretch i;
    // with 2 threads, way 5 (binary 101) puts stretches 0 and 2 on thread 1.
    int ways = 1;
    for (int i = 0; i < lengths.size(); ++i)
        ways *= threads;
    for (int way = 0; way < ways; ++way) {
        QVector<qint64> sums(threads);
        for (int i = 0, rest = way; i < lengths.size(); ++i, rest /= threads)
            sums[rest % threads] += lengths.at(i);
        best = qMin(best, *std::max_element(sums.begin(), sums.end()));
    }
    // The largest share must equal the smallest largest share over all assignments.
    QCOMPARE(largest, best);
}

void HelperEnginesTest::threadsChooseByTheirSpeed_data()
{
    QTest::addColumn<QVector<qint64>>("lengths");
    QTest::addColumn<int>("thread");
    QTest::addColumn<QVector<double>>("freeAt");
    QTest::addColumn<QVector<double>>("cost");
    QTest::addColumn<int>("chosen");

    // freeAt gives when each thread next becomes idle, in seconds, and cost the seconds a thread
    // spends per length unit. Infinity marks a thread that takes no more work, and chosen is an
    // index into lengths.
    const double never = std::numeric_limits<double>::infinity();
    // With equal speeds, the longest stretch, index 1 (109), is chosen.
    QTest::newRow("same speed: the longest")
        << QVector<qint64>{54, 109, 88} << 0 << QVector<double>{0, 0} << QVector<double>{1, 1} << 1;
    // Taking 10.9 s at 0.175 s a second ends at 7.49 s; taking 5.4 s and
    // leaving 10.9 s to the faster thread free at 5.99 s ends at 7.35 s.
    QTest::newRow("slower thread: the short one")
        << QVector<qint64>{109, 54} << 1 << QVector<double>{5.99, 5.58}
        << QVector<double>{0.0125, 0.0175} << 1;
    // Thread 0 is the faster. Taking 109 ends at 5.58 + 1.3625 = 6.94 and leaves 54 to thread 1,
    // ending at 6.935. Taking 54 would leave 109 to thread 1, ending at 5.99 + 1.9075 = 7.90.
    QTest::newRow("faster thread: the long one")
        << QVector<qint64>{54, 109} << 0 << QVector<double>{5.58, 5.99}
        << QVector<double>{0.0125, 0.0175} << 1;
    // When the other thread never frees up, the longer stretch, index 1, is taken first.
    QTest::newRow("the other thread stopped")
        << QVector<qint64>{30, 50} << 0 << QVector<double>{0, never} << QVector<double>{1, 0.5}
        << 1;
}

void HelperEnginesTest::threadsChooseByTheirSpeed()
{
    QFETCH(QVector<qint64>, lengths);
    QFETCH(int, thread);
    QFETCH(QVector<double>, freeAt);
    QFETCH(QVector<double>, cost);
    QFETCH(int, chosen);
    QCOMPARE(ParallelRecognizer::bestNextStretch(lengths, thread, freeAt, cost), chosen);
}

void HelperEnginesTest::decodersFitTheMemory_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<double>("soundSeconds");
    QTest::addColumn<qint64>("freeMemory");
    QTest::addColumn<qint64>("decoderMemory");
    QTest::addColumn<int>("count");

    // Memory columns are in bytes.
    const qint64 megabyte = 1 << 20;
    const qint64 gigabyte = 1 << 30;
    // A 5-second recording gets one decoder however much memory is free.
    QTest::newRow("a short recording: one") << 8 << 5.0 << 8 * gigabyte << 111 * megabyte << 1;
    QTest::newRow("a long recording: all cores")
        << 8 << 600.0 << 8 * gigabyte << 111 * megabyte << 8;
    // With 1 GiB free, fewer decoders than the 8 threads fit.
    QTest::newRow("little memory: fewer") << 8 << 600.0 << gigabyte << 111 * megabyte << 4;
    // Even when a single decoder does not fit the free memory, one is still made.
    QTest::newRow("no memory to speak of: still one") << 8 << 600.0 << megabyte << gigabyte << 1;
    // A free-memory figure of -1 stands for unknown, and then the thread count decides.
    QTest::newRow("free memory unknown") << 4 << 600.0 << qint64(-1) << 111 * megabyte << 4;
    // The model's files are missing: the one decoder must still be tried, so
    // that its failure names what is missing.
    QTest::newRow("model missing, 6 GiB free") << 8 << 2.4 << 6 * gigabyte << qint64(0) << 1;
    // With a decoder size of 0, a long recording and 13 GiB free, all 8 threads get a decoder.
    QTest::newRow("model missing, 13 GiB free") << 8 << 600.0 << 13 * gigabyte << qint64(0) << 8;
}

void HelperEnginesTest::decodersFitTheMemory()
{
    QFETCH(int, threads);
    QFETCH(double, soundSeconds);
    QFETCH(qint64, freeMemory);
    QFETCH(qint64, decoderMemory);
    QFETCH(int, count);
    QCOMPARE(ParallelRecognizer::decoderCount(threads, soundSeconds, 0, freeMemory, decoderMemory),
             count);
}

QTEST_GUILESS_MAIN(HelperEnginesTest)
#include "tst_helper_engines.moc"
