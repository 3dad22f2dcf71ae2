/*
 * Builds the start page that lies over the main window: a dimmed veil, a centred panel with three
 * choice buttons, and a library list of recent projects. Every choice, including a row's open
 * request, leaves through openproject as "EasyMode", "NULL" or a project path. The constructor
 * only creates the child widgets and wires the buttons. The owner calls Layout, initUI and
 * retranslateUi, and a timer later fills the list through relayLoadRecent_slots. Rows come from a
 * fixed pool made once, while m_entries owns the project records whose pointers the list holds.
 */
#include "app/FirstShowWidget.h"

#include "app/ProjectItemWidget.h"
#include "app/project/ProjectConfig.h"
#include "app/project/RecentProjectItem.h"
#include "app/project/RecentProjectStore.h"
#include "common/IconHelper.h"
#include "common/QCommonUtils.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "widgets/BgIconTextButton.h"
#include "widgets/MyQMessageBox.h"
#include "widgets/MyTableListWidget.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

#include <algorithm>

using MyQtCustom::BgIconTextButton;
using MyQtCustom::IconHelper;
using MyQtCustom::QCommonUtils;
using MyQtCustom::UiScale;

namespace {

// Number of row widgets createItemWidgets makes; the list is given no other rows.
const int kRowPoolSize = 10;
// Font glyph codes drawn through IconHelper; prepareGlyphs readies these same three.
const int kGlyphNew = 0xf055;
const int kGlyphOpen = 0xf114;
const int kGlyphHistory = 0xf1da;

QString skinValue(const QString &section, const QString &key)
{
    return SkinHelper_QSetting::GetInstance()->GetSkinValue(section, key);
}

// Every glyph on the page is drawn with these scaled sizes and centring. prepareGlyphs passes the
// same values, so change both together.
QPixmap glyph(int code, const QString &color)
{
    return IconHelper::getPixmap(MyQtCustom::ImageFontAwesome, QColor(color), code,
                                 UiScale::scaled(40), UiScale::scaled(70), UiScale::scaled(70),
                                 Qt::AlignCenter);
}

// Four pixmaps, one per skin text colour in the order normal, light, disabled, checked, so the
// icon's colour follows the button's state.
void setButtonGlyph(BgIconTextButton *button, int code)
{
    button->setIconPixmap(glyph(code, skinValue("Button1", "txtcolor_normal")),
                          glyph(code, skinValue("Button1", "txtcolor_light")),
                          glyph(code, skinValue("Button1", "txtcolor_disabled")),
                          glyph(code, skinValue("Button1", "txtcolor_checked")));
}

// The font size passes through UiScale like every geometry here, so text grows with the layout.
void setTextLook(QLabel *label, int fontPx, const QString &color)
{
    label->setStyleSheet("QLabel{font-size:" + QString::number(UiScale::scaled(fontPx)) +
                         "px;color:" + color + ";}");
}

} // namespace

FirstShowWidget::FirstShowWidget(QWidget *parent) : QWidget(parent)
{
    // Lets the veil's semi-transparent fill show the window beneath instead of an opaque
    // background.
    setAttribute(Qt::WA_TranslucentBackground);
    // Creation order sets stacking among siblings: the veil is made first, so it stays under the
    // panel.
    m_veil = new QWidget(this);
    m_panel = new QWidget(this);
    m_panelFace = new QWidget(m_panel);
    m_easyButton = new BgIconTextButton(m_panel);
    m_newButton = new BgIconTextButton(m_panel);
    m_openButton = new BgIconTextButton(m_panel);
    m_separator = new QWidget(m_panel);
    m_libraryArea = new QWidget(m_panel);
    m_titleLabel = new QLabel(m_panel);
    m_listFrame = new QWidget(m_panel);
    m_list = new MyTableListWidget(m_panel);
    // Each row slot is the 80 pixel row plus a 6 pixel gap, both scaled; createItemWidgets and
    // Layout use the same 80.
    m_list->m_itemHeight = UiScale::scaled(80) + UiScale::scaled(6);
    m_emptyView = new QWidget(m_panel);
    m_emptyIcon = new QLabel(m_emptyView);
    m_emptyText = new QLabel(m_emptyView);
    // Stays hidden until relayLoadRecent_slots knows whether the library has any entry, so the
    // empty message does not flash before loading.
    m_emptyView->hide();

    connect(m_easyButton, SIGNAL(clicked()), this, SLOT(easeModeButton_slots()));
    connect(m_newButton, SIGNAL(clicked()), this, SLOT(createProjectButton_slots()));
    connect(m_openButton, SIGNAL(clicked()), this, SLOT(openProjectButton_slots()));
    // The library loads once the window is up, so start-up does not wait for it.
    QTimer::singleShot(1200, this, &FirstShowWidget::relayLoadRecent_slots);
}

