/*
 * Builds and drives the main window's title bar: logo, title, a timed status line, version text,
 * window buttons, a "Menu" drop-down, an "Export" drop-down and, in easy mode, five tool tabs. The
 * constructor creates every widget and action hidden or unplaced. resetLayout gives the fixed
 * geometry, loadSkin the pictures and retranslateUi the texts and the positions that depend on
 * text widths. Menu entries reach the main window through MainWindowServices for media jobs and
 * the open project, open modal dialogs, or switch the interface language. A one-second timer
 * counts ticks that both hide the status line and trigger background auto-saves, and save outcomes
 * are shown through showStatus.
 */
#include "app/TopWidget.h"

#include "app/InterfaceLanguage.h"
#include "app/MainWidget.h"
#include "app/project/ProjectConfig.h"
#include "app/services/MainWindowServices.h"
#include "common/GlobalUserData.h"
#include "common/IconHelper.h"
#include "common/QCommonUtils.h"
#include "common/TargetLanguages.h"
#include "dialogs/CheckUpgradeDialog.h"
#include "dialogs/ContactUsDialog.h"
#include "dialogs/PreferencesWidget.h"
#include "dialogs/ProxySettingWidget.h"
#include "media/MediaObject.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "tools/VoiceItemWidget.h"
#include "widgets/BgIconButton.h"
#include "widgets/BgIconTextButton.h"
#include "widgets/LabelButton.h"
#include "widgets/MyLabel.h"
#include "widgets/MyQMessageBox.h"

#include <QAction>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTime>
#include <QTimer>
#include <QUrl>

#include <algorithm>

using MyQtCustom::UiScale;

using MyQtCustom::BgIconButton;
using MyQtCustom::BgIconTextButton;
using MyQtCustom::IconHelper;
using MyQtCustom::LabelButton;

namespace {

// Looks up one value from the current skin, such as a colour, by section and key.
QString skinValue(const QString &section, const QString &key)
{
    return SkinHelper_QSetting::GetInstance()->GetSkinValue(section, key);
}

// Tab labels marked for translation under the "TopWidget" context and translated in
// retranslateModeControls; index i names m_toolTabs[i] and the page chosen for it in
// selectToolTab.
const char *const kToolTabTexts[5] = {
    QT_TRANSLATE_NOOP("TopWidget", "Generate"), QT_TRANSLATE_NOOP("TopWidget", "Merge"),
    QT_TRANSLATE_NOOP("TopWidget", "Translate"), QT_TRANSLATE_NOOP("TopWidget", "Extract Text"),
    QT_TRANSLATE_NOOP("TopWidget", "Mores...")};

// Glyph pictures of a skinned button in its normal, light and disabled colours.
void setGlyphPictures(BgIconTextButton *button, const QString &section, int glyph)
{
    // Draws the glyph at a font size of 12 scaled pixels, centred in a 20 by 20 scaled pixmap, in
    // the colour the skin gives under `key` for this button's section.
    auto picture = [&](const char *key) {
        return IconHelper::getPixmap(MyQtCustom::ImageFontAwesome, QColor(skinValue(section, key)),
                                     glyph, UiScale::scaled(12), UiScale::scaled(20),
                                     UiScale::scaled(20), Qt::AlignCenter);
    };
    // The normal picture fills both the first and the fourth state slot.
    const QPixmap normal = picture("txtcolor_normal");
    button->setIconPixmap(normal, picture("txtcolor_light"), picture("txtcolor_disabled"), normal);
}

// Whether `text` fits `size` in lines broken at its blanks, as a label that
// wraps its words lays it out.
bool fitsWrapped(const QString &text, const QFontMetrics &metrics, const QSize &size)
{
    // The height is left unbounded, so the rectangle returned is the full height of the wrapped
    // text at this width, which is then compared against the label.
    const QRect needed = metrics.boundingRect(QRect(0, 0, size.width(), QWIDGETSIZE_MAX),
                                              Qt::AlignLeft | Qt::TextWordWrap, text);
    return needed.width() <= size.width() && needed.height() <= size.height();
}

// `text` as it fits `size`: a path it names (from its first folder to the
// end of its file's name, before the reason that ends the text) is shortened
// in its middle as far as needed; where even that is not enough, why it
// failed is kept as a failed row keeps it.
QString fittedStatus(const QString &text, const QFontMetrics &metrics, const QSize &size)
{
    // Text that already fits is returned unchanged, with no shortening.
    if (fitsWrapped(text, metrics, size))
        return text;
    // A path is taken to begin at the first "/" after a blank; if there is none, indexOf gives -1
    // and start becomes 0, which turns the shortening off, so a path at the very start of the text
    // is never shortened.
    const int start = text.indexOf(QStringLiteral(" /")) + 1;
    // The last ": " marks the reason; the "hh:mm:ss" prefix never matches because each of its
    // colons is followed by a digit.
    const int reasonAt = text.lastIndexOf(QStringLiteral(": "));
    // Without a reason after the path, the path may run to the end of the text.
    const int limit = reasonAt > start ? reasonAt : int(text.size());
    // The file name's slash is the last one before the reason, so slashes inside the reason are
    // never counted as part of the path.
    const int lastSlash = start > 0 ? int(text.lastIndexOf(QLatin1Char('/'), limit - 1)) : -1;
    if (lastSlash >= start && start > 0) {
        // The path ends at the first blank after its last slash, or at the reason. Example: in
        // "12:00:01 save failed /a/b/c.dcp: Access denied", start is at "/a", limit is at ": ",
        // the next blank comes after the limit, so end is the limit and the path is "/a/b/c.dcp".
        int end = int(text.indexOf(QLatin1Char(' '), lastSlash));
        if (end < 0 || end > limit)
            end = limit;
        const QString path = text.mid(start, end - start);
        // Binary search over pixel widths from 0 to the path's full width: each probe elides the
        // path in its middle to that width and keeps the widest result whose whole text still fits
        // the label.
        QString widest;
        int low = 0;
        int high = metrics.horizontalAdvance(path);
        while (low <= high) {
            const int width = (low + high) / 2;
            const QString shortened =
                text.left(start) + metrics.elidedText(path, Qt::ElideMiddle, width) + text.mid(end);
            if (fitsWrapped(shortened, metrics, size)) {
                widest = shortened;
                low = width + 1;
            } else {
                high = width - 1;
            }
        }
        // An empty result means that not even a fully elided path fits.
        if (!widest.isEmpty())
            return widest;
    }
    // The fallback when there is no path, or shortening is not enough, keeps the failure as a
    // failed row would show it, sized to the label's width.
    return VoiceItemWidget::failureLine(text, metrics, size.width());
}

} // namespace

