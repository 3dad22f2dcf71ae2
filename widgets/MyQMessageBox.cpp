/*
 * Builds and runs the skinned message box. The constructor makes only the frame: background, title
 * line, close button and a hidden checkbox. setTitle, setText or setWaitText, setButtons and
 * setDonotShowAgain then fill it in, in that order. placeMessage reads m_titleLabel and resizes
 * the box's height to the text, and the button row and checkbox are placed from that height. run()
 * drives one box from start to end and returns m_result, which finish() stores from the slots: 0
 * for the close button, 1 and 2 for the others.
 */
#include "widgets/MyQMessageBox.h"

#include "common/QCommonUtils.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "widgets/BgIconButton.h"
#include "widgets/DialogFrame.h"
#include "widgets/LabelButton.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPalette>
#include <QUrl>

using MyQtCustom::DialogFrame;
using MyQtCustom::LabelButton;

namespace {
// Passes a design size through UiScale::scaled. Every pixel size in this file goes through it,
// except the one-pixel title line and the drag jump limit.
int s(int n)
{
    return MyQtCustom::UiScale::scaled(n);
}

// Reads one key from the skin's "Dialog" section; this file uses it for the line and text colours.
QString dialogSkin(const QString &key)
{
    return SkinHelper_QSetting::GetInstance()->GetSkinValue("Dialog", key);
}
} // namespace

// The title line sits at the bottom of a 48-unit title strip and takes the width the box has at
// construction. A later resize does not move or widen it.
MyQMessageBox::MyQMessageBox(int width, int height, QWidget *parent) : QDialog(parent)
{
    DialogFrame::setDialogWindow(this, width, height);
    m_bgWidget = DialogFrame::createBackground(this);

    m_titleLine = new QWidget(this);
    m_titleLine->setGeometry(0, s(48), this->width(), 1);
    QPalette linePalette = m_titleLine->palette();
    linePalette.setBrush(QPalette::All, QPalette::Window, QColor(dialogSkin("linecolor")));
    m_titleLine->setPalette(linePalette);
    m_titleLine->setAutoFillBackground(true);

    m_closeButton = DialogFrame::createCloseButton(this);
    connect(m_closeButton, SIGNAL(clicked()), this, SLOT(closeButton_slots()));

    m_donotShowAgainCheckBox = new QCheckBox(this);
    connect(m_donotShowAgainCheckBox, SIGNAL(clicked(bool)), this, SLOT(donotshowagain_slots()));
    m_donotShowAgainCheckBox->hide();

    // Stops the wait animation whenever the dialog finishes, also on ways of ending that do not
    // pass through finish().
    connect(this, &QDialog::finished, this, [this] {
        if (m_waitMovie)
            m_waitMovie->stop();
    });
}

MyQMessageBox::~MyQMessageBox() = default;

// The label is created once; later calls only restyle and retext it. An empty styleSheet falls
// back to a 14-unit font in the skin's txtcolor. Call it before setText, because placeMessage
// reserves the title strip only when this label exists.
void MyQMessageBox::setTitle(const QString &title, const QString &styleSheet)
{
    if (!m_titleLabel)
        m_titleLabel = new QLabel(this);
    m_titleLabel->setGeometry(s(30), s(4), width() - s(60), s(40));
    m_titleLabel->setStyleSheet(!styleSheet.isEmpty()
                                    ? styleSheet
                                    : "QLabel{font-size:" + QString::number(s(14)) +
                                          "px;color:" + dialogSkin("txtcolor") + ";}");
    m_titleLabel->setText(title);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->show();
}