FirstShowWidget::~FirstShowWidget() = default;

void FirstShowWidget::easeModeButton_slots()
{
    emit openproject("EasyMode");
}

void FirstShowWidget::createProjectButton_slots()
{
    emit openproject("NULL");
}

// A cancelled dialog returns an empty path and nothing is emitted. Otherwise the chosen file's
// folder is stored, with a trailing slash, as the next dialog's starting folder.
void FirstShowWidget::openProjectButton_slots()
{
    const QString path = QFileDialog::getOpenFileName(
        nullptr, tr("Select Project File"), QCommonUtils::GetDefaultPath("lastopenprojectfolder"),
        "Project (*.stproj)");
    if (path.isEmpty())
        return;
    QCommonUtils::SetUserUsedPath("lastopenprojectfolder", QFileInfo(path).absolutePath() + "/");
    emit openproject(path);
}

// The flag makes a second call do nothing, so the pool stays at kRowPoolSize rows.
void FirstShowWidget::createItemWidgets()
{
    if (m_rowsCreated)
        return;
    m_rowsCreated = true;
    for (int i = 0; i < kRowPoolSize; ++i) {
        auto *row = new ProjectItemWidget(m_list->contentWidget());
        // Rows start two row heights above the content's top, out of sight (y = -160 at a factor
        // of 1). They are 12 pixels narrower than the list, leaving a 6 pixel margin on each side.
        row->setGeometry(UiScale::scaled(6), -2 * UiScale::scaled(80),
                         m_list->width() - UiScale::scaled(12), UiScale::scaled(80));
        row->Layout();
        row->loadSkin();
        row->FlushText();
        // A row's open request is forwarded signal to signal as this widget's own openproject,
        // with the path unchanged.
        connect(row, SIGNAL(openitem(QString)), this, SIGNAL(openproject(QString)));
        connect(row, SIGNAL(deleteitem(ProjectItemWidget *)), this,
                SLOT(tableListDeleteitem(ProjectItemWidget *)));
        m_list->addMyTableItemWidget(row);
    }
    m_list->flushTableItems();
}

// Copies each stored record to the heap before handing its pointer to the list: the unique_ptr
// keeps that address fixed when m_entries grows. Each call appends, so calling it twice lists
// every project twice.
void FirstShowWidget::loadRecentProjects()
{
    for (const RecentProjectItem &item : RecentProjectStore::load()) {
        m_entries.push_back(std::make_unique<RecentProjectItem>(item));
        m_list->addPrivateData(m_entries.back().get());
    }
}

// Runs from the constructor's timer. The pool is made if it does not exist yet, the records are
// added, and the list is flushed once.
void FirstShowWidget::relayLoadRecent_slots()
{
    createItemWidgets();
    loadRecentProjects();
    m_list->flushTableItems();
    // The empty message shows only when the list holds no record.
    m_emptyView->setVisible(m_list->m_privateDatas.isEmpty());
}

// After confirmation, removes the project's description file and its program files. It then drops
// the project from the stored recent list, from the list and from m_entries.
void FirstShowWidget::tableListDeleteitem(ProjectItemWidget *row)
{
    // A row with no record has nothing to delete.
    if (!row || !row->entry())
        return;
    RecentProjectItem *item = row->entry();
    const int answer = MyQMessageBox::information(
        QString(),
        tr("Delete the %1 project and it's data, which cannot be recovered after deletion. "
           "Are you sure you want to delete the project?")
            .arg(MyQMessageBox::escapeOutsideText(item->name)),
        tr("Delete"), tr("No"), QPixmap());
    // Any answer other than 1 leaves the files, the store and the list untouched.
    if (answer != 1)
        return;
    // The project goes: its description and the program's files in its
    // "project" folder. Folders and files the user keeps there stay, and so
    // does the project folder itself.
    if (QFileInfo::exists(item->path) && !QFile::remove(item->path)) {
        // A description file that exists but cannot be removed stops everything here, so the
        // project stays in the library. A file that is already gone does not stop the cleanup.
        MyQMessageBox::warning(QString(),
                               tr("The project %1 could not be deleted.")
                                   .arg(MyQMessageBox::escapeOutsideText(item->path)),
                               tr("OK"), QString(), QPixmap());
        return;
    }
    // Cleans the description file's folder. A non-empty result names a file that could not be
    // deleted, and it is reported only after the list is updated.
    const QString leftOver =
        ProjectConfig::removeDeletedProjectFiles(QFileInfo(item->path).absolutePath());
    RecentProjectStore::remove(item->path);
    row->hide();
    // The list drops its pointer before erase frees the record, so the list never holds a pointer
    // to a freed entry.
    m_list->deletePrivateData(item);
    m_entries.erase(std::find_if(m_entries.begin(), m_entries.end(),
                                 [item](const auto &entry) { return entry.get() == item; }));
    m_list->flushTableItems();
    m_emptyView->setVisible(m_list->m_privateDatas.isEmpty());
    if (!leftOver.isEmpty())
        MyQMessageBox::warning(QString(),
                               tr("The file %1 could not be deleted.")
                                   .arg(MyQMessageBox::escapeOutsideText(leftOver)),
                               tr("OK"), QString(), QPixmap());
}

