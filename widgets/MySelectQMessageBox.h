#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>
#include <QVariant>

class QComboBox;
class QLabel;

namespace MyQtCustom {
class BgIconButton;
class LabelButton;
} // namespace MyQtCustom

// Asks the user to pick one of several texts, each carrying a value, in a
// skinned application-modal dialog with a combo box. SelectInfo returns the
// value picked with the first button, or an invalid value when the user
// declines or closes the dialog. Tests answer it with
// MyQtCustom::ModalResponder.
class MySelectQMessageBox : public QDialog
{
    Q_OBJECT

public:
    // The dialog is always built without parent; the third argument is kept
    // for callers that pass one.
    MySelectQMessageBox(int width, int height, QWidget *unusedParent = nullptr);

    void setTitle(const QString &text, const QString &styleSheet);
    // Lists of different lengths leave the combo box hidden and empty.
    void setItems(const QStringList &texts, const QList<QVariant> &values);
    void setButtons(const QString &first, const QString &second, const QString &third = QString(),
                    const QString &fourth = QString(), const QString &fifth = QString(),
                    const QString &sixth = QString());

    static QVariant SelectInfo(const QString &title, const QStringList &texts,
                               const QList<QVariant> &values, const QString &first,
                               const QString &second);

    QVariant selectedData() const { return m_selectData; }
    QComboBox *comboBox() const { return m_comboBox; }
    QLabel *titleLabel() const { return m_titleLabel; }
    MyQtCustom::LabelButton *firstButton() const { return m_firstButton; }
    MyQtCustom::LabelButton *secondButton() const { return m_secondButton; }
    MyQtCustom::BgIconButton *closeButton() const { return m_closeButton; }

public slots:
    void closeButton_slots();
    void okButton_slots();

private:
    QVariant m_selectData;
    QList<QVariant> m_datas;
    QWidget *m_bgWidget = nullptr;
    MyQtCustom::BgIconButton *m_closeButton = nullptr;
    QLabel *m_titleLabel = nullptr;
    QComboBox *m_comboBox = nullptr;
    MyQtCustom::LabelButton *m_firstButton = nullptr;
    MyQtCustom::LabelButton *m_secondButton = nullptr;
};
