#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QVector>
#include <QWidget>

// The waveform of a clip's sound, from a share of the picture's width (the
// clip's offset into its source) to its right end, squeezed into the widget.
// A film's waveform is a picture some 200,000 px wide: it is read on a
// worker thread, kept also at half, quarter ... width, and each paint scales
// only the part it draws from the width nearest the zoom.
class TrackWaveWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TrackWaveWidget(QWidget *parent);

    // Shows the picture at `path` from the share `ratio` of its width on.
    // The file is read in the background when it is new or has changed;
    // meanwhile the widget shows nothing, and it hides when the file cannot
    // be read.
    void showWaveformFile(const QString &path, double ratio);
    // Shows `waveform` at once; hides the widget when there is no picture or
    // no room for one.
    void setWaveform(const QImage &waveform, double ratio);
    bool isLoading() const { return m_loading; }
    // The picture at its full width (premultiplied), null while none is shown.
    QImage waveform() const;
    // The first column of the picture that is shown.
    int firstColumn() const { return m_from; }

    // The picture and its narrower copies, each half as wide as the one before.
    static QVector<QImage> makeLevels(const QImage &waveform);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showLevels(const QVector<QImage> &levels);
    void applyRatio();

    QVector<QImage> m_levels;
    double m_ratio = 0.0;
    int m_from = 0;
    QString m_path;
    QDateTime m_modified;
    bool m_loading = false;
    // Tells a finished read whether it is still the one wanted.
    quint64 m_ticket = 0;
};
