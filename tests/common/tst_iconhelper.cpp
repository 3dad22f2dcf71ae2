#include "common/IconHelper.h"

#include <QFontInfo>
#include <QImage>
#include <QTemporaryFile>
#include <QtTest>

using MyQtCustom::IconHelper;
using MyQtCustom::ImageFontType;

namespace {

// Bounding box of the pixels that are not fully transparent.
QRect inkBox(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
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
    void zeroSizeGivesNullPixmap();
    void unreadableFontFileIsLoggedAndFallsBack();
};

void IconHelperTest::fontPerType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("family");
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
    QScopedPointer<IconHelper> helper(IconHelper::getIconHelper(ImageFontType(type)));
    QCOMPARE(helper->iconFont().family(), family);
    QVERIFY(QFontInfo(helper->iconFont()).exactMatch());
}

void IconHelperTest::glyphIsCentredWithTransparentMargins()
{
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
    const QRgb centre = image.pixel(12, 12); // the middle of the plus sign
    QCOMPARE(qAlpha(centre), 255);
    QCOMPARE(qRed(centre), 255);
    QCOMPARE(qGreen(centre), 0);
}

void IconHelperTest::zeroSizeGivesNullPixmap()
{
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

    QTest::ignoreMessage(QtDebugMsg, "\"load No Such Icons error\"");
    IconHelper helper(notAFont.fileName(), "No Such Icons");
    QCOMPARE(helper.iconFont().family(), QFont().family());

    // A missing file is skipped without a word.
    IconHelper missing("/no/such/font.ttf", "No Such Icons");
    QCOMPARE(missing.iconFont().family(), QFont().family());
}

QTEST_MAIN(IconHelperTest)
#include "tst_iconhelper.moc"
