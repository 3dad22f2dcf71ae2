#pragma once

#include <QPalette>
#include <QPixmap>
#include <QWidget>

namespace MyQtCustom {

// Shows `picture` stretched over `target` as its window brush, starting from
// `palette` (the owning button's palette). A null picture clears the area.
inline void showPictureOn(QWidget *target, const QPixmap &picture, QPalette palette)
{
    QBrush brush(Qt::transparent);
    if (!picture.isNull() && target->width() > 0 && target->height() > 0) {
        brush =
            QBrush(picture.scaled(target->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    palette.setBrush(QPalette::All, QPalette::Window, brush);
    target->setPalette(palette);
    target->setAutoFillBackground(true);
}

// The picture turned by `degrees` about the Z axis, as the icon buttons rotate.
inline QPixmap rotatedPicture(const QPixmap &picture, int degrees)
{
    if (picture.isNull())
        return picture;
    QTransform transform;
    transform.rotate(degrees, Qt::ZAxis);
    return picture.transformed(transform, Qt::FastTransformation);
}

// A click is a left-button release inside the widget that took the press.
inline bool isClickRelease(const QWidget *widget, Qt::MouseButton button, const QPoint &position)
{
    return button == Qt::LeftButton && widget->rect().contains(position);
}

} // namespace MyQtCustom
