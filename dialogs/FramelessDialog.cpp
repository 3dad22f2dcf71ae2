#include "dialogs/FramelessDialog.h"

#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "widgets/BgIconButton.h"
#include "widgets/DialogFrame.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPalette>

using MyQtCustom::BgIconButton;
using MyQtCustom::DialogFrame;
using MyQtCustom::UiScale;

namespace {

QString dialogSkin(const QString &key)
{
    return SkinHelper_QSetting::GetInstance()->GetSkinValue("Dialog", key);
}

void fillWithColour(QWidget *widget, const QString &colourName)
{
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(QColor(colourName)));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

FramelessDialog::FramelessDialog(QWidget *parent, int dragBandHeight)
    : QDialog(parent), m_dragBandHeight(dragBandHeight)
{}

void FramelessDialog::buildSettingsFrame(int titleX)
{
    const int W = width();
    m_background = new QWidget(this);
    m_closeButton = new BgIconButton(this);
    m_titleLabel = new QLabel(this);
    m_separator = new QWidget(this);
    connect(m_closeButton, SIGNAL(clicked()), this, SLOT(close()));

    m_background->setGeometry(0, 0, W, height());
    m_closeButton->setGeometry(W - UiScale::scaled(30), UiScale::scaled(12), UiScale::scaled(20),
                               UiScale::scaled(20));
    m_titleLabel->setGeometry(UiScale::scaled(titleX), 0, W - 2 * UiScale::scaled(titleX),
                              UiScale::scaled(45));
    m_separator->setGeometry(0, UiScale::scaled(45), W, 1);

    fillWithColour(m_separator, dialogSkin("bgbordercolor"));
    m_background->setStyleSheet("QWidget{border: 1px solid " + dialogSkin("bgbordercolor") +
                                ";border-radius: 8px; background-color:" + dialogSkin("bgcolor") +
                                ";}");
    m_closeButton->setIconPixmap(":/images/close/close4.png", ":/images/close/close2.png",
                                 ":/images/close/close3.png", ":/images/close/close2.png");
    m_closeButton->setEnabled(true);
    m_titleLabel->setStyleSheet("QLabel{font-size:" + QString::number(UiScale::scaled(16)) +
                                "px;color:" + dialogSkin("txtcolor") + ";}");
    m_titleLabel->setAlignment(Qt::AlignCenter);
}

void FramelessDialog::buildNoticeFrame(const char *closeSlot)
{
    const int W = width();
    m_background = DialogFrame::createBackground(this);
    m_separator = new QWidget(this);
    m_separator->setGeometry(0, UiScale::scaled(48), W, 1);
    fillWithColour(m_separator, dialogSkin("linecolor"));
    m_closeButton = DialogFrame::createCloseButton(this);
    connect(m_closeButton, SIGNAL(clicked()), this, closeSlot);
}

void FramelessDialog::mousePressEvent(QMouseEvent *event)
{
    QDialog::mousePressEvent(event);
    const QPoint position = event->localPos().toPoint();
    m_dragging = position.y() <= UiScale::scaled(m_dragBandHeight);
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
    if (qAbs(dx) <= 100 && qAbs(dy) <= 100) {
        // The anchor is in the dialog's own coordinates, so it stays put.
        move(x() + dx, y() + dy);
    } else {
        // A jump this large is not a drag; start again from here.
        m_pressX = position.x();
        m_pressY = position.y();
    }
}
