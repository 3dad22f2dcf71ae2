/*
 * Applies each style sheet the skin helper builds to a real widget of the matching class, paints
 * it, and requires that Qt logs no warning. It then checks the pictures: skin paths resolve to
 * compiled images, every compiled image draws visible pixels, and the state variants differ. The
 * icon-font tests load a written skin into fresh SkinHelper_QSetting objects. They check which
 * check box pictures GetQCheckBoxQSS draws into the work folder, reuses, redraws, or leaves to the
 * skin. The global g_ScaleDxy is changed by the data function and by the scaled test, and cleanup
 * sets it back to 1 after each test function.
 */
#include "TestSupport.h"
#include "common/QCommonUtils.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>

using MyQtCustom::QCommonUtils;

namespace {

// Builds a small widget of the named class with enough content (items, children, a disabled entry)
// for its parts to be painted. Any other name, including "QWidget", gives a plain QWidget, and
// sheetsParse's class check relies on that to catch a misnamed row.
std::unique_ptr<QWidget> createWidget(const QString &className)
{
    if (className == "QLabel")
        return std::make_unique<QLabel>("Label");
    if (className == "QMenu") {
        auto menu = std::make_unique<QMenu>();
        menu->addAction("Open");
        menu->addSeparator();
        // A disabled entry, so the menu paints that state too.
        menu->addAction("Close")->setEnabled(false);
        return menu;
    }
    if (className == "QCheckBox")
        return std::make_unique<QCheckBox>("Check");
    if (className == "QRadioButton")
        return std::make_unique<QRadioButton>("Radio");
    if (className == "QComboBox") {
        auto combo = std::make_unique<QComboBox>();
        combo->addItems({"One", "Two"});
        return combo;
    }
    if (className == "QLineEdit")
        return std::make_unique<QLineEdit>("Text");
    if (className == "QTextEdit")
        return std::make_unique<QTextEdit>("Text");
    if (className == "QSpinBox")
        return std::make_unique<QSpinBox>();
    if (className == "QDoubleSpinBox")
        return std::make_unique<QDoubleSpinBox>();
    if (className == "QTimeEdit")
        return std::make_unique<QTimeEdit>();
    if (className == "QProgressBar")
        return std::make_unique<QProgressBar>();
    if (className == "QScrollBar")
        return std::make_unique<QScrollBar>();
    if (className == "QSlider")
        return std::make_unique<QSlider>(Qt::Horizontal);
    if (className == "QSplitter") {
        auto splitter = std::make_unique<QSplitter>();
        // The splitter takes ownership of each label, so deleting the splitter also frees them.
        splitter->addWidget(new QLabel("Left"));
        splitter->addWidget(new QLabel("Right"));
        return splitter;
    }
    if (className == "QTreeWidget") {
        auto tree = std::make_unique<QTreeWidget>();
        // Each item given a parent is owned by it, and the child row gives the tree a branch to
        // draw.
        auto *top = new QTreeWidgetItem(tree.get(), {"Top"});
        new QTreeWidgetItem(top, {"Child"});
        return tree;
    }
    if (className == "QGroupBox")
        return std::make_unique<QGroupBox>("Group");
    if (className == "QTabWidget") {
        auto tabs = std::make_unique<QTabWidget>();
        tabs->addTab(new QWidget, "First");
        tabs->addTab(new QWidget, "Second");
        return tabs;
    }
    return std::make_unique<QWidget>();
}

// Applies the sheet and has the widget polished and painted once, which is
// when Qt parses the sheet and loads its images.
void applyAndPaint(QWidget *widget, const QString &sheet)
{
    widget->setStyleSheet(sheet);
    widget->ensurePolished();
    // A fixed size gives a widget that is never shown an area to paint, and grab renders it
    // offscreen.
    widget->resize(200, 120);
    widget->grab();
}

// True when the picture has visible pixels in at least two colours: no
// blank or single-colour square.
bool showsSomething(const QImage &picture)
{
    // Converted to one format so pixel values compare alike. A fully transparent picture fails the
    // visibility check, and a single solid colour fails the two-colour count.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> colours;
    bool visible = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            colours.insert(pixel);
            visible = visible || qAlpha(pixel) > 0;
        }
    }
    return visible && colours.size() >= 2;
}