TopWidget::TopWidget(QWidget *parent) : QWidget(parent)
{
    // The timer has no parent, so the destructor deletes it; it is not started here.
    m_autoSaveTimer = new QTimer();
    m_bgWidget = new QWidget(this);
    m_logoLabel = new QLabel(this);
    m_titleLabel = new QLabel(this);
    m_statusLabel = new QLabel(this);
    // Save failures name paths and the system's reasons: text, never markup,
    // on two lines where one is not enough.
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setWordWrap(true);
    m_closeButton = new BgIconButton(this);
    m_minButton = new BgIconButton(this);
    m_maxButton = new BgIconButton(this);
    m_versionLabel = new MyQtCustom::MyLabel(this);
    m_lineLabel = new QLabel(this);
    m_menuButton = new BgIconTextButton(this);
    m_exportButton = new BgIconTextButton(this);
    // The five tabs are created here and shown only by showToolButtons.
    for (LabelButton *&tab : m_toolTabs)
        tab = new LabelButton(this);

    m_mainMenu = new QMenu(this);
    m_importVideoAction = new QAction(this);
    m_importSRTAction = new QAction(this);
    m_saveAction = new QAction(this);
    m_saveAsAction = new QAction(this);
    m_genSubtitleAction = new QAction(this);
    m_translateMenu = new QMenu(this);
    m_preferencesAction = new QAction(this);
    m_proxyAction = new QAction(this);
    m_homepageAction = new QAction(this);
    m_contactusAction = new QAction(this);
    m_checkUpgradeAction = new QAction(this);
    // The language menu is a child of the main menu, unlike the translate menu, which is a child
    // of this widget.
    m_languageMenu = new QMenu(m_mainMenu);
    m_exportlogsAction = new QAction(this);
    m_desktopShortcutAction = new QAction(this);
    m_mainMenu->addAction(m_importVideoAction);
    m_mainMenu->addAction(m_importSRTAction);
    m_mainMenu->addAction(m_saveAction);
    m_mainMenu->addAction(m_saveAsAction);
    m_mainMenu->addSeparator();
    m_mainMenu->addAction(m_genSubtitleAction);
    m_mainMenu->addMenu(m_translateMenu);
    m_mainMenu->addAction(m_preferencesAction);
    m_mainMenu->addAction(m_proxyAction);
    m_mainMenu->addSeparator();
    m_mainMenu->addAction(m_homepageAction);
    m_mainMenu->addAction(m_contactusAction);
    m_mainMenu->addAction(m_checkUpgradeAction);
    m_mainMenu->addMenu(m_languageMenu);
    m_mainMenu->addAction(m_exportlogsAction);
    m_mainMenu->addAction(m_desktopShortcutAction);

    // The export entries are added with empty texts and owned by the export menu; retranslateMenus
    // gives them their texts.
    m_exportMenu = new QMenu(this);
    m_exportVideoAction = m_exportMenu->addAction(QString());
    m_exportSRTAction = m_exportMenu->addAction(QString());
    m_exportAssAction = m_exportMenu->addAction(QString());
    m_exportXmlAction = m_exportMenu->addAction(QString());
    m_exportTXTAction = m_exportMenu->addAction(QString());

    // The interval is the one-second tick that autoSaveTimer_slots counts; startAutoSaveTimer
    // restarts the timer with the same period.
    m_autoSaveTimer->setInterval(1000);
    connect(m_autoSaveTimer, SIGNAL(timeout()), this, SLOT(autoSaveTimer_slots()));
    // Entries follow what the main window has each time a menu opens.
    connect(m_mainMenu, &QMenu::aboutToShow, this, &TopWidget::updateCommandStates);
    connect(m_exportMenu, &QMenu::aboutToShow, this, &TopWidget::updateCommandStates);

    connect(m_closeButton, SIGNAL(clicked()), this, SLOT(closeButton_slots()));
    connect(m_minButton, SIGNAL(clicked()), this, SLOT(minButton_slots()));
    connect(m_maxButton, SIGNAL(clicked()), this, SLOT(maxButton_slots()));
    connect(m_menuButton, SIGNAL(clicked()), this, SLOT(menuButton_slots()));
    connect(m_exportButton, SIGNAL(clicked()), this, SLOT(exportButton_slots()));
    connect(m_versionLabel, SIGNAL(clicked()), this, SLOT(versionLabel_slots()));
    // Tab i calls the slot that passes i to selectToolTab, in the same order as kToolTabTexts.
    connect(m_toolTabs[0], SIGNAL(clicked()), this, SLOT(tools_generateButton_slots()));
    connect(m_toolTabs[1], SIGNAL(clicked()), this, SLOT(tools_mergeButton_slots()));
    connect(m_toolTabs[2], SIGNAL(clicked()), this, SLOT(tools_translateButton_slots()));
    connect(m_toolTabs[3], SIGNAL(clicked()), this, SLOT(tools_convert2txtButton_slots()));
    connect(m_toolTabs[4], SIGNAL(clicked()), this, SLOT(tools_moresButton_slots()));
    connect(m_preferencesAction, SIGNAL(triggered(bool)), this, SLOT(preferencesAction_slots()));
    connect(m_proxyAction, SIGNAL(triggered(bool)), this, SLOT(proxyAction_slots()));
    connect(m_homepageAction, SIGNAL(triggered(bool)), this, SLOT(homepageAction_slots()));
    connect(m_contactusAction, SIGNAL(triggered(bool)), this, SLOT(contactusAction_slots()));
    connect(m_checkUpgradeAction, SIGNAL(triggered(bool)), this, SLOT(checkUpgradeAction_slots()));
    connect(m_exportlogsAction, SIGNAL(triggered(bool)), this, SLOT(exportlogsAction_slots()));
    connect(m_saveAction, SIGNAL(triggered(bool)), this, SLOT(saveAction_slots()));
    connect(m_saveAsAction, SIGNAL(triggered(bool)), this, SLOT(saveAsAction_slots()));
    connect(m_desktopShortcutAction, SIGNAL(triggered(bool)), this,
            SLOT(slots_desktopShortcutAction()));
    // One handler serves every language entry and finds the language from the triggered action's
    // text.
    connect(m_languageMenu, SIGNAL(triggered(QAction *)), this,
            SLOT(all_language_Action_slots(QAction *)));
    connect(m_importVideoAction, SIGNAL(triggered(bool)), this, SLOT(importVideoAction_slots()));
    connect(m_importSRTAction, SIGNAL(triggered(bool)), this, SLOT(importSRTAction_slots()));
    connect(m_genSubtitleAction, SIGNAL(triggered(bool)), this, SLOT(genSubtitleAction_slots()));
    // One handler serves every translate entry and reads the target language code stored in the
    // action's data.
    connect(m_translateMenu, SIGNAL(triggered(QAction *)), this,
            SLOT(translateMenu_slots(QAction *)));
    connect(m_exportVideoAction, SIGNAL(triggered(bool)), this, SLOT(exportVideoAction_slots()));
    connect(m_exportSRTAction, SIGNAL(triggered(bool)), this, SLOT(exportSRTAction_slots()));
    connect(m_exportAssAction, SIGNAL(triggered(bool)), this, SLOT(exportAssAction_slots()));
    connect(m_exportXmlAction, SIGNAL(triggered(bool)), this, SLOT(exportXmlAction_slots()));
    connect(m_exportTXTAction, SIGNAL(triggered(bool)), this, SLOT(exportTXTAction_slots()));

    for (LabelButton *tab : m_toolTabs)
        tab->hide();
    m_statusLabel->hide();
    // The XML export entry stays hidden, and updateCommandStates also keeps it disabled.
    m_exportXmlAction->setVisible(false);
    m_autoSaveCount = 0;
    m_easyMode = false;
}

