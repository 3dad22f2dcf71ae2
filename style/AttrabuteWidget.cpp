/*
 * Drives the right-hand panel: two plain-text edits for the selected subtitle's text and
 * translation, and a content area that shows either the profile list or the style editor.
 * setCurrentItem fills the edits from the engine subtitle, and typing in the text edit writes back
 * into that subtitle and refreshes the preview. Clicking or editing a profile row sets
 * m_currentProfile. Leaving the editor, by closing it or by selecting another item, writes every
 * modified profile and returns to the list. Layout stacks the edits from the bottom up and gives
 * the content area the room that is left.
 */
#include "style/AttrabuteWidget.h"

#include "app/services/MainWindowServices.h"
#include "engine/CSubTitleItem.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "style/AttrabuteProfileWidget.h"
#include "style/AttrabuteStyleWidget.h"
#include "style/ProfileIni.h"
#include "style/ProfileItemData.h"
#include "style/ProfileItemWidget.h"
#include "style/ProfileSaveNotice.h"
#include "style/StyleHolderAccess.h"
#include "timeline/CTrackItem.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTextEdit>

using MyQtCustom::UiScale;

namespace {

// The engine subtitle behind a timeline item, null for any other item.
VESDKManager::CSubTitleItem *subtitleOf(const CTrackItem *item)
{
    if (!item || !item->sdkItem || item->sdkItem->MediaType != 2)
        return nullptr;
    return static_cast<VESDKManager::CSubTitleItem *>(item->sdkItem);
}

// The explicit length keeps any embedded null bytes and needs no terminator.
QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

// Shows `text` unless the edit shows it already, so a re-sent selection
// does not move the cursor of someone typing.
void showPlainText(QTextEdit *edit, const QString &text)
{
    // Skipping an equal text also avoids a textChanged signal and a pass through its slot.
    if (edit->toPlainText() != text)
        edit->setPlainText(text);
}

} // namespace

AttrabuteWidget::AttrabuteWidget(QWidget *parent) : QWidget(parent)
{
    m_background = new QWidget(this);
    m_content = new QWidget(this);
    m_contentBackground = new QWidget(m_content);
    m_profileWidget = new AttrabuteProfileWidget(m_content);
    m_styleWidget = new AttrabuteStyleWidget(m_content);
    m_textEdit = new QTextEdit(this);
    m_translateLabel = new QLabel(this);
    m_translateEdit = new QTextEdit(this);
    m_textEdit->setAcceptRichText(false);
    m_translateEdit->setAcceptRichText(false);
    // Both edits stay disabled until setCurrentItem is given a subtitle.
    m_textEdit->setEnabled(false);
    m_translateEdit->setEnabled(false);

    connect(m_textEdit, SIGNAL(textChanged()), this, SLOT(textEdit_textChanged_slots()));
    connect(m_translateEdit, SIGNAL(textChanged()), this, SLOT(translateEdit_textChanged_slots()));
    connect(m_profileWidget, SIGNAL(profileItemEdit(ProfileItemWidget *)), this,
            SLOT(profileItemEdit_slots(ProfileItemWidget *)));
    connect(m_profileWidget, SIGNAL(profileClicked(ProfileItemData *)), this,
            SLOT(profileClicked_slots(ProfileItemData *)));
    connect(m_styleWidget, SIGNAL(closewidget()), this, SLOT(styleWidgetClose_slots()));
    connect(m_styleWidget, SIGNAL(resetwidget()), this, SLOT(styleWidgetReset_slots()));

    // A quit that closes no window still keeps the edits; there is nobody
    // left to tell of a failure but the log.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        QString failure;
        if (!saveStyleEdits(&failure))
            qWarning("The subtitle style could not be saved. %s", qPrintable(failure));
    });

    m_currentItem = nullptr;
    m_currentLine = nullptr;
    m_currentProfile = nullptr;
    showProfileList();
}

void AttrabuteWidget::showProfileList()
{
    m_profileWidget->show();
    m_styleWidget->hide();
}

// ---- Passes ------------------------------------------------------------------------

