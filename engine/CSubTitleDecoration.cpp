/*
 * Draws a style profile's decoration images onto a frame around a subtitle's text box. The
 * background is stretched into a rectangle chosen by BGHORMode. Front images are scaled from the
 * box height and placed beside the box. FrontHORMode picks left, right or both, and hasImages
 * applies the same choice.
 */
#include "engine/CSubTitleDecoration.h"

#include "engine/ScriptInfo.h"

#include <QPainter>

#include <cstdlib>

namespace VESDKManager {

void CSubTitleDecoration::drawBackground(QImage &frame, const ScriptInfo &info, bool wholeFrame,
                                         const QRect &box)
{
    if (info.BackgroundImage.isNull() || frame.isNull())
        return;
    QRect target;
    // With BGHORMode 0 the background spans the frame width, 20 px above and below the box: box y
    // 600 and height 80 give y 580 and height 120. Otherwise it follows the box shifted by
    // BGHORSpec, so x 100, width 400 and spec 30 give x 110 and width 470.
    if (wholeFrame)
        target = QRect(0, 0, frame.width(), frame.height());
    else if (info.BGHORMode == 0)
        target = QRect(0, box.y() - 20, frame.width(), box.height() + 40);
    else
        target = QRect(box.x() + info.BGHORSpec - 20, box.y() - 20,
                       box.width() + std::abs(info.BGHORSpec) + 40, box.height() + 40);
    if (target.width() <= 0 || target.height() <= 0)
        return;
    const QImage scaled =
        info.BackgroundImage.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&frame);
    painter.drawImage(target.topLeft(), scaled);
}

bool CSubTitleDecoration::hasImages(const ScriptInfo &info)
{
    const int mode = info.FrontHORMode;
    return !info.BackgroundImage.isNull() ||
           ((mode == 0 || mode == 2) && !info.FrontImageL.isNull()) ||
           ((mode == 1 || mode == 2) && !info.FrontImageR.isNull());
}

void CSubTitleDecoration::drawFrontImages(QImage &frame, const ScriptInfo &info, const QRect &box)
{
    if (frame.isNull())
        return;
    const int x = box.x();
    const int y = box.y();
    const int w = box.width();
    const int h = box.height();
    const auto scaledFor = [h](const QImage &image) {
        if (image.isNull() || image.height() <= 0)
            return QImage();
        // Each front image becomes half the box height and keeps its aspect: a box height of 80
        // and a 200x100 image give 80x40.
        const int height = h / 2;
        const int width = image.width() * height / image.height();
        if (width <= 0 || height <= 0)
            return QImage();
        return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    const int mode = info.FrontHORMode;
    const QImage left = (mode == 0 || mode == 2) ? scaledFor(info.FrontImageL) : QImage();
    const QImage right = (mode == 1 || mode == 2) ? scaledFor(info.FrontImageR) : QImage();
    if (left.isNull() && right.isNull())
        return;
    QPainter painter(&frame);
    // Both images are drawn at y + h/4, so a half-height image sits centred on the box; the left
    // image ends h/8 plus FrontHORSpec before the box starts.
    if (!left.isNull())
        painter.drawImage(x - h / 8 - left.width() - info.FrontHORSpec, y + h / 4, left);
    if (!right.isNull())
        painter.drawImage(x + w - h / 4 + info.FrontHORSpec, y + h / 4, right);
}

} // namespace VESDKManager