TopWidget::~TopWidget()
{
    // Only the timer needs deleting by hand; every other child is owned by this widget or by a
    // menu.
    delete m_autoSaveTimer;
}

// The tabs in index order, the same order that selectToolTab uses.
QList<LabelButton *> TopWidget::toolTabs() const
{
    return {m_toolTabs[0], m_toolTabs[1], m_toolTabs[2], m_toolTabs[3], m_toolTabs[4]};
}

QList<BgIconButton *> TopWidget::windowButtons() const
{
    return {m_closeButton, m_minButton, m_maxButton};
}

// Places the controls whose geometry does not depend on text, from the bar's current width and
// height, with every size passed through the UI scale.
void TopWidget::resetLayout()
{
    const int W = width();
    const int H = height();
    m_bgWidget->setGeometry(0, 0, W, H);
    // The 26-pixel logo is centred vertically: with a bar height H of 40 and a scale of 1 it sits
    // at y = (40 - 26) / 2 = 7.
    m_logoLabel->setGeometry(UiScale::scaled(12), (H - UiScale::scaled(26)) / 2,
                             UiScale::scaled(26), UiScale::scaled(26));
    m_titleLabel->setGeometry(UiScale::scaled(12) + m_logoLabel->width() + UiScale::scaled(6),
                              (H - UiScale::scaled(34)) / 2, UiScale::scaled(300),
                              UiScale::scaled(34));
    // The three window buttons are hidden on every layout pass and placed at 34-pixel steps from
    // the right edge.
    m_closeButton->hide();
    m_maxButton->hide();
    m_minButton->hide();
    m_closeButton->setGeometry(W - UiScale::scaled(34), UiScale::scaled(8), UiScale::scaled(24),
                               UiScale::scaled(24));
    m_maxButton->setGeometry(W - 2 * UiScale::scaled(34), UiScale::scaled(8), UiScale::scaled(24),
                             UiScale::scaled(24));
    m_minButton->setGeometry(W - 3 * UiScale::scaled(34), UiScale::scaled(8), UiScale::scaled(24),
                             UiScale::scaled(24));
    // Fixed-width slots for the two drop-down buttons; retranslateModeControls later sizes them to
    // their texts.
    m_menuButton->setGeometry(W - 2 * UiScale::scaled(34), UiScale::scaled(8), UiScale::scaled(240),
                              UiScale::scaled(24));
    m_exportButton->setGeometry(W - 3 * UiScale::scaled(34), UiScale::scaled(8),
                                UiScale::scaled(240), UiScale::scaled(24));
    m_lineLabel->setGeometry(W - 3 * UiScale::scaled(34), UiScale::scaled(10), 1,
                             UiScale::scaled(20));
}

