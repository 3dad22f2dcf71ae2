#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>

class QCheckBox;
class QLabel;
class QMovie;

namespace MyQtCustom {
class BgIconButton;
class LabelButton;
} // namespace MyQtCustom

// The program's question and notice box: frameless, translucent,
// application-modal, drawn in the skin's "Dialog" colours, with an optional
// title row and close button, a word-wrapped rich text, an optional icon and
// up to two skinned buttons. information() and warning() run one box and
// return 0 (closed), 1 (first button) or 2 (second button).
//
// The text is rich text: pass any outside text (file names, helper output,
// server messages, subtitle text) through escapeOutsideText() first. Links
// in it open in the browser only for http and https.
// Tests answer these boxes with MyQtCustom::ModalResponder.
class MyQMessageBox : public QDialog
{
    Q_OBJECT

public:
    MyQMessageBox(int width, int height, QWidget *parent = nullptr);
    ~MyQMessageBox() override;

    void setTitle(const QString &title, const QString &styleSheet);
    // Sets (or replaces) the message; sizes the box's height to it.
    void setText(const QString &text, const QPixmap &icon, const QString &styleSheet);
    void setWaitText(const QString &text, const QString &styleSheet);
    void setButtons(const QString &first, const QString &second, const QString &third = QString(),
                    const QString &fourth = QString(), const QString &fifth = QString(),
                    const QString &sixth = QString());
    void setDonotShowAgain(bool checked);

    static int information(const QString &title, const QString &text, const QString &first,
                           const QString &second, const QPixmap &icon = QPixmap());
    // 0 ok1, 1 ok2, 2 no1 from the resources; any other number: no icon.
    static int information(const QString &title, const QString &text, const QString &first,
                           const QString &second, int icon);
    static int warning(const QString &title, const QString &text, const QString &first,
                       const QString &second, const QPixmap &icon = QPixmap());
    static int warning(const QString &title, const QString &text, const QString &first,
                       const QString &second, int icon);

    // HTML-escapes text that comes from outside the program.
    static QString escapeOutsideText(const QString &text);
    // escapeOutsideText(), and the text may wrap after each slash: the paths
    // of files named by a digest have no space to wrap at, and the box would
    // cut them off.
    static QString escapeWrappingPaths(const QString &text);
    // The icon of the numbered form; null for a number without icon.
    static QPixmap iconByNumber(int icon);
    // Whether a link may be handed to the browser (http and https only).
    static bool isOpenableLink(const QUrl &url);

    int result() const { return m_result; }
    bool donotShowAgain() const { return m_donotShowAgain; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *textLabel() const { return m_textLabel; }
    QLabel *iconLabel() const { return m_iconLabel; }
    MyQtCustom::LabelButton *firstButton() const { return m_firstButton; }
    MyQtCustom::LabelButton *secondButton() const { return m_secondButton; }
    MyQtCustom::BgIconButton *closeButton() const { return m_closeButton; }
    QWidget *titleLine() const { return m_titleLine; }
    QCheckBox *donotShowAgainCheckBox() const { return m_donotShowAgainCheckBox; }

public slots:
    void closeButton_slots();
    void OKButton_slots();
    void CancelButton_slots();
    void OpenUrl_slots(const QString &link);
    void donotshowagain_slots();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    static int run(const QString &title, const QString &text, const QString &first,
                   const QString &second, const QPixmap &icon);
    void finish(int result);
    void placeMessage(const QString &text, const QString &styleSheet, bool withIcon);
    MyQtCustom::LabelButton *makeButton(const QString &text, const QString &section);

    int m_result = 0;
    bool m_donotShowAgain = false;
    QWidget *m_bgWidget = nullptr;
    QWidget *m_titleLine = nullptr;
    MyQtCustom::BgIconButton *m_closeButton = nullptr;
    QLabel *m_titleLabel = nullptr;
    QMovie *m_waitMovie = nullptr;
    QCheckBox *m_donotShowAgainCheckBox = nullptr;
    bool m_dragging = false;
    int m_dragAnchorX = 0;
    int m_dragAnchorY = 0;

    QLabel *m_textLabel = nullptr;
    QLabel *m_iconLabel = nullptr;
    MyQtCustom::LabelButton *m_firstButton = nullptr;
    MyQtCustom::LabelButton *m_secondButton = nullptr;
};
