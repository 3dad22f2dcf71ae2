#pragma once

#include "dialogs/FramelessDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;

// The preferences: whether new versions are looked for automatically and
// which services the AI subtitle and AI translation commands use. Every
// choice is stored the moment the user makes it; there is no OK button.
class PreferencesWidget : public FramelessDialog
{
    Q_OBJECT

public:
    explicit PreferencesWidget(QWidget *parent);

    QCheckBox *autoCheckUpdateBox() const { return m_autoCheckUpdateBox; }
    QComboBox *aiGenSubtitleComboBox() const { return m_aiGenSubtitleComboBox; }
    QComboBox *aiTranslateComboBox() const { return m_aiTranslateComboBox; }

public slots:
    void autoCheckUpdateBox_slots();
    void aiGenSubtitleComboBox_slots();
    void aiTranslateComboBox_slots();

private:
    void loadSkinAndContent();
    // Places one label and its list on a row, the list right of the label.
    void placeRow(QLabel *label, QComboBox *comboBox, const QString &text);

    QCheckBox *m_autoCheckUpdateBox = nullptr;
    QLabel *m_generateLabel = nullptr;
    QComboBox *m_aiGenSubtitleComboBox = nullptr;
    QLabel *m_translateLabel = nullptr;
    QComboBox *m_aiTranslateComboBox = nullptr;
};