// The logo picture is scaled to the label's current size, so the label has to be placed before
// this runs.
void TopWidget::loadSkin()
{
    QPalette logoPalette = palette();
    logoPalette.setBrush(QPalette::Window, QPixmap(":/images/program.png")
                                               .scaled(m_logoLabel->size(), Qt::IgnoreAspectRatio,
                                                       Qt::SmoothTransformation));
    m_logoLabel->setPalette(logoPalette);
    m_logoLabel->setAutoFillBackground(true);

    QPalette linePalette = palette();
    // The divider between the Export and Menu buttons is a one-pixel-wide label filled with the
    // skin's line colour.
    linePalette.setBrush(QPalette::Window, QColor(skinValue("main", "linecolor")));
    m_lineLabel->setPalette(linePalette);
    m_lineLabel->setAutoFillBackground(true);

    // The mode controls are restyled only after makeModeControls has first styled them.
    if (m_modeControlsMade)
        loadModeControlsSkin();
    // The language menu is filled only on the first call in the process, so a later skin reload
    // does not add its entries again.
    loadLanguageMenu();
}

// Styles the drop-down and window buttons once; later calls return at once, and m_modeControlsMade
// then tells loadSkin and retranslateUi to restyle them too.
void TopWidget::makeModeControls()
{
    if (m_modeControlsMade)
        return;
    m_modeControlsMade = true;
    loadModeControlsSkin();
}

void TopWidget::loadModeControlsSkin()
{
    m_closeButton->setIconPixmap(
        QPixmap(":/images/close/close4.png"), QPixmap(":/images/close/close2.png"),
        QPixmap(":/images/close/close3.png"), QPixmap(":/images/close/close2.png"));
    m_minButton->setIconPixmap(
        QPixmap(":/images/close/min4.png"), QPixmap(":/images/close/min2.png"),
        QPixmap(":/images/close/min3.png"), QPixmap(":/images/close/min2.png"));
    const MainWidget *window = MainWidget::getInstance();
    // A maximised window gets the "normal" picture set for the middle button, otherwise the "max"
    // set; a missing main window counts as not maximised.
    const QString maxSet = window && window->isMaximizedWindow() ? "normal" : "max";
    m_maxButton->setIconPixmap(QPixmap(":/images/close/" + maxSet + "4.png"),
                               QPixmap(":/images/close/" + maxSet + "2.png"),
                               QPixmap(":/images/close/" + maxSet + "3.png"),
                               QPixmap(":/images/close/" + maxSet + "2.png"));
    m_maxButton->setEnabled(m_maxButton->isButtonEnabled());

    m_menuButton->setSkinConfig("Button-Menu", UiScale::scaled(12), 0, UiScale::scaled(6), 0, true,
                                true, true, true);
    // The glyph codes are Font Awesome glyphs drawn by setGlyphPictures in the skin colours of
    // each button's section.
    setGlyphPictures(m_menuButton, "Button-Menu", 0xF107);
    m_menuButton->setEnabled(m_menuButton->isButtonEnabled());
    m_exportButton->setSkinConfig("Button-Export", UiScale::scaled(12), 0, UiScale::scaled(6), 0,
                                  true, true, true, true);
    setGlyphPictures(m_exportButton, "Button-Export", 0xF093);
    m_exportButton->setEnabled(m_exportButton->isButtonEnabled());
}

// Sets every visible text and then places the text-sized controls from left to right; each
// position depends on the one before it, so the order of these steps matters.
void TopWidget::retranslateUi()
{
    const int H = height();

    m_titleLabel->setStyleSheet("QLabel{font-size:" + QString::number(UiScale::scaled(14)) +
                                "px;color:" + skinValue("main", "txtcolor") + ";}");
    m_titleLabel->setText(tr("Dorvel Caption"));
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // adjustSize first measures the translated title, so the width set next is the text width plus
    // 12 scaled pixels.
    m_titleLabel->adjustSize();
    m_titleLabel->setGeometry(m_logoLabel->x() + m_logoLabel->width() + UiScale::scaled(12) / 2,
                              (H - UiScale::scaled(34)) / 2,
                              m_titleLabel->width() + UiScale::scaled(12), UiScale::scaled(34));

    m_statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_statusLabel->setStyleSheet("QLabel{font-size:" + QString::number(UiScale::scaled(11)) +
                                 "px;color:" + skinValue("main", "txtcolor2") + ";}");
    // The status line starts 52 scaled pixels right of the title's right edge, so it moves
    // whenever the title's translation changes length.
    m_statusLabel->setGeometry(
        m_titleLabel->geometry().right() + 1 + UiScale::scaled(40) + UiScale::scaled(12),
        (H - UiScale::scaled(34)) / 2, UiScale::scaled(300), UiScale::scaled(34));

    m_versionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const GlobalUserData *data = GlobalUserData::getInstance();
    // Without user data only the "Ver: " prefix is shown.
    m_versionLabel->setText(tr("Ver: ") + (data ? data->version() : QString()));
    m_versionLabel->setStyleSheet("QLabel { color: " + skinValue("main", "txtcolor3") +
                                  ";font:" + QString::number(UiScale::scaled(10)) + "px;}");

    retranslateMenus();
    if (m_modeControlsMade)
        retranslateModeControls();
    // The version label is placed last, because it avoids the buttons' geometry set in
    // retranslateModeControls.
    placeVersionLabel();
}

void TopWidget::placeVersionLabel()
{
    QRect place(width() - UiScale::scaled(34) - UiScale::scaled(200), UiScale::scaled(8),
                UiScale::scaled(100), UiScale::scaled(24));
    // The buttons' texts set their widths: where the version would lie under
    // one of them, it moves to its left, as far from it as the buttons are
    // from each other. Right to left, so that it clears them all.
    const int gap = UiScale::scaled(10);
    if (m_modeControlsMade) {
        for (const QWidget *control :
             std::initializer_list<const QWidget *>{m_menuButton, m_lineLabel, m_exportButton}) {
            // Hidden controls are skipped, so in easy mode, where Export and the line are hidden,
            // only the menu button can move the label.
            if (!control->isHidden() &&
                place.intersects(control->geometry().adjusted(-gap, 0, gap, 0)))
                place.moveRight(control->x() - gap - 1);
        }
    }
    m_versionLabel->setGeometry(place);
}