// Finds the wrapped text height with adjustSize and then asks for a box height of top + textHeight
// + 120 units. Example at scale 1, with a title and 40 px of text: top is 60 and the requested
// height is 220. With H at 220, labelHeight is 220 − 24 − 60 − 60 = 76, so the text fills a 76 px
// band and leaves the space below for buttons.
void MyQMessageBox::placeMessage(const QString &text, const QString &styleSheet, bool withIcon)
{
    // A second message replaces the first.
    delete m_textLabel;
    // The icon and the wait movie belong to the old message, so they go as well. setText and
    // setWaitText make a new icon after this returns.
    delete m_iconLabel;
    m_iconLabel = nullptr;
    if (m_waitMovie) {
        m_waitMovie->stop();
        delete m_waitMovie;
        m_waitMovie = nullptr;
    }

    // Anchors in the text reach OpenUrl_slots, which checks the scheme, instead of being opened
    // directly.
    m_textLabel = new QLabel(this);
    connect(m_textLabel, SIGNAL(linkActivated(QString)), this, SLOT(OpenUrl_slots(QString)));
    m_textLabel->setStyleSheet(!styleSheet.isEmpty()
                                   ? styleSheet
                                   : "QLabel{font-size:" + QString::number(s(14)) +
                                         "px;color:" + dialogSkin("txtcolor1") + ";}");
    const int W = width();
    m_textLabel->setMaximumWidth(W - s(60));
    // Gives the label its text-only width, so the adjustSize below measures the wrapped height at
    // that width.
    m_textLabel->setGeometry(0, 0, W - s(60), s(120));
    // Rich text always: escaped outside text holds entities but no tags, and
    // would otherwise show as typed, "&quot;" and all.
    m_textLabel->setTextFormat(Qt::RichText);
    m_textLabel->setText(text);
    m_textLabel->setWordWrap(true);
    m_textLabel->show();
    m_textLabel->adjustSize();
    const int textHeight = m_textLabel->height();

    const int top = s(12) + (m_titleLabel ? s(48) : 0);
    // A titled box keeps 24 more units free at the bottom, and setButtons places its row with the
    // same offset.
    const int bottom = m_titleLabel ? s(24) : 0;
    resize(W, top + textHeight + 2 * s(60));
    const int H = height();
    m_bgWidget->setGeometry(0, 0, W, H - 1);

    const int labelHeight = H - bottom - s(60) - top;
    // Without an icon the text keeps 30 units from each side and is centred. With one, it starts
    // at 90 units, which leaves a 60-unit column for the icon at x 30.
    if (!withIcon) {
        m_textLabel->setMaximumWidth(W - s(60));
        m_textLabel->setGeometry(s(30), top, W - s(60), labelHeight);
        m_textLabel->setAlignment(Qt::AlignCenter);
        return;
    }
    m_textLabel->setMaximumWidth(W - s(120));
    m_textLabel->setGeometry(s(90), top, W - s(120), labelHeight);
    m_textLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// Tells placeMessage whether to reserve the icon column, then centres the icon on the text label.
// Example: a label at y 60, 76 high, with side 48 puts the icon at 60 + 14 = 74. The pixmap is
// painted as the label's window brush and stretched to a square without keeping its aspect ratio.
void MyQMessageBox::setText(const QString &text, const QPixmap &icon, const QString &styleSheet)
{
    placeMessage(text, styleSheet, !icon.isNull());
    if (icon.isNull())
        return;
    const int side = s(48);
    m_iconLabel = new QLabel(this);
    m_iconLabel->setGeometry(s(30), m_textLabel->y() + (m_textLabel->height() - side) / 2, side,
                             side);
    QPalette palette = m_iconLabel->palette();
    palette.setBrush(
        QPalette::All, QPalette::Window,
        QBrush(icon.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    m_iconLabel->setPalette(palette);
    m_iconLabel->setAutoFillBackground(true);
    m_iconLabel->show();
}

// Always reserves the icon column and puts a 16-unit loading animation there, centred on the text
// like setText's icon. The movie is parented to the box and is stopped by finish, by the finished
// signal or by the next message.
void MyQMessageBox::setWaitText(const QString &text, const QString &styleSheet)
{
    placeMessage(text, styleSheet, true);
    const int side = s(16);
    m_iconLabel = new QLabel(this);
    m_iconLabel->setGeometry(s(30), m_textLabel->y() + (m_textLabel->height() - side) / 2, side,
                             side);
    m_waitMovie = new QMovie(":/images/login/loading.gif", QByteArray(), this);
    m_waitMovie->setScaledSize(QSize(side, side));
    m_iconLabel->setMovie(m_waitMovie);
    m_iconLabel->show();
    m_waitMovie->start();
}

// Uses only the first two texts and passes OKButton_slots and CancelButton_slots to
// replaceButtons. The row is placed from height(), so call this after setText has sized the box.
void MyQMessageBox::setButtons(const QString &first, const QString &second, const QString &,
                               const QString &, const QString &, const QString &)
{
    DialogFrame::replaceButtons(this, m_firstButton, m_secondButton, first, second,
                                SLOT(OKButton_slots()), SLOT(CancelButton_slots()));
    const int bottom = m_titleLabel ? s(24) : 0;
    DialogFrame::placeButtons(width(), height() - bottom - s(54), m_firstButton, m_secondButton);
}

// Places the checkbox 34 units above the bottom edge, so the box needs its final height first. The
// stored flag is seeded here and then follows each click.
void MyQMessageBox::setDonotShowAgain(bool checked)
{
    m_donotShowAgainCheckBox->setGeometry(s(40), height() - s(34), width() - s(80), s(24));
    m_donotShowAgainCheckBox->setStyleSheet(
        SkinHelper_QSetting::GetInstance()->GetQCheckBoxQSS(13, 15, "QCheckBox", false));
    m_donotShowAgainCheckBox->setText(tr("Do not show again"));
    m_donotShowAgainCheckBox->setChecked(checked);
    m_donotShowAgain = checked;
    m_donotShowAgainCheckBox->show();
}

// toHtmlEscaped turns <, >, & and double quotes into entities, so the rich-text label shows them
// as typed.
QString MyQMessageBox::escapeOutsideText(const QString &text)
{
    return text.toHtmlEscaped();
}

// Escapes first and then adds the &#8203; entity after each slash to give a wrap point. Escaping
// afterwards would turn the entity's ampersand into text. Example: "a/b" becomes "a/&#8203;b".
QString MyQMessageBox::escapeWrappingPaths(const QString &text)
{
    return escapeOutsideText(text).replace(QLatin1Char('/'), QStringLiteral("/&#8203;"));
}

QPixmap MyQMessageBox::iconByNumber(int icon)
{
    switch (icon) {
    case 0:
        return QPixmap(":/images/login/ok1.png");
    case 1:
        return QPixmap(":/images/login/ok2.png");
    case 2:
        return QPixmap(":/images/login/no1.png");
    default:
        return QPixmap();
    }
}

// The scheme is compared without case, and a host is required, so a relative link or one with only
// a scheme is refused.
bool MyQMessageBox::isOpenableLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == "http" || scheme == "https");
}

// Builds a box without a parent at 480 by 252 units. An empty title skips setTitle, which also
// leaves no title strip in the layout, and hides the close button and title line. With no button
// texts, no button row is made. The result is read before deleteLater, which defers the deletion
// to the event loop.
int MyQMessageBox::run(const QString &title, const QString &text, const QString &first,
                       const QString &second, const QPixmap &icon)
{
    auto *box = new MyQMessageBox(s(480), s(252), nullptr);
    if (title.isEmpty()) {
        box->m_closeButton->hide();
        box->m_titleLine->hide();
    } else {
        box->setTitle(title, QString());
    }
    box->setText(text, icon, QString());
    if (!first.isEmpty() || !second.isEmpty())
        box->setButtons(first, second);
    MyQtCustom::QCommonUtils::moveDialogToCenter(box, nullptr);
    box->exec();
    const int result = box->m_result;
    box->deleteLater();
    return result;
}

// information and warning differ only in name; each forwards to run.
int MyQMessageBox::information(const QString &title, const QString &text, const QString &first,
                               const QString &second, const QPixmap &icon)
{
    return run(title, text, first, second, icon);
}

// Maps the number with iconByNumber. An unknown number gives a null pixmap and so the layout
// without an icon.
int MyQMessageBox::information(const QString &title, const QString &text, const QString &first,
                               const QString &second, int icon)
{
    return run(title, text, first, second, iconByNumber(icon));
}

int MyQMessageBox::warning(const QString &title, const QString &text, const QString &first,
                           const QString &second, const QPixmap &icon)
{
    return run(title, text, first, second, icon);
}

int MyQMessageBox::warning(const QString &title, const QString &text, const QString &first,
                           const QString &second, int icon)
{
    return run(title, text, first, second, iconByNumber(icon));
}

// Stores the result before close(), so run reads it once exec returns.
void MyQMessageBox::finish(int result)
{
    m_result = result;
    if (m_waitMovie)
        m_waitMovie->stop();
    close();
}

// Result 0 is also m_result's starting value, so a box ended some other way reads like a close.
void MyQMessageBox::closeButton_slots()
{
    finish(0);
}

void MyQMessageBox::OKButton_slots()
{
    finish(1);
}

void MyQMessageBox::CancelButton_slots()
{
    finish(2);
}

// Parses the link in tolerant mode and logs any link that isOpenableLink refuses instead of
// opening it.
void MyQMessageBox::OpenUrl_slots(const QString &link)
{
    const QUrl url(link, QUrl::TolerantMode);
    if (!isOpenableLink(url)) {
        qWarning("Message box: not opening link \"%s\" (only http and https open)",
                 qPrintable(link));
        return;
    }
    QDesktopServices::openUrl(url);
}

// Reads checkState rather than the clicked flag, so the stored value matches the box after every
// click.
void MyQMessageBox::donotshowagain_slots()
{
    m_donotShowAgain = m_donotShowAgainCheckBox->checkState() == Qt::Checked;
}

// A press in the top 49 units, which is the title strip plus its line, starts a drag anchored at
// the press point in widget coordinates. A press anywhere else cancels dragging.
void MyQMessageBox::mousePressEvent(QMouseEvent *event)
{
    QDialog::mousePressEvent(event);
    m_dragging = false;
    const QPoint position = event->localPos().toPoint();
    if (position.y() <= s(49)) {
        m_dragging = true;
        m_dragAnchorX = position.x();
        m_dragAnchorY = position.y();
    }
}

void MyQMessageBox::mouseReleaseEvent(QMouseEvent *event)
{
    QDialog::mouseReleaseEvent(event);
    m_dragging = false;
}

// Moves the window by the cursor's distance from the anchor. The anchor stays put because the
// window follows the cursor. Example: anchor (100,20) and cursor at (105,22) move the window by
// (5,2).
void MyQMessageBox::mouseMoveEvent(QMouseEvent *event)
{
    QDialog::mouseMoveEvent(event);
    if (!m_dragging)
        return;
    const QPoint position = event->localPos().toPoint();
    const int dx = position.x() - m_dragAnchorX;
    const int dy = position.y() - m_dragAnchorY;
    if (qAbs(dx) <= 100 && qAbs(dy) <= 100) {
        move(x() + dx, y() + dy);
    } else {
        // A jump this large is not a drag; start again from here.
        m_dragAnchorX = position.x();
        m_dragAnchorY = position.y();
    }
}
