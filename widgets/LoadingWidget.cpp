/*
 * Lays out a translucent overlay over its parent with a spinner movie, a centred line of text
 * below it and a dark layer that starts hidden. layoutChildren sizes everything from the parent,
 * and the event filter reruns it whenever the parent is resized.
 */
#include "widgets/LoadingWidget.h"

#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"

#include <QEvent>
#include <QLabel>
#include <QMovie>

namespace MyQtCustom {

namespace {
int s(int n)
{
    return UiScale::scaled(n);
}
} // namespace

LoadingWidget::LoadingWidget(QWidget *parent, const QString &movieFile)
    : QWidget(parent), m_parent(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_darkLayer = new QWidget(this);
    m_darkLayer->lower();
    m_textLabel = new QLabel(this);
    m_spinnerLabel = new QLabel(this);
    m_movie = new QMovie(movieFile, QByteArray(), this);
    m_spinnerLabel->setMovie(m_movie);
    layoutChildren();
    m_darkLayer->hide();
    if (m_parent)
        m_parent->installEventFilter(this);
}

void LoadingWidget::layoutChildren()
{
    if (m_parent)
        setGeometry(0, 0, m_parent->width(), m_parent->height());

    m_darkLayer->setGeometry(0, 0, width(), height());
    m_darkLayer->setStyleSheet("QWidget{background-color: rgba(0,0,0,100);}");

    const int side = s(20);
    // At scale 1 in a 400x300 overlay the spinner is a 20 px square at (190, 120), one side above
    // the true centre; its bottom is 139, so the text starts at 139 + 1 + 10 = 150.
    m_spinnerLabel->setGeometry((width() - side) / 2, (height() - side) / 2 - side, side, side);

    m_textLabel->setGeometry(s(10), m_spinnerLabel->geometry().bottom() + 1 + s(10),
                             width() - s(20), s(20));
    m_textLabel->setAlignment(Qt::AlignCenter);
    m_textLabel->setStyleSheet(
        "QLabel{font-size:" + QString::number(s(12)) + "px;color:" +
        SkinHelper_QSetting::GetInstance()->GetSkinValue("Dialog", "txtcolor") + ";}");

    // The movie is scaled to the spinner on each layout so its frames fill the label.
    m_movie->setScaledSize(m_spinnerLabel->size());
    m_movie->start();
}

bool LoadingWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_parent && event->type() == QEvent::Resize)
        layoutChildren();
    // The event is passed on, not consumed, so the parent still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void LoadingWidget::updateText(const QString &text)
{
    m_textLabel->setText(text);
}

void LoadingWidget::setbgWidgetShow(bool show)
{
    m_darkLayer->setVisible(show);
}

} // namespace MyQtCustom