// Lays the drop-downs out from the right edge: the menu button first, the divider 10 scaled pixels
// to its left, the Export button 10 more to the left of that; each width is its text width plus
// room for its 20-pixel icon.
void TopWidget::retranslateModeControls()
{
    const int W = width();
    const int H = height();

    m_menuButton->textLabel()->setText(tr("Menu"));
    m_menuButton->textLabel()->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // setTextadjustSize returns the text width used here: for the menu the icon sits right of the
    // text, for Export it sits left of it behind a 5-pixel margin.
    const int menuText = m_menuButton->setTextadjustSize();
    const int menuWidth = menuText + UiScale::scaled(20);
    const int menuHeight = UiScale::scaled(24);
    m_menuButton->setGeometry(W - UiScale::scaled(34) - UiScale::scaled(20) - menuWidth,
                              UiScale::scaled(8), menuWidth, menuHeight);
    m_menuButton->setTextGeometry(0, 0, menuText, menuHeight);
    m_menuButton->setIconGeometry(menuText, (menuHeight - UiScale::scaled(20)) / 2,
                                  UiScale::scaled(20), UiScale::scaled(20));
    m_menuButton->setEnabled(true);

    m_lineLabel->setGeometry(m_menuButton->x() - UiScale::scaled(10) - 1, UiScale::scaled(10), 1,
                             UiScale::scaled(20));

    m_exportButton->textLabel()->setText(tr("Export"));
    m_exportButton->textLabel()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const int exportText = m_exportButton->setTextadjustSize();
    const int exportWidth = UiScale::scaled(20) + exportText + 5;
    const int exportHeight = UiScale::scaled(24);
    m_exportButton->setGeometry(m_lineLabel->x() - UiScale::scaled(10) - exportWidth,
                                UiScale::scaled(8), exportWidth, exportHeight);
    m_exportButton->setIconGeometry(5, (exportHeight - UiScale::scaled(20)) / 2,
                                    UiScale::scaled(20), UiScale::scaled(20));
    m_exportButton->setTextGeometry(UiScale::scaled(20) + 5, 0, exportText, exportHeight);
    m_exportButton->setEnabled(true);

    // Builds one tab style sheet. A and B both use the top background and differ only in text
    // colour; C uses the general background colour.
    auto tabSheet = [](const QString &colour, const QString &background) {
        return "QLabel{font-size:" + QString::number(UiScale::scaled(13)) +
               "px;border: 0px solid " + skinValue("main", "linecolor") + ";color:" + colour +
               ";background-color:" + background + ";}";
    };
    const QString sheetA = tabSheet(skinValue("main", "txtcolor"), skinValue("main", "topbgcolor"));
    const QString sheetB =
        tabSheet(skinValue("main", "txtcolor2"), skinValue("main", "topbgcolor"));
    const QString sheetC = tabSheet(skinValue("main", "txtcolor"), skinValue("main", "bgcolor"));
    int widest = 0;
    for (int i = 0; i < 5; ++i) {
        LabelButton *tab = m_toolTabs[i];
        tab->setBgStyeSheet(sheetA, sheetB, sheetA, sheetC, sheetC);
        tab->setText(tr(kToolTabTexts[i]));
        tab->setAlignment(Qt::AlignCenter);
        tab->adjustSize();
        widest = std::max(widest, tab->width());
    }
    // Every tab gets the width of the widest translated label plus 12 scaled pixels on each side,
    // and the row is centred: widest 70, scale 1 and width 1000 give tabs 94 wide starting at x =
    // 265.
    const int tabWidth = widest + 2 * UiScale::scaled(12);
    const int firstX = (W - 5 * tabWidth) / 2;
    for (int i = 0; i < 5; ++i)
        m_toolTabs[i]->setGeometry(firstX + i * tabWidth, 1, tabWidth, H);

    // All four menus share one style sheet from the skin.
    const QString menuSheet = SkinHelper_QSetting::GetInstance()->GetQMenuQSS(100, 30, 13, "QMenu");
    for (QMenu *menu : {m_mainMenu, m_exportMenu, m_languageMenu, m_translateMenu})
        menu->setStyleSheet(menuSheet);
}

// Sets every menu text, then applies the fixed visibility rules and rebuilds the translate
// submenu, so its language names follow the current language too.
void TopWidget::retranslateMenus()
{
    m_importVideoAction->setText(tr("Import Video/Audio "));
    m_importSRTAction->setText(tr("Import Subtitle "));
    m_saveAction->setText(tr("Save "));
    m_saveAsAction->setText(tr("Save As "));
    m_genSubtitleAction->setText(tr("AI Subtitle"));
    m_translateMenu->setTitle(tr("AI Translate"));
    m_preferencesAction->setText(tr("Preferences"));
    m_proxyAction->setText(tr("Proxy settings"));
    m_homepageAction->setText(tr("Visit website"));
    m_contactusAction->setText(tr("Contact us"));
    m_checkUpgradeAction->setText(tr("Check update"));
    m_languageMenu->setTitle(tr("Language"));
    m_exportlogsAction->setText(tr("Export logs"));
    m_desktopShortcutAction->setText(tr("Desktop Shortcut"));
    m_exportVideoAction->setText(tr("Export Video "));
    m_exportSRTAction->setText(tr("Export SRT "));
    m_exportAssAction->setText(tr("Export ASS "));
    m_exportXmlAction->setText(tr("Export XML+PNG "));
    m_exportTXTAction->setText(tr("Export TXT "));

    // Save As, proxy, preferences and desktop shortcut entries are hidden on every pass.
    m_saveAsAction->setVisible(false);
    m_proxyAction->setVisible(false);
    m_preferencesAction->setVisible(false);
    // In easy mode the file and AI entries are hidden and the translate submenu is taken out of
    // the main menu.
    if (m_easyMode) {
        for (QAction *action : {m_importVideoAction, m_importSRTAction, m_saveAction,
                                m_saveAsAction, m_genSubtitleAction})
            action->setVisible(false);
        m_translateMenu->menuAction()->setVisible(false);
        m_mainMenu->removeAction(m_translateMenu->menuAction());
    }
    m_desktopShortcutAction->setVisible(false);

    // clear() deletes the old entries, because createTranslateMenu makes them children of the
    // menu; in easy mode the menu is left empty.
    m_translateMenu->clear();
    createTranslateMenu(m_translateMenu);
    // Enabled states are computed once here and again each time a menu opens.
    updateCommandStates();
}

