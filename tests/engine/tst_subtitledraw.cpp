/*
 * Tests for how CSubTitleItem draws subtitles onto ARGB frames and how CSubtitleTextRaster blends
 * a text picture onto 32-bit pixels and 4:2:0 planes; expected results come from QFontMetrics,
 * QPainter or pictures stored on disk. init() gives every test a fresh ScriptInfo and a 36-point
 * V4Style and registers them with the shared libass conversion holder, and cleanup() unregisters
 * them. Because the holder keeps a pointer to m_style, a test changes style or script fields and
 * then draws, and the drawing picks up those changes. Drawer wraps an item sized by a VDstData and
 * draws onto a copy of a background. changedBox, changedOutside, localContrast and channelDistance
 * turn pairs of frames into rectangles and differences that the checks then compare.
 */
#include "SubtitlePictureCases.h"
#include "engine/CFontAliases.h"
#include "engine/CItemlistInterface.h"
#include "engine/CLibAssConvert.h"
#include "engine/CMediaManagerInterface.h"
#include "engine/CSubTitleItem.h"
#include "engine/CSubtitleGlyphCache.h"
#include "engine/CSubtitleTextRaster.h"
#include "engine/VDstData.h"
#include "engine/YuvFrame.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTextStream>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace VESDKManager;

namespace {

// Default frame colour used by filledFrame and by most tests' backgrounds.
const QRgb kBackground = 0xff204060;

// Non-premultiplied ARGB32, so pixel() returns the stored value unchanged and whole frames can be
// compared with ==.
QImage filledFrame(int width, int height, QRgb colour = kBackground)
{
    QImage frame(width, height, QImage::Format_ARGB32);
    frame.fill(colour);
    return frame;
}

// A 64 x 16 premultiplied picture whose colour and alpha (0 to 255) change
// across it, with one run per row.
QImage blendingPicture(std::vector<CSubtitleTextRaster::Span> *spans)
{
    // Premultiplied storage because blendOnto and QPainter both take this picture as source.
    // Worked values: at x = 63, y = 15 the alpha is (252 + 195) % 256 = 191. At x = 0, y = 0 it is
    // 0, so some pixels are fully transparent and the plane test's alpha > 0 check has pixels to
    // skip.
    QImage picture(64, 16, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            row[x] = qPremultiply(qRgba(x * 4, 255 - y * 16, 90, (x * 4 + y * 13) % 256));
        // One span per row, starting at column 0 and covering all 64 columns, so every pixel of
        // the picture is inside a span.
        spans->push_back({y, 0, picture.width()});
    }
    return picture;
}

// The smallest rectangle holding every pixel that differs between two frames.
QRect changedBox(const QImage &before, const QImage &after)
{
    // A default QRect is null, and OR-ing a null rect with a pixel rect gives that pixel rect, so
    // the box grows from the first changed pixel. If nothing changes the result stays empty, which
    // callers check with isEmpty(). The loop uses the second image's size, so the first must be at
    // least as large.
    QRect box;
    for (int y = 0; y < after.height(); ++y) {
        const QRgb *a = reinterpret_cast<const QRgb *>(before.constScanLine(y));
        const QRgb *b = reinterpret_cast<const QRgb *>(after.constScanLine(y));
        for (int x = 0; x < after.width(); ++x) {
            if (a[x] != b[x])
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Uses pixel() so any image format works, and stops at the first differing pixel that lies outside
// the allowed rectangle.
bool changedOutside(const QImage &before, const QImage &after, const QRect &allowed)
{
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if (!allowed.contains(x, y) && before.pixel(x, y) != after.pixel(x, y))
                return true;
        }
    }
    return false;
}

// Same as filledFrame but with no default colour; tests use it for the script's background and
// front images.
QImage solidImage(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Draws text onto frames through a subtitle item, as the track list does.
struct Drawer
{
    // The item is given a pointer to format. newFrameSizeRedraws edits format after construction
    // and expects the next draw to use the new size, so the item reads these fields when it draws.
    explicit Drawer(int width, int height)
    {
        format.Width = width;
        format.Height = height;
        item.reset(new CSubTitleItem(0));
        item->Init(&format, 0);
    }

    // Draws into a copy so the caller's background stays as it was and can be compared with the
    // result; the item writes straight into the copy's pixel bytes at time 0.
    QImage draw(const QImage &background)
    {
        QImage frame = background.copy();
        item->ProcessVideo(frame.bits(), 0);
        return frame;
    }

    // Declared before item, so it is destroyed after the item that points to it (members are
    // destroyed in reverse order).
    VDstData format;
    std::unique_ptr<CSubTitleItem> item;
};

// The largest step between a pixel and its eight neighbours: high where an
// edge of the drawing runs, zero in flat areas.
int localContrast(const QImage &image, int x, int y)
{
    // Neighbours outside the image are skipped, so a corner pixel is compared with three
    // neighbours only. Alpha is ignored.
    const QRgb centre = image.pixel(x, y);
    int most = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx;
            const int ny = y + dy;
            if (!image.rect().contains(nx, ny))
                continue;
            const QRgb other = image.pixel(nx, ny);
            most = std::max({most, qAbs(qRed(other) - qRed(centre)),
                             qAbs(qGreen(other) - qGreen(centre)),
                             qAbs(qBlue(other) - qBlue(centre))});
        }
    }
    return most;
}

// Alpha is ignored. Example: 0xff102030 against 0xff152010 gives channel steps 5, 0 and 32, so the
// result is 32.
int channelDistance(QRgb a, QRgb b)
{
    return std::max(
        {qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))});
}

// textBox must equal the item's CacheRect; area is the part of the frame the picture was cut from,
// outside of which the frame must not change.
struct StoredPicture
{
    QRect textBox;
    QRect area;
    QImage picture;
};

// If the variable is unset the path starts at "/tests/...", the list file fails to open, and
// matchesStoredPictures then fails with this folder in its message.
QString storedPictureFolder()
{
    return QString::fromLocal8Bit(qgetenv("HALCREST_SOURCE_DIR")) +
           "/tests/engine/data/subtitlepictures";
}

QHash<QString, StoredPicture> storedPictures()
{
    QHash<QString, StoredPicture> pictures;
    QFile list(storedPictureFolder() + "/pictures.txt");
    // A missing list gives an empty hash rather than an error; each case then fails on contains().
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
        return pictures;
    QTextStream in(&list);
    while (!in.atEnd()) {
        // Each line holds a name and eight integers: text box x, y, width, height, then area x, y,
        // width, height. Lines with any other field count, or whose first field starts with '#',
        // are skipped.
        const QStringList fields = in.readLine().split(' ', Qt::SkipEmptyParts);
        if (fields.size() != 9 || fields.first().startsWith('#'))
            continue;
        StoredPicture stored;
        stored.textBox =
            QRect(fields[1].toInt(), fields[2].toInt(), fields[3].toInt(), fields[4].toInt());
        stored.area =
            QRect(fields[5].toInt(), fields[6].toInt(), fields[7].toInt(), fields[8].toInt());
        // Converted to RGB32 so alpha plays no part in the later pixel comparison. A missing PNG
        // gives a null image, which the test checks.
        stored.picture = QImage(storedPictureFolder() + "/" + fields[0] + ".png")
                             .convertToFormat(QImage::Format_RGB32);
        // A name listed twice keeps its last entry, because QHash::insert replaces the value.
        pictures.insert(fields[0], stored);
    }
    return pictures;
}

} // namespace

