/*
 * Exercises the video and audio items of a track line: the thumbnail strip and which stored
 * thumbnail each tile shows, loading only the tiles near the view, falling back to a poster or
 * placeholder, the waveform and its offset, the labels, finding pictures after a project move, and
 * the drop preview. MediaFixture builds a detached TrackLine with its own ruler inside a shown
 * content widget, and addClip turns an SDK video item with a given duration and set of streams
 * into an item widget. Each test writes solid-colour thumbnails, posters or waveforms under its
 * own base in one temporary project folder, then grabs widgets and compares their pixels with the
 * colours it wrote.
 */
#include "TimelineTestSupport.h"

#include "engine/CItemBaseInterface.h"
#include "engine/CItemlistInterface.h"
#include "engine/CVideoItemInterface.h"
#include "engine/SDKUtils.h"
#include "engine/VACoderINFO.h"
#include "timeline/JsonRecord.h"
#include "timeline/ShowVThumbsWidget.h"
#include "timeline/TimeLineGraduation.h"
#include "timeline/TrackItem_Audio.h"
#include "timeline/TrackItem_Video.h"
#include "timeline/TrackLine.h"
#include "timeline/TrackPictures.h"
#include "timeline/TrackWaveWidget.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// The colour a stored thumbnail of second t is painted in.
QColor colourOf(int t)
{
    // The hue moves 6 degrees per second, so thumbnails 5 s apart differ by 30 degrees. The
    // colours repeat every 60 s: t = 60 gives hue 0, the same as t = 0. A saturation of 200 lets
    // the end-of-clip test tell a drawn thumbnail (saturation above 150) from an empty tile.
    return QColor::fromHsv((t * 6) % 360, 200, 220);
}

QImage solid(int w, int h, const QColor &colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The picture a widget shows as its background.
QImage background(QWidget *widget)
{
    // Reads the texture of the widget's Window brush. The result is a null image when that brush
    // has no texture.
    return widget->palette().brush(QPalette::Window).texture().toImage();
}

// The file holds one key=value line per setting, and count is always 12. A failing QVERIFY here
// returns only from this helper, so the calling test carries on after the failure is recorded.
void writeConfig(const QString &folder, const QString &secondspec, const QString &imgwidth,
                 const QString &imgheight)
{
    QFile file(folder + "/config");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QString("secondspec=%1\nimgwidth=%2\nimgheight=%3\ncount=12\n")
                   .arg(secondspec, imgwidth, imgheight)
                   .toUtf8());
}

// A video line 90 px high with a ruler of its own.
struct MediaFixture
{
    // The line is 20000 px wide with a ruler of its own at pps pixels per second. The content
    // widget is shown so that isVisible can be true for the item's children.
    explicit MediaFixture(const QString &projectFolder, double pps = 30.0)
    {
        services.folder = projectFolder;
        headers.resize(84, 400);
        content.resize(20000, 400);
        // Since line is the last member, it is destroyed first, before the ruler, the content and
        // the headers it points at.
        line = std::make_unique<TrackLine>(1, &headers, &content);
        ruler.pixelsPerSecond = pps;
        line->graduation = &ruler;
        line->resize(20000, line->height());
        content.show();
    }

    // A clip of `length` s whose files live at base B (the thumbnail name
    // without ".png").
    CTrackItem *addClip(const QString &base, qint64 length, bool video, bool audio,
                        const QString &file = "/media/clip.mp4")
    {
        // Only the duration and the two stream flags are set. As the tests below check, a clip
        // with no video stream becomes a TrackItem_Audio and the others a TrackItem_Video.
        MyUtilsDecoder::VACoderINFO info;
        info.Duration = length;
        info.bVideoStream = video;
        info.bAudioStream = audio;
        VESDKManager::CItemBaseInterface *item =
            line->SDKTracklist->AddVideoItem(file.toStdString(), &info, 0);
        item->setThumbName((base + ".png").toStdString());
        CTrackItem *widget = line->createTrackItem(item);
        line->addTrackItem(widget);
        return widget;
    }

    TestMainWindowServices services;
    QWidget headers;
    QWidget content;
    TimeLineGraduation ruler;
    std::unique_ptr<TrackLine> line;
};

} // namespace

