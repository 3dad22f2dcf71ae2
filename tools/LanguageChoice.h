#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QComboBox;
class QLabel;

// The target-language choice that several tool pages put at the top right
// of their list area: a label and a combo box of languages and their codes.
class LanguageChoice
{
public:
    // Styles and places the pair 12 pixels from the area's right edge and
    // fills the combo box with (display name, code) entries, the first one
    // current.
    static void setUp(QComboBox *comboBox, QLabel *label, int areaWidth,
                      const QList<QPair<QString, QString>> &entries, const QString &labelText);
    static void prepare(QComboBox *comboBox);
};