// Enables entries from what the main window holds right now: media jobs need media operations,
// exports need that object to be a MediaObject, and saving needs a project with a folder, the same
// test openProject makes.
void TopWidget::updateCommandStates()
{
    MainWindowServices *services = MainWindowServices::instance();
    MediaOperations *operations = services ? services->mediaOperations() : nullptr;
    const bool media = operations != nullptr;
    // The exports are the media object's own, beyond the operations interface.
    const bool exports = dynamic_cast<MediaObject *>(operations) != nullptr;
    const bool project = services && services->project() && !services->projectFolder().isEmpty();
    for (QAction *action : {m_importVideoAction, m_importSRTAction, m_genSubtitleAction})
        action->setEnabled(media);
    m_translateMenu->setEnabled(media);
    for (QAction *action :
         {m_exportVideoAction, m_exportSRTAction, m_exportAssAction, m_exportTXTAction})
        action->setEnabled(exports);
    m_saveAction->setEnabled(project);
    m_saveAsAction->setEnabled(project);
    // XML export and the desktop shortcut are always disabled.
    m_exportXmlAction->setEnabled(false);
    m_desktopShortcutAction->setEnabled(false);
}

// Always runs a full texts pass, so the geometry of the shown controls is recomputed.
void TopWidget::setMenuControlsHidden(bool hide)
{
    showMenuControls(!hide);
    retranslateUi();
}

// Showing first creates the mode controls; the minimise and maximise buttons end up hidden
// whichever way `show` goes.
void TopWidget::showMenuControls(bool show)
{
    if (show)
        makeModeControls();
    for (QWidget *widget : std::initializer_list<QWidget *>{m_menuButton, m_exportButton,
                                                            m_lineLabel, m_minButton, m_maxButton})
        widget->setVisible(show);
    m_minButton->hide();
    m_maxButton->hide();
}

// Switches the bar to easy mode. Export and the divider are hidden before the texts pass, so
// placeVersionLabel ignores them. m_easyMode is set before it, so retranslateMenus trims the main
// menu. The first tab is then selected.
void TopWidget::showToolButtons()
{
    m_exportButton->hide();
    m_lineLabel->hide();
    m_easyMode = true;
    makeModeControls();
    retranslateUi();
    for (LabelButton *tab : m_toolTabs)
        tab->show();
    selectToolTab(0);
}

// Adds one entry per target language, then Cantonese last, each carrying its language code in its
// data for translateMenu_slots; nothing is added in easy mode or for a null menu.
void TopWidget::createTranslateMenu(QMenu *menu)
{
    if (m_easyMode || !menu)
        return;
    // The entries belong to the menu, so that clearing it (each texts pass
    // does) or deleting it deletes them too.
    const auto add = [menu](const QString &text, const QString &code) {
        auto *action = new QAction(text, menu);
        action->setData(code);
        menu->addAction(action);
    };
    for (const TargetLanguages::Language &language : TargetLanguages::languages())
        add(TargetLanguages::translatedName(language), language.code);
    add(TargetLanguages::translatedName(TargetLanguages::cantonese()),
        TargetLanguages::cantonese().code);
}

// `index` must lie in 0..4 and is not checked. The tab at `index` maps to a tools page, with the
// fifth tab passing the page value 9999; the selected tab is disabled and the other four are
// enabled, so only other tabs can be clicked.
void TopWidget::selectToolTab(int index)
{
    static const int pages[5] = {0, 1, 2, 3, 9999};
    if (MainWidget *window = MainWidget::getInstance())
        window->showToolsPage(pages[index]);
    for (int i = 0; i < 5; ++i)
        m_toolTabs[i]->setEnabled(i != index);
}

void TopWidget::closeButton_slots()
{
    if (MainWidget *window = MainWidget::getInstance())
        window->closeWindow();
}

void TopWidget::minButton_slots()
{
    if (MainWidget *window = MainWidget::getInstance())
        window->showMinimizedWindow();
}

// Switches between maximised and normal geometry, then asks the main window to reload and lay out
// 50 ms later; the window is the timer's context, so the call is dropped if the window is gone by
// then.
void TopWidget::maxButton_slots()
{
    MainWidget *window = MainWidget::getInstance();
    if (!window)
        return;
    if (window->isMaximizedWindow())
        window->resetNormalGeometry();
    else
        window->showMaximizedWindow();
    m_maxButton->setEnabled(true);
    QTimer::singleShot(50, window, &MainWidget::reLoadandLayout_slots);
}

