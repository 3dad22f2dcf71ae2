#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPropertyAnimation;

namespace MyQtCustom {

// A progress panel (title and bar) centred over a dark layer that covers
// the parent, shown and hidden with a zoom from and to the centre.
class LoadingProgressWidget : public QWidget
{
    Q_OBJECT

public:
    LoadingProgressWidget(QWidget *parent, int panelWidth, int panelHeight, int borderWidth);

    void setTitleText(const QString &text);
    // Progress in ten-thousandths.
    void setProgress(int progress);
    void MyShow();
    void MyHide();

    QWidget *panel() const { return m_panel; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QProgressBar *progressBar() const { return m_progressBar; }
    QWidget *darkLayer() const { return m_darkLayer; }
    // The panel's rectangle when fully shown.
    QRect panelRect() const;

private:
    QPropertyAnimation *zoom(const QRect &from, const QRect &to);
    QRect centreSpot() const;

    QWidget *m_darkLayer = nullptr;
    QWidget *m_panel = nullptr;
    QWidget *m_panelBackground = nullptr;
    QLabel *m_titleLabel = nullptr;
    QProgressBar *m_progressBar = nullptr;
    int m_panelWidth = 0;
    int m_panelHeight = 0;
};

} // namespace MyQtCustom
