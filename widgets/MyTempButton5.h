#pragma once

#include "widgets/MyTempButton1.h"

#include <QPixmap>
#include <QRect>

namespace MyQtCustom {

// A colour button with a styled background, a picture label showing one
// part of a state picture per look, and a text label.
class MyTempButton5 : public MyTempButton1
{
    Q_OBJECT

public:
    explicit MyTempButton5(QWidget *parent = nullptr);

    void setMyText(const QString &text);
    // The picture that holds every look; each look shows its rectangle of it.
    void setPicture(const QPixmap &picture);
    void SetnormalPicRect(int x, int y, int w, int h);
    void SethighlightPicRect(int x, int y, int w, int h);
    void SetclickPicRect(int x, int y, int w, int h);
    void SetdisablePicRect(int x, int y, int w, int h);
    // Sheets of the text label and of the background, for normal, hover and
    // disabled.
    void setTextStyleSheets(const QString &normal, const QString &hover, const QString &disabled);
    void setBgStyleSheets(const QString &normal, const QString &hover, const QString &disabled);
    void setEnabled(bool enabled);

    QWidget *backgroundWidget() const { return m_background; }
    QLabel *pictureLabel() const { return m_pictureLabel; }
    QLabel *textLabel() const { return m_textLabel; }

    enum Part { Normal = 0, Highlight = 1, Click = 2, Disable = 3 };

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPart(Part part);
    void setTextSheetIfAny(const QString &sheet);

    QRect m_rects[4];
    QPixmap m_picture;
    QString m_normalTextSheet;
    QString m_hoverTextSheet;
    QString m_disabledTextSheet;
    QString m_normalBgSheet;
    QString m_hoverBgSheet;
    QString m_disabledBgSheet;
    QWidget *m_background = nullptr;
    QLabel *m_pictureLabel = nullptr;
    QLabel *m_textLabel = nullptr;
    QLabel *m_spareLabel = nullptr;
};

} // namespace MyQtCustom
