/*
 * Builds and drives one row of the profile list. The constructor makes the child widgets and wires
 * their signals, Layout places them from the row's size, loadSkin and FlushText restyle and
 * retranslate, and updateStatus redraws everything from the record bound in m_privateData. A
 * rename is tracked by m_renaming, the record a double-click opened the name field for. Rows are
 * rebound as the list scrolls, so every check compares m_renaming with the record bound now.
 * Finishing a rename writes only the name through writeProfileName; on failure it restores the old
 * name and title and reports the error. Clicks on the row, the name field or the edit button emit
 * clickeditem, and each button also emits its own signal.
 */
#include "style/ProfileItemWidget.h"

#include "common/IconHelper.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "style/MyQLineEdit.h"
#include "style/ProfileIni.h"
#include "style/ProfileItemData.h"
#include "style/ProfileSaveNotice.h"
#include "style/StyleHolderAccess.h"
#include "widgets/BgIconButton.h"
#include "widgets/PictureBrush.h"

#include <QLabel>
#include <QMouseEvent>

using MyQtCustom::BgIconButton;
using MyQtCustom::UiScale;

namespace {

QString skin(const char *section, const char *key)
{
    return SkinHelper_QSetting::GetInstance()->GetSkinValue(section, key);
}

// A style sheet for a rounded frame, with border and background colours read from the skin's
// ProfileItem section under the two given keys.
QString frameSheet(const char *borderKey, const char *backgroundKey)
{
    return QStringLiteral("QWidget{border: 1px solid ") + skin("ProfileItem", borderKey) +
           QStringLiteral(";border-radius: 8px; background-color:") +
           skin("ProfileItem", backgroundKey) + QStringLiteral(";}");
}

// The name field's sheet: the font size scales from 12 px, and only the background key differs
// between the read-only look and the editing look.
QString nameSheet(const char *backgroundKey)
{
    return QStringLiteral("QLineEdit{color:") + skin("ProfileItem", "textcolor") +
           QStringLiteral(";border-radius: 8px;font-size:") +
           QString::number(UiScale::scaled(12)) + QStringLiteral("px;background-color: ") +
           skin("ProfileItem", backgroundKey) + QStringLiteral(";}");
}

// Gives a button glyph pictures in the skin's normal, light and disabled colours, sized from the
// button's current width and height; the disabled picture serves for both of the last two states.
void setGlyphPictures(BgIconButton *button, int glyph)
{
    const int size = UiScale::scaled(14);
    const auto picture = [&](const char *key) {
        return MyQtCustom::IconHelper::getPixmap(MyQtCustom::ImageFontAwesome,
                                                 QColor(skin("Button1", key)), glyph, size,
                                                 button->width(), button->height());
    };
    const QPixmap disabled = picture("txtcolor_disabled");
    button->setIconPixmap(picture("txtcolor_normal"), picture("txtcolor_light"), disabled,
                          disabled);
    // Applies the button's stored enabled state again after its pictures change.
    button->setEnabled(button->isButtonEnabled());
}

} // namespace

ProfileItemWidget::ProfileItemWidget(QWidget *parent) : MyTableItemWidget(parent)
{
    m_frame = new QWidget(this);
    m_thumbnailFrame = new QWidget(this);
    // Over the thumbnail frame, not inside it: the frame's style sheet would
    // paint over the picture of a child.
    m_icon = new QWidget(this);
    m_nameEdit = new MyQLineEdit(this);
    m_dateLabel = new QLabel(this);
    m_inUseMarker = new QLabel(this);
    m_editButton = new BgIconButton(this);
    m_copyButton = new BgIconButton(this);
    m_deleteButton = new BgIconButton(this);

    // The name stays read-only until a double-click on a user profile starts a rename.
    m_nameEdit->setReadOnly(true);
    m_nameEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_dateLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The date comes from the profile's file: never rich text.
    m_dateLabel->setTextFormat(Qt::PlainText);

    connect(m_nameEdit, &MyQLineEdit::pressClicked, this,
            &ProfileItemWidget::nameLineEdit_clicked_slots);
    connect(m_nameEdit, &MyQLineEdit::doubleClicked, this,
            &ProfileItemWidget::nameLineEdit_doubleClicked_slots);
    // Both Return and losing focus end the edit, so one edit can reach the slot twice.
    connect(m_nameEdit, &QLineEdit::returnPressed, this,
            &ProfileItemWidget::nameLineEdit_editfinished_slots);
    connect(m_nameEdit, &QLineEdit::editingFinished, this,
            &ProfileItemWidget::nameLineEdit_editfinished_slots);
    connect(m_editButton, SIGNAL(clicked()), this, SLOT(editsButton_slots()));
    connect(m_copyButton, SIGNAL(clicked()), this, SLOT(copyButton_slots()));
    connect(m_deleteButton, SIGNAL(clicked()), this, SLOT(deleteButton_slots()));
    // -1 stands for no picture shown, so the first bound record's picture is always decoded.
    m_iconId = -1;
    m_inUseMarker->hide();
}

