/*
 * Builds the proxy window: an on/off box, a type list holding HTTP, HTTPS and SOCKS5 at positions
 * 0 to 2, server and port fields and a note. loadSkinAndContent styles the widgets, shows the
 * stored record through restoreStoredProxy and, when the proxy is off, disables and empties the
 * fields. Each edit slot writes its setting at once, the type as its list position in decimal.
 * Switching the box on restores the stored record and, if both fields are then empty,
 * autoReadProxy_slots fills them from the system's proxy and stores it.
 */
#include "dialogs/ProxySettingWidget.h"

#include "common/QCommonUtils.h"
#include "skin/SkinHelper_QSetting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>

using MyQtCustom::QCommonUtils;

namespace {

// The type list position a stored type stands for: out of range is clamped,
// a text that is no number shows the first type.
int typePosition(const QString &stored)
{
    // E.g. "7" gives 2 and "-1" gives 0, while "" or "http" fail toInt and give 0; 2 is the last
    // of the three list positions.
    bool ok = false;
    const int position = stored.toInt(&ok, 10);
    return ok ? qBound(0, position, 2) : 0;
}

} // namespace

ProxySettingWidget::ProxySettingWidget(QWidget *parent) : FramelessDialog(parent)
{
    setSettingsWindow(360, 386);

    buildSettingsFrame(30);
    m_enabledCheckBox = new QCheckBox(this);
    m_noteLabel = new QLabel(this);
    m_protocalComboBox = createListBox(this, QSize(1, s(30)));
    m_serverLineEdit = new QLineEdit(this);
    m_portLineEdit = new QLineEdit(this);

    // activated and textEdited are emitted only for the user's own changes, not for
    // setCurrentIndex, setText or clear, so restoring and emptying the fields never rewrite the
    // store.
    connect(m_protocalComboBox, SIGNAL(activated(int)), this,
            SLOT(protocalComboBox_currentIndexChanged_slots()));
    connect(m_enabledCheckBox, SIGNAL(clicked(bool)), this, SLOT(enabledCheckBox_slots()));
    connect(m_serverLineEdit, SIGNAL(textEdited(QString)), this,
            SLOT(serverLineEdit_textChanged_slots(QString)));
    connect(m_portLineEdit, SIGNAL(textEdited(QString)), this,
            SLOT(portLineEdit_textChanged_slots(QString)));

    const int W = width();
    m_enabledCheckBox->setGeometry(s(30), s(75), s(300), s(30));
    m_noteLabel->setGeometry(s(30), s(280), W - s(60), s(80));
    m_protocalComboBox->setGeometry(s(30), s(120), s(300), s(30));
    m_serverLineEdit->setGeometry(s(30), s(165), s(300), s(30));
    m_portLineEdit->setGeometry(s(30), s(210), s(300), s(30));

    loadSkinAndContent();
}

void ProxySettingWidget::loadSkinAndContent()
{
    SkinHelper_QSetting *skin = SkinHelper_QSetting::GetInstance();
    m_titleLabel->setText(tr("Proxy Settings"));
    m_enabledCheckBox->setStyleSheet(skin->GetQCheckBoxQSS(14, 15, "QCheckBox", false));
    m_enabledCheckBox->setText(tr("Enabled proxy."));

    m_noteLabel->setStyleSheet(labelSheet(12, "txtcolor1"));
    m_noteLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_noteLabel->setText(tr("Note: Please configure the proxy information provided by the VPN "
                            "software here. If you do not have it or do not know how to set it "
                            "up, please leave it unchecked."));
    m_noteLabel->setWordWrap(true);

    m_protocalComboBox->setStyleSheet(skin->GetQComboBoxQSS(14, 30, 3, 1, 1, 1, 1, "QComboBox"));
    const QString fieldSheet = skin->GetQLineEditQSS(14, 1, 3, "QLineEdit");
    m_serverLineEdit->setStyleSheet(fieldSheet);
    m_portLineEdit->setStyleSheet(fieldSheet);
    m_serverLineEdit->setPlaceholderText(tr("Server"));
    m_portLineEdit->setPlaceholderText(tr("Port"));

    // The order must stay HTTP, HTTPS, SOCKS5: stored types are these positions, typePosition
    // clamps to 2, and autoReadProxy_slots uses 1 for HTTPS and 2 for SOCKS.
    m_protocalComboBox->clear();
    const QIcon arrow(":/images/arrowtest.png");
    m_protocalComboBox->addItem(arrow, tr("HTTP"));
    m_protocalComboBox->addItem(arrow, tr("HTTPS"));
    m_protocalComboBox->addItem(arrow, tr("SOCKS5"));

    // The stored record is shown first; when the proxy is off the fields are then emptied below,
    // which leaves the store untouched.
    restoreStoredProxy();
    // Exactly "1": anything else, "TRUE" included, is off.
    const bool enabled = storedSetting("Proxy_enabled", "0") == "1";
    m_enabledCheckBox->setCheckState(enabled ? Qt::Checked : Qt::Unchecked);
    setInputsEnabled(enabled);
    if (!enabled) {
        // Only the fields are emptied; the store keeps the proxy for later.
        m_serverLineEdit->clear();
        m_portLineEdit->clear();
    }
}