// The work folder's `name`, removed with what it held; "" (and nothing
// removed) when there is no work folder.
QString clearedWorkFolder(const QString &name)
{
    const QString folder =
        QCommonUtils::PathInFolder(QCommonUtils::GetMainTempFolder(QString()), name);
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
    return folder;
}

} // namespace

// Every sheet on a widget of its kind, parsed by Qt without complaint, and
// the pictures the skin names present and drawn.
class tst_SkinWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Registers the resources and loads the default skin into the shared instance once, before
        // sheetsParse_data builds its sheets from it.
        halcrestInitResources();
        QCommonUtils::InitName("Velmorin", "Halcrest");
        skin()->SetSkinConfigFile(":/skin/default.ini");
    }

    // Puts the global scale back after each test function, so the 2.0 set by
    // iconFontDrawsIntoTheWorkFolder cannot reach later tests.
    void cleanup() { g_ScaleDxy = 1.0f; }

    void brokenSheetIsNoticed()
    {
        // The brace left open must produce Qt's parse warning in the collector. This shows that
        // the empty-warning check in sheetsParse really sees a bad sheet.
        TestSupport::WarningCollector collector;
        auto label = createWidget("QLabel");
        applyAndPaint(label.get(), "QLabel{color:#ffffff;");
        QVERIFY(collector.warnings().join("\n").contains("Could not parse stylesheet"));
    }

    void sheetsParse_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("sheet");
        // The scale must be set while the sheets are built, because they are stored as finished
        // text. Row names end with the scale as QString::arg prints it, e.g. " at 1" and " at
        // 1.5".
        for (float scale : {1.0f, 1.5f}) {
            g_ScaleDxy = scale;
            const QString at = QString(" at %1").arg(scale);
            SkinHelper_QSetting *s = skin();
            // Each of five states for each of five button sections is applied once to a QWidget
            // and once to a QLabel, with different arguments. That gives 2 scales × 5 × 5 × 2 =
            // 100 rows, plus 19 other rows per scale.
            for (int state = 0; state < 5; ++state) {
                for (const char *section :
                     {"Button1", "Button2", "Button3", "Button-Menu", "Button-Export"}) {
                    const QString name = QString("%1 state %2").arg(section).arg(state) + at;
                    QTest::newRow(qPrintable("widget " + name))
                        << "QWidget"
                        << s->GetButtonSheet(0, section, state, 14, 0, 16, 1, true, true, true,
                                             true);
                    QTest::newRow(qPrintable("label " + name))
                        << "QLabel"
                        << s->GetButtonSheet(1, section, state, 14, 600, 0, 0, false, false, false,
                                             false);
                }
            }
            QTest::newRow(qPrintable("menu" + at))
                << "QMenu" << s->GetQMenuQSS(100, 30, 13, "QMenu");
            QTest::newRow(qPrintable("check box" + at))
                << "QCheckBox" << s->GetQCheckBoxQSS(13, 15, "QCheckBox", false);
            // Some rows read another section's keys: the radio button reads "QCheckBox", the time
            // edit reads "QSpinBox" and the tree reads "QMenu". The tool-tip sheet goes onto a
            // plain QLabel.
            QTest::newRow(qPrintable("radio button" + at))
                << "QRadioButton" << s->GetQRadioButtonQSS(13, 15, "QCheckBox");
            QTest::newRow(qPrintable("combo box" + at))
                << "QComboBox" << s->GetQComboBoxQSS(12, 30, 3, 1, 1, 1, 1, "QComboBox");
            QTest::newRow(qPrintable("line edit" + at))
                << "QLineEdit" << s->GetQLineEditQSS(14, 1, 3, "QLineEdit");
            QTest::newRow(qPrintable("text edit" + at))
                << "QTextEdit" << s->GetQTextEditQSS(12, 1, 3, "QTextEdit");
            QTest::newRow(qPrintable("spin box" + at))
                << "QSpinBox" << s->GetQSpinBoxQSS(12, 1, 3, "QSpinBox");
            QTest::newRow(qPrintable("double spin box" + at))
                << "QDoubleSpinBox" << s->GetQDoubleSpinBoxQSS(12, 1, 3, "QDoubleSpinBox");
            QTest::newRow(qPrintable("time edit" + at))
                << "QTimeEdit" << s->GetQTimeEditQSS(12, 1, 3, "QSpinBox");
            QTest::newRow(qPrintable("progress bar" + at))
                << "QProgressBar" << s->GetQProgressBarQSS("right", 5, 10, 0.0f, "QProgressBar");
            QTest::newRow(qPrintable("vertical scroll bar" + at))
                << "QScrollBar" << s->GetQScrollBarQSS("vertical", 10, "QScrollBar");
            QTest::newRow(qPrintable("horizontal scroll bar" + at))
                << "QScrollBar" << s->GetQScrollBarQSS("horizontal", 10, "QScrollBar");
            QTest::newRow(qPrintable("slider" + at))
                << "QSlider" << s->GetQSliderQSS("horizontal", 2, 8, "QSlider");
            QTest::newRow(qPrintable("vertical slider" + at))
                << "QSlider" << s->GetQSliderQSS("vertical", 3, 9, "QSlider");
            QTest::newRow(qPrintable("splitter" + at))
                << "QSplitter" << s->GetQSplitterQSS("QSplitter");
            QTest::newRow(qPrintable("tooltip" + at))
                << "QLabel" << s->GetQToolTipQSS(12, 1, 4, 50, 20, "QToolTip");
            QTest::newRow(qPrintable("tree" + at))
                << "QTreeWidget"
                << s->GetQTreeWidgetQSS(30, 12, 3, 1, true, false, true, false, "QMenu");
            QTest::newRow(qPrintable("group box" + at))
                << "QGroupBox" << s->GetQGroupBoxQSS(14, 1, 4, "QGroupBox");
            QTest::newRow(qPrintable("tab widget" + at))
                << "QTabWidget" << s->GetQTabWidgetQSS(13, 1, 1, 4, 80, 30, "QTabWidget");
        }
        // Back to 1, so the scale used for the last rows does not stay for the tests that follow.
        g_ScaleDxy = 1.0f;
    }

    void sheetsParse()
    {
        QFETCH(QString, className);
        QFETCH(QString, sheet);
        TestSupport::WarningCollector collector;
        auto widget = createWidget(className);
        // Guards against a class name createWidget does not know, which would quietly fall back to
        // QWidget.
        QCOMPARE(widget->metaObject()->className(), qPrintable(className));
        applyAndPaint(widget.get(), sheet);
        // Any warning fails the row, and the failure message carries all of them.
        QVERIFY2(collector.warnings().isEmpty(), qPrintable(collector.warnings().join("\n")));
    }

    // Every picture path the skin names is compiled in and shows something.
    void skinImagesExist()
    {
        QSettings file(":/skin/default.ini", QSettings::IniFormat);
        file.setIniCodec("UTF-8");
        int checked = 0;
        // allKeys spans every section, so a picture named in any section is checked.
        for (const QString &key : file.allKeys()) {
            const QString value = file.value(key).toString();
            // Only values that are compiled image paths count here; colours and numbers are
            // skipped.
            if (!value.startsWith(":/images/"))
                continue;
            ++checked;
            // The message names both the key and the path, so a failure shows where the path came
            // from.
            QVERIFY2(QFile::exists(value), qPrintable(key + " names " + value));
            QImage image(value);
            QVERIFY2(!image.isNull(), qPrintable(value));
        }
        // The combo box arrow, six check box pictures, and four arrow paths
        // in each of the two spin box sections.
        QCOMPARE(checked, 1 + 6 + 2 * 6);
    }

    void compiledPicturesShowSomething()
    {
        int count = 0;
        // Walks the compiled image tree, subfolders included, so every picture is checked, not
        // just those the skin names.
        QDirIterator it(":/images", QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            ++count;
            QImage image(path);
            QVERIFY2(!image.isNull(), qPrintable(path));
            QVERIFY2(showsSomething(image), qPrintable(path));
        }
        // An unregistered or empty image tree would pass the loop untouched; the lower bound makes
        // that case fail instead.
        QVERIFY(count >= 11);
    }

    // Hover and pressed pictures differ from the normal one they belong to.
    void statePicturesDiffer_data()
    {
        QTest::addColumn<QString>("normal");
        QTest::addColumn<QString>("other");
        QTest::newRow("up hover") << "public/up_arrow"
                                  << "public/up_arrow_hover";
        QTest::newRow("down hover") << "public/down_arrow"
                                    << "public/down_arrow_hover";
        QTest::newRow("up and down") << "public/up_arrow"
                                     << "public/down_arrow";
        QTest::newRow("uncheck hover") << "check/uncheck1"
                                       << "check/uncheck2";
        QTest::newRow("uncheck press") << "check/uncheck1"
                                       << "check/uncheck3";
        QTest::newRow("checked hover") << "check/checked1"
                                       << "check/checked2";
        QTest::newRow("checked press") << "check/checked1"
                                       << "check/checked3";
        QTest::newRow("checked and not") << "check/uncheck1"
                                         << "check/checked1";
    }

    void statePicturesDiffer()
    {
        QFETCH(QString, normal);
        QFETCH(QString, other);
        const QImage first(":/images/" + normal + ".png");
        const QImage second(":/images/" + other + ".png");
        QVERIFY(!first.isNull() && !second.isNull());
        // Equal size is required but the pixels must differ, so a copied file under a state's name
        // fails.
        QCOMPARE(first.size(), second.size());
        QVERIFY(first != second);
    }

    // ---- Check box pictures drawn from the icon font -------------------------

    void iconFontOffTouchesNoFiles()
    {
        // A fresh store per test, so its written skin never replaces the default skin held by the
        // shared instance.
        SkinHelper_QSetting store;
        store.SetSkinConfigFile(writeGlyphSkin());
        const QString folder = clearedWorkFolder("Glyphs");
        QVERIFY(!folder.isEmpty());
        // With the last argument false, the pictures come straight from the skin's icon_uncheck
        // path, and the folder cleared above must not be created again.
        const QString sheet = store.GetQCheckBoxQSS(13, 15, "Glyphs", false);
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(sheet.contains("QCheckBox::indicator:unchecked {image: url(:/images/check/"
                               "uncheck1.png);}"));
    }

    void iconFontWithoutGlyphsKeepsSkinImages()
    {
        SkinHelper_QSetting store;
        store.SetSkinConfigFile(writeGlyphSkin());
        // NoGlyphs has no glyph text keys, so asking for glyphs must give the same sheet as not
        // asking, and no file may be drawn.
        QCOMPARE(store.GetQCheckBoxQSS(13, 15, "NoGlyphs", true),
                 store.GetQCheckBoxQSS(13, 15, "NoGlyphs", false));
        QVERIFY(!QFileInfo::exists(QCommonUtils::PathInFolder(
            QCommonUtils::GetMainTempFolder(QString()), "NoGlyphs/icon_uncheck_normal_15.png")));
    }

    void iconFontDrawsIntoTheWorkFolder_data()
    {
        // Each row's side is 15 scaled by g_ScaleDxy: 15 × 1 = 15 and 15 × 2 = 30. The file names
        // keep the unscaled 15.
        QTest::addColumn<float>("scale");
        QTest::addColumn<int>("side");
        QTest::newRow("scale 1") << 1.0f << 15;
        QTest::newRow("scale 2") << 2.0f << 30;
    }

    void iconFontDrawsIntoTheWorkFolder()
    {
        QFETCH(float, scale);
        QFETCH(int, side);
        g_ScaleDxy = scale;
        SkinHelper_QSetting store;
        store.SetSkinConfigFile(writeGlyphSkin());
        // Glyphs15 and Glyphs30 are separate sections of the written skin, so each row clears and
        // fills its own folder.
        const QString section = QString("Glyphs%1").arg(side);
        const QString folder = clearedWorkFolder(section);
        QVERIFY(!folder.isEmpty());

        const QString sheet = store.GetQCheckBoxQSS(13, 15, section, true);
        // Three states (normal, hover and press) for both the unchecked and the checked box.
        const QStringList names = {"icon_uncheck_normal_15.png", "icon_uncheck_hover_15.png",
                                   "icon_uncheck_press_15.png",  "icon_check_normal_15.png",
                                   "icon_check_hover_15.png",    "icon_check_press_15.png"};
        for (const QString &name : names) {
            const QString path = folder + "/" + name;
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
            QCOMPARE(QImage(path).size(), QSize(side, side));
            // The sheet must point at each drawn file by its full path.
            QVERIFY(sheet.contains("url(" + path + ")"));
        }
        QVERIFY(sheet.contains("QCheckBox::indicator:unchecked:pressed {image: url(" + folder +
                               "/icon_uncheck_press_15.png);} "));
        // No skin picture may remain once all six are drawn.
        QVERIFY(!sheet.contains(":/images/"));
        // The glyph's colour is the state's colour.
        QVERIFY(hasColour(QImage(folder + "/icon_check_normal_15.png"), QColor("#00a2ea")));
    }

    void iconFontReusesAnExistingFile()
    {
        SkinHelper_QSetting store;
        store.SetSkinConfigFile(writeGlyphSkin());
        // This folder is not cleared first. A 3 by 3 red marker is written under the hover name
        // before any drawing.
        const QString folder = QCommonUtils::GetMainTempFolder("GlyphsKept");
        const QString path = QCommonUtils::PathInFolder(folder, "icon_check_hover_15.png");
        QImage marker(3, 3, QImage::Format_ARGB32);
        marker.fill(Qt::red);
        QVERIFY(marker.save(path, "png"));

        const QString sheet = store.GetQCheckBoxQSS(13, 15, "GlyphsKept", true);
        QVERIFY(sheet.contains("QCheckBox::indicator:checked:hover {image: url(" + path + ");}"));
        // Still 3 by 3, so the readable file already there was used as it is, not redrawn.
        QCOMPARE(QImage(path).size(), QSize(3, 3));
    }

    void iconFontRedrawsAnUnreadablePicture_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("empty file") << "empty";
        QTest::newRow("file cut in half") << "cut";
    }

    // A picture a full disk cut short in an earlier run is drawn again, not
    // kept for good.
    void iconFontRedrawsAnUnreadablePicture()
    {
        QFETCH(QString, damage);
        SkinHelper_QSetting store;
        store.SetSkinConfigFile(writeGlyphSkin());
        QVERIFY(!clearedWorkFolder("GlyphsBroken").isEmpty());
        const QString path = QCommonUtils::PathInFolder(
            QCommonUtils::GetMainTempFolder("GlyphsBroken"), "icon_check_hover_15.png");
        // The first call draws all six pictures, and the bytes of one are kept to compare with the
        // redraw.
        store.GetQCheckBoxQSS(13, 15, "GlyphsBroken", true);
        const QByteArray whole = readBytes(path);
        QVERIFY(!whole.isEmpty());
        // The damage is either an empty file or the first half of its bytes, and both must then
        // fail to load as an image.
        QVERIFY(TestSupport::writeFile(path, damage == "empty" ? QByteArray()
                                                               : whole.left(whole.size() / 2)));
        QVERIFY(QImage(path).isNull());

        const QString sheet = store.GetQCheckBoxQSS(13, 15, "GlyphsBroken", true);
        // The redraw must match the first drawing byte for byte, so the same glyph, colour and
        // size are used again.
        QCOMPARE(readBytes(path), whole);
        QCOMPARE(QImage(path).size(), QSize(15, 15));
        QVERIFY(sheet.contains("QCheckBox::indicator:checked:hover {image: url(" + path + ");}"));
    }

    // The disk is full while the pictures are drawn: none is left cut short
    // for later runs to reuse, the sheet keeps the skin's pictures, and the
    // next call with room draws them.
    void iconFontLeavesNoCutPictureOnAFullDisk()
    {
        SkinHelper_QSetting store;
        store.SetSkinConfigFile(writeGlyphSkin());
        const QString folder = clearedWorkFolder("GlyphsFull");
        QVERIFY(!folder.isEmpty());
        const QString normal = folder + "/icon_uncheck_normal_15.png";
        // Collects the warnings logged while the store writes, to check that the failure is
        // reported.
        const TestSupport::WarningCollector log;
        QString sheet;
        {
            // Room for a PNG's header, not for its picture.
            const TestSupport::FileSizeLimit limit(64);
            // If the limit could not be set, the test fails here rather than passing with room to
            // spare.
            QVERIFY(limit.isActive());
            sheet = store.GetQCheckBoxQSS(13, 15, "GlyphsFull", true);
        }
        const QStringList left = QDir(folder).entryList(QDir::Files);
        // No file, not even a partial one, may remain in the folder.
        QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
        QVERIFY(!sheet.contains(folder));
        QVERIFY(sheet.contains(
            "QCheckBox::indicator:unchecked {image: url(:/images/check/uncheck1.png);}"));
        // Some warning must name the picture that failed together with the system's text for a
        // file that is too large (EFBIG).
        QVERIFY2(TestSupport::anyHoldsAll(log.warnings(),
                                          {normal, QString::fromLocal8Bit(std::strerror(EFBIG))}),
                 qPrintable(log.warnings().join("\n")));

        // With the limit gone, the same call now draws the pictures and the sheet uses them.
        sheet = store.GetQCheckBoxQSS(13, 15, "GlyphsFull", true);
        QCOMPARE(QImage(normal).size(), QSize(15, 15));
        QVERIFY(sheet.contains("QCheckBox::indicator:unchecked {image: url(" + normal + ");}"));
    }

