/*
 * Shows the support contact dialog at a fixed size, with a 45-pixel drag band. It holds a title,
 * an introduction whose link goes to the given answers page (or the contact page when none is
 * given), the mail, messaging and service-hours text, and a QR code of the contact page. Links
 * clicked in the introduction pass through OpenUrl_slots, which opens only those that
 * MyQMessageBox::isOpenableLink accepts.
 */
#include "dialogs/ContactUsDialog.h"

#include "common/QCommonUtils.h"
#include "dialogs/QrCodeImage.h"
#include "widgets/DialogFrame.h"
#include "widgets/MyQMessageBox.h"
#include "widgets/PictureBrush.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPixmap>
#include <QUrl>

using MyQtCustom::DialogFrame;
using MyQtCustom::QCommonUtils;

ContactUsDialog::ContactUsDialog(QString faqUrl, QWidget *parent)
    : FramelessDialog(parent, 45), m_faqUrl(faqUrl)
{
    const int W = s(640);
    const int H = s(370);
    DialogFrame::setDialogWindow(this, W, H);
    setFixedSize(W, H);
    // The notice frame is built first, so the labels created below it are stacked above its
    // background.
    buildNoticeFrame(SLOT(closeButton_slots()));

    m_titleLabel = new QLabel(this);
    m_introLabel = new QLabel(this);
    m_contactLabel = new QLabel(this);
    m_qrLabel = new QLabel(this);
    connect(m_introLabel, SIGNAL(linkActivated(QString)), this, SLOT(OpenUrl_slots(QString)));

    m_titleLabel->setGeometry(s(50), 0, W - s(100), s(44));
    m_introLabel->setGeometry(s(45), s(45), W - s(90), s(80));
    m_qrLabel->setGeometry(s(45), s(150), s(160), s(160));
    m_contactLabel->setGeometry(s(240), s(150), W - s(250), s(160));

    m_titleLabel->setStyleSheet("QLabel{font-size:" + QString::number(s(16)) +
                                "px;color:" + dialogSkin("txtcolor") + ";font-weight:600;}");
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setText(tr("Contact us"));
    m_titleLabel->setWordWrap(true);

    // From here on faqUrl() returns the address the link really uses, never an empty string.
    if (m_faqUrl.isEmpty())
        m_faqUrl = contactPageUrl();
    const QString font = QString::number(s(13));
    const QString colour = dialogSkin("txtcolor");
    m_introLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_introLabel->setWordWrap(true);
    // The address is HTML-escaped because it sits inside a quoted href; a quote or angle bracket
    // in it would otherwise end the attribute or the tag.
    m_introLabel->setText(
        "<i style=\"color:" + colour + ";font-size:" + font + "px;font-style:normal;\">" +
        tr("If you encounter any problems while using the software, please contact us!  To save "
           "your time, here are some ") +
        "<a style=\"color:" + colour + ";font-size:" + font + "px;font-style:normal;\" href=\"" +
        m_faqUrl.toHtmlEscaped() + "\"> " + tr("answers to frequently asked questions.") +
        " </a></i>");

    m_contactLabel->setStyleSheet("QLabel{font-size:" + font +
                                  "px;color:" + dialogSkin("txtcolor1") + ";}");
    m_contactLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_contactLabel->setWordWrap(true);
    // Plain text and selectable by mouse, so the mail address can be copied and is never read as
    // markup.
    m_contactLabel->setTextFormat(Qt::PlainText);
    m_contactLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_contactLabel->setText(tr("Email: ") + supportMailbox() + "\n\n\n" +
                            tr("WeChat: Scan the QR code on the left") + "\n\n\n" +
                            tr("Available time: 8:30 - 17:30 from Monday to Friday"));

    // The code is asked for at the label's own width, 160 pixels before scaling, to match the
    // square label.
    const QImage code = QrCodeImage::render(contactPageUrl(), m_qrLabel->width());
    MyQtCustom::showPictureOn(m_qrLabel, QPixmap::fromImage(code), m_qrLabel->palette());
}

QString ContactUsDialog::contactPageUrl()
{
    return QCommonUtils::GetWebServerBaseUrl() + "/contact/";
}

void ContactUsDialog::OpenUrl_slots(QString url)
{
    if (url.isEmpty())
        return;
    const QUrl link(url, QUrl::TolerantMode);
    if (MyQMessageBox::isOpenableLink(link))
        QDesktopServices::openUrl(link);
}

void ContactUsDialog::closeButton_slots()
{
    // Only hides the window; buildNoticeFrame wired the close button to this slot.
    hide();
}