void ProxySettingWidget::restoreStoredProxy()
{
    m_serverLineEdit->setText(storedSetting("Proxy_server", QString()));
    m_portLineEdit->setText(storedSetting("Proxy_port", QString()));
    // A missing type reads as "0", the HTTP entry.
    m_protocalComboBox->setCurrentIndex(typePosition(storedSetting("Proxy_protocal", "0")));
}

void ProxySettingWidget::setInputsEnabled(bool enabled)
{
    // The on/off box itself stays enabled so the proxy can be switched back on.
    m_protocalComboBox->setEnabled(enabled);
    m_serverLineEdit->setEnabled(enabled);
    m_portLineEdit->setEnabled(enabled);
}

void ProxySettingWidget::protocalComboBox_currentIndexChanged_slots()
{
    storeSetting("Proxy_protocal", QString::number(m_protocalComboBox->currentIndex()));
}

void ProxySettingWidget::enabledCheckBox_slots()
{
    // Any state but Checked counts as off.
    if (m_enabledCheckBox->checkState() != Qt::Checked) {
        storeSetting("Proxy_enabled", "0");
        setInputsEnabled(false);
        // Emptying the fields emits no textEdited, so the stored server and port survive.
        m_serverLineEdit->clear();
        m_portLineEdit->clear();
        return;
    }
    storeSetting("Proxy_enabled", "1");
    setInputsEnabled(true);
    // Switching back on brings the stored proxy back rather than losing it.
    restoreStoredProxy();
    // Called after restoring, so the system's proxy is taken only when the store held neither a
    // server nor a port.
    autoReadProxy_slots();
}

void ProxySettingWidget::serverLineEdit_textChanged_slots(QString)
{
    // The current text is stored, so an emptied field stores an empty server.
    storeSetting("Proxy_server", m_serverLineEdit->text());
}

void ProxySettingWidget::portLineEdit_textChanged_slots(QString)
{
    storeSetting("Proxy_port", m_portLineEdit->text());
}

void ProxySettingWidget::autoReadProxy_slots()
{
    // The system's proxy only fills an empty record, and only when the
    // system names one.
    if (!m_serverLineEdit->text().isEmpty() || !m_portLineEdit->text().isEmpty())
        return;
    // The helper fills these three as out-parameters.
    QString type;
    QString server;
    QString port;
    // When the system reports no proxy, nothing is changed or stored.
    if (!QCommonUtils::GetSystemProxyConfig(type, server, port))
        return;
    // HTTPS is tested before SOCKS, and any other type, such as "http", stays at position 0.
    int position = 0;
    if (type.contains("HTTPS", Qt::CaseInsensitive))
        position = 1;
    else if (type.contains("SOCKS", Qt::CaseInsensitive))
        position = 2;
    m_serverLineEdit->setText(server);
    m_portLineEdit->setText(port);
    m_protocalComboBox->setCurrentIndex(position);
    // setText and setCurrentIndex emit neither textEdited nor activated, so the three slots are
    // called by hand to store the system's values.
    portLineEdit_textChanged_slots(port);
    serverLineEdit_textChanged_slots(server);
    protocalComboBox_currentIndexChanged_slots();
}