// QTest runs initTestCase before the other slots. m_dir lives as long as this object, so every
// test's files share one temporary directory that is removed at the end.
class tst_MediaTrackItems : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tileTimes_data();
    void tileTimes();
    void stripShowsStoredThumbnails();
    void stripDrawsOnlyWhatIsInView();
    void picturesReachTheEndOfTheClip_data();
    void picturesReachTheEndOfTheClip();
    void badConfigFallsBackToPoster_data();
    void badConfigFallsBackToPoster();
    void missingPosterShowsPlaceholder();
    void unreadableAndOversizedPicturesAreRefused();
    void waveformStartsAtTheOffset();
    void waveformPaintedInPartsLinesUp();
    void audioItemShowsWaveform();
    void stillPictureIsTiled();
    void labelsShowNameAndLength();
    void movedProjectFindsItsPictures();
    void onlyTheTrailingSuffixIsDropped();
    void dropPreviewTakesPayload();

private:
    QTemporaryDir m_dir;
    // The path of a named file or folder under the shared "project" folder.
    QString base(const QString &name) const { return m_dir.filePath("project/" + name); }
};

void tst_MediaTrackItems::initTestCase()
{
    TimelineTest::initResources();
    QVERIFY(m_dir.isValid());
    // Every test writes under its own name inside this folder, so no two tests read each other's
    // pictures.
    QVERIFY(QDir(m_dir.path()).mkpath("project"));
}

void tst_MediaTrackItems::tileTimes_data()
{
    QTest::addColumn<int>("startSeconds");
    QTest::addColumn<QList<int>>("times");
    // Each expected time is a multiple of the 5 s interval. The offset-12 list is the offset-0
    // list moved on by two tiles, and it runs past the 60 s length to 70.
    QTest::newRow("offset 0") << 0 << QList<int>{0, 5, 10, 20, 25, 30, 35, 45, 50, 55};
    QTest::newRow("offset 12") << 12 << QList<int>{10, 20, 25, 30, 35, 45, 50, 55, 60, 70};
}

void tst_MediaTrackItems::tileTimes()
{
    QFETCH(int, startSeconds);
    QFETCH(QList<int>, times);
    // A 60 s clip in a 500 px strip of 52 px tiles, thumbnails every 5 s.
    QList<int> seen;
    // Tiles 0 to 500 / 52 = 9, ten in all. The last one starts at 468 and runs past the 500 px
    // strip.
    for (int i = 0; i <= 500 / 52; ++i)
        seen << ShowVThumbsWidget::tileTime(i, 52, 500, 60, startSeconds, 5);
    QCOMPARE(seen, times);
}

void tst_MediaTrackItems::stripShowsStoredThumbnails()
{
    const QString b = base("strip");
    QVERIFY(QDir().mkpath(b));
    writeConfig(b, "5", "100", "100");
    for (int t = 0; t <= 60; t += 5)
        QVERIFY(solid(100, 100, colourOf(t)).save(b + "/" + QString::number(t) + ".bmp"));
    QVERIFY(solid(64, 36, Qt::red).save(b + ".png"));
    // 60 s at 8.4 px/s: an item 504 px wide, a strip of 500 px.
    MediaFixture fixture(m_dir.path(), 8.4);
    auto *item = qobject_cast<TrackItem_Video *>(fixture.addClip(b, 60000000, true, true));
    QVERIFY(item);
    QCOMPARE(item->size(), QSize(504, 90));
    QCOMPARE(item->thumbName, b);
    QCOMPARE(item->thumbArea->height(), 88);
    ShowVThumbsWidget *strip = item->thumbStrip;
    QCOMPARE(strip->geometry(), QRect(0, 1, 500, 52));
    QCOMPARE(strip->tileWidth(), 52);
    QCOMPARE(strip->tileCount(), 10);
    // The thumbnails arrive some time after the item is made, so the test waits for the last tile
    // before grabbing.
    QTRY_VERIFY(strip->isTileLoaded(9));
    const QList<int> times = {0, 5, 10, 20, 25, 30, 35, 45, 50, 55};
    const QImage shown = strip->grab().toImage();
    for (int i = 0; i < times.size(); ++i) {
        QVERIFY(strip->isTileLoaded(i));
        // Each tile fills its 52 px from edge to edge.
        for (int x : {i * 52 + 1, i * 52 + 26, std::min(i * 52 + 50, 499)})
            QCOMPARE(shown.pixelColor(x, 26).rgb(), colourOf(times.at(i)).rgb());
    }
}

