#pragma once

#include "dialogs/FramelessDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The proxy record: whether a proxy is used, its type, server and port. Every
// edit is stored the moment the user makes it; there is no OK button.
class ProxySettingWidget : public FramelessDialog
{
    Q_OBJECT

public:
    explicit ProxySettingWidget(QWidget *parent);

    QCheckBox *enabledCheckBox() const { return m_enabledCheckBox; }
    QComboBox *protocalComboBox() const { return m_protocalComboBox; }
    QLineEdit *serverLineEdit() const { return m_serverLineEdit; }
    QLineEdit *portLineEdit() const { return m_portLineEdit; }

public slots:
    void protocalComboBox_currentIndexChanged_slots();
    void enabledCheckBox_slots();
    void serverLineEdit_textChanged_slots(QString);
    void portLineEdit_textChanged_slots(QString);
    void autoReadProxy_slots();

private:
    void loadSkinAndContent();
    // Shows the stored server, port and type in the fields.
    void restoreStoredProxy();
    void setInputsEnabled(bool enabled);

    QCheckBox *m_enabledCheckBox = nullptr;
    QLabel *m_noteLabel = nullptr;
    QComboBox *m_protocalComboBox = nullptr;
    QLineEdit *m_serverLineEdit = nullptr;
    QLineEdit *m_portLineEdit = nullptr;
};
