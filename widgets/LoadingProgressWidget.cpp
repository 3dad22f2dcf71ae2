/*
 * Builds a translucent overlay sized to the parent at construction: a dark layer underneath and a
 * centred panel holding a framed background, a title and a progress bar, coloured from the skin's
 * Dialog section. MyShow shows the overlay and grows the panel from a small spot at the centre to
 * panelRect(). MyHide shrinks it back and hides the whole overlay when that ends. Both get a 300
 * ms geometry animation from zoom and let it delete itself when stopped.
 */
#include "widgets/LoadingProgressWidget.h"

#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"

#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>

namespace MyQtCustom {

namespace {
int s(int n)
{
    return UiScale::scaled(n);
}
constexpr int kZoomMs = 300;
constexpr int kProgressRange = 10000;
} // namespace

LoadingProgressWidget::LoadingProgressWidget(QWidget *parent, int panelWidth, int panelHeight,
                                             int borderWidth)
    : QWidget(parent), m_panelWidth(panelWidth), m_panelHeight(panelHeight)
{
    setAttribute(Qt::WA_TranslucentBackground);
    SkinHelper_QSetting *skin = SkinHelper_QSetting::GetInstance();

    m_darkLayer = new QWidget(this);
    m_darkLayer->lower();
    m_panel = new QWidget(this);
    m_panelBackground = new QWidget(m_panel);
    m_titleLabel = new QLabel(m_panel);
    m_progressBar = new QProgressBar(m_panel);
    m_progressBar->setRange(0, kProgressRange);

    // The overlay takes the parent's size only here; later parent resizes are not followed.
    if (parent)
        setGeometry(0, 0, parent->width(), parent->height());
    m_darkLayer->setGeometry(0, 0, width(), height());
    m_darkLayer->setStyleSheet("QWidget{background-color: rgba(0,0,0,100);}");

    m_panel->setGeometry(panelRect());
    // Coordinates are the panel's own, so the background fills the panel exactly.
    m_panelBackground->setGeometry(0, 0, panelWidth, panelHeight);
    m_panelBackground->setStyleSheet(
        "QWidget{border: " + QString::number(borderWidth) + "px solid " +
        skin->GetSkinValue("Dialog", "bgbordercolor") +
        "; border-radius: 8px;background-color:" + skin->GetSkinValue("Dialog", "bgcolor") + ";}");

    m_titleLabel->setGeometry(s(10), s(5), panelWidth - s(100), s(20));
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_titleLabel->setStyleSheet("QLabel{font-size:" + QString::number(s(16)) +
                                "px;color:" + skin->GetSkinValue("Dialog", "txtcolor") + ";}");
    m_titleLabel->setText(tr("Loading..."));

    // Centres the bar vertically: a 100 px panel at scale 1 gives y = (100 - 10) / 2 = 45.
    m_progressBar->setGeometry(s(10), (panelHeight - s(10)) / 2, panelWidth - s(20), s(10));
    m_progressBar->setStyleSheet(skin->GetQProgressBarQSS("right", 5, 10, 0, "QProgressBar"));
}

QRect LoadingProgressWidget::panelRect() const
{
    // An 800x600 overlay with a 400x100 panel gives (200, 250, 400, 100).
    return QRect((width() - m_panelWidth) / 2, (height() - m_panelHeight) / 2, m_panelWidth,
                 m_panelHeight);
}

QRect LoadingProgressWidget::centreSpot() const
{
    // The spot's top-left corner, not its middle, sits at the centre: 800x600 gives (400, 300, 10,
    // 10).
    return QRect(width() / 2, height() / 2, 10, 10);
}

void LoadingProgressWidget::setTitleText(const QString &text)
{
    m_titleLabel->setText(text);
}

void LoadingProgressWidget::setProgress(int progress)
{
    // The range is set again because progressBar() lets callers change it; 2500 then always fills
    // a quarter of the bar.
    m_progressBar->setRange(0, kProgressRange);
    m_progressBar->setValue(progress);
}

QPropertyAnimation *LoadingProgressWidget::zoom(const QRect &from, const QRect &to)
{
    auto *animation = new QPropertyAnimation(m_panel, "geometry", this);
    animation->setDuration(kZoomMs);
    animation->setStartValue(from);
    animation->setEndValue(to);
    return animation;
}

void LoadingProgressWidget::MyShow()
{
    show();
    QPropertyAnimation *animation = zoom(centreSpot(), panelRect());
    // The panel is shown once it has reached full size.
    connect(animation, &QPropertyAnimation::finished, m_panel, &QWidget::show);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void LoadingProgressWidget::MyHide()
{
    QPropertyAnimation *animation = zoom(panelRect(), centreSpot());
    // Only the overlay is hidden; the panel keeps the small geometry, which MyShow starts from
    // again anyway.
    connect(animation, &QPropertyAnimation::finished, this, &QWidget::hide);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace MyQtCustom