void tst_MediaTrackItems::stripDrawsOnlyWhatIsInView()
{
    const QString b = base("long-strip");
    QVERIFY(QDir().mkpath(b));
    writeConfig(b, "5", "100", "100");
    for (int t = 0; t <= 3600; t += 5)
        QVERIFY(solid(100, 100, colourOf(t)).save(b + "/" + QString::number(t) + ".bmp"));
    // An hour at 30 px/s in a window 600 px wide: 2,000 tiles, 12 on screen.
    MediaFixture fixture(m_dir.path());
    // The view is 600 px wide and the row 3600 s × 30 px/s = 108000 px. Tiles in view are 0 to 600
    // / 52 = 11, and the strip holds (108000 − 4) / 52 + 1 = 2077 tiles.
    fixture.content.resize(600, 400);
    fixture.line->resize(108000, fixture.line->height());
    auto *item = qobject_cast<TrackItem_Video *>(fixture.addClip(b, 3600000000LL, true, true));
    ShowVThumbsWidget *strip = item->thumbStrip;
    QCOMPARE(strip->tileCount(), (108000 - 4) / 52 + 1);
    int first = 0;
    int last = 0;
    strip->tilesInView(&first, &last);
    QCOMPARE(first, 0);
    QCOMPARE(last, 600 / 52);
    QTRY_VERIFY(strip->isTileLoaded(last));
    QTRY_VERIFY(!strip->m_timer->isActive());
    // A screen beyond the view is loaded ahead, no further.
    QVERIFY(strip->isTileLoaded(2 * last + 1));
    QVERIFY(!strip->isTileLoaded(3 * last + 3));
    // The row scrolled to its end: the last tiles come, not the ones between.
    fixture.line->move(-(108000 - 600), fixture.line->y());
    strip->tilesInView(&first, &last);
    QCOMPARE(last, strip->tileCount() - 1);
    QTRY_VERIFY(strip->isTileLoaded(last) && strip->isTileLoaded(first));
    QVERIFY(!strip->isTileLoaded(1000));
    const QImage shown = item->grab(QRect(108000 - 600, 0, 600, 90)).toImage();
    // A point in the first tile in view, mapped from strip to item coordinates and then made
    // relative to the grab, which starts at item x 107400.
    const QPoint inTile(strip->mapTo(item, QPoint(first * 52 + 26, 26)) - QPoint(108000 - 600, 0));
    QCOMPARE(shown.pixelColor(inTile).rgb(),
             colourOf(ShowVThumbsWidget::tileTime(first, 52, strip->width(), 3600, 0, 5)).rgb());
}

void tst_MediaTrackItems::picturesReachTheEndOfTheClip_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<double>("pps");
    QTest::newRow("a minute") << 60 << 30.0;
    // 6600 s at 60 px/s gives a strip about 396000 px wide. 6602 s is not a multiple of 5, so its
    // last stored thumbnail is 6600, while the 6600 s clip stops at 6595.
    QTest::newRow("a film of 110 minutes at the closest zoom") << 6600 << 60.0;
    QTest::newRow("a length between two thumbnails") << 6602 << 60.0;
}

