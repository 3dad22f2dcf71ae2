/*
 * Builds a frameless, translucent progress dialog whose children are placed once by layoutChildren
 * and styled from the skin settings. The cancel button forwards its clicks as cancelRequested.
 * reject is swallowed, so only finish ends the exec() loop. The mouse handlers move the dialog by
 * the pointer's offset from where it was pressed.
 */
#include "media/LoadingMedia2ProgressWidget.h"

#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "widgets/LabelButton.h"

#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>

#include <cstdlib>

using MyQtCustom::UiScale;

LoadingMedia2ProgressWidget::LoadingMedia2ProgressWidget(QWidget *parent) : QDialog(parent)
{
    // No window type: the dialog shows inside its parent as a child widget.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // The size is fixed, so the layout done once in the constructor never needs redoing.
    setFixedSize(UiScale::scaled(640), UiScale::scaled(120));

    m_bgWidget = new QWidget(this);
    m_frameWidget = new QWidget(m_bgWidget);
    m_textLabel = new QLabel(m_bgWidget);
    m_textLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_textLabel->setText(tr("Loading..."));
    m_progressBar = new QProgressBar(m_bgWidget);
    m_progressBar->setRange(0, 10000);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    m_cancelButton = new MyQtCustom::LabelButton(m_bgWidget);
    m_cancelButton->setText(tr("Cancel"));
    m_cancelButton->setAlignment(Qt::AlignCenter);
    // Hidden until setCancelable(true), so work that cannot be stopped shows no button.
    m_cancelButton->hide();
    // Signal-to-signal: a click re-emits cancelRequested with no slot in between.
    connect(m_cancelButton, SIGNAL(clicked()), this, SIGNAL(cancelRequested()));

    layoutChildren();
    loadSkin();
}

void LoadingMedia2ProgressWidget::setCancelable(bool cancelable)
{
    m_cancelButton->setVisible(cancelable);
}

void LoadingMedia2ProgressWidget::finish()
{
    // done() ends exec() directly and bypasses the swallowed reject().
    done(QDialog::Accepted);
}

void LoadingMedia2ProgressWidget::reject()
{
    // Esc and close requests would hide the dialog while its work goes on.
}

void LoadingMedia2ProgressWidget::layoutChildren()
{
    const int s10 = UiScale::scaled(10);
    m_bgWidget->setGeometry(0, 0, width(), height());
    const int w = m_bgWidget->width();
    const int h = m_bgWidget->height();
    m_frameWidget->setGeometry(0, 0, w, h);
    m_textLabel->setGeometry(s10, UiScale::scaled(5), w - UiScale::scaled(100),
                             UiScale::scaled(20));
    // Centers the 10-pixel bar vertically: at scale 1 with a height of 120, it sits at y = 55.
    m_progressBar->setGeometry(s10, (h - s10) / 2, w - UiScale::scaled(20), s10);
    // Keeps the button 10 pixels from the right and bottom edges, since 90 - 80 = 10 and 36 - 26 =
    // 10.
    m_cancelButton->setGeometry(w - UiScale::scaled(90), h - UiScale::scaled(36),
                                UiScale::scaled(80), UiScale::scaled(26));
}

void LoadingMedia2ProgressWidget::loadSkin()
{
    SkinHelper_QSetting *skin = SkinHelper_QSetting::GetInstance();
    m_frameWidget->setStyleSheet(
        "QWidget{border: 1px solid " + skin->GetSkinValue("Dialog", "bgbordercolor") +
        "; background-color:" + skin->GetSkinValue("Dialog", "bgcolor") + ";}");
    m_textLabel->setStyleSheet("QLabel{font-size:" + QString::number(UiScale::scaled(12)) +
                               "px;color:" + skin->GetSkinValue("Dialog", "txtcolor") + ";}");
    m_progressBar->setStyleSheet(skin->GetQProgressBarQSS("right", 5, 10, 0, "QProgressBar"));
    m_cancelButton->setSkinConfig("Button1", UiScale::scaled(12), 0, UiScale::scaled(13), 1, true,
                                  true, true, true);
}

void LoadingMedia2ProgressWidget::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    m_pressX = qRound(event->localPos().x());
    m_pressY = qRound(event->localPos().y());
}

void LoadingMedia2ProgressWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const int x = qRound(event->localPos().x());
    const int y = qRound(event->localPos().y());
    // Positions are local to the dialog, and each move shifts the dialog under the pointer. A
    // press at (50,20) and a move to (53,25) move it by (3,5), and the next local position is
    // again near (50,20).
    const int dx = x - m_pressX;
    const int dy = y - m_pressY;
    // A large jump (the pointer came back from elsewhere) only re-anchors.
    if (std::abs(dx) <= 100 && std::abs(dy) <= 100) {
        move(pos() + QPoint(dx, dy));
    } else {
        // The new position becomes the anchor, so the next small step moves the dialog from here.
        m_pressX = x;
        m_pressY = y;
    }
}

void LoadingMedia2ProgressWidget::mouseReleaseEvent(QMouseEvent *)
{
    m_pressed = false;
    // Takes the keyboard focus back after a drag.
    setFocus(Qt::OtherFocusReason);
}