ProfileItemWidget::~ProfileItemWidget()
{
    // The name field ends its editing as the row's window and children go,
    // when this row is no longer whole.
    m_renaming = nullptr;
    // Dropping every connection from the field to this row keeps its last editingFinished from
    // reaching the rename slot.
    m_nameEdit->disconnect(this);
}

// The record the list bound this row to, kept in the base's untyped m_privateData; most methods
// here check it for null.
ProfileItemData *ProfileItemWidget::profile() const
{
    return static_cast<ProfileItemData *>(m_privateData);
}

// True only while the rename belongs to the record bound now; after a rebind the old m_renaming
// does not count.
bool ProfileItemWidget::isRenaming() const
{
    return m_renaming && m_renaming == profile();
}

QString ProfileItemWidget::builtinProfileName(int id)
{
    switch (id) {
    case 1:
        return tr("Default Black");
    case 2:
        return tr("Default White");
    case 3:
        return tr("White on Black");
    case 4:
        return tr("Black edged white characters");
    default:
        return QString();
    }
}

// Stores the state in the record, so updateStatus draws the same highlight when a row is bound to
// it again.
void ProfileItemWidget::setHighlighted(bool on)
{
    m_frame->setStyleSheet(on ? frameSheet("bordercolor_selected", "bgcolor_selected")
                              : frameSheet("bordercolor", "bgcolor"));
    m_inUseMarker->setVisible(on);
    if (ProfileItemData *record = profile())
        record->inUse = on;
}

// All positions derive from the row's size. At scale 1 (s6 = 6) and H = 80, the thumbnail frame is
// 136 x 56 at (12, 12) and the picture 130 x 50 at (15, 15).
void ProfileItemWidget::Layout()
{
    const int W = width();
    const int H = height();
    const int s6 = UiScale::scaled(6);
    const int s20 = UiScale::scaled(20);
    m_frame->setGeometry(0, 0, W, H);
    const int tx = 2 * s6;
    const int ty = 2 * s6;
    const int tw = 2 * H - 4 * s6;
    const int th = H - 4 * s6;
    m_thumbnailFrame->setGeometry(tx, ty, tw, th);
    // The picture sits 3 pixels inside its frame at every scale.
    m_icon->setGeometry(tx + 3, ty + 3, tw - 6, th - 6);
    const int nameX = tx + tw + s6;
    // The name and the date share the column right of the thumbnail, each half its height, ending
    // about 80 scaled pixels short of the right edge, where the buttons sit.
    const int nameWidth = W - UiScale::scaled(80) - (tx + tw);
    const int nameHeight = th / 2;
    m_nameEdit->setGeometry(nameX, ty, nameWidth, nameHeight);
    m_dateLabel->setGeometry(nameX, ty + nameHeight, nameWidth, nameHeight);
    m_inUseMarker->setGeometry(W - s6 - UiScale::scaled(18), s6, UiScale::scaled(16),
                               UiScale::scaled(16));
    // The buttons are centred vertically and placed right to left from the delete button, each one
    // margin left of the one before. This order of lines matters.
    const int buttonY = (H - s20) / 2;
    m_deleteButton->setGeometry(W - s6 - s20, buttonY, s20, s20);
    m_copyButton->setGeometry(m_deleteButton->x() - s6 - s20, buttonY, s20, s20);
    m_editButton->setGeometry(m_copyButton->x() - s6 - s20, buttonY, s20, s20);
}

// Rebuilds both name sheets from the current skin and applies the one that matches the rename
// state, so a skin change during a rename keeps the editing look.
void ProfileItemWidget::loadSkin()
{
    m_frame->setStyleSheet(frameSheet("bordercolor", "bgcolor"));
    m_thumbnailFrame->setStyleSheet(frameSheet("bordercolor_thumb", "bgcolor_thumb"));
    m_normalNameSheet = nameSheet("bgcolor");
    m_editingNameSheet = nameSheet("texteditbgcolor");
    m_nameEdit->setStyleSheet(isRenaming() ? m_editingNameSheet : m_normalNameSheet);
    m_dateLabel->setStyleSheet(QStringLiteral("QLabel{font-size:") +
                               QString::number(UiScale::scaled(9)) + QStringLiteral("px;color:") +
                               skin("ProfileItem", "datetextcolor") + QStringLiteral(";}"));
    setGlyphPictures(m_editButton, 0xF044);
    setGlyphPictures(m_copyButton, 0xF0C5);
    setGlyphPictures(m_deleteButton, 0xF014);
    m_editButton->show();
    m_copyButton->show();
    // The star is drawn at the marker's current width and height.
    const QPixmap star = MyQtCustom::IconHelper::getPixmap(
        MyQtCustom::ImageFontAwesome, QColor(skin("ProfileItem", "usedbtncolor")), 0xF005,
        UiScale::scaled(12), m_inUseMarker->width(), m_inUseMarker->height());
    MyQtCustom::showPictureOn(m_inUseMarker, star, m_inUseMarker->palette());
}