void tst_MediaTrackItems::picturesReachTheEndOfTheClip()
{
    QFETCH(int, seconds);
    QFETCH(double, pps);
    // Stored as the import stores them: every 5 s from the start while below
    // the length, 16:9 thumbnails.
    const QString b = base(QString("ending-%1").arg(seconds));
    QVERIFY(QDir().mkpath(b));
    writeConfig(b, "5", "150", "84");
    int lastStored = 0;
    // The loop stores only times below the length. For example, for 60 s the last stored time is
    // 55.
    for (int t = 0; t < seconds; t += 5) {
        QVERIFY(solid(15, 8, colourOf(t)).save(b + "/" + QString::number(t) + ".bmp"));
        lastStored = t;
    }
    // For example, 60 s at 30 px/s gives 1800 px, and 6602 s at 60 px/s gives 396120.
    const int width = int(seconds * pps);
    const int view = 1200;
    MediaFixture fixture(m_dir.path(), pps);
    fixture.content.resize(view, 400);
    fixture.line->resize(width, fixture.line->height());
    auto *item =
        qobject_cast<TrackItem_Video *>(fixture.addClip(b, seconds * 1000000LL, true, true));
    QVERIFY(item);
    QCOMPARE(item->width(), width);
    ShowVThumbsWidget *strip = item->thumbStrip;
    QVERIFY(strip->isShowingTiles());
    QCOMPARE(strip->width(), width - 4);

    // Scrolled to the row's end.
    fixture.line->move(view - width, fixture.line->y());
    int first = 0;
    int last = 0;
    strip->tilesInView(&first, &last);
    QCOMPARE(last, strip->tileCount() - 1);
    QTRY_VERIFY(strip->isTileLoaded(first) && strip->isTileLoaded(last));
    QTRY_VERIFY(!strip->m_timer->isActive());
    // The item x where the view begins: 1800 − 1200 = 600 for the minute-long clip. Only that part
    // is grabbed, and shownAt subtracts it again.
    const int left = std::max(0, width - view);
    const QImage shown = item->grab(QRect(left, 0, width - left, item->height())).toImage();
    const auto shownAt = [&](int stripX) {
        return shown.pixelColor(strip->mapTo(item, QPoint(stripX, strip->height() / 2)) -
                                QPoint(left, 0));
    };
    // Every tile in view shows a picture, and the strip's last pixel the
    // last stored thumbnail.
    const int tileW = strip->tileWidth();
    // Starts at the first tile that begins inside the grabbed part, so a tile cut by the view's
    // left edge is never sampled outside the grab. Each sample is at a tile centre, held back to
    // the strip's last pixel for the last tile.
    for (int i = std::max(first, strip->mapFrom(item, QPoint(left, 0)).x() / tileW + 1); i <= last;
         ++i) {
        const int x = std::min(i * tileW + tileW / 2, strip->width() - 1);
        QVERIFY2(shownAt(x).saturation() > 150, qPrintable(QString("tile %1 is empty").arg(i)));
    }
    QCOMPARE(shownAt(strip->width() - 1).rgb(), colourOf(lastStored).rgb());
}

// Each row makes the tile size or interval unusable: a zero, a negative or a non-numeric value, or
// a 1 × 1000 thumbnail whose 52 px high tile would be 0.052 px wide.
void tst_MediaTrackItems::badConfigFallsBackToPoster_data()
{
    QTest::addColumn<QString>("secondspec");
    QTest::addColumn<QString>("imgwidth");
    QTest::addColumn<QString>("imgheight");
    QTest::newRow("interval 0") << "0"
                                << "100"
                                << "100";
    QTest::newRow("width 0") << "5"
                             << "0"
                             << "100";
    QTest::newRow("height 0") << "5"
                              << "100"
                              << "0";
    QTest::newRow("negative height") << "5"
                                     << "100"
                                     << "-3";
    QTest::newRow("not a number") << "five"
                                  << "100"
                                  << "100";
    QTest::newRow("tile under a pixel") << "5"
                                        << "1"
                                        << "1000";
}

void tst_MediaTrackItems::badConfigFallsBackToPoster()
{
    QFETCH(QString, secondspec);
    QFETCH(QString, imgwidth);
    QFETCH(QString, imgheight);
    // The folder is named after the row's tag, with spaces replaced, so rows do not share a
    // config.
    const QString b = base("bad-" + QString(QTest::currentDataTag()).replace(' ', '-'));
    QVERIFY(QDir().mkpath(b));
    writeConfig(b, secondspec, imgwidth, imgheight);
    // A thumbnail for second 0 is present, so the fallback comes from the config alone and not
    // from missing pictures.
    QVERIFY(solid(100, 100, Qt::green).save(b + "/0.bmp"));
    QVERIFY(solid(80, 40, Qt::blue).save(b + ".png"));
    MediaFixture fixture(m_dir.path());
    auto *item = qobject_cast<TrackItem_Video *>(fixture.addClip(b, 20000000, true, true));
    ShowVThumbsWidget *strip = item->thumbStrip;
    QVERIFY(!strip->m_timer->isActive());
    QVERIFY(!strip->isShowingTiles());
    // The poster, 40 px high-scaled: 80 x 40 keeps its 2:1 shape.
    QCOMPARE(strip->geometry(), QRect(0, 1, 80, 52));
    QCOMPARE(background(strip).pixelColor(40, 26).rgb(), QColor(Qt::blue).rgb());
}