void AttrabuteWidget::Layout()
{
    // Worked example: at scale 1 with W=300, H=600 and the window not maximized, S=12 and h=34.
    // The translation edit sits at y=554, its label at 534 and the text edit at 500, and the
    // content area spans y=12 to 488 (height 476) with width 276.
    const int W = width();
    const int H = height();
    const int S = UiScale::scaled(12);
    const MainWindowServices *services = MainWindowServices::instance();
    // A missing services object counts as a window that is not maximized.
    const bool maximized = services && services->isMaximizedWindow();
    const int h = UiScale::scaled(maximized ? 46 : 34);

    m_background->setGeometry(0, 0, W, H);
    m_translateEdit->setGeometry(S, H - S - h, W - 2 * S, h);
    m_translateLabel->setGeometry(S, m_translateEdit->y() - UiScale::scaled(20), W - 2 * S,
                                  UiScale::scaled(20));
    m_textEdit->setGeometry(S, m_translateLabel->y() - h, W - 2 * S, h);
    m_content->setGeometry(S, S, W - 2 * S, m_textEdit->y() - 2 * S);
    m_contentBackground->setGeometry(0, 0, m_content->width(), m_content->height());
    m_profileWidget->setGeometry(0, 0, m_content->width(), m_content->height());
    m_profileWidget->Layout();
    m_styleWidget->setGeometry(0, 0, m_content->width(), m_content->height());
    m_styleWidget->Layout();
}

void AttrabuteWidget::initUI()
{
    SkinHelper_QSetting *skin = SkinHelper_QSetting::GetInstance();
    // Both panels share the skin's border colour and 8px radius and differ only in the background
    // key.
    const auto panelSheet = [skin](const char *backgroundKey) {
        return QStringLiteral("QWidget{border: 0px solid ") +
               skin->GetSkinValue("main", "bgbordercolor") +
               QStringLiteral(";border-radius: 8px; background-color:") +
               skin->GetSkinValue("main", backgroundKey) + QStringLiteral(";}");
    };
    m_background->setStyleSheet(panelSheet("bgcolor"));
    m_contentBackground->setStyleSheet(panelSheet("topbgcolor"));
    for (QTextEdit *edit : {m_textEdit, m_translateEdit}) {
        edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        edit->setStyleSheet(skin->GetQTextEditQSS(12, 1, 3, "QTextEdit"));
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->horizontalScrollBar()->setFixedHeight(0);
        edit->verticalScrollBar()->setFixedWidth(0);
    }
    m_profileWidget->loadSkin();
    m_styleWidget->loadSkin();
}

void AttrabuteWidget::retranslateUi()
{
    m_profileWidget->FlushText();
    m_styleWidget->FlushText();
    // The font size is rebuilt on each call; at a scale of 1 it reads "font-size:10px".
    m_translateLabel->setStyleSheet(
        QStringLiteral("QLabel{font-size:") + QString::number(UiScale::scaled(10)) +
        QStringLiteral("px;color:") +
        SkinHelper_QSetting::GetInstance()->GetSkinValue("ProfileItem", "textcolor") +
        QStringLiteral(";}"));
    m_translateLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_translateLabel->setText(tr("Translate:"));
}

// ---- The selected subtitle ------------------------------------------------------------

CTrackItem *AttrabuteWidget::currentItem() const
{
    return m_currentItem;
}

void AttrabuteWidget::setCurrentItem(CTrackItem *item, TrackLine *line)
{
    // The check runs before m_currentItem changes, so a re-sent selection of the same item leaves
    // the open editor alone.
    if (item != m_currentItem && !m_styleWidget->isHidden()) {
        // Another item leaves the editor, and the edits are kept as on "Exit Edit".
        leaveStyleEditor();
    }
    // The item is stored before the edits are filled. setPlainText fires
    // textEdit_textChanged_slots, which compares the edit against the new item's text and returns;
    // were the order reversed, the slot would write the new text into the previous subtitle.
    m_currentItem = item;
    m_currentLine = line;
    const VESDKManager::CSubTitleItem *subtitle = subtitleOf(item);
    if (!subtitle) {
        // Nothing to edit: an edit left showing an old text would invite
        // typing that changes nothing.
        showPlainText(m_textEdit, QString());
        showPlainText(m_translateEdit, QString());
        m_textEdit->setEnabled(false);
        m_translateEdit->setEnabled(false);
        return;
    }
    showPlainText(m_textEdit, fromUtf8(subtitle->text));
    m_textEdit->setEnabled(true);
    showPlainText(m_translateEdit, fromUtf8(subtitle->transtate_text));
    m_translateEdit->setEnabled(true);
}

