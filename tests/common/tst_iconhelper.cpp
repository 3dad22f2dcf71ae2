/*
 * Checks IconHelper's font choice per ImageFontType, where and in what colour getPixmap draws a
 * glyph, and that its coloured pictures equal drawing the same glyph directly with QPainter,
 * including after prepareGlyph has run on a worker thread. It also covers null pixmaps for a zero
 * width or height, and the fall-back to the default font when a font file cannot be loaded. inkBox
 * turns a pixmap into the rectangle its visible pixels cover, so placement can be checked without
 * knowing the glyph's shape.
 */
#include "common/IconHelper.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QTemporaryFile>
#include <QtTest>

#include <algorithm>

using MyQtCustom::IconHelper;
using MyQtCustom::ImageFontType;

namespace {

// Bounding box of the pixels that are not fully transparent.
QRect inkBox(const QPixmap &pixmap)
{
    // Converting to ARGB32 lets qAlpha read a real alpha channel whatever format the pixmap had.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    // Starts null: uniting a null QRect with a 1x1 rect gives that rect, so the box grows from the
    // first inked pixel and stays null if nothing is drawn.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

class IconHelperTest : public QObject
{
    Q_OBJECT

private slots:
    void fontPerType_data();
    void fontPerType();
    void glyphIsCentredWithTransparentMargins();
    void glyphTakesTheColour();
    void colourFillMatchesDrawingInThatColour_data();
    void colourFillMatchesDrawingInThatColour();
    void zeroSizeGivesNullPixmap();
    void unreadableFontFileIsLoggedAndFallsBack();
};

void IconHelperTest::fontPerType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("family");
    // Types go in as plain ints and are cast to ImageFontType, so 7, outside the other rows,
    // checks what an unknown type falls back to.
    QTest::newRow("alibaba") << 0 << "forkawesome";
    QTest::newRow("awesome") << 1 << "FontAwesome";
    QTest::newRow("awesome regular") << 2 << "forkawesome";
    QTest::newRow("weather") << 3 << "forkawesome";
    QTest::newRow("unknown is awesome") << 7 << "FontAwesome";
}

void IconHelperTest::fontPerType()
{
    QFETCH(int, type);
    QFETCH(QString, family);
    // The caller owns what getIconHelper returns here. exactMatch below proves the family was
    // really loaded rather than substituted by a look-alike.
    QScopedPointer<IconHelper> helper(IconHelper::getIconHelper(ImageFontType(type)));
    QCOMPARE(helper->iconFont().family(), family);
    QVERIFY(QFontInfo(helper->iconFont()).exactMatch());
}

void IconHelperTest::glyphIsCentredWithTransparentMargins()
{
    // A 16 px glyph in a 24x24 picture: the ink must keep at least 2 px from every edge and its
    // centre must lie within 2 px of (12, 12).
    const QPixmap pixmap = IconHelper::getPixmap(MyQtCustom::ImageFontAwesome, Qt::black, 0xF00C,
                                                 16, 24, 24, Qt::AlignCenter);
    QCOMPARE(pixmap.size(), QSize(24, 24));
    const QRect box = inkBox(pixmap);
    QVERIFY2(box.width() >= 10 && box.height() >= 8, "the check mark was not drawn");
    QVERIFY(box.left() >= 2 && box.top() >= 2 && box.right() <= 21 && box.bottom() <= 21);
    QVERIFY(qAbs(box.center().x() - 12) <= 2);
    QVERIFY(qAbs(box.center().y() - 12) <= 2);
}

void IconHelperTest::glyphTakesTheColour()
{
    const QImage image = IconHelper::getPixmap(MyQtCustom::ImageFontAwesome, QColor("#ff0000"),
                                               0xF067, 20, 24, 24)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    // (12, 12) is the centre of the 24x24 picture.
    const QRgb centre = image.pixel(12, 12); // the middle of the plus sign
    QCOMPARE(qAlpha(centre), 255);
    QCOMPARE(qRed(centre), 255);
    QCOMPARE(qGreen(centre), 0);
}

void IconHelperTest::colourFillMatchesDrawingInThatColour_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("preparedOnAWorker");
    QTest::newRow("opaque") << QColor("#2f8fff") << false;
    QTest::newRow("translucent") << QColor(200, 40, 10, 128) << false;
    QTest::newRow("prepared on a worker") << QColor("#e0e0e0") << true;
}

