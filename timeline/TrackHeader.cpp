/*
 * Draws the cell left of a track row: a background widget in skin colours under a centred,
 * word-wrapped title that names the track type. updateLayout sizes both to the parent's width and
 * centres the title vertically. A press records its y and emits press_clicked so the panel can run
 * the row drag.
 */
#include "timeline/TrackHeader.h"

#include "engine/CItemlistInterface.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "timeline/TrackLine.h"

#include <QLabel>
#include <QMouseEvent>

using MyQtCustom::UiScale;

namespace {

QString skinValue(const char *key)
{
    return SkinHelper_QSetting::GetInstance()->GetValue("TimeLine", key);
}

} // namespace

TrackHeader::TrackHeader(int type, QWidget *parent) : QWidget(parent)
{
    m_bgWidget = new QWidget(this);
    m_titleLabel = new QLabel(this);
    m_bgWidget->setStyleSheet("QWidget{border-top: 1px solid " + skinValue("Trackbordercolor") +
                              "; background-color:" + skinValue("TrackHeadbgcolor") + ";}");
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setWordWrap(true);
    setType(type);
}

void TrackHeader::setType(int type)
{
    // Only types 1, 2 and 3 set a title; any other type leaves the label's text as it was, so a
    // header built with type 0 starts empty.
    switch (type) {
    case 1:
        m_titleLabel->setText(tr("Video"));
        break;
    case 2:
        m_titleLabel->setText(tr("Audio"));
        break;
    case 3:
        m_titleLabel->setText(tr("Subtitle"));
        break;
    default:
        break;
    }
}

void TrackHeader::updateLayout()
{
    const int w = parentWidget() ? parentWidget()->width() : width();
    resize(w, height());
    // The background is inset one pixel each side: for a 300-pixel parent it covers x 1 to 298.
    m_bgWidget->setGeometry(1, 0, w - 2, height());
    const int labelHeight = UiScale::scaled(30);
    m_titleLabel->setGeometry(0, (height() - labelHeight) / 2, w, labelHeight);
    const QString sheet = "QLabel{font-size:" + QString::number(UiScale::scaled(12)) +
                          "px;color:" + skinValue("TrackTextcolor") + ";}";
    // The sheet is rebuilt on every layout, but it is applied only when it differs, because
    // setting a sheet restyles the label.
    if (m_titleLabel->styleSheet() != sheet)
        m_titleLabel->setStyleSheet(sheet);
}

int TrackHeader::getListID() const
{
    // Without an owning line or engine list the id is -1.
    if (!trackLine || !trackLine->SDKTracklist)
        return -1;
    return trackLine->SDKTracklist->getListID();
}

void TrackHeader::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // The rounded local y is kept for whoever handles press_clicked.
    pressY = qRound(event->localPos().y());
    emit press_clicked(this);
}