// Centres the icon horizontally, raises it 15 pixels above the vertical centre, and puts the text
// box right under it. At a factor of 1 with h = 190: icon 70, iconY = (190 - 70) / 2 - 15 = 45,
// text from y 115, 40 high, inset 10 on each side.
void FirstShowWidget::placeButton(BgIconTextButton *button, int x, int y, int w, int h)
{
    button->setGeometry(x, y, w, h);
    const int icon = UiScale::scaled(70);
    const int iconY = (h - icon) / 2 - UiScale::scaled(15);
    button->setIconGeometry((w - icon) / 2, iconY, icon, icon);
    button->setTextGeometry(UiScale::scaled(10), iconY + icon, w - UiScale::scaled(20),
                            UiScale::scaled(40));
}

// Places everything from the widget's current size. The panel is a fixed 860 by 540 (scaled) and
// centred, and the other positions derive from the Easy Mode button's geometry.
void FirstShowWidget::Layout()
{
    const int W = width();
    const int H = height();
    m_veil->setGeometry(0, 0, W, H);
    const int panelW = UiScale::scaled(860);
    const int panelH = UiScale::scaled(540);
    m_panel->setGeometry((W - panelW) / 2, (H - panelH) / 2, panelW, panelH);
    m_panelFace->setGeometry(0, 0, panelW, panelH);

    const int left = UiScale::scaled(40);
    // Centres the 400 pixel column of two button rows: 190 + 20 + 190 = 400. At a factor of 1,
    // easyY = (540 - 400) / 2 = 70 and the lower row starts at 70 + 190 + 20 = 280.
    const int easyY = (panelH - UiScale::scaled(400)) / 2;
    const int buttonH = UiScale::scaled(190);
    placeButton(m_easyButton, left, easyY, UiScale::scaled(420), buttonH);
    const QRect easy = m_easyButton->geometry();
    const int lowerY = easy.y() + easy.height() + UiScale::scaled(20);
    placeButton(m_newButton, left, lowerY, UiScale::scaled(200), buttonH);
    // The Open button's x of 260 is 40 + 200 + 20, a 20 pixel gap after New. Together the two
    // lower buttons span 40 to 460, the same width as Easy Mode.
    placeButton(m_openButton, UiScale::scaled(260), lowerY, UiScale::scaled(200), buttonH);

    // The separator sits 20 pixels right of Easy Mode, at x = 40 + 420 + 20 = 480 at a factor of
    // 1. It starts 50 below Easy Mode's top and is 300 high.
    const int separatorX = easy.x() + easy.width() + UiScale::scaled(20);
    m_separator->setGeometry(separatorX, easy.y() + UiScale::scaled(50), 1, UiScale::scaled(300));

    const int areaX = separatorX + UiScale::scaled(20);
    // The library takes the rest of the panel less a 40 pixel right margin: 860 - 500 - 40 = 320
    // wide at a factor of 1.
    const int areaW = panelW - areaX - UiScale::scaled(40);
    const int areaH = UiScale::scaled(400);
    m_libraryArea->setGeometry(areaX, easy.y(), areaW, areaH);
    const int inner = UiScale::scaled(12);
    m_titleLabel->setGeometry(areaX + inner, easy.y() + UiScale::scaled(1), areaW - 2 * inner,
                              UiScale::scaled(40));
    // The frame and the empty view share this rectangle below the title. The list starts 6 pixels
    // lower but ends at the same bottom: 40 + 400 - 52 = 46 + 400 - 58 = 388.
    const QRect listFrame(areaX + inner, easy.y() + UiScale::scaled(40), areaW - 2 * inner,
                          areaH - UiScale::scaled(52));
    m_listFrame->setGeometry(listFrame);
    m_emptyView->setGeometry(listFrame);
    m_list->setGeometry(areaX + inner, easy.y() + UiScale::scaled(46), areaW - 2 * inner,
                        areaH - UiScale::scaled(58));

    const int icon = UiScale::scaled(70);
    // Coordinates are relative to the empty view, which has the frame's size, so the icon is
    // centred the same way as in placeButton.
    m_emptyIcon->setGeometry((listFrame.width() - icon) / 2,
                             (listFrame.height() - icon) / 2 - UiScale::scaled(15), icon, icon);
    m_emptyText->setGeometry(UiScale::scaled(10), m_emptyIcon->geometry().bottom() + 1,
                             listFrame.width() - UiScale::scaled(20), UiScale::scaled(40));

    m_list->Layout();
    // Each row keeps its y and takes the list's new width less the 12 pixel margins.
    for (MyTableItemWidget *row : m_list->m_itemWidgets) {
        row->setGeometry(UiScale::scaled(6), row->y(), m_list->width() - UiScale::scaled(12),
                         UiScale::scaled(80));
        row->Layout();
    }
    m_list->flushTableItems();
}

