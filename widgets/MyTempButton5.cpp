/*
 * A colour button layered from three children: a background widget kept under everything and sized
 * with the button, a picture label that shows one rectangle cut from a shared picture per look,
 * and a text label. Each handler first runs the colour button's handler, which keeps m_enabled and
 * the colours. While enabled, it then picks the matching picture part, background sheet and text
 * sheet. setEnabled picks the normal or disable set whatever the state. The owner sets the
 * picture, rectangles and sheets before setMyText, which shows the normal look.
 */
#include "widgets/MyTempButton5.h"

#include "widgets/PictureBrush.h"

#include <QMouseEvent>

namespace MyQtCustom {

MyTempButton5::MyTempButton5(QWidget *parent) : MyTempButton1(parent)
{
    m_background = new QWidget(this);
    m_pictureLabel = new QLabel(this);
    m_textLabel = new QLabel(this);
    m_spareLabel = new QLabel(this);
    m_spareLabel->hide();
}

void MyTempButton5::showPart(Part part)
{
    // Nothing changes when no picture is set or the part's rectangle was never set (a default
    // QRect is null), so the previously shown part stays.
    if (m_picture.isNull() || m_rects[part].isNull())
        return;
    // With a normal rectangle of (0,0,40,40) and a highlight rectangle of (40,0,40,40) in an
    // 80-pixel-wide picture, each look shows one half.
    showPictureOn(m_pictureLabel, m_picture.copy(m_rects[part]), m_pictureLabel->palette());
}

void MyTempButton5::setTextSheetIfAny(const QString &sheet)
{
    // An empty sheet keeps the text label's current sheet rather than clearing it.
    if (!sheet.isEmpty())
        m_textLabel->setStyleSheet(sheet);
}

void MyTempButton5::setMyText(const QString &text)
{
    // The button's own label text is blanked so that the string appears only in the text label.
    setText(QString());
    m_textLabel->setText(text);
    if (!m_rects[Normal].isEmpty())
        showPart(Normal);
    m_background->setStyleSheet(m_normalBgSheet);
    // Unlike the state handlers, this sets the sheet directly, so an empty normal text sheet
    // clears it.
    m_textLabel->setStyleSheet(m_normalTextSheet);
}

void MyTempButton5::setPicture(const QPixmap &picture)
{
    m_picture = picture;
}

void MyTempButton5::SetnormalPicRect(int x, int y, int w, int h)
{
    m_rects[Normal] = QRect(x, y, w, h);
}

void MyTempButton5::SethighlightPicRect(int x, int y, int w, int h)
{
    m_rects[Highlight] = QRect(x, y, w, h);
}

void MyTempButton5::SetclickPicRect(int x, int y, int w, int h)
{
    m_rects[Click] = QRect(x, y, w, h);
}

void MyTempButton5::SetdisablePicRect(int x, int y, int w, int h)
{
    m_rects[Disable] = QRect(x, y, w, h);
}

void MyTempButton5::setTextStyleSheets(const QString &normal, const QString &hover,
                                       const QString &disabled)
{
    m_normalTextSheet = normal;
    m_hoverTextSheet = hover;
    m_disabledTextSheet = disabled;
}

void MyTempButton5::setBgStyleSheets(const QString &normal, const QString &hover,
                                     const QString &disabled)
{
    m_normalBgSheet = normal;
    m_hoverBgSheet = hover;
    m_disabledBgSheet = disabled;
}

void MyTempButton5::setEnabled(bool enabled)
{
    // The base call sets m_enabled first, and the enter, leave and mouse handlers below read it.
    MyTempButton1::setEnabled(enabled);
    showPart(enabled ? Normal : Disable);
    m_background->setStyleSheet(enabled ? m_normalBgSheet : m_disabledBgSheet);
    setTextSheetIfAny(enabled ? m_normalTextSheet : m_disabledTextSheet);
}

void MyTempButton5::enterEvent(QEvent *event)
{
    MyTempButton1::enterEvent(event);
    if (!m_enabled)
        return;
    showPart(Highlight);
    m_background->setStyleSheet(m_hoverBgSheet);
    setTextSheetIfAny(m_hoverTextSheet);
}

void MyTempButton5::leaveEvent(QEvent *event)
{
    MyTempButton1::leaveEvent(event);
    if (!m_enabled)
        return;
    showPart(Normal);
    m_background->setStyleSheet(m_normalBgSheet);
    setTextSheetIfAny(m_normalTextSheet);
}

void MyTempButton5::mousePressEvent(QMouseEvent *event)
{
    MyTempButton1::mousePressEvent(event);
    if (!m_enabled || event->button() != Qt::LeftButton)
        return;
    showPart(Click);
    // The text keeps its normal sheet while pressed and again after release; only enter uses the
    // hover text sheet.
    setTextSheetIfAny(m_normalTextSheet);
}

void MyTempButton5::mouseReleaseEvent(QMouseEvent *event)
{
    // The colour button's handler reports the click.
    MyTempButton1::mouseReleaseEvent(event);
    if (!m_enabled || event->button() != Qt::LeftButton)
        return;
    // After release, the highlight part stays until leaveEvent brings back the normal part.
    showPart(Highlight);
    setTextSheetIfAny(m_normalTextSheet);
}

void MyTempButton5::resizeEvent(QResizeEvent *event)
{
    MyTempButton1::resizeEvent(event);
    // The background is resized to the whole button, and lower keeps it beneath the picture and
    // text labels.
    m_background->setGeometry(0, 0, width(), height());
    m_background->lower();
}

} // namespace MyQtCustom