void tst_MediaTrackItems::missingPosterShowsPlaceholder()
{
    MediaFixture fixture(m_dir.path());
    auto *item = qobject_cast<TrackItem_Video *>(
        fixture.addClip(base("nothing-here"), 20000000, true, true));
    const QImage placeholder(":/images/video.png");
    QVERIFY(!placeholder.isNull());
    const QImage shown = background(item->thumbStrip);
    // The placeholder is scaled to 40 px high while keeping its aspect ratio, in a strip 52 px
    // high. With no waveform file, the wave widget stays hidden.
    QCOMPARE(shown.size(), QSize(40 * placeholder.width() / placeholder.height(), 52));
    QVERIFY(!item->waveWidget->isVisible());
}

void tst_MediaTrackItems::unreadableAndOversizedPicturesAreRefused()
{
    const QString garbage = base("garbage.png");
    QFile file(garbage);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("this is not a picture");
    file.close();
    QVERIFY(TrackPictures::load(garbage).isNull());
    // A bitmap header that claims 100000 x 100000 pixels.
    QByteArray bmp(54, '\0');
    // Stores a 32-bit value in little-endian order starting at byte offset at of the header.
    auto put32 = [&](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = char((value >> (8 * i)) & 0xff);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, 100000);
    put32(22, 100000);
    bmp[26] = 1;
    bmp[28] = 24;
    const QString huge = base("huge.bmp");
    QFile hugeFile(huge);
    QVERIFY(hugeFile.open(QIODevice::WriteOnly));
    hugeFile.write(bmp);
    hugeFile.close();
    // The file is only the 54-byte header, with none of the pixels its size claims.
    QVERIFY(TrackPictures::load(huge).isNull());
    QVERIFY(TrackPictures::load(base("absent.png")).isNull());
    // Such a poster gives the placeholder, with nothing divided by zero.
    QVERIFY(QFile::copy(garbage, base("broken.png")));
    MediaFixture fixture(m_dir.path());
    auto *item =
        qobject_cast<TrackItem_Video *>(fixture.addClip(base("broken"), 20000000, true, true));
    QVERIFY(!background(item->thumbStrip).isNull());
}

void tst_MediaTrackItems::waveformStartsAtTheOffset()
{
    const QString b = base("wave");
    // Left half black, right half white: 60 s of source at 30 px/s.
    QImage wave(1800, 80, QImage::Format_RGB32);
    wave.fill(Qt::black);
    for (int x = 900; x < 1800; ++x)
        for (int y = 0; y < 80; ++y)
            wave.setPixel(x, y, qRgb(255, 255, 255));
    QVERIFY(wave.save(b + "_wav.png"));
    MediaFixture fixture(m_dir.path());
    auto *item = qobject_cast<TrackItem_Video *>(fixture.addClip(b, 60000000, true, true));
    QVERIFY(item->waveWidget->isVisible());
    // The waveform lies below the 52 px strip, down to y 88, and is 4 px narrower than the 1800 px
    // item.
    QCOMPARE(item->waveWidget->geometry(), QRect(0, 52, 1800 - 4, 88 - 52));
    // Read in the background.
    QTRY_VERIFY(!item->waveWidget->isLoading());
    QCOMPARE(qGray(item->waveWidget->grab().toImage().pixel(10, 10)), 0);
    QCOMPARE(qGray(item->waveWidget->grab().toImage().pixel(1780, 10)), 255);
    // From half-way into the source, the waveform shows its second half.
    item->mediaItem()->setMediaStartOffset(30000000);
    item->loadThumbnails();
    QCOMPARE(item->waveWidget->firstColumn(), 900);
    QCOMPARE(qGray(item->waveWidget->grab().toImage().pixel(10, 10)), 255);
}

