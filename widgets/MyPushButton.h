#pragma once

#include <QLabel>
#include <QRect>
#include <QString>

namespace MyQtCustom {
class MyLabel;

// A label button with four state pictures (normal, highlight, click,
// disable), each cut from its file by a rectangle, or four plain colours
// when it has no highlight picture; a layout mode places an optional
// picture label and text label inside it.
class MyPushButton : public QLabel
{
    Q_OBJECT

public:
    explicit MyPushButton(QWidget *parent = nullptr);

    void SetPicture(const QString &normal, const QString &highlight, const QString &click,
                    const QString &disable);
    void SetnormalPicRect(int x, int y, int w, int h);
    void SethighlightPicRect(int x, int y, int w, int h);
    void SetclickPicRect(int x, int y, int w, int h);
    void SetdisablePicRect(int x, int y, int w, int h);
    void SetDefaultColor(unsigned int normal, unsigned int highlight, unsigned int click,
                         unsigned int disable);
    void SetPicAlignFlags(int mode);

    void setText(const QString &text);
    void setTextAlignment(Qt::Alignment alignment);
    void setTextFont(const QFont &font);
    void SetMyFont(const QString &styleSheet);
    // The text label's sheets for the enabled and the disabled button.
    void setTextStyleSheets(const QString &enabled, const QString &disabled);
    void SetTextRect(int x, int y, int w, int h);
    void SetImageRect(int x, int y, int w, int h);
    void setGeometry(int x, int y, int w, int h);
    void setEnabled(bool enabled);
    void enableorNotShow();
    // Hover handling without an event: the look changes, no signal.
    void OtherMouseEnter();
    void OtherMouseLeave();

    bool isButtonEnabled() const { return m_enabled; }
    int layoutMode() const { return m_mode; }
    QRect pictureRect(int state) const { return m_rects[state]; }
    MyLabel *pictureLabel() const { return m_pictureLabel; }
    MyLabel *textLabel() const { return m_textLabel; }
    QLabel *extraLabel() const { return m_extraLabel; }
    // The widget that shows the state picture or colour now.
    QWidget *lookWidget() const;

    enum State { Normal = 0, Highlight = 1, Click = 2, Disable = 3 };

signals:
    void clicked();
    void Pressclicked();
    void enterButton();
    void leaveButton();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void layoutChildren();
    void showLook(State state);
    bool usesLabels() const;
    void ensureLabels();

    QString m_paths[4];
    bool m_enabled = true;
    QRect m_rects[4];
    unsigned int m_colours[4];
    int m_mode = 3;
    QLabel *m_extraLabel = nullptr;
    MyLabel *m_pictureLabel = nullptr;
    MyLabel *m_textLabel = nullptr;
    bool m_labelsInUse = false;
    QString m_text;
    QString m_enabledTextSheet;
    QString m_disabledTextSheet;
};

} // namespace MyQtCustom
