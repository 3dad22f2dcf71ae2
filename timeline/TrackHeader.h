#pragma once

#include <QWidget>

class QLabel;
class TrackLine;

// The cell left of a track row: it names the track type and is the handle by
// which the user drags the row up or down (the panel runs that drag).
class TrackHeader : public QWidget
{
    Q_OBJECT

public:
    TrackHeader(int type, QWidget *parent);

    void setType(int type);
    void updateLayout();
    // The engine list id of the owning line's list, -1 without one.
    int getListID() const;

    QLabel *titleLabel() const { return m_titleLabel; }

    TrackLine *trackLine = nullptr;
    int pressY = 0;

signals:
    void press_clicked(TrackHeader *header);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *m_bgWidget = nullptr;
    QLabel *m_titleLabel = nullptr;
};
