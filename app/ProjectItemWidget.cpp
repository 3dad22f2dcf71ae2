/*
 * Draws one row of the start page's project library from the RecentProjectItem kept in the row's
 * private data, and passes clicks out as signals. Layout places the frame, thumbnail, labels and
 * close button from the row's size, then calls updateStatus, which refreshes name and date and
 * decodes the thumbnail only when the entry differs from the one last shown. loadSkin and
 * setHighlighted style the row from skin values, and hovering switches the border colour. A click
 * release emits openitem with the entry's path; the close button emits deleteitem with the row.
 */
#include "app/ProjectItemWidget.h"

#include "app/project/RecentProjectItem.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "widgets/BgIconButton.h"
#include "widgets/PictureBrush.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

using MyQtCustom::UiScale;

namespace {

QString skinValue(const QString &section, const QString &key)
{
    return SkinHelper_QSetting::GetInstance()->GetSkinValue(section, key);
}

} // namespace

ProjectItemWidget::ProjectItemWidget(QWidget *parent) : MyTableItemWidget(parent)
{
    m_background = new QWidget(this);
    m_thumbnailFrame = new QWidget(this);
    m_thumbnailFrame->setObjectName("thumbnailFrame");
    m_thumbnail = new QWidget(m_thumbnailFrame);
    m_nameLabel = new QLabel(this);
    // A project's name is whatever its file is called: text, never markup.
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_dateLabel = new QLabel(this);
    m_closeButton = new MyQtCustom::BgIconButton(this);
    connect(m_closeButton, SIGNAL(clicked()), this, SLOT(closeButton_slots()));
}

RecentProjectItem *ProjectItemWidget::entry() const
{
    // m_privateData is read as a RecentProjectItem; it may be null, which FlushText, updateStatus
    // and mouseReleaseEvent each check.
    return static_cast<RecentProjectItem *>(m_privateData);
}

void ProjectItemWidget::closeButton_slots()
{
    emit deleteitem(this);
}

void ProjectItemWidget::setHighlighted(bool on)
{
    // Highlighted rows take the Button1 text colour as their border, others the main line colour;
    // the background is the main background colour either way.
    const QString border =
        on ? skinValue("Button1", "txtcolor_normal") : skinValue("main", "linecolor");
    m_background->setStyleSheet(
        "QWidget{border: 1px solid " + border +
        ";border-radius: 8px; background-color:" + skinValue("main", "bgcolor") + ";}");
}

void ProjectItemWidget::Layout()
{
    const int w = width();
    const int h = height();
    m_background->setGeometry(0, 0, w, h);
    // The thumbnail is a square with a 12-pixel margin above and below; at scale 1 a row 84 high
    // gives side 60 and an inner picture of 54, inset 3 on each side.
    const int side = h - UiScale::scaled(24);
    m_thumbnailFrame->setGeometry(UiScale::scaled(12), UiScale::scaled(12), side, side);
    m_thumbnail->setGeometry(3, 3, side - 6, side - 6);
    const QRect frame = m_thumbnailFrame->geometry();
    // frame.right() is the frame's last pixel, so at scale 1 with the frame at x 12 and width 60
    // the text starts at 71+1+6+1 = 79, and textWidth is w - 92.
    const int textX = frame.right() + 1 + UiScale::scaled(6) + 1;
    const int textWidth = w - UiScale::scaled(20) - frame.x() - frame.width();
    m_nameLabel->setGeometry(textX, frame.y(), textWidth, frame.height() / 2);
    // Name and date labels each take half the frame's height, the date starting one pixel below
    // the name.
    m_dateLabel->setGeometry(textX, m_nameLabel->geometry().bottom() + 1, textWidth,
                             frame.height() / 2);
    const int close = UiScale::scaled(15);
    // A 15-pixel close button, 6 pixels in from the top right corner.
    m_closeButton->setGeometry(w - close - UiScale::scaled(6), UiScale::scaled(6), close, close);
    // The picture is scaled to the thumbnail's size: draw it again at the new one.
    m_shownEntry = nullptr;
    updateStatus();
}

void ProjectItemWidget::loadSkin()
{
    setHighlighted(false);
    // Only the frame itself: a sheet reaching the thumbnail inside would paint
    // over its picture.
    m_thumbnailFrame->setStyleSheet("QWidget#thumbnailFrame{border: 1px solid " +
                                    skinValue("ProfileItem", "bordercolor_thumb") +
                                    ";border-radius: 8px; background-color:" +
                                    skinValue("ProfileItem", "bgcolor_thumb") + ";}");
    m_nameLabel->setStyleSheet("QLabel{font-size:" + QString::number(UiScale::scaled(12)) +
                               "px;color:" + skinValue("ProfileItem", "textcolor") + ";}");
    m_dateLabel->setStyleSheet("QLabel{font-size:" + QString::number(UiScale::scaled(11)) +
                               "px;color:" + skinValue("ProfileItem", "datetextcolor") + ";}");
    m_closeButton->setIconPixmap(
        QString(":/images/close/close4.png"), QString(":/images/close/close2.png"),
        QString(":/images/close/close3.png"), QString(":/images/close/close2.png"));
    m_closeButton->setEnabled(true);
}

void ProjectItemWidget::FlushText()
{
    const RecentProjectItem *item = entry();
    // Only the date is refreshed, so a language change re-reads the translated prefix; with no
    // entry the prefix stands alone.
    m_dateLabel->setText(tr("Modify Date: ") + (item ? item->date : QString()));
}

void ProjectItemWidget::updateStatus()
{
    RecentProjectItem *item = entry();
    if (!item)
        return;
    m_nameLabel->setText(item->name);
    m_dateLabel->setText(tr("Modify Date: ") + item->date);
    // Same entry as last drawn: the picture is already on the thumbnail, so no decoding.
    if (item == m_shownEntry)
        return;
    m_shownEntry = item;
    showThumbnail(item->iconData);
}

void ProjectItemWidget::showThumbnail(const QString &iconData)
{
    QPixmap picture;
    if (!iconData.isEmpty())
        picture.loadFromData(QByteArray::fromBase64(iconData.section(',', 1).toLatin1()));
    if (picture.isNull()) {
        // No picture (or one that does not decode): a black thumbnail.
        picture = QPixmap(60, 60);
        picture.fill(Qt::black);
    }
    MyQtCustom::showPictureOn(m_thumbnail, picture, m_thumbnail->palette());
}

void ProjectItemWidget::mouseReleaseEvent(QMouseEvent *event)
{
    MyTableItemWidget::mouseReleaseEvent(event);
    // Opens only when an entry exists and the release counts as a click on this row.
    if (entry() && MyQtCustom::isClickRelease(this, event->button(), event->pos()))
        emit openitem(entry()->path);
}

void ProjectItemWidget::enterEvent(QEvent *event)
{
    MyTableItemWidget::enterEvent(event);
    setHighlighted(true);
}

void ProjectItemWidget::leaveEvent(QEvent *event)
{
    MyTableItemWidget::leaveEvent(event);
    setHighlighted(false);
}
