#pragma once

#include <QImage>
#include <QWidget>

// The player's frame view: paints the last frame handed to it, scaled to the
// view. The frame is copied in, since the renderer reuses its buffer.
class RenderVideo4QWidget : public QWidget
{
    Q_OBJECT

public:
    explicit RenderVideo4QWidget(QWidget *parent);

    // `data` holds w x h pixels of 32 bits (0xAARRGGBB words), w x 4 bytes a line.
    void setFrameData(const uchar *data, int w, int h);
    void resizeRender(int w, int h);
    // Sizes the view to w x h at its parent's corner; always true.
    bool initRender(int w, int h);
    // RGBA <-> BGRA in place for w x h pixels of 4 bytes.
    static void swapRedBlue(uchar *data, int w, int h);
    QImage frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_frame;
};
