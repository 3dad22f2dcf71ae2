/*
 * Shows one caption preset as a framed picture cut from a sprite, with a small mark on its right.
 * setEffect stores the index and mode, lays the three child layers out from the tile's size and
 * picks the mark picture. The mouse handlers show the mark only for tiles without the drop-down
 * arrow, and a release inside emits clicked.
 */
#include "tools/MyCaptionEffectItem.h"

#include "common/GlobalUserData.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "widgets/PictureBrush.h"

#include <QMouseEvent>
#include <QPixmap>

using MyQtCustom::UiScale;

namespace {

// Each sprite stacks the nine preset pictures, 110 x 22 image pixels each.
constexpr int kPieceWidth = 110;
constexpr int kPieceHeight = 22;

} // namespace

MyCaptionEffectItem::MyCaptionEffectItem(QWidget *parent) : QLabel(parent)
{
    // Created in this order so each later layer stacks above: mark over picture over frame.
    tileFrame = new QWidget(this);
    tileImage = new QWidget(this);
    tileMark = new QWidget(this);
}

void MyCaptionEffectItem::setEffect(int index, bool dropDown)
{
    effectIndex = index;
    this->dropDown = dropDown;
    const QPalette palette = this->palette();
    const int w = width();
    const int h = height();

    tileFrame->setGeometry(0, 0, w, h);
    // Inset 1 px so the frame's 1 px border stays visible around the picture.
    tileImage->setGeometry(UiScale::scaled(1), UiScale::scaled(1), w - UiScale::scaled(2),
                           h - UiScale::scaled(2));
    tileMark->setGeometry(w - UiScale::scaled(20), (h - UiScale::scaled(12)) / 2,
                          UiScale::scaled(12), UiScale::scaled(12));

    const QPixmap sprite(IsUILanguageZH() ? QStringLiteral(":/images/subtitle_effect_zh.png")
                                          : QStringLiteral(":/images/subtitle_effect_en.png"));
    // Preset k is the band starting at y 22k: preset 3 is cut from rows 66 to 87.
    MyQtCustom::showPictureOn(
        tileImage, sprite.copy(0, kPieceHeight * index, kPieceWidth, kPieceHeight), palette);

    // A drop-down tile shows its arrow all the time; a menu tile keeps its mark hidden until
    // hovered or pressed.
    if (dropDown) {
        MyQtCustom::showPictureOn(tileMark, QPixmap(QStringLiteral(":/images/arrowdown2.png")),
                                  palette);
        tileMark->show();
    } else {
        MyQtCustom::showPictureOn(tileMark, QPixmap(QStringLiteral(":/images/right-big.png")),
                                  palette);
        tileMark->hide();
    }

    SkinHelper_QSetting *skin = SkinHelper_QSetting::GetInstance();
    tileFrame->setStyleSheet(QStringLiteral("QWidget{border: 1px solid ") +
                             skin->GetSkinValue("main", "linecolor") +
                             QStringLiteral("; border-radius: 0px;background-color:") +
                             skin->GetSkinValue("main", "bgcolor") + QStringLiteral(";}"));
}

void MyCaptionEffectItem::enterEvent(QEvent *event)
{
    QLabel::enterEvent(event);
    if (!dropDown)
        tileMark->show();
}

void MyCaptionEffectItem::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    if (!dropDown)
        tileMark->hide();
}

void MyCaptionEffectItem::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    if (!dropDown)
        tileMark->show();
}

void MyCaptionEffectItem::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (!dropDown)
        tileMark->hide();
    // Like every button here: a left-button release inside the tile.
    if (MyQtCustom::isClickRelease(this, event->button(), event->pos()))
        emit clicked(this);
}