void tst_MediaTrackItems::waveformPaintedInPartsLinesUp()
{
    // Grey ramps up and down, 7 levels a column: a column out of place shows.
    QImage wave(3000, 80, QImage::Format_RGB32);
    for (int x = 0; x < 3000; ++x) {
        // The grey level goes 224, 217 … 0 … 224 over each 64 columns, changing by 7 per column.
        const int grey = std::abs(x % 64 - 32) * 7;
        for (int y = 0; y < 80; ++y)
            wave.setPixel(x, y, qRgb(grey, grey, grey));
    }
    // At 6000 px each column covers 2 px. At 1000 px each pixel covers 3 columns, so the allowed
    // difference there is 7 × 3 = 21.
    for (const QSize size : {QSize(6000, 30), QSize(1000, 30)}) {
        TrackWaveWidget widget(nullptr);
        widget.resize(size);
        widget.setWaveform(wave, 0.0);
        const QImage whole = widget.grab().toImage();
        // Painted as a scroll exposes it: in narrow strips, each scaled on its own.
        QImage strips(size, QImage::Format_ARGB32_Premultiplied);
        // Strips 37 px wide, with the last one narrower. Each part is grabbed from the widget on
        // its own and drawn at its place. The painter ends at the close of each pass.
        for (int left = 0; left < size.width(); left += 37) {
            const QRect part(left, 0, std::min(37, size.width() - left), size.height());
            QPainter painter(&strips);
            painter.drawImage(part.topLeft(), widget.grab(part).toImage());
        }
        int worst = 0;
        for (int x = 0; x < size.width(); ++x)
            worst =
                std::max(worst, std::abs(qGray(whole.pixel(x, 15)) - qGray(strips.pixel(x, 15))));
        // Nowhere as far apart as the ramp climbs in a pixel (or a column,
        // when a column is wider than a pixel).
        const double pixelStep = 7.0 * std::max(1.0, 3000.0 / size.width());
        QVERIFY2(worst < pixelStep, qPrintable(QString("%1 grey levels apart").arg(worst)));
    }
}

void tst_MediaTrackItems::audioItemShowsWaveform()
{
    const QString b = base("sound");
    QVERIFY(solid(300, 80, Qt::yellow).save(b + "_wav.png"));
    MediaFixture fixture(m_dir.path());
    auto *item = qobject_cast<TrackItem_Audio *>(fixture.addClip(b, 10000000, false, true));
    QVERIFY(item);
    QCOMPARE(fixture.line->height(), 60);
    QCOMPARE(item->waveWidget->geometry(), QRect(0, 1, 300 - 4, 60 - 2));
    QVERIFY(item->waveWidget->isVisible());
    QTRY_VERIFY(!item->waveWidget->isLoading());
    QCOMPARE(item->waveWidget->grab().toImage().pixelColor(100, 20).rgb(),
             QColor(Qt::yellow).rgb());
    // An audio item shows its selection: 3 px borders at the sides (the
    // right one beside the waveform).
    const QPoint border(item->width() - 3, item->height() / 2);
    // The pixel 3 px in from the right edge is expected to change from the unselected colour to
    // the selected one when setSelected(1) is called.
    QCOMPARE(item->grab().toImage().pixelColor(border), QColor("#253f4c"));
    item->setSelected(1);
    QCOMPARE(item->grab().toImage().pixelColor(border), QColor("#e7e7e7"));
    // Trimming the left edge slides the waveform so the sound stays in place.
    item->leftEdgeTrimmed(30);
    QCOMPARE(item->waveWidget->x(), -30);
}

void tst_MediaTrackItems::stillPictureIsTiled()
{
    const QString b = base("still");
    QVERIFY(QDir().mkpath(b));
    QVERIFY(solid(40, 20, Qt::magenta).save(b + "/ignored.png"));
    QVERIFY(solid(50, 50, Qt::black).save(b + "_wav.png"));
    MediaFixture fixture(m_dir.path());
    auto *item = qobject_cast<TrackItem_Video *>(
        fixture.addClip(b, 10000000, true, false, "/media/0123456789abcdef0123456789ABCDEF.png"));
    QCOMPARE(item->pictureMode, 1);
    QVERIFY(!item->nameLabel->isVisible());
    QVERIFY(!item->waveWidget->isVisible());
    QCOMPARE(item->thumbStrip->geometry(), QRect(1, 3, 300 - 2, 90 - 6));
    // The base path is a folder, not a picture: the placeholder is tiled.
    QVERIFY(!background(item->thumbStrip).isNull());
}