void TopWidget::menuButton_slots()
{
    // The menu opens just below the menu button's bottom-left corner in screen coordinates.
    m_mainMenu->exec(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
}

// The position is built by hand from the window's outer widget, or the window itself, plus this
// bar's and the button's offsets, 6 pixels under the button; without a main window the origin
// stays at (0, 0).
void TopWidget::exportButton_slots()
{
    const MainWidget *window = MainWidget::getInstance();
    QPoint origin;
    if (window)
        origin = window->parentWidget() ? window->parentWidget()->pos() : window->pos();
    m_exportMenu->exec(
        QPoint(origin.x() + x() + m_exportButton->x(),
               origin.y() + y() + m_exportButton->y() + m_exportButton->height() + 6));
}

void TopWidget::versionLabel_slots() {}

void TopWidget::tools_generateButton_slots()
{
    selectToolTab(0);
}

void TopWidget::tools_mergeButton_slots()
{
    selectToolTab(1);
}

void TopWidget::tools_translateButton_slots()
{
    selectToolTab(2);
}

void TopWidget::tools_convert2txtButton_slots()
{
    selectToolTab(3);
}

void TopWidget::tools_moresButton_slots()
{
    selectToolTab(4);
}

// Only http and https addresses are opened; any other scheme, or no address at all, does nothing.
void TopWidget::homepageAction_slots()
{
    const GlobalUserData *data = GlobalUserData::getInstance();
    if (!data)
        return;
    const QUrl url(data->homePageUrl(), QUrl::TolerantMode);
    if (url.scheme() == "https" || url.scheme() == "http")
        QDesktopServices::openUrl(url);
}

void TopWidget::preferencesAction_slots()
{
    // Each dialog runs modally under g_DialogParent and is deleted through the event loop once
    // exec returns.
    auto *dialog = new PreferencesWidget(g_DialogParent);
    dialog->exec();
    dialog->deleteLater();
}

void TopWidget::proxyAction_slots()
{
    auto *dialog = new ProxySettingWidget(g_DialogParent);
    dialog->exec();
    dialog->deleteLater();
}

void TopWidget::contactusAction_slots()
{
    // The support page is chosen by the interface language and appended to the web server's base
    // address.
    const QString page = MyQtCustom::QCommonUtils::GetWebServerBaseUrl() +
                         (IsUILanguageZH() ? "/zh/support/index.html" : "/support/index.html");
    auto *dialog = new ContactUsDialog(page, g_DialogParent);
    dialog->exec();
    dialog->deleteLater();
}

void TopWidget::checkUpgradeAction_slots()
{
    auto *dialog = new CheckUpgradeDialog(g_DialogParent);
    // The check is started with false before the dialog is shown modally.
    dialog->startCheck(false);
    dialog->exec();
    dialog->deleteLater();
}

void TopWidget::exportlogsAction_slots()
{
    // Proposes a file on the desktop whose name carries the current time to the second, for
    // example "-20240101120000.log" at its end.
    const QString proposed = MyQtCustom::QCommonUtils::DesktopFolder() + "/DorvelCaption-" +
                             QDateTime::currentDateTime().toString("yyyyMMddhhmmss") + ".log";
    // The dialog asks before it lets the user pick an existing file.
    const QString chosen =
        QFileDialog::getSaveFileName(this, tr("Save Logfile"), proposed, tr("Logfile (*.log)"));
    if (chosen.isEmpty())
        return;
    // The check comes after the file has been chosen, so the user picks a target even when no log
    // file exists.
    if (!QFileInfo::exists(MyQtCustom::QCommonUtils::LogFilePath())) {
        MyQMessageBox::information(
            QString(), tr("The log file not exist, Please export the log after a problem occurs"),
            tr("OK"), QString(), QPixmap());
        return;
    }
    QString reason;
    // Both the path and the reason are escaped before they go into the message text.
    if (!MyQtCustom::QCommonUtils::CopyLogTo(chosen, &reason))
        MyQMessageBox::warning(QString(),
                               tr("The log could not be saved to %1: %2")
                                   .arg(MyQMessageBox::escapeOutsideText(chosen),
                                        MyQMessageBox::escapeOutsideText(reason)),
                               tr("OK"), QString(), QPixmap());
}

// Shows a time-stamped line such as "14:03:22 save successful"; autoSaveTimer_slots hides it again
// later while the timer runs.
void TopWidget::showStatus(const QString &text)
{
    const QString line = QTime::currentTime().toString("hh:mm:ss") + " " + text;
    // A long failure does not fit the label: why it failed stays in view,
    // the path it names gives way in its middle, and the tool tip holds all
    // of it.
    m_statusLabel->ensurePolished();
    // The label is polished first so that its font metrics reflect the font size set in its style
    // sheet before the text is fitted.
    m_statusLabel->setText(fittedStatus(line, m_statusLabel->fontMetrics(), m_statusLabel->size()));
    m_statusLabel->setToolTip(line);
    m_statusLabel->show();
}

namespace {

// Returns the project only when one is loaded and has a folder, so a project without a folder is
// never saved from here.
ProjectConfig *openProject()
{
    MainWindowServices *services = MainWindowServices::instance();
    if (!services || !services->project() || services->projectFolder().isEmpty())
        return nullptr;
    return services->project();
}

} // namespace

void TopWidget::saveAction_slots()
{
    // Resetting the counter puts the next auto-save a full 301 ticks after a manual save.
    m_autoSaveCount = 0;
    ProjectConfig *project = openProject();
    if (!project)
        return;
    // Written on a worker thread; the outcome is shown once it is known.
    project->SaveProjectInBackground(this, [this](bool saved, const QString &error) {
        if (saved)
            showStatus(tr("save successful"));
        else
            showSaveFailure(error);
    });
}

void TopWidget::saveAsAction_slots()
{
    m_autoSaveCount = 0;
    ProjectConfig *project = openProject();
    if (!project)
        return;
    // Save As runs on this thread and returns once it is done.
    if (project->SaveProjectAs())
        showStatus(tr("save as successful"));
    else if (!project->lastError().isEmpty()) // not when the user cancelled
        showSaveFailure(project->lastError());
}

// The status line shows only a short notice; the full reason goes into an escaped warning box.
void TopWidget::showSaveFailure(const QString &reason)
{
    showStatus(tr("save failed"));
    MyQMessageBox::warning(QString(), MyQMessageBox::escapeOutsideText(reason), tr("OK"), QString(),
                           QPixmap());
}

// Starting and stopping both reset the tick count, so a restart never carries over ticks from
// before.
void TopWidget::startAutoSaveTimer()
{
    m_autoSaveCount = 0;
    if (m_autoSaveTimer)
        m_autoSaveTimer->start(1000);
}

void TopWidget::stopAutoSaveTimer()
{
    m_autoSaveCount = 0;
    if (m_autoSaveTimer)
        m_autoSaveTimer->stop();
}

// The count resets before the project is checked, so when no project is open the next attempt is
// another 301 ticks later. Ticks 21 to 300 hide the status line again on each tick, so a status
// posted after a save has about 21 seconds of view.
void TopWidget::autoSaveTimer_slots()
{
    // One tick a second: the project is saved on the 301st, and a save
    // message goes away after twenty seconds.
    ++m_autoSaveCount;
    if (m_autoSaveCount >= 301) {
        m_autoSaveCount = 0;
        ProjectConfig *project = openProject();
        if (!project)
            return;
        project->SaveProjectInBackground(this, [this](bool saved, const QString &error) {
            // The auto-save result appears in the status line only; no warning box is shown,
            // unlike a manual save.
            showStatus(saved ? tr("Auto save successful") : tr("Auto save failed: %1").arg(error));
        });
    } else if (m_autoSaveCount >= 21) {
        m_statusLabel->hide();
    }
}

void TopWidget::slots_desktopShortcutAction() {}

void TopWidget::loadLanguageMenu()
{
    // A function-local static, so the menu is filled once per process, whatever the number of
    // TopWidget objects.
    static bool built = false;
    if (built)
        return;
    built = true;
    // Names and codes are parallel lists: entry i of one belongs to entry i of the other and to
    // the i-th action added here.
    m_languageNames.clear();
    m_languageCodes.clear();
    for (const InterfaceLanguage::Entry &entry :
         InterfaceLanguage::readConfig(InterfaceLanguage::folder() + "/Lang_config")) {
        m_languageNames << entry.name;
        m_languageCodes << entry.code;
        m_languageMenu->addAction(new QAction(entry.name, this));
    }
    // The main window's own texts pass follows later in start-up.
    applyStartupLanguage();
}

void TopWidget::applyStartupLanguage()
{
    // Also once per process, so the startup language is applied once only, even though loadSkin
    // can call loadLanguageMenu again.
    static bool applied = false;
    if (applied)
        return;
    applied = true;
    applyLanguage(InterfaceLanguage::startupCode());
}

void TopWidget::all_language_Action_slots(QAction *action)
{
    if (!action || m_languageCodes.isEmpty())
        return;
    // An action text that is not in the list gives -1, which is raised to 0, so the first
    // configured language is loaded.
    const int index = std::max(0, static_cast<int>(m_languageNames.indexOf(action->text())));
    loadLanguage(m_languageCodes.at(index), true);
}

void TopWidget::applyLanguage(const QString &code)
{
    // `code` is resolved against the language folder; the result, not the request, is what gets
    // stored, installed and passed on.
    const QString folder = InterfaceLanguage::folder();
    const QString applied = InterfaceLanguage::resolve(folder, code);
    InterfaceLanguage::setStoredValue(
        InterfaceLanguage::storedValueAfter(InterfaceLanguage::storedValue(), applied));
    // The translators first: the font may wait for start-up's font worker.
    InterfaceLanguage::install(folder, applied);
    MyQtCustom::QCommonUtils::setFontFamily(applied);
    if (GlobalUserData *data = GlobalUserData::getInstance())
        data->setLanguage(applied);
}

void TopWidget::loadLanguage(const QString &code, bool retranslate)
{
    applyLanguage(code);
    // The main menu is closed before the texts are replaced.
    m_mainMenu->hide();
    if (!retranslate)
        return;
    // With a main window present its own texts pass is used; otherwise only this bar is
    // retranslated.
    if (MainWidget *window = MainWidget::getInstance())
        window->retranslateUi();
    else
        retranslateUi();
}

namespace {

// The main window's media operations, null while it has none.
MediaOperations *mediaOperations()
{
    MainWindowServices *services = MainWindowServices::instance();
    return services ? services->mediaOperations() : nullptr;
}

// Null both without operations and when the operations object is not a MediaObject; the export
// entries are enabled on the same condition.
MediaObject *mediaObject()
{
    return dynamic_cast<MediaObject *>(mediaOperations());
}

} // namespace

void TopWidget::importVideoAction_slots()
{
    // An empty path is passed for import, both for media here and for subtitles below.
    if (MediaOperations *media = mediaOperations())
        media->importMedia(QString());
}

void TopWidget::importSRTAction_slots()
{
    if (MediaOperations *media = mediaOperations())
        media->importSubtitle(QString());
}

void TopWidget::genSubtitleAction_slots()
{
    if (MediaOperations *media = mediaOperations())
        media->generateSubtitleAI();
}

// The action's data holds the language code that createTranslateMenu stored; a null action or
// missing media operations does nothing.
void TopWidget::translateMenu_slots(QAction *action)
{
    MediaOperations *media = mediaOperations();
    if (!action || !media)
        return;
    // The job refreshes the pictures and the selected item itself.
    media->translateSubtitleAI(action->data().toString());
}

void TopWidget::exportVideoAction_slots()
{
    if (MediaObject *media = mediaObject())
        media->exportVideo();
}

void TopWidget::exportSRTAction_slots()
{
    if (MediaObject *media = mediaObject())
        media->exportSRT();
}

void TopWidget::exportAssAction_slots()
{
    if (MediaObject *media = mediaObject())
        media->exportASS();
}

void TopWidget::exportXmlAction_slots() {}

void TopWidget::exportTXTAction_slots()
{
    if (MediaObject *media = mediaObject())
        media->exportTXT();
}