// Retranslates the tooltips and the date prefix; an unbound row shows only the prefix.
void ProfileItemWidget::FlushText()
{
    m_copyButton->setToolTip(tr("Copy subtitle style"));
    m_editButton->setToolTip(tr("Edit subtitle style"));
    m_deleteButton->setToolTip(tr("Delete subtitle style"));
    const ProfileItemData *record = profile();
    m_dateLabel->setText(tr("Modify Date: ") + (record ? record->CreateDate : QString()));
}

QString ProfileItemWidget::shownName() const
{
    return profile()->shownName();
}

// Redraws the row from its bound record; an unbound row is left as it is.
void ProfileItemWidget::updateStatus()
{
    ProfileItemData *record = profile();
    if (!record)
        return;
    if (m_renaming && m_renaming != record) {
        // Scrolled away while renaming: the rename belonged to the other record.
        m_renaming = nullptr;
        setNameFieldEditing(false);
    }
    // During a rename the field keeps what the user typed; otherwise it shows the display name.
    if (!isRenaming())
        m_nameEdit->setText(shownName());
    m_dateLabel->setText(tr("Modify Date: ") + record->CreateDate);

    // With no picture data the icon area is hidden. A picture is decoded only when the record's ID
    // differs from the last decoded one, so a row bound again to the same ID reuses the picture,
    // and refreshStatus forces a new decode.
    if (record->IconData.isEmpty()) {
        m_icon->setAutoFillBackground(false);
        m_icon->hide();
    } else if (record->ID != m_iconId) {
        m_iconId = record->ID;
        // A picture that does not decode, or is far too large, leaves the area empty.
        MyQtCustom::showPictureOn(m_icon, QPixmap::fromImage(decodeProfileIcon(record->IconData)),
                                  m_icon->palette());
        m_icon->show();
    } else {
        m_icon->show();
    }

    setHighlighted(record->inUse);
    // Only user profiles can be deleted.
    m_deleteButton->setEnabled(record->Isuser);
    m_editButton->setEnabled(true);
    m_copyButton->setEnabled(true);
}

// Forgetting the shown ID makes updateStatus decode the picture again, even for the same record.
void ProfileItemWidget::refreshStatus()
{
    m_iconId = -1;
    updateStatus();
}

// The look and the read-only flag change together; the caller sets the text.
void ProfileItemWidget::setNameFieldEditing(bool editing)
{
    m_nameEdit->setStyleSheet(editing ? m_editingNameSheet : m_normalNameSheet);
    m_nameEdit->setReadOnly(!editing);
}

// Only user profiles can be renamed. The field starts from the raw Name, not the possibly Chinese
// shown name, because Name is what gets written.
void ProfileItemWidget::nameLineEdit_doubleClicked_slots()
{
    ProfileItemData *record = profile();
    if (!record || !record->Isuser)
        return;
    m_renaming = record;
    m_nameEdit->setText(record->Name);
    setNameFieldEditing(true);
    m_nameEdit->setFocus();
}

void ProfileItemWidget::nameLineEdit_editfinished_slots()
{
    ProfileItemData *record = profile();
    if (!record)
        return;
    // The rename state is read before it is cleared. Clearing it makes a second finish for the
    // same edit, such as Return followed by focus loss, return here without writing.
    const bool renaming = isRenaming();
    m_renaming = nullptr;
    setNameFieldEditing(false);
    // Only a rename the user started may rewrite the file: a click or a
    // focus change on the read-only field must not.
    if (!renaming || !record->Isuser)
        return;
    const QString name = m_nameEdit->text();
    // A blank or unchanged name writes nothing and shows the display name again.
    if (name.trimmed().isEmpty() || name == record->Name) {
        m_nameEdit->setText(shownName());
        return;
    }
    const QString oldName = record->Name;
    const std::string oldTitle = record->scriptInfo.Title;
    // The name and title change together. Only the title is set under the holder's lock, because
    // the holder keeps a pointer to this record's scriptInfo.
    const auto setName = [record](const QString &newName, const std::string &title) {
        record->Name = newName;
        StyleHolderAccess::Guard guard;
        record->scriptInfo.Title = title;
    };
    // The script title becomes the UTF-8 bytes of the new name.
    setName(name, name.toUtf8().toStdString());
    QString error;
    if (writeProfileName(record, &error))
        return;
    // The list shows what the file holds, as the next start would.
    setName(oldName, oldTitle);
    m_nameEdit->setText(shownName());
    // The error already names the file and the reason; report adds the lead sentence and shows it.
    ProfileSaveNotice::report(error);
}

void ProfileItemWidget::nameLineEdit_clicked_slots()
{
    emit clickeditem(this);
}

void ProfileItemWidget::editsButton_slots()
{
    // Editing first selects the row, so listeners treat it as current before the edit request.
    emit clickeditem(this);
    emit editItem(this);
}

void ProfileItemWidget::copyButton_slots()
{
    emit copyitem(this);
}

void ProfileItemWidget::deleteButton_slots()
{
    emit deleteitem(this);
}

void ProfileItemWidget::mousePressEvent(QMouseEvent *event)
{
    // The base class handles the press first; then any press on the row selects it.
    MyTableItemWidget::mousePressEvent(event);
    emit clickeditem(this);
}
