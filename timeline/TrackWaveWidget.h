#pragma once

#include <QImage>
#include <QWidget>

// The waveform of a clip's sound, from a share of the picture's width (the
// clip's offset into its source) to its right end, squeezed into the widget.
// A film's waveform is far wider than any screen, so each paint scales only
// the part it draws.
class TrackWaveWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TrackWaveWidget(QWidget *parent);

    // Shows the waveform from the share `ratio` of its width on; hides the
    // widget when there is no picture or no room for one.
    void setWaveform(const QImage &waveform, double ratio);
    const QImage &waveform() const { return m_waveform; }
    // The first column of the picture that is shown.
    int firstColumn() const { return m_from; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_waveform;
    int m_from = 0;
};