private:
    // The shared instance that initTestCase loads the default skin into.
    static SkinHelper_QSetting *skin() { return SkinHelper_QSetting::GetInstance(); }

    static QByteArray readBytes(const QString &path)
    {
        QFile file(path);
        // Empty when the file cannot be opened, so a missing file and an empty one look the same
        // to callers.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static bool hasColour(const QImage &picture, const QColor &colour)
    {
        const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                // A pixel matches when it is nearly opaque (alpha above 200) and each channel is
                // within 7 of the colour's. For example, #00a2ea is (0,162,234), which matches the
                // pixel (3,160,236).
                if (qAlpha(pixel) > 200 && qAbs(qRed(pixel) - colour.red()) < 8 &&
                    qAbs(qGreen(pixel) - colour.green()) < 8 &&
                    qAbs(qBlue(pixel) - colour.blue()) < 8)
                    return true;
            }
        return false;
    }

    QString writeGlyphSkin()
    {
        // One file serves all tests; it is written on first use and reused afterwards, since its
        // contents never change.
        const QString path = m_scratch.filePath("glyphs.ini");
        if (QFileInfo::exists(path))
            return path;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        QByteArray groups;
        // Six identical sections, one per test or row, so each names its own work folder and
        // clearing one never disturbs another.
        for (const char *section :
             {"Glyphs", "Glyphs15", "Glyphs30", "GlyphsKept", "GlyphsBroken", "GlyphsFull"}) {
            groups += QByteArray("[") + section + "]\n" +
                      "icon_uncheck=:/images/check/uncheck1.png\n"
                      "icon_uncheck_FontAwesone_text=f096\n"
                      "icon_uncheck_FontAwesone_color_normal=#6b6b70\n"
                      "icon_uncheck_FontAwesone_color_hover=#d2d2d2\n"
                      "icon_uncheck_FontAwesone_color_press=#00a2ea\n"
                      "icon_checked_FontAwesone_text=f14a\n"
                      "icon_checked_FontAwesone_color_normal=#00a2ea\n"
                      "icon_checked_FontAwesone_color_hover=#1ab4f5\n"
                      "icon_checked_FontAwesone_color_press=#0088c4\n";
        }
        // NoGlyphs keeps the skin picture and one colour, but has no glyph text keys.
        groups += "[NoGlyphs]\nicon_uncheck=:/images/check/uncheck1.png\n"
                  "icon_uncheck_FontAwesone_color_normal=#6b6b70\n";
        file.write(groups);
        return path;
    }

    // Removed along with its files when the test object is destroyed.
    QTemporaryDir m_scratch;
};

QTEST_MAIN(tst_SkinWidgets)
#include "tst_skinwidgets.moc"