void AttrabuteWidget::textEdit_textChanged_slots()
{
    // A destroyed item reads as null through the QPointer, so typing after it is gone changes
    // nothing.
    CTrackItem *item = m_currentItem;
    VESDKManager::CSubTitleItem *subtitle = subtitleOf(item);
    if (!subtitle)
        return;
    const QString text = m_textEdit->toPlainText();
    // An equal text, as right after setCurrentItem fills the edit, writes nothing to the engine.
    if (text == fromUtf8(subtitle->text))
        return;
    // The engine's setter waits for a frame being drawn to finish.
    subtitle->setText(text.toUtf8().toStdString());
    // The preview is refreshed after the new text is set, and the item is then handed its own
    // engine item again through setSDKItem.
    StyleHolderAccess::refreshPreview();
    item->setSDKItem(item->sdkItem);
}

void AttrabuteWidget::translateEdit_textChanged_slots()
{
    // The translation is shown only; it changes through the translation job.
}

// ---- Style profiles ----------------------------------------------------------------

void AttrabuteWidget::loadStyleProfile(const QString &path, bool reuseSame)
{
    // Only forwards to the list; m_currentProfile is not set here.
    m_profileWidget->importProfile(path, reuseSame);
}

ProfileItemData *AttrabuteWidget::currentStyleProfile() const
{
    return m_currentProfile;
}

void AttrabuteWidget::profileClicked_slots(ProfileItemData *record)
{
    // A null record is accepted too and leaves no current profile.
    m_currentProfile = record;
}

void AttrabuteWidget::profileItemEdit_slots(ProfileItemWidget *row)
{
    // A null row, or a row without a profile, leaves the list showing and the current profile
    // unchanged.
    ProfileItemData *record = row ? row->profile() : nullptr;
    if (!record)
        return;
    m_currentProfile = record;
    m_profileWidget->hide();
    m_styleWidget->show();
    m_styleWidget->setProfileData(record);
}

bool AttrabuteWidget::saveStyleEdits(QString *failure)
{
    bool saved = true;
    // Every modified profile is tried even after a failure, so one unwritable file does not hold
    // back the others; `failure` keeps only the last error text.
    for (ProfileItemData *profile : m_profileWidget->profiles()) {
        if (!profile->modified)
            continue;
        QString error;
        if (writeProfileIni(profile, true, &error)) {
            // The write gave the record a new icon and fingerprint (makeIcon is true), so its row
            // is updated after each successful write.
            m_profileWidget->updateProfileItem(profile);
        } else {
            saved = false;
            if (failure)
                *failure = error;
        }
    }
    return saved;
}

void AttrabuteWidget::leaveStyleEditor()
{
    QString failure;
    // A failed profile keeps its modified flag, so the next saveStyleEdits tries it again; the
    // list is shown either way.
    if (!saveStyleEdits(&failure))
        ProfileSaveNotice::report(failure);
    showProfileList();
    // The list's current profile stays current, so the next project save
    // carries it.
    m_currentProfile = m_profileWidget->currentProfile();
}

void AttrabuteWidget::styleWidgetClose_slots()
{
    leaveStyleEditor();
}

void AttrabuteWidget::styleWidgetReset_slots()
{
    // The record is reset first and the editor then reloaded from it, since without setProfileData
    // the editor would keep showing the values from before the reset; the preview is updated last.
    ProfileItemData *profile = m_currentProfile;
    if (!profile)
        return;
    m_profileWidget->resetProfileToBuiltin(profile);
    m_styleWidget->setProfileData(profile);
    m_styleWidget->updatePreview();
}
