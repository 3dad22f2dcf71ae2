/*
 * Makes a QLabel act as a four-state button (Normal, Highlight, Click, Disable), each state with a
 * picture path, a crop rectangle and a fallback colour. The mode from SetPicAlignFlags decides in
 * layoutChildren whether the look and the text are drawn on the button itself or on child
 * MyLabels. Every layout ends by redrawing through enableorNotShow. Mouse events switch the look
 * with showLook and emit the button's signals, and all of them are ignored while m_enabled is
 * false.
 */
#include "widgets/MyPushButton.h"

#include "widgets/MyLabel.h"
#include "widgets/PictureBrush.h"

#include <QMouseEvent>
#include <QPixmap>

namespace MyQtCustom {

namespace {
constexpr int kCaptionHeight = 20;
}

MyPushButton::MyPushButton(QWidget *parent) : QLabel(parent)
{
    m_colours[Normal] = QColor(Qt::gray).rgb();
    m_colours[Highlight] = QColor(Qt::lightGray).rgb();
    m_colours[Click] = QColor(Qt::darkGray).rgb();
    m_colours[Disable] = QColor(Qt::gray).rgb();
    setContentsMargins(0, 0, 0, 0);
    setAutoFillBackground(true);
    setAlignment(Qt::AlignCenter);
    QPalette palette = this->palette();
    // This grey brush shows until the first showLook repaints the button.
    palette.setBrush(QPalette::All, QPalette::Window, QColor(174, 174, 174));
    setPalette(palette);
}

void MyPushButton::SetPicture(const QString &normal, const QString &highlight, const QString &click,
                              const QString &disable)
{
    const QString paths[4] = {normal, highlight, click, disable};
    for (int state = 0; state < 4; ++state) {
        m_paths[state] = paths[state];
        if (paths[state].isEmpty())
            continue;
        const QPixmap picture(paths[state]);
        // Loading a picture resets that state's crop to the whole picture, undoing an earlier
        // Set*PicRect; an empty path keeps the state's old rectangle.
        m_rects[state] = QRect(0, 0, picture.width(), picture.height());
    }
    layoutChildren();
}

void MyPushButton::SetnormalPicRect(int x, int y, int w, int h)
{
    // Crop rectangles take effect at the next showLook; call them after SetPicture, which
    // overwrites them.
    m_rects[Normal] = QRect(x, y, w, h);
}

void MyPushButton::SethighlightPicRect(int x, int y, int w, int h)
{
    m_rects[Highlight] = QRect(x, y, w, h);
}

void MyPushButton::SetclickPicRect(int x, int y, int w, int h)
{
    m_rects[Click] = QRect(x, y, w, h);
}

void MyPushButton::SetdisablePicRect(int x, int y, int w, int h)
{
    m_rects[Disable] = QRect(x, y, w, h);
}

void MyPushButton::SetDefaultColor(unsigned int normal, unsigned int highlight, unsigned int click,
                                   unsigned int disable)
{
    // Colours are used only while no highlight picture is set, and nothing is redrawn until the
    // next look change.
    m_colours[Normal] = normal;
    m_colours[Highlight] = highlight;
    m_colours[Click] = click;
    m_colours[Disable] = disable;
}

void MyPushButton::SetPicAlignFlags(int mode)
{
    m_mode = mode;
    layoutChildren();
}

void MyPushButton::ensureLabels()
{
    // Labels are created lazily and kept once made, even when a later mode hides them.
    if (!m_pictureLabel)
        m_pictureLabel = new MyLabel(this);
    if (!m_textLabel)
        m_textLabel = new MyLabel(this);
}

bool MyPushButton::usesLabels() const
{
    return m_labelsInUse && m_pictureLabel;
}

void MyPushButton::layoutChildren()
{
    const int w = width();
    const int h = height();
    switch (m_mode) {
    // Modes 0, 3 and 4 draw everything on the button itself.
    case 0:
    case 3:
    case 4:
        if (m_pictureLabel)
            m_pictureLabel->hide();
        if (m_textLabel)
            m_textLabel->hide();
        m_labelsInUse = false;
        break;
    // Modes 1 and 7 show both labels but leave their geometry to SetTextRect and SetImageRect;
    // mode 1 also makes a hidden label that setEnabled later spreads over the button.
    case 1:
    case 7:
        if (m_mode == 1 && !m_extraLabel) {
            m_extraLabel = new QLabel(this);
            m_extraLabel->hide();
        }
        ensureLabels();
        m_pictureLabel->show();
        m_textLabel->show();
        m_pictureLabel->setAutoFillBackground(true);
        m_labelsInUse = true;
        break;
    case 2:
        ensureLabels();
        // Text takes the left three quarters and the picture the rest: w = 100 gives text 75 wide
        // at x = 0 and a picture 25 wide at x = 75.
        m_textLabel->setGeometry(0, 0, w - w / 4, h);
        m_pictureLabel->setGeometry(w - w / 4, 0, w / 4, h);
        m_pictureLabel->show();
        m_textLabel->show();
        m_labelsInUse = true;
        break;
    case 5:
        ensureLabels();
        // The picture sits above a 20 px caption: h = 80 gives a 60 px picture and the caption at
        // y = 60.
        m_pictureLabel->setGeometry(0, 0, w, h - kCaptionHeight);
        m_textLabel->setGeometry(0, h - kCaptionHeight, w, kCaptionHeight);
        m_textLabel->setText(m_text);
        m_textLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_pictureLabel->show();
        m_textLabel->show();
        m_labelsInUse = true;
        break;
    case 6:
        // The clicked forward is connected only when mode 6 creates the text label itself; the
        // look is still drawn on the button.
        if (!m_textLabel) {
            m_textLabel = new MyLabel(this);
            connect(m_textLabel, &MyLabel::clicked, this, &MyPushButton::clicked);
        }
        if (m_pictureLabel)
            m_pictureLabel->hide();
        m_textLabel->show();
        m_labelsInUse = false;
        break;
    default:
        break;
    }
    enableorNotShow();
}

QWidget *MyPushButton::lookWidget() const
{
    if (usesLabels())
        return m_pictureLabel;
    return const_cast<MyPushButton *>(this);
}

void MyPushButton::showLook(State state)
{
    if (m_paths[Highlight].isEmpty()) {
        // Without a hover picture the button is drawn in plain colours.
        QPalette palette = this->palette();
        // With the constructor's colours, for example, state Click paints dark grey.
        palette.setBrush(QPalette::All, QPalette::Window, QColor::fromRgb(m_colours[state]));
        setPalette(palette);
        setAutoFillBackground(true);
    } else {
        QPixmap picture(m_paths[state]);
        if (!picture.isNull() && m_rects[state].isValid())
            picture = picture.copy(m_rects[state]);
        if (usesLabels()) {
            showPictureOn(m_pictureLabel, picture, m_pictureLabel->palette());
            setAutoFillBackground(false);
        } else {
            showPictureOn(this, picture, palette());
        }
    }
    // In mode 0 the background is not left filled, whatever was drawn above.
    if (m_mode == 0)
        setAutoFillBackground(false);
}

void MyPushButton::setText(const QString &text)
{
    // Layout runs first so that the label this mode needs exists; the text then moves to that
    // label and the button's own text is cleared, so it is not drawn twice.
    layoutChildren();
    QLabel::setText(text);
    if (m_textLabel) {
        m_text = text;
        m_textLabel->setText(text);
        QLabel::setText(QString());
    }
}

void MyPushButton::setTextAlignment(Qt::Alignment alignment)
{
    layoutChildren();
    setAlignment(alignment);
    if (m_textLabel)
        m_textLabel->setAlignment(alignment);
}

void MyPushButton::setTextFont(const QFont &font)
{
    setFont(font);
    if (m_textLabel)
        m_textLabel->setFont(font);
}

void MyPushButton::SetMyFont(const QString &styleSheet)
{
    if (m_textLabel)
        m_textLabel->setStyleSheet(styleSheet);
}

void MyPushButton::setTextStyleSheets(const QString &enabled, const QString &disabled)
{
    // These sheets are applied only at the next setEnabled.
    m_enabledTextSheet = enabled;
    m_disabledTextSheet = disabled;
}

void MyPushButton::SetTextRect(int x, int y, int w, int h)
{
    // Does nothing until a mode has created the label.
    if (!m_textLabel)
        return;
    m_textLabel->setGeometry(x, y, w, h);
    m_textLabel->show();
}

void MyPushButton::SetImageRect(int x, int y, int w, int h)
{
    if (!m_pictureLabel)
        return;
    m_pictureLabel->setGeometry(x, y, w, h);
    m_pictureLabel->show();
    enableorNotShow();
}

void MyPushButton::setGeometry(int x, int y, int w, int h)
{
    // This hides the non-virtual QWidget::setGeometry rather than overriding it, so calls through
    // a QWidget pointer skip the relayout.
    QWidget::setGeometry(x, y, w, h);
    layoutChildren();
}

void MyPushButton::setEnabled(bool enabled)
{
    // Like setGeometry, this hides QWidget::setEnabled; the look and the mouse handlers check
    // m_enabled, not isEnabled().
    QWidget::setEnabled(enabled);
    m_enabled = enabled;
    const QString sheet = enabled ? m_enabledTextSheet : m_disabledTextSheet;
    if (!sheet.isEmpty()) {
        if (m_textLabel)
            m_textLabel->setStyleSheet(sheet);
        if (m_extraLabel) {
            m_extraLabel->setStyleSheet(sheet);
            m_extraLabel->setGeometry(0, 0, width(), height());
            m_extraLabel->show();
        }
    }
    enableorNotShow();
}

void MyPushButton::enableorNotShow()
{
    showLook(m_enabled ? Normal : Disable);
}

// Lets another widget drive the hover look without sending enter events; it is ignored while
// disabled.
void MyPushButton::OtherMouseEnter()
{
    if (m_enabled)
        showLook(Highlight);
}

void MyPushButton::OtherMouseLeave()
{
    if (m_enabled)
        showLook(Normal);
}

void MyPushButton::enterEvent(QEvent *event)
{
    QLabel::enterEvent(event);
    if (!m_enabled)
        return;
    showLook(Highlight);
    emit enterButton();
}

void MyPushButton::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    if (!m_enabled)
        return;
    showLook(Normal);
    emit leaveButton();
}

void MyPushButton::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    if (!m_enabled || event->button() != Qt::LeftButton)
        return;
    showLook(Click);
    emit Pressclicked();
}

void MyPushButton::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (!m_enabled || event->button() != Qt::LeftButton)
        return;
    // The look goes back to Normal, not Highlight, even though the pointer is still over the
    // button.
    showLook(Normal);
    // In mode 6 the text label reports its own clicks as the button's.
    if (m_mode == 6 && m_textLabel && m_textLabel->isVisible() &&
        m_textLabel->geometry().contains(event->pos()))
        return;
    if (isClickRelease(this, event->button(), event->pos()))
        emit clicked();
}

} // namespace MyQtCustom