// Static and touches no member of the page.
void FirstShowWidget::prepareGlyphs()
{
    for (int code : {kGlyphNew, kGlyphOpen, kGlyphHistory})
        IconHelper::prepareGlyph(MyQtCustom::ImageFontAwesome, code, UiScale::scaled(40),
                                 UiScale::scaled(70), UiScale::scaled(70), Qt::AlignCenter);
}

void FirstShowWidget::initUI()
{
    // The veil's fixed black at alpha 150 dims the window below whatever the skin.
    m_veil->setStyleSheet("QWidget{border-radius: 8px; background-color:rgba(0,0,0,150);}");
    m_panelFace->setStyleSheet(
        "QWidget{border: 3px solid " + skinValue("main", "bgbordercolor") +
        ";border-radius: 8px; background-color:" + skinValue("main", "topbgcolor") + ";}");

    const QString fontPx = QString::number(UiScale::scaled(14));
    const QString textNormal =
        "QLabel{font-size:" + fontPx + "px;color:" + skinValue("Button1", "txtcolor_normal") + ";}";
    const QString textLight =
        "QLabel{font-size:" + fontPx + "px;color:" + skinValue("Button1", "txtcolor_light") + ";}";
    const QString bgNormal =
        "QWidget{border: 2px dashed " + skinValue("main", "linecolor") +
        ";border-radius: 8px; background-color:" + skinValue("main", "bgcolor") + ";}";
    const QString bgLight =
        "QWidget{border: 2px dashed " + skinValue("Button1", "txtcolor_normal") +
        ";border-radius: 8px; background-color:" + skinValue("main", "bgcolor") + ";}";
    // All three buttons get identical text and background styles; only their icons differ below.
    for (BgIconTextButton *button : {m_easyButton, m_newButton, m_openButton}) {
        button->setTextStyeSheet(textNormal, textLight, textNormal, textNormal, QString());
        button->setBgStyeSheet(bgNormal, bgLight, bgNormal, bgNormal, QString());
        button->textLabel()->setWordWrap(true);
        button->textLabel()->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        button->setEnabled(true);
    }
    // Easy Mode uses picture files rather than a glyph: the light picture for the light state and
    // the normal one for the other three states.
    const QPixmap easyNormal(":/images/normal/text.png");
    m_easyButton->setIconPixmap(easyNormal, QPixmap(":/images/light/text.png"), easyNormal,
                                easyNormal);
    setButtonGlyph(m_newButton, kGlyphNew);
    setButtonGlyph(m_openButton, kGlyphOpen);

    // The one-pixel separator is drawn by its palette's filled background rather than by a style
    // sheet.
    QPalette separator = m_separator->palette();
    separator.setColor(QPalette::Window, QColor(skinValue("main", "linecolor")));
    m_separator->setPalette(separator);
    m_separator->setAutoFillBackground(true);
    m_libraryArea->setStyleSheet("QWidget{border: 0px;border-radius: 8px; background-color:" +
                                 skinValue("main", "bgcolor") + ";}");
    m_listFrame->setStyleSheet("QWidget{border: 0px;border-radius: 8px; background-color:" +
                               skinValue("main", "topbgcolor") + ";}");
    m_list->setBackgroundColor(QColor(skinValue("main", "topbgcolor")));

    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextLook(m_titleLabel, 13, skinValue("main", "txtcolor1"));
    m_emptyIcon->setPixmap(glyph(kGlyphHistory, skinValue("main", "txtcolor3")));
    setTextLook(m_emptyText, 12, skinValue("main", "txtcolor3"));
    m_emptyText->setWordWrap(true);
    m_emptyText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

// Sets the fixed texts, then has the list and every pool row redraw their own texts in the new
// language.
void FirstShowWidget::retranslateUi()
{
    m_easyButton->textLabel()->setText(tr("Easy Mode"));
    m_newButton->textLabel()->setText(tr("New Project"));
    m_openButton->textLabel()->setText(tr("Open Project"));
    m_titleLabel->setText(tr("Project Library: "));
    m_emptyText->setText(tr("Recent Project"));
    m_list->FlushText();
    for (MyTableItemWidget *row : m_list->m_itemWidgets)
        row->FlushText();
}
