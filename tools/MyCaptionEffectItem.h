#pragma once

#include <QLabel>

// A small clickable picture of one caption preset of the merge tool. The
// page's tile shows the chosen preset with a drop-down arrow; the preset
// menu holds one tile per preset, each with a mark shown while hovered.
class MyCaptionEffectItem : public QLabel
{
    Q_OBJECT

public:
    explicit MyCaptionEffectItem(QWidget *parent = nullptr);

    // Lays the pictures out from the tile's current size, so the owner sizes
    // the tile first.
    void setEffect(int index, bool dropDown);

    bool dropDown = false;
    int effectIndex = 0;
    QWidget *tileFrame = nullptr;
    QWidget *tileImage = nullptr;
    QWidget *tileMark = nullptr;

signals:
    void clicked(MyCaptionEffectItem *item);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
