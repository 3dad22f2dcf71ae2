#pragma once

#include "dialogs/FramelessDialog.h"

class QLabel;

// How to reach the support team: an introduction with a link to the answers
// to frequent questions, the mail contact and service hours, and a QR code of
// the contact page.
class ContactUsDialog : public FramelessDialog
{
    Q_OBJECT

public:
    // An empty `faqUrl` links the maker's contact page instead.
    ContactUsDialog(QString faqUrl, QWidget *parent);

    // The maker's contact page, which the QR code holds.
    static QString contactPageUrl();
    static QString supportMailbox() { return "support@velmorin.example"; }

    QString faqUrl() const { return m_faqUrl; }
    QLabel *introLabel() const { return m_introLabel; }
    QLabel *contactLabel() const { return m_contactLabel; }
    QLabel *qrLabel() const { return m_qrLabel; }

public slots:
    void OpenUrl_slots(QString url);
    void closeButton_slots();

private:
    QString m_faqUrl;
    QLabel *m_introLabel = nullptr;
    QLabel *m_contactLabel = nullptr;
    QLabel *m_qrLabel = nullptr;
};