// Subtitle drawing on ARGB frames: geometry that follows from the margins,
// alignment and line spacing, the cache, decoration and the shared scratch.
class tst_SubtitleDraw : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Fresh defaults for every test, so fields changed by one test don't leak into the next.
        m_info = ScriptInfo();
        m_style = V4Style();
        // 36 matches the QFont("Arial", 36) that tests use to compute their expected line spacing
        // and widths.
        m_style.Fontsize = 36;
        // Holds a pointer to m_style, so edits to m_style made later in a test reach the drawing.
        m_styles = {&m_style};
        holder()->setAssParams(1, &m_info, &m_styles);
        // Mode 0 draws the text and the translation, as showModes shows.
        holder()->setSubtitleShowMode(0);
    }

    // Unregisters this object's script and styles so the holder keeps no pointers to them after
    // the test.
    void cleanup() { holder()->setAssParams(0, nullptr, nullptr); }

    void colourTexts_data()
    {
        QTest::addColumn<QString>("ass");
        QTest::addColumn<QString>("argb");
        // ASS colours are &HAABBGGRR. Conversion keeps the alpha byte first and reverses blue,
        // green, red into red, green, blue: "&H000000FF" becomes "00FF0000".
        QTest::newRow("opaque red") << "&H000000FF"
                                    << "00FF0000";
        QTest::newRow("half blue") << "&H80FF0000"
                                   << "800000FF";
        // The &H prefix is optional: "11223344" becomes alpha 11 then 44, 33, 22.
        QTest::newRow("without prefix") << "11223344"
                                        << "11443322";
        // A short value keeps its bytes in reversed order. The QString() only turns the
        // concatenation into a QString.
        QTest::newRow("short") << "&H0102"
                               << "01" + QString() + "02";
        QTest::newRow("empty") << ""
                               << "";
    }

    void colourTexts()
    {
        QFETCH(QString, ass);
        QFETCH(QString, argb);
        QCOMPARE(CSubTitleItem::convertColor2QColor(ass), argb);
    }

    void colourTextsBack()
    {
        // The reverse direction: the leading "#" is dropped and the alpha byte stays first.
        QCOMPARE(CSubTitleItem::convertQColor2Color("00FF0000"), QString("000000FF"));
        QCOMPARE(CSubTitleItem::convertQColor2Color("#80112233"), QString("80332211"));
    }

    void fontNamesResolve_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("resolved");
        QTest::newRow("Arial") << "Arial"
                               << "Liberation Sans";
        QTest::newRow("Microsoft YaHei") << "Microsoft YaHei"
                                         << "Noto Sans CJK SC";
        QTest::newRow("Noto Sans SC") << "Noto Sans SC"
                                      << "Noto Sans CJK SC";
    }

    void fontNamesResolve()
    {
        QFETCH(QString, family);
        QFETCH(QString, resolved);
        // Called once per data row, so installing again after an earlier install must keep
        // installed() true.
        CFontAliases::install();
        QVERIFY(CFontAliases::installed());
        // QFontInfo reports the family the font system actually matched, so this checks that the
        // alias took effect and not just the requested name.
        QCOMPARE(QFontInfo(QFont(family, 20)).family(), resolved);
    }

    // Where the cut-out lies for each alignment, and that the frame outside it,
    // the bands beyond the margins included, keeps its pixels.
    void alignments_data()
    {
        QTest::addColumn<int>("alignment");
        // Alignments 1 to 3 sit at the bottom, 4 to 6 in the middle and 7 to 9 at the top; within
        // each group the order is left, centre, right.
        for (int alignment : {1, 2, 3, 4, 5, 6, 7, 8, 9})
            QTest::newRow(qPrintable(QString("alignment %1").arg(alignment))) << alignment;
    }

    void alignments()
    {
        QFETCH(int, alignment);
        const int W = 1280, H = 720, ML = 100, MR = 200, MV = 50;
        m_style.Alignment = alignment;
        m_style.MarginL = ML;
        m_style.MarginR = MR;
        m_style.MarginV = MV;
        Drawer drawer(W, H);
        drawer.item->text = "Hello world";
        const QImage before = filledFrame(W, H);
        const QImage after = drawer.draw(before);

        const QFontMetrics metrics(QFont("Arial", 36));
        const int ls = metrics.lineSpacing();
        const int w = metrics.horizontalAdvance("Hello world");
        // The box is ls/2 wider than the text advance: padding shared between both ends.
        const int pw = w + ls / 2;
        const int availW = W - ML - MR;
        const int freeWidth = availW - pw;
        // Height left between the top and bottom margins: 720 − 100 = 620.
        const int H2 = H - 2 * MV;
        int top = 0;
        if (alignment >= 1 && alignment <= 3)
            top = H2 + MV - ls / 2 - ls;
        else if (alignment >= 4 && alignment <= 6)
            top = (H2 - ls) / 2 + MV;
        else
            top = MV;
        int x = 0;
        if (alignment == 1 || alignment == 4 || alignment == 7)
            x = ML;
        else if (alignment == 2 || alignment == 5 || alignment == 8)
            x = freeWidth / 2 + ML;
        else
            x = freeWidth + ML;
        // QRect built from two corner points is inclusive, hence the −1. The box is clamped to the
        // frame's start and to the margins' inner edges.
        const QRect expected(
            QPoint(std::max(x, 0), std::max(top, 0)),
            QPoint(std::min(x + pw, availW + ML) - 1, std::min(top + ls + ls / 2, H - MV) - 1));
        // The cut-out the item records must match the computed one exactly, not just contain the
        // ink.
        QCOMPARE(drawer.item->CacheRect, expected);

        const QRect changed = changedBox(before, after);
        QVERIFY(!changed.isEmpty());
        QVERIFY2(expected.contains(changed), qPrintable(QString("changed %1,%2 %3x%4")
                                                            .arg(changed.x())
                                                            .arg(changed.y())
                                                            .arg(changed.width())
                                                            .arg(changed.height())));
        // Nothing outside the box may change, including the margin bands.
        QVERIFY(!changedOutside(before, after, expected));
        // Nothing ever reaches the bottom margin or the right margin.
        QVERIFY(changed.bottom() < H - MV);
        QVERIFY(changed.right() < W - MR);
        // The glyphs sit on the line: ink starts near the line's left end and
        // stays within the line's box vertically.
        QVERIFY(changed.left() - x <= ls / 4 + 2);
        QVERIFY(changed.top() >= top);
    }

    // Two lines with the default bottom margin on a 1080p frame: the box ends
    // at the margin, ls/2 below the last baseline.
    void bilingualBottomLines()
    {
        // With MarginV 0 the box still ends above the frame's bottom edge, at row 971.
        m_style.MarginV = 0;
        Drawer drawer(1920, 1080);
        drawer.item->text = "Hello there";
        drawer.item->transtate_text = "Bonjour";
        const QImage before = filledFrame(1920, 1080);
        const QImage after = drawer.draw(before);
        const int ls = QFontMetrics(QFont("Arial", 36)).lineSpacing();
        QCOMPARE(drawer.item->CacheRect.bottom(), 971);
        // Two lines, the text and the translation, plus half a line of padding.
        QCOMPARE(drawer.item->CacheRect.height(), 2 * ls + ls / 2);
        const QRect changed = changedBox(before, after);
        QVERIFY(changed.bottom() <= 971);
        QVERIFY(changed.top() >= 972 - 2 * ls - ls / 2);
        // Ink of both lines: something is drawn in the first and in the second line.
        const int firstLineMiddle = 972 - ls / 2 - 2 * ls + ls / 2;
        // Ink begins in the upper half of the first line.
        QVERIFY(changed.top() < firstLineMiddle + ls / 2);
        // Ink reaches below 972 − ls, that is into the second line.
        QVERIFY(changed.bottom() > 972 - ls / 2 - ls / 2);
    }

    void showModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("translation");
        QTest::addColumn<int>("lines");
        // Modes 0 and 1 draw the two text lines plus the translation line; mode 2 draws the text
        // only; mode 3 draws the translation only. Mode 3 without a translation falls back to the
        // text. Mode 7 gives the text's two lines.
        QTest::newRow("mode 0") << 0 << "World" << 3;
        QTest::newRow("mode 1") << 1 << "World" << 3;
        QTest::newRow("mode 2") << 2 << "World" << 2;
        QTest::newRow("mode 3") << 3 << "World" << 1;
        QTest::newRow("mode 3 no translation") << 3 << "" << 2;
        QTest::newRow("mode 7") << 7 << "World" << 2;
    }

    void showModes()
    {
        QFETCH(int, mode);
        QFETCH(QString, translation);
        QFETCH(int, lines);
        // The show mode lives in the shared holder, so it applies to every item drawn afterwards.
        holder()->setSubtitleShowMode(mode);
        Drawer drawer(1280, 720);
        drawer.item->text = "Hello\nthere";
        drawer.item->transtate_text = translation.toStdString();
        drawer.draw(filledFrame(1280, 720));
        const int ls = QFontMetrics(QFont("Arial", 36)).lineSpacing();
        // Height is the number of drawn lines times ls plus half a line of padding.
        QCOMPARE(drawer.item->CacheRect.height(), lines * ls + ls / 2);
    }

    void modeThreeWithoutTranslationDrawsText()
    {
        const QImage background = filledFrame(640, 360);
        holder()->setSubtitleShowMode(2);
        Drawer textOnly(640, 360);
        textOnly.item->text = "Hello";
        // Mode 2 draws the text alone; this is the reference.
        const QImage expected = textOnly.draw(background);
        holder()->setSubtitleShowMode(3);
        Drawer modeThree(640, 360);
        modeThree.item->text = "Hello";
        // Mode 3 with no translation must produce the same pixels as mode 2.
        QCOMPARE(modeThree.draw(background), expected);
        // Rules out the case where both drawings left the frame untouched and so matched
        // trivially.
        QVERIFY(expected != background);
    }

    // SRT markup draws the look it asks for: a tagged word looks as the whole
    // style would make it, and differs from the plain word.
    void markupDrawsItsLook_data()
    {
        QTest::addColumn<QString>("marked");
        QTest::addColumn<QString>("styled"); // the style field set instead
        QTest::addColumn<QString>("plain");
        QTest::newRow("italic") << "<i>Hello</i>"
                                << "Italic"
                                << "Hello";
        QTest::newRow("bold") << "<b>Hello</b>"
                              << "Bold"
                              << "Hello";
        QTest::newRow("underline") << "<u>Hello</u>"
                                   << "Underline"
                                   << "Hello";
        QTest::newRow("strike-out") << "<s>Hello</s>"
                                    << "StrikeOut"
                                    << "Hello";
        QTest::newRow("font colour") << "<font color=\"#ff0000\">Hello</font>"
                                     << "red"
                                     << "Hello";
        QTest::newRow("colour by name, two lines") << "<font color=red>Hello\nthere</font>"
                                                   << "red"
                                                   << "Hello\nthere";
        // No style field is set for this row, so the marked text must draw as the decoded plain
        // text.
        QTest::newRow("entities only") << "Tom &amp; Jerry"
                                       << ""
                                       << "Tom & Jerry";
    }

    void markupDrawsItsLook()
    {
        QFETCH(QString, marked);
        QFETCH(QString, styled);
        QFETCH(QString, plain);
        const QImage background = filledFrame(640, 360);
        Drawer plainDrawer(640, 360);
        plainDrawer.item->text = plain.toStdString();
        const QImage plainPicture = plainDrawer.draw(background);

        Drawer markedDrawer(640, 360);
        markedDrawer.item->text = marked.toStdString();
        const QImage markedPicture = markedDrawer.draw(background);
        QVERIFY(markedPicture != background);

        // The style is changed only after the plain and marked drawings, so those used the default
        // style. The styled drawer that follows sees the changed fields through the holder's
        // pointer.
        m_style.Italic = styled == "Italic";
        m_style.Bold = styled == "Bold";
        m_style.Underline = styled == "Underline";
        m_style.StrikeOut = styled == "StrikeOut";
        if (styled == "red")
            m_style.PrimaryColour = "&H000000FF";
        Drawer styledDrawer(640, 360);
        styledDrawer.item->text = plain.toStdString();
        // A tag that spans the whole text must look exactly like the matching style field.
        QCOMPARE(markedPicture, styledDrawer.draw(background));
        // The entities row sets no field, so its marked picture is expected to equal the plain one
        // and the inequality check is skipped.
        if (!styled.isEmpty())
            QVERIFY(markedPicture != plainPicture);
    }

    // A cue that mixes looks: the marked words change, the rest is drawn as
    // the plain text would be, in italic, bold and colour alike.
    void mixedMarkup()
    {
        const QImage background = filledFrame(640, 360);
        Drawer plain(640, 360);
        plain.item->text = "Tom and Jerry";
        const QImage plainPicture = plain.draw(background);
        for (const char *text : {"Tom <i>and</i> Jerry", "Tom <b>and</b> Jerry",
                                 "Tom <font color=\"#00ff00\">and</font> Jerry"}) {
            Drawer marked(640, 360);
            marked.item->text = text;
            const QImage picture = marked.draw(background);
            QVERIFY2(picture != plainPicture, text);
            // Green is nowhere in the plain picture; only the colour tag brings it.
            int green = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    green += picture.pixel(x, y) == qRgb(0, 255, 0);
            // Green must appear exactly when the text carries the green colour tag.
            QCOMPARE(green > 0, QByteArray(text).contains("00ff00"));
        }
    }

    void lineBreaking_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fitting");
        QTest::addColumn<QStringList>("lines");
        // The first line keeps its trailing space, and the cut falls after the last space that
        // still fits.
        QTest::newRow("cut after the last fitting space")
            << "aaa bbb ccc"
            << "aaa bbb " << QStringList{"aaa bbb ", "ccc"};
        // A word wider than the limit stays whole on its line, and the next line starts with the
        // space that follows it.
        QTest::newRow("first word overflows") << "aaaaaaaaaa bb"
                                              << "aaaaaaaaaa" << QStringList{"aaaaaaaaaa", " bb"};
        QTest::newRow("fits") << "aaa bbb"
                              << "aaa bbb ccc" << QStringList{"aaa bbb"};
        // Empty input gives one empty line, not an empty list.
        QTest::newRow("empty") << ""
                               << "a" << QStringList{""};
        QTest::newRow("line feeds keep empty lines") << "a\n\nb"
                                                     << "aaa" << QStringList{"a", "", "b"};
    }

    void lineBreaking()
    {
        QFETCH(QString, text);
        QFETCH(QString, fitting);
        QFETCH(QStringList, lines);
        const QFont font("Arial", 36);
        // The limit lies just above the width that must still fit.
        const int limit = QFontMetrics(font).horizontalAdvance(fitting) + 1;
        CSubTitleItem item(0);
        // Starts non-empty to show that the function replaces the list's contents instead of
        // appending to them.
        QStringList result{"stale"};
        item.caldraw_act2autoEnter(text, font, limit, result);
        QCOMPARE(result, lines);
    }

    void textWithoutSpacesWrapsBetweenCharacters()
    {
        const QFont font("Microsoft YaHei", 36);
        const QFontMetrics metrics(font);
        const QString text =
            QString::fromUtf8("这是一段没有空格的很长的中文字幕用来检查换行是否正确");
        CSubTitleItem item(0);
        QStringList lines;
        const int limit = 400;
        item.caldraw_act2autoEnter(text, font, limit, lines);
        QVERIFY(lines.size() > 1);
        // Breaking between characters loses and adds nothing: joining the lines gives back the
        // original text.
        QCOMPARE(lines.join(QString()), text);
        for (const QString &line : qAsConst(lines))
            QVERIFY2(metrics.horizontalAdvance(line) < limit, qPrintable(line));
        // Each line but the last is as full as it can be.
        for (int i = 0; i + 1 < lines.size(); ++i)
            QVERIFY(metrics.horizontalAdvance(lines.at(i) + lines.at(i + 1).left(1)) >= limit);
    }

    void longChineseLineStaysBetweenMargins()
    {
        const int W = 960, H = 540, ML = 60, MR = 90;
        m_style.Fontname = "Microsoft YaHei";
        m_style.MarginL = ML;
        m_style.MarginR = MR;
        Drawer drawer(W, H);
        // Forty copies of one CJK character, with no spaces, turned into UTF-8 for the item's
        // std::string text.
        drawer.item->text = QString(40, QChar(0x5b57)).toStdString();
        const QImage before = filledFrame(W, H);
        const QImage after = drawer.draw(before);
        const QRect changed = changedBox(before, after);
        QVERIFY(!changed.isEmpty());
        QVERIFY(changed.left() >= ML);
        QVERIFY(changed.right() < W - MR);
        const int ls = QFontMetrics(QFont("Microsoft YaHei", 36)).lineSpacing();
        // The line must have wrapped: at least two lines plus the half-line padding.
        QVERIFY(drawer.item->CacheRect.height() >= 2 * ls + ls / 2);
    }

    void automaticFontSize()
    {
        // Font size 0 asks the item to choose the size itself.
        m_style.Fontsize = 0;
        Drawer drawer(1920, 1080);
        const int size = drawer.item->caldraw_fontsize();
        // 5% of the frame height: 54 rows for 1080.
        const int target = int(1080 * 0.05f);
        QVERIFY(size >= 4);
        QVERIFY(QFontMetrics(QFont("Arial", size)).lineSpacing() >= target);
        // The chosen size is the smallest one that reaches the target line spacing; one point
        // smaller falls short. Sizes below 4 are not used.
        if (size > 4)
            QVERIFY(QFontMetrics(QFont("Arial", size - 1)).lineSpacing() < target);

        drawer.item->text = "Hello";
        drawer.draw(filledFrame(1920, 1080));
        const int ls = QFontMetrics(QFont("Arial", size)).lineSpacing();
        // A drawing with the chosen size produces one line plus half a line of padding.
        QCOMPARE(drawer.item->CacheRect.height(), ls + ls / 2);
    }

    void missingStyleOrFormatDrawsNothing()
    {
        // With no script or styles registered, building the cache picture fails and the frame is
        // left untouched.
        holder()->setAssParams(0, nullptr, nullptr);
        Drawer drawer(320, 180);
        drawer.item->text = "Hello";
        const QImage before = filledFrame(320, 180);
        QVERIFY(!drawer.item->ProcessTextToCacheImage2(nullptr));
        QCOMPARE(drawer.draw(before), before);
        std::vector<V4Style *> empty;
        // A registered but empty style list also draws nothing.
        holder()->setAssParams(1, &m_info, &empty);
        QCOMPARE(drawer.draw(before), before);

        // An item that was never given Init() has no frame format, so it fails even with styles
        // registered, and its cache picture stays null.
        CSubTitleItem unformatted(0);
        unformatted.text = "Hello";
        holder()->setAssParams(1, &m_info, &m_styles);
        QVERIFY(!unformatted.ProcessTextToCacheImage2(nullptr));
        QVERIFY(unformatted.CacheImage.isNull());
    }

    void cacheKey()
    {
        Drawer drawer(640, 360);
        drawer.item->text = "ab";
        drawer.item->transtate_text = "c";
        drawer.draw(filledFrame(640, 360));
        // QImage::cacheKey identifies this image's data, so an equal key later means the same
        // picture was reused instead of redrawn.
        const qint64 first = drawer.item->CacheImage.cacheKey();
        const QString key = drawer.item->CacheKey;

        // Only the translation's language changes; since that changes nothing drawn, the picture
        // and its key stay the same.
        drawer.item->transtate_lang = "fr";
        drawer.draw(filledFrame(640, 360));
        QCOMPARE(drawer.item->CacheImage.cacheKey(), first);
        QCOMPARE(drawer.item->CacheKey, key);

        // Moving a character from the text to the translation changes what is shown.
        drawer.item->text = "a";
        drawer.item->transtate_text = "bc";
        drawer.draw(filledFrame(640, 360));
        QVERIFY(drawer.item->CacheKey != key);
        QVERIFY(drawer.item->CacheImage.cacheKey() != first);

        const QString before = drawer.item->CacheKey;
        // The style is part of the key: a colour one step away from white still counts as a
        // change.
        m_style.PrimaryColour = "&H00FFFFFE";
        drawer.draw(filledFrame(640, 360));
        QVERIFY(drawer.item->CacheKey != before);
    }

    void newFrameSizeRedraws()
    {
        Drawer drawer(1920, 1080);
        drawer.item->text = "Hello";
        drawer.draw(filledFrame(1920, 1080));
        QVERIFY(drawer.item->CacheRect.bottom() >= 1000);
        // The format is changed in place without calling Init again; the next draw has to follow
        // the new size.
        drawer.format.Width = 640;
        drawer.format.Height = 360;
        const QImage before = filledFrame(640, 360);
        const QImage after = drawer.draw(before);
        // The box computed for 1080p would lie below a 360-row frame, so this shows it was
        // recomputed.
        QVERIFY(QRect(0, 0, 640, 360).contains(drawer.item->CacheRect));
        QVERIFY(!changedBox(before, after).isEmpty());
    }

    void shadowPasses()
    {
        m_style.Alignment = 5;
        m_style.Fontsize = 60;
        m_style.PrimaryColour = "&H000000FF";
        // Text and outline are red and the back colour is green on a black frame, so glyph pixels
        // and shadow pixels can be told apart by colour alone.
        m_style.OutlineColour = "&H000000FF";
        m_style.BackColour = "&H0000FF00";
        m_style.Outline = 0;
        m_style.Shadow = 5;
        const QImage background = filledFrame(640, 360, 0xff000000);
        Drawer drawer(640, 360);
        drawer.item->text = "I";
        const QImage frame = drawer.draw(background);
        int redRight = -1, greenRight = -1, redBottom = -1, greenBottom = -1;
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                const QColor c = frame.pixelColor(x, y);
                // Tracks how far right and down the red-dominant (glyph) pixels and the
                // green-dominant (shadow) pixels reach.
                if (c.red() > 200 && c.green() < 40) {
                    redRight = std::max(redRight, x);
                    redBottom = std::max(redBottom, y);
                } else if (c.green() > 200 && c.red() < 40) {
                    greenRight = std::max(greenRight, x);
                    greenBottom = std::max(greenBottom, y);
                }
            }
        }
        QVERIFY(redRight >= 0 && greenRight >= 0);
        // The last of the three passes lies 7 pixels right and down.
        QVERIFY2(qAbs(greenRight - redRight - 7) <= 1,
                 qPrintable(QString::number(greenRight - redRight)));
        QVERIFY2(qAbs(greenBottom - redBottom - 7) <= 1,
                 qPrintable(QString::number(greenBottom - redBottom)));

        // BorderStyle 0 must leave out the shadow: no green-dominant pixel may remain.
        m_style.BorderStyle = 0;
        Drawer flat(640, 360);
        flat.item->text = "I";
        const QImage plain = flat.draw(background);
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                const QColor c = plain.pixelColor(x, y);
                QVERIFY(!(c.green() > 100 && c.red() < 40));
            }
        }
    }

    void backgroundBand()
    {
        m_style.Alignment = 5;
        // An 8 × 8 solid image; whatever scaling is applied, the band shows the same colour
        // everywhere.
        m_info.BackgroundImage = solidImage(8, 8, 0xff0000ff);
        Drawer drawer(640, 360);
        drawer.item->text = "Hello";
        const QImage before = filledFrame(640, 360);
        const QImage after = drawer.draw(before);
        const QRect box = drawer.item->CacheRect;
        // The band spans the full frame width and reaches 20 rows beyond the text box above and
        // below. Example: a box at top 150 that is 60 rows high gives band rows 130 to 229.
        const QRect band(0, box.top() - 20, 640, box.height() + 40);
        QCOMPARE(changedBox(before, after), band);
        // The band's corners, far from the text, show the image itself.
        QCOMPARE(after.pixel(0, band.top()), QRgb(0xff0000ff));
        QCOMPARE(after.pixel(639, band.bottom()), QRgb(0xff0000ff));
    }

    void backgroundBox()
    {
        m_style.Alignment = 5;
        m_info.BackgroundImage = solidImage(8, 8, 0xff0000ff);
        // Mode 1 limits the image to a box around the text, and the negative spec widens it on the
        // left.
        m_info.BGHORMode = 1;
        m_info.BGHORSpec = -30;
        Drawer drawer(640, 360);
        drawer.item->text = "Hello";
        const QImage before = filledFrame(640, 360);
        const QImage after = drawer.draw(before);
        const QRect box = drawer.item->CacheRect;
        // The left side reaches 30 + 20 pixels beyond the text box and the right side 20. Example:
        // a box from x = 200, 100 wide, gives a rectangle from 150 that is 170 wide, ending at 319
        // = 299 + 20.
        const QRect expected(box.left() - 30 - 20, box.top() - 20, box.width() + 30 + 40,
                             box.height() + 40);
        QCOMPARE(changedBox(before, after), expected);
    }

    void frontImages_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("right");
        // Mode 0 draws the left image only, 1 the right image only, 2 both, and 3 neither.
        QTest::newRow("left") << 0 << true << false;
        QTest::newRow("right") << 1 << false << true;
        QTest::newRow("both") << 2 << true << true;
        QTest::newRow("none") << 3 << false << false;
    }

    void frontImages()
    {
        QFETCH(int, mode);
        QFETCH(bool, left);
        QFETCH(bool, right);
        m_style.Alignment = 5;
        m_info.FrontImageL = solidImage(20, 10, 0xffffff00);
        m_info.FrontImageR = solidImage(20, 10, 0xffff00ff);
        m_info.FrontHORMode = mode;
        m_info.FrontHORSpec = 6;
        Drawer drawer(640, 360);
        drawer.item->text = "Hello";
        const QImage after = drawer.draw(filledFrame(640, 360));
        const QRect box = drawer.item->CacheRect;
        const int h = box.height();
        // Each image is scaled to half the box height, keeping its 2:1 width-to-height ratio.
        // Example: h = 60 gives 60 × 30.
        const QSize size(20 * (h / 2) / 10, h / 2);
        // The left image ends h/8 plus the 6-pixel spec before the box, and starts a quarter of
        // the height below the box top.
        const QRect leftRect(QPoint(box.left() - h / 8 - size.width() - 6, box.top() + h / 4),
                             size);
        // The right image starts h/4 before the box's right end, shifted right by the spec.
        const QRect rightRect(QPoint(box.left() + box.width() - h / 4 + 6, box.top() + h / 4),
                              size);
        QCOMPARE(after.pixel(leftRect.topLeft()) == 0xffffff00, left);
        QCOMPARE(after.pixel(leftRect.bottomRight()) == 0xffffff00, left);
        // The pixel just past each image's outer edge must not carry its colour, so the image is
        // drawn at exactly the computed size.
        QCOMPARE(after.pixel(leftRect.left() - 1, leftRect.center().y()) == 0xffffff00, false);
        QCOMPARE(after.pixel(rightRect.bottomRight()) == 0xffff00ff, right);
        QCOMPARE(after.pixel(rightRect.right() + 1, rightRect.center().y()) == 0xffff00ff, false);
    }

    void emptyTextKeepsAnEmptyLineBox()
    {
        m_info.BackgroundImage = solidImage(4, 4, 0xff00ff00);
        Drawer drawer(640, 360);
        drawer.item->text = "";
        const QImage before = filledFrame(640, 360);
        const QImage after = drawer.draw(before);
        const int ls = QFontMetrics(QFont("Arial", 36)).lineSpacing();
        // An empty line still gets the ls/2 padding as its width and 1.5 ls as its height.
        QCOMPARE(drawer.item->CacheRect.width(), ls / 2);
        QCOMPARE(drawer.item->CacheRect.height(), ls + ls / 2);
        // Row 349 is where the default style's bottom placement ends the box on a 360-row frame.
        QCOMPARE(drawer.item->CacheRect.bottom(), 360 - 10 - 1);
        // Only the background band is drawn round the empty line.
        const QRect box = drawer.item->CacheRect;
        QCOMPARE(changedBox(before, after),
                 QRect(0, box.top() - 20, 640, box.height() + 40).intersected(before.rect()));
    }

    void otherAlignmentUsesTheLeftMarginFromTheBottom_data()
    {
        QTest::addColumn<int>("alignment");
        // Values outside 1 to 9 all take the same placement.
        QTest::newRow("0") << 0;
        QTest::newRow("12") << 12;
        QTest::newRow("-1") << -1;
    }

    void otherAlignmentUsesTheLeftMarginFromTheBottom()
    {
        QFETCH(int, alignment);
        m_style.Alignment = alignment;
        m_style.MarginL = -60;
        m_style.MarginR = 10;
        m_style.MarginV = 10;
        Drawer drawer(640, 360);
        drawer.item->text = "Hello";
        drawer.draw(filledFrame(640, 360));
        const QFontMetrics metrics(QFont("Arial", 36));
        const int ls = metrics.lineSpacing();
        const int pw = metrics.horizontalAdvance("Hello") + ls / 2;
        // The expected top subtracts twice MarginV and 60, the size of the negative MarginL, from
        // the frame height, and then one line spacing.
        const int top = 360 - 20 - 60 - ls;
        QCOMPARE(drawer.item->CacheRect.top(), top);
        QCOMPARE(drawer.item->CacheRect.bottom(), top + ls + ls / 2 - 1);
        // Centred within 640 + 60 − 10 = 690 columns minus the box width, with no margin offset
        // added.
        QCOMPARE(drawer.item->CacheRect.left(), (640 + 60 - 10 - pw) / 2);
    }

    void textOutsideTheMarginsDrawsNothing()
    {
        // The margins add up to 800, more than the 640-column frame, so no width is left for text.
        m_style.MarginL = 400;
        m_style.MarginR = 400;
        m_info.BackgroundImage = solidImage(4, 4, 0xff00ff00);
        Drawer drawer(640, 360);
        drawer.item->text = "Hello";
        const QImage before = filledFrame(640, 360);
        // Even with a background image set, nothing is drawn and no cache picture is made.
        QCOMPARE(drawer.draw(before), before);
        QVERIFY(drawer.item->CacheImage.isNull());
    }

    void olderBuilderWrapsInsideTheMargins()
    {
        m_style.MarginL = 40;
        m_style.MarginR = 60;
        m_style.MarginV = 30;
        Drawer drawer(640, 360);
        drawer.item->text = "several words that need more than one line of this frame";
        // The other builder, ProcessTextToCacheImage, must also wrap the text to fit between the
        // margins and sit on the bottom margin.
        QVERIFY(drawer.item->ProcessTextToCacheImage(nullptr));
        // The frame minus the 40 and 60 side margins and the 30-row margin at top and bottom.
        const QRect area(40, 30, 640 - 100, 360 - 60);
        QVERIFY(area.contains(drawer.item->CacheRect));
        const int ls = QFontMetrics(QFont("Arial", 36)).lineSpacing();
        QVERIFY(drawer.item->CacheRect.height() >= 2 * ls);
        QCOMPARE(drawer.item->CacheRect.bottom(), 360 - 30 - 1);
        QVERIFY(!drawer.item->CacheImage.isNull());
    }

    // New drawings match pictures stored from an earlier, slower drawing: the
    // same text box, and pixels that differ only where edges run (antialiasing),
    // never inside a glyph, its outline or its shadow, or on the plain frame.
    void matchesStoredPictures_data()
    {
        QTest::addColumn<int>("index");
        const QVector<SubtitlePictures::Case> all = SubtitlePictures::cases();
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(qPrintable(all.at(i).name)) << i;
    }

    void matchesStoredPictures()
    {
        QFETCH(int, index);
        // Static, so the list and its PNGs are read once and shared by all data rows.
        static const QHash<QString, StoredPicture> stored = storedPictures();
        const SubtitlePictures::Case c = SubtitlePictures::cases().at(index);
        QVERIFY2(stored.contains(c.name), qPrintable(storedPictureFolder()));
        const StoredPicture &expected = stored.value(c.name);
        QVERIFY(!expected.picture.isNull());

        const SubtitlePictures::Result result = SubtitlePictures::draw(c);
        // Geometry must match exactly; only pixel values get a tolerance.
        QCOMPARE(result.cacheRect, expected.textBox);
        QCOMPARE(SubtitlePictures::storedArea(result), expected.area);
        const QImage background = SubtitlePictures::background(c.width, c.height);
        // Outside the stored area the frame must keep the background's pixels.
        QVERIFY(!changedOutside(background, result.frame, expected.area));

        const QImage drawn = result.frame.copy(expected.area).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(drawn.size(), expected.picture.size());
        qint64 total = 0;
        int offEdge = 0;
        QPoint firstOffEdge;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const int distance =
                    channelDistance(drawn.pixel(x, y), expected.picture.pixel(x, y));
                total += distance;
                // A step above 16 counts as a failure only where the stored picture is flat
                // (contrast below 48), that is away from antialiased edges.
                if (distance > 16 && localContrast(expected.picture, x, y) < 48) {
                    if (offEdge++ == 0)
                        firstOffEdge = QPoint(x, y);
                }
            }
        }
        const double mean = double(total) / (double(drawn.width()) * drawn.height());
        QVERIFY2(offEdge == 0,
                 qPrintable(QString("%1 pixels differ away from edges, first at %2,%3")
                                .arg(offEdge)
                                .arg(firstOffEdge.x())
                                .arg(firstOffEdge.y())));
        // Edge differences must also stay small on average: under 1.5 levels per pixel across the
        // whole area.
        QVERIFY2(mean < 1.5, qPrintable(QString("mean difference %1").arg(mean)));
    }

    // Glyphs are rasterised once and then reused: a drawing made from reused
    // glyphs (met before at other places and positions) equals a fresh one.
    void reusedGlyphsDrawTheSame()
    {
        const SubtitlePictures::Case c = SubtitlePictures::cases().first();
        // Starting from an empty cache makes the first drawing rasterise every glyph itself.
        CSubtitleGlyphCache::clear();
        const SubtitlePictures::Result fresh = SubtitlePictures::draw(c);
        QVERIFY(CSubtitleGlyphCache::size() > 0);
        // The same letters elsewhere, shifted by fractions of a pixel.
        SubtitlePictures::Case shifted = c;
        // The leading space, the comma and the left alignment at margin 13 place the same glyphs
        // at other positions, so later drawings reuse cached entries made there.
        shifted.text = " " + c.text + ", " + c.text;
        shifted.alignment = 1;
        shifted.marginL = 13;
        SubtitlePictures::draw(shifted);
        const SubtitlePictures::Result reused = SubtitlePictures::draw(c);
        QCOMPARE(reused.cacheRect, fresh.cacheRect);
        // Uses == with QVERIFY, so a failure does not try to print whole frames.
        QVERIFY(reused.frame == fresh.frame);
    }

    // The text picture blends onto frames as QPainter's source-over does, also
    // onto frames that are not opaque (a frame with no picture under the text).
    void blendsLikeThePainter_data()
    {
        QTest::addColumn<QRgb>("frameColour");
        // Video frames are opaque: there the result is exact. Under a frame
        // that is not, un-premultiplying may round a level or two apart.
        QTest::addColumn<int>("tolerance");
        QTest::newRow("opaque") << QRgb(0xff336699) << 0;
        QTest::newRow("transparent black") << QRgb(0x00000000) << 2;
        QTest::newRow("half transparent") << QRgb(0x80c08040) << 2;
    }

    void blendsLikeThePainter()
    {
        QFETCH(QRgb, frameColour);
        QFETCH(int, tolerance);
        std::vector<CSubtitleTextRaster::Span> spans;
        const QImage picture = blendingPicture(&spans);
        const QImage frame = filledFrame(100, 40, frameColour);
        // The reference: QPainter's default composition mode, source-over, onto a copy of the same
        // frame.
        QImage expected = frame.copy();
        {
            QPainter painter(&expected);
            painter.drawImage(QPoint(20, 10), picture);
        }
        QImage blended = frame.copy();
        CSubtitleTextRaster::blendOnto(blended.bits(), 100, 40, picture, spans, QPoint(20, 10));
        int worst = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 100; ++x) {
                const QRgb a = blended.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                // Alpha is compared too, because with frames that are not opaque the result's
                // alpha changes.
                worst = std::max({worst, channelDistance(a, b), qAbs(qAlpha(a) - qAlpha(b))});
            }
        }
        QVERIFY2(worst <= tolerance, qPrintable(QString::number(worst)));
    }

    // Onto 4:2:0 planes the same picture comes out as it does blended onto the
    // frame's 32-bit pixels and converted back, wherever it lies; what lies
    // outside it, inside or beyond the planes' rows, is not touched.
    void blendsOntoPlanesAsOntoPixels_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::newRow("inside") << QPoint(20, 10);
        QTest::newRow("odd position") << QPoint(21, 11);
        QTest::newRow("past the top left") << QPoint(-5, -3);
        QTest::newRow("past the bottom right") << QPoint(45, 27);
    }

    void blendsOntoPlanesAsOntoPixels()
    {
        QFETCH(QPoint, at);
        const int width = 100;
        const int height = 40;
        // Padding bytes stay at the 0xa5 fill and are checked later to be untouched.
        const int padding = 8; // each row's bytes past the planes' width
        std::vector<CSubtitleTextRaster::Span> spans;
        const QImage picture = blendingPicture(&spans);
        // A frame of colours that 32-bit pixels hold exactly.
        std::vector<uint8_t> planes[3];
        YuvFrame frame;
        frame.width = width;
        frame.height = height;
        for (int p = 0; p < 3; ++p) {
            // Y has one sample per pixel; U and V have one per 2 × 2 block, hence half the columns
            // and rows.
            const int columns = p == 0 ? width : width / 2;
            const int rows = p == 0 ? height : height / 2;
            frame.strides[p] = columns + padding;
            planes[p].assign(size_t(frame.strides[p]) * rows, 0xa5);
            for (int y = 0; y < rows; ++y) {
                for (int x = 0; x < columns; ++x) {
                    planes[p][size_t(y * frame.strides[p] + x)] =
                        uint8_t(p == 0 ? 60 + (x + 3 * y) % 120 : 108 + (x * (p + 2) + y) % 40);
                }
            }
            frame.planes[p] = planes[p].data();
        }
        // Untouched copies of the planes, used both to build the reference and to check unchanged
        // samples.
        const std::vector<uint8_t> before[3] = {planes[0], planes[1], planes[2]};
        const auto sample = [&](const std::vector<uint8_t> *from, int p, int x, int y) {
            return int(from[p][size_t(y * frame.strides[p] + x)]);
        };

        // The way through 32-bit pixels (BT.601, limited range).
        QImage pixels(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const double luma = 1.164 * (sample(before, 0, x, y) - 16);
                const double u = sample(before, 1, x / 2, y / 2) - 128;
                const double v = sample(before, 2, x / 2, y / 2) - 128;
                // Rounds and clamps to 0 to 255, as 8-bit channels need.
                const auto level = [](double c) { return qBound(0, qRound(c), 255); };
                pixels.setPixel(x, y,
                                qRgb(level(luma + 1.596 * v), level(luma - 0.392 * u - 0.813 * v),
                                     level(luma + 2.017 * u)));
            }
        }
        // The reference path: blend in RGB, then convert back to YUV sample by sample.
        CSubtitleTextRaster::blendOnto(pixels.bits(), width, height, picture, spans, at);
        const auto covered = [&](int x, int y) {
            const QPoint inPicture = QPoint(x, y) - at;
            // Only pixels the picture actually covers with non-zero alpha may change a sample.
            return picture.rect().contains(inPicture) && qAlpha(picture.pixel(inPicture)) > 0;
        };
        const auto converted = [&](int p, int x, int y) {
            const QRgb c = pixels.pixel(x, y);
            const double r = qRed(c), g = qGreen(c), b = qBlue(c);
            if (p == 0)
                return 16 + 0.257 * r + 0.504 * g + 0.098 * b;
            if (p == 1)
                return 128 - 0.148 * r - 0.291 * g + 0.439 * b;
            return 128 + 0.439 * r - 0.368 * g - 0.071 * b;
        };

        CSubtitleTextRaster::blendOntoPlanes(frame, picture, spans, at);
        int worst[3] = {0, 0, 0};
        for (int p = 0; p < 3; ++p) {
            const int shift = p == 0 ? 0 : 1;
            for (int y = 0; y < (height >> shift); ++y) {
                for (int x = 0; x < frame.strides[p]; ++x) {
                    const int now = sample(planes, p, x, y);
                    bool touched = false;
                    double expected = 0;
                    // Padding columns skip the averaging, so they remain untouched and must keep
                    // their fill.
                    if (x < (width >> shift)) {
                        for (int dy = 0; dy <= shift; ++dy) {
                            for (int dx = 0; dx <= shift; ++dx) {
                                // A chroma sample covers four frame pixels. Example: sample (10,
                                // 5) covers pixels 20 to 21 by 10 to 11, and its expected value is
                                // the mean of their four converted values.
                                const int fx = (x << shift) + dx;
                                const int fy = (y << shift) + dy;
                                touched = touched || covered(fx, fy);
                                expected += converted(p, fx, fy);
                            }
                        }
                        expected /= (1 << shift) * (1 << shift);
                    }
                    // Any sample with no covered pixel under it, including those the clipped
                    // picture does not reach at the negative and far positions, must be left as it
                    // was.
                    if (!touched) {
                        QVERIFY2(now == sample(before, p, x, y),
                                 qPrintable(QString("plane %1 at %2,%3").arg(p).arg(x).arg(y)));
                        continue;
                    }
                    worst[p] = std::max(worst[p], qAbs(now - qRound(expected)));
                }
            }
        }
        // The 32-bit way rounds to 8 bits twice.
        QVERIFY2(worst[0] <= 2 && worst[1] <= 2 && worst[2] <= 2,
                 qPrintable(QString("%1 %2 %3").arg(worst[0]).arg(worst[1]).arg(worst[2])));
    }

    void sampleImage()
    {
        m_style.MarginV = 10;
        const QImage before = filledFrame(160, 80, 0xff336699);
        QImage sample = before.copy();
        // Draws a style sample into the caller's 160 × 80 ARGB buffer.
        holder()->ProcessTestImage(sample.bits(), 160, 80);
        const QRect changed = changedBox(before, sample);
        QVERIFY(!changed.isEmpty());
        // Centred across the frame, and cut off at the bottom margin.
        QVERIFY2(qAbs(changed.center().x() - 80) <= 3,
                 qPrintable(QString::number(changed.center().x())));
        // The bottom margin of 10 means nothing may be drawn at row 70 or below.
        QVERIFY(changed.bottom() < 70);
        // The caller's pixels around the glyph stay as they were.
        QCOMPARE(sample.pixel(0, 79), QRgb(0xff336699));
    }

    // The track list hands each frame to the items active at its time.
    void trackDrawsActiveItems()
    {
        CMediaManagerInterface *manager = CMediaManagerInterface::getInstance();
        CItemlistInterface *list = manager->addTimeLine();
        // Two items with a gap between their time ranges; the three seeks below land inside the
        // first, in the gap and inside the second.
        list->AddSubTitleItem("First", 0, 1000000);
        list->AddSubTitleItem("Second", 2000000, 3000000);
        VDstData format;
        format.Width = 640;
        format.Height = 360;
        list->Init(&format, 1);
        const QImage background = filledFrame(640, 360);
        const auto frameAt = [&](qint64 time) {
            QImage frame = background.copy();
            list->Seek(time);
            list->GetVideoBuffer(frame.bits(), nullptr);
            return frame;
        };
        Drawer second(640, 360);
        second.item->text = "Second";
        const QImage first = frameAt(500000);
        const QImage gap = frameAt(1500000);
        const QImage later = frameAt(2500000);
        // The timeline is torn down before the checks, because a failing check returns from the
        // test and would skip this clean-up.
        list->UnInit();
        list->ClearAllItem(true);
        manager->deleteTimeLine(list);
        QVERIFY(first != background);
        QCOMPARE(gap, background);
        // An item drawn by the track list must look exactly like the same text drawn by a lone
        // item.
        QCOMPARE(later, second.draw(background));
        QVERIFY(later != first);
    }

    // The GUI thread's style samples and the export worker's frames share one
    // scratch buffer; drawn at the same time they must match lone drawings.
    void concurrentDrawingMatchesLoneDrawing()
    {
        const QImage sampleBackground = filledFrame(160, 80, 0xff336699);
        const QImage frameBackground = filledFrame(1280, 720);
        // Reference pictures are drawn before the worker starts, so they come from single-threaded
        // drawing.
        QImage sampleExpected = sampleBackground.copy();
        holder()->ProcessTestImage(sampleExpected.bits(), 160, 80);
        QStringList texts = {"First line", "Second line\nwith two", "Third"};
        QList<QImage> framesExpected;
        for (const QString &text : qAsConst(texts)) {
            Drawer drawer(1280, 720);
            drawer.item->text = text.toStdString();
            framesExpected << drawer.draw(frameBackground);
        }

        // Atomic because both threads increment it.
        std::atomic<int> mismatches{0};
        std::atomic<bool> workerDone{false};
        std::thread worker([&] {
            Drawer drawer(1280, 720);
            for (int round = 0; round < 40; ++round) {
                // Cycles through the three texts, so line counts and box sizes keep changing while
                // the other thread draws.
                const int index = round % texts.size();
                drawer.item->text = texts.at(index).toStdString();
                if (drawer.draw(frameBackground) != framesExpected.at(index))
                    ++mismatches;
            }
            workerDone = true;
        });
        int samples = 0;
        // The main thread keeps drawing samples until the worker has finished, and draws at least
        // 20 of them.
        while (!workerDone || samples < 20) {
            QImage sample = sampleBackground.copy();
            holder()->ProcessTestImage(sample.bits(), 160, 80);
            if (sample != sampleExpected)
                ++mismatches;
            ++samples;
        }
        // Joined before the check, so every round has been counted.
        worker.join();
        QCOMPARE(mismatches.load(), 0);
    }

private:
    // The one shared holder that init() fills and cleanup() clears.
    static CLibassConvert_Interface *holder() { return CLibassConvert_Interface::GetInstance(); }

    ScriptInfo m_info;
    V4Style m_style;
    std::vector<V4Style *> m_styles;
};

// QTEST_MAIN supplies main() and the application object that QFont and QFontMetrics need.
QTEST_MAIN(tst_SubtitleDraw)
#include "tst_subtitledraw.moc"