// Each colour of a glyph is a fill through one drawing of it: the picture
// must be the one that drawing the glyph in that colour gives.
void IconHelperTest::colourFillMatchesDrawingInThatColour()
{
    QFETCH(QColor, colour);
    QFETCH(bool, preparedOnAWorker);
    // The worker row uses a glyph the other rows do not, so the getPixmap call below follows the
    // worker's preparation rather than an earlier row's drawing.
    const int glyph = preparedOnAWorker ? 0xF114 : 0xF055;
    if (preparedOnAWorker) {
        QThread *worker = QThread::create(
            [glyph] { IconHelper::prepareGlyph(MyQtCustom::ImageFontAwesome, glyph, 40, 70, 70); });
        worker->start();
        // Waits at most 30 s; the thread object is deleted only after it has finished.
        QVERIFY(worker->wait(30000));
        delete worker;
    }
    // Premultiplied, like the reference image below, so the two are compared pixel for pixel in
    // one format.
    const QImage picture =
        IconHelper::getPixmap(MyQtCustom::ImageFontAwesome, colour, glyph, 40, 70, 70)
            .toImage()
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);

    QScopedPointer<IconHelper> helper(IconHelper::getIconHelper(MyQtCustom::ImageFontAwesome));
    // The reference: the glyph drawn straight onto a transparent 70x70 image at pixel size 40,
    // centred, with the same antialiasing.
    QImage drawn(70, 70, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(colour);
    QFont font = helper->iconFont();
    font.setPixelSize(40);
    painter.setFont(font);
    painter.drawText(drawn.rect(), Qt::AlignCenter, QString(QChar(ushort(glyph))));
    painter.end();

    QCOMPARE(picture.size(), drawn.size());
    int inked = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb a = picture.pixel(x, y);
            const QRgb b = drawn.pixel(x, y);
            inked += qAlpha(b) > 0;
            // Up to 2 levels of difference per channel are allowed for rounding. The count of
            // inked pixels must pass 200 so that two empty pictures cannot match.
            const int worst = std::max({qAbs(qAlpha(a) - qAlpha(b)), qAbs(qRed(a) - qRed(b)),
                                        qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))});
            QVERIFY2(worst <= 2, qPrintable(QString("pixel %1,%2").arg(x).arg(y)));
        }
    }
    QVERIFY(inked > 200);
}

void IconHelperTest::zeroSizeGivesNullPixmap()
{
    // A zero width or a zero height alone gives a null pixmap.
    QVERIFY(IconHelper::getPixmap(MyQtCustom::ImageFontAwesome, Qt::black, 0xF00C, 16, 0, 24)
                .isNull());
    QVERIFY(IconHelper::getPixmap(MyQtCustom::ImageFontAwesome, Qt::black, 0xF00C, 16, 24, 0)
                .isNull());
}

void IconHelperTest::unreadableFontFileIsLoggedAndFallsBack()
{
    QTemporaryFile notAFont;
    QVERIFY(notAFont.open());
    notAFont.write("this is no font");
    notAFont.flush();

    // The constructor must log exactly this debug line for a file that is not a font; QTest fails
    // if the expected message never comes. The family matching a default QFont shows the
    // fall-back.
    QTest::ignoreMessage(QtDebugMsg, "\"load No Such Icons error\"");
    IconHelper helper(notAFont.fileName(), "No Such Icons");
    QCOMPARE(helper.iconFont().family(), QFont().family());

    // A missing file is skipped without a word.
    IconHelper missing("/no/such/font.ttf", "No Such Icons");
    QCOMPARE(missing.iconFont().family(), QFont().family());
}

QTEST_MAIN(IconHelperTest)
#include "tst_iconhelper.moc"