void tst_MediaTrackItems::labelsShowNameAndLength()
{
    MediaFixture fixture(m_dir.path());
    auto *item = qobject_cast<TrackItem_Video *>(
        fixture.addClip(base("labels"), 75000000, true, true, "/media/<b>holiday.mp4"));
    QCOMPARE(item->nameLabel->text(), QString("<b>holiday.mp4"));
    QCOMPARE(item->nameLabel->textFormat(), Qt::PlainText);
    QCOMPARE(item->nameLabel->geometry().topLeft(), QPoint(5, 2));
    QCOMPARE(item->durationLabel->text(), QString("00:01:15"));
    QCOMPARE(item->durationLabel->x(), item->nameLabel->x() + item->nameLabel->width());
    QVERIFY(item->durationLabel->isVisible());
}

void tst_MediaTrackItems::movedProjectFindsItsPictures()
{
    const QString b = base("moved");
    QVERIFY(solid(64, 36, Qt::cyan).save(b + ".png"));
    MediaFixture fixture(m_dir.path());
    // Saved while the project lived elsewhere: the name still points there.
    CTrackItem *item = fixture.addClip("/old/home/demo/project/moved", 10000000, true, true);
    QCOMPARE(item->thumbName, b);
    QCOMPARE(QString::fromStdString(item->sdkItem->getThumbName()), b + ".png");
    auto *video = qobject_cast<TrackItem_Video *>(item);
    QCOMPARE(background(video->thumbStrip).pixelColor(5, 5).rgb(), QColor(Qt::cyan).rgb());
}

void tst_MediaTrackItems::onlyTheTrailingSuffixIsDropped()
{
    // The ".png" inside the folder name must stay. Only the one at the end of the thumbnail name
    // is dropped, which leaves b as the name.
    QVERIFY(QDir().mkpath(base("stills.png.d")));
    const QString b = base("stills.png.d/clip_thumb");
    QVERIFY(solid(64, 36, Qt::darkGreen).save(b + ".png"));
    MediaFixture fixture(m_dir.path());
    CTrackItem *item = fixture.addClip(b, 10000000, true, true);
    QCOMPARE(item->thumbName, b);
    auto *video = qobject_cast<TrackItem_Video *>(item);
    QCOMPARE(background(video->thumbStrip).pixelColor(5, 5).rgb(), QColor(Qt::darkGreen).rgb());
}

void tst_MediaTrackItems::dropPreviewTakesPayload()
{
    MediaFixture fixture(m_dir.path());
    MyUtilsDecoder::VACoderINFO info;
    info.Duration = 12000000;
    info.bVideoStream = 1;
    JsonRecord payload;
    payload.add("TYPE", "input_media_video");
    payload.add("FILENAME", "/media/dropped.mp4");
    payload.add("THUMBFOLDER", base("dropped"));
    payload.add("Info", QString::fromStdString(VESDKManager::SDKUtils::GetJson_VACoderINFO(&info)));
    // The preview is placed at x 40. 12 s at 30 px/s makes it 360 px wide and 90 px high, and it
    // shows no duration label.
    CTrackItem *preview = fixture.line->createTmpTrackItem(payload.print(), 40);
    auto *video = qobject_cast<TrackItem_Video *>(preview);
    QVERIFY(video);
    QCOMPARE(preview->geometry(), QRect(40, 0, 360, 90));
    QCOMPARE(preview->fileName, QString("/media/dropped.mp4"));
    QCOMPARE(preview->thumbName, base("dropped"));
    QVERIFY(!video->durationLabel->isVisible());
    // An audio payload is not a video item's.
    CTrackItem *other = new TrackItem_Video(fixture.line.get());
    // A payload whose TYPE is audio leaves the video item's file name empty.
    other->setJsonData("{\"TYPE\": \"input_media_audio\", \"FILENAME\": \"/x.wav\"}");
    QCOMPARE(other->fileName, QString());
    // Both items are deleted here, while the fixture's line still exists.
    delete other;
    delete preview;
}

QTEST_MAIN(tst_MediaTrackItems)
#include "tst_mediatrackitems.moc"
