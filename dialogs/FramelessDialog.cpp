/*
 * Supplies the shared pieces of the frameless dialogs: scaled sizes, skin colours and style sheets
 * from the "Dialog" section, reads and writes of the settings store, and the settings and notice
 * frames. A press inside the top band arms a drag. Each move then shifts the window by the
 * pointer's offset from the press point, and release ends the drag.
 */
#include "dialogs/FramelessDialog.h"

#include "common/QCommonUtils.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "widgets/BgIconButton.h"
#include "widgets/DialogFrame.h"
#include "widgets/NoFocusFrameDelegate.h"

#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QSettings>

using MyQtCustom::BgIconButton;
using MyQtCustom::DialogFrame;
using MyQtCustom::QCommonUtils;
using MyQtCustom::UiScale;

FramelessDialog::FramelessDialog(QWidget *parent, int dragBandHeight)
    : QDialog(parent), m_dragBandHeight(dragBandHeight)
{}

int FramelessDialog::s(int n)
{
    return UiScale::scaled(n);
}

QString FramelessDialog::dialogSkin(const QString &key)
{
    return SkinHelper_QSetting::GetInstance()->GetSkinValue("Dialog", key);
}

QString FramelessDialog::labelSheet(int fontPx, const QString &colourKey)
{
    return "QLabel{font-size:" + QString::number(s(fontPx)) + "px;color:" + dialogSkin(colourKey) +
           ";}";
}

void FramelessDialog::fillWithColour(QWidget *widget, const QString &colourName)
{
    // All colour groups get the brush, so the fill stays the same when the window is inactive;
    // autofill makes the widget paint it.
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(QColor(colourName)));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QString FramelessDialog::storedSetting(const QString &key, const QString &fallback)
{
    const QSettings settings(QCommonUtils::OrganizationName(), QCommonUtils::ApplicationName());
    return settings.value(key, fallback).toString();
}

void FramelessDialog::storeSetting(const QString &key, const QString &value)
{
    QSettings settings(QCommonUtils::OrganizationName(), QCommonUtils::ApplicationName());
    settings.setValue(key, value);
}

QComboBox *FramelessDialog::createListBox(QWidget *parent, const QSize &iconSize)
{
    auto *comboBox = new QComboBox(parent);
    comboBox->setItemDelegate(new NoFocusFrameDelegate(comboBox));
    comboBox->setEditable(false);
    comboBox->setIconSize(iconSize);
    return comboBox;
}

void FramelessDialog::setSettingsWindow(int width, int height)
{
    // With no system frame and a translucent background, only the rounded background widget the
    // frames draw is seen, and the area outside its corners stays see-through.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(s(width), s(height));
    raise();
}

void FramelessDialog::buildSettingsFrame(int titleX)
{
    // Uses the size already set, so setSettingsWindow must come first.
    const int W = width();
    m_background = new QWidget(this);
    m_closeButton = new BgIconButton(this);
    m_titleLabel = new QLabel(this);
    m_separator = new QWidget(this);
    connect(m_closeButton, SIGNAL(clicked()), this, SLOT(close()));

    m_background->setGeometry(0, 0, W, height());
    m_closeButton->setGeometry(W - s(30), s(12), s(20), s(20));
    // Centred with equal margins: at scale 1, a 500-wide window and a titleX of 40 give a label
    // running from 40 to 460, 420 wide.
    m_titleLabel->setGeometry(s(titleX), 0, W - 2 * s(titleX), s(45));
    m_separator->setGeometry(0, s(45), W, 1);

    // The one-pixel separator under the 45-pixel title band takes the border colour.
    fillWithColour(m_separator, dialogSkin("bgbordercolor"));
    m_background->setStyleSheet("QWidget{border: 1px solid " + dialogSkin("bgbordercolor") +
                                ";border-radius: 8px; background-color:" + dialogSkin("bgcolor") +
                                ";}");
    m_closeButton->setIconPixmap(":/images/close/close4.png", ":/images/close/close2.png",
                                 ":/images/close/close3.png", ":/images/close/close2.png");
    m_closeButton->setEnabled(true);
    m_titleLabel->setStyleSheet(labelSheet(16, "txtcolor"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
}

void FramelessDialog::buildNoticeFrame(const char *closeSlot)
{
    const int W = width();
    // No title label is made here; buildUpgradeTitle or the subclass creates it.
    m_background = DialogFrame::createBackground(this);
    m_separator = new QWidget(this);
    m_separator->setGeometry(0, s(48), W, 1);
    fillWithColour(m_separator, dialogSkin("linecolor"));
    m_closeButton = DialogFrame::createCloseButton(this);
    connect(m_closeButton, SIGNAL(clicked()), this, closeSlot);
}

void FramelessDialog::buildUpgradeTitle(const QString &title)
{
    m_titleLabel = new QLabel(this);
    m_titleLabel->setGeometry(s(40), 0, width() - s(80), s(48));
    m_titleLabel->setStyleSheet("QLabel{font-size:" + QString::number(s(14)) +
                                "px;color:" + dialogSkin("txtcolor") + ";font-weight:550;}");
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setText(title);
}

void FramelessDialog::mousePressEvent(QMouseEvent *event)
{
    // The base handler runs first, then the press is tested against the band, which is scaled like
    // every other size.
    QDialog::mousePressEvent(event);
    const QPoint position = event->localPos().toPoint();
    // With the default band of 49, a press no more than s(49) pixels below the top arms a drag; a
    // lower one, such as on a button row, does not.
    m_dragging = position.y() <= s(m_dragBandHeight);
    if (m_dragging) {
        m_pressX = position.x();
        m_pressY = position.y();
    }
}

void FramelessDialog::mouseReleaseEvent(QMouseEvent *event)
{
    QDialog::mouseReleaseEvent(event);
    m_dragging = false;
}

void FramelessDialog::mouseMoveEvent(QMouseEvent *event)
{
    QDialog::mouseMoveEvent(event);
    if (!m_dragging)
        return;
    const QPoint position = event->localPos().toPoint();
    const int dx = position.x() - m_pressX;
    const int dy = position.y() - m_pressY;
    // Example: a press at (200, 20) followed by a move reported at (210, 25) moves the window 10
    // right and 5 down.
    if (qAbs(dx) <= 100 && qAbs(dy) <= 100) {
        // The anchor is in the dialog's own coordinates, so it stays put.
        move(x() + dx, y() + dy);
    } else {
        // A jump this large is not a drag; start again from here.
        m_pressX = position.x();
        m_pressY = position.y();
    }
}
