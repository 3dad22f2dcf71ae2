/*
 * Builds the preferences window: a check box for the automatic version check and two lists
 * choosing the services for AI subtitle generation and AI translation. The constructor creates the
 * widgets at rough positions, then loadSkinAndContent styles them, fills each list from its entry
 * table and selects the entry matching the stored setting, while placeRow sets each list beside
 * its label's fitted width. Each widget's slot writes its setting as soon as the user acts,
 * storing an entry's value rather than its translated text.
 */
#include "dialogs/PreferencesWidget.h"

#include "skin/SkinHelper_QSetting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLabel>

namespace {

// One list entry: text is the untranslated label, marked for translation, and value is what is
// stored and matched against the stored setting.
struct ServiceEntry
{
    const char *text;
    const char *value;
};

// Entries go into the list in table order, so a list position and a table index always name the
// same entry, which is what lets positionFor's result be passed straight to setCurrentIndex.
const ServiceEntry kGenerateServices[] = {
    {QT_TRANSLATE_NOOP("PreferencesWidget", "Auto"), "Auto"},
    {QT_TRANSLATE_NOOP("PreferencesWidget", "Online-Server1"), "Online-Server1"},
    {QT_TRANSLATE_NOOP("PreferencesWidget", "Online-Server2"), "Online-Server2"},
};

// The third entry is shown shorter than the value it stores, on purpose.
const ServiceEntry kTranslateServices[] = {
    {QT_TRANSLATE_NOOP("PreferencesWidget", "Auto"), "Auto"},
    {QT_TRANSLATE_NOOP("PreferencesWidget", "Online-Server1"), "Online-Server1"},
    {QT_TRANSLATE_NOOP("PreferencesWidget", "Online-Google"), "Online-GoogleServer"},
};

// The first entry whose value the stored text contains, in list order and
// ignoring case; the first entry when none does. A stored value no entry
// offers (such as an offline engine) shows "Auto" and stays in the store.
template <int N> int positionFor(const QString &stored, const ServiceEntry (&entries)[N])
{
    // Order matters because the match is "contains": for a stored "online-server2", "Auto" and
    // "Online-Server1" are not contained and entry 2 is, giving 2; a stored text containing two
    // values picks the earlier entry.
    for (int i = 0; i < N; ++i) {
        if (stored.indexOf(QLatin1String(entries[i].value), 0, Qt::CaseInsensitive) >= 0)
            return i;
    }
    return 0;
}

template <int N> void fillServices(QComboBox *comboBox, const ServiceEntry (&entries)[N])
{
    // Clearing first keeps a repeated fill from doubling the entries.
    comboBox->clear();
    // The value becomes the item's Qt::UserRole data, which the list slots read back to store.
    for (const ServiceEntry &entry : entries)
        comboBox->addItem(QIcon(), PreferencesWidget::tr(entry.text), QString(entry.value));
}

} // namespace

PreferencesWidget::PreferencesWidget(QWidget *parent) : FramelessDialog(parent)
{
    setSettingsWindow(500, 246);

    buildSettingsFrame(40);
    m_autoCheckUpdateBox = new QCheckBox(this);
    // clicked is emitted only for the user's clicks, not by setChecked, so loading the stored
    // state never writes it back.
    connect(m_autoCheckUpdateBox, SIGNAL(clicked(bool)), this, SLOT(autoCheckUpdateBox_slots()));
    m_generateLabel = new QLabel(this);
    m_aiGenSubtitleComboBox = createListBox(this, QSize(10, s(24)));
    // activated, unlike currentIndexChanged, fires only on the user's choice, so setCurrentIndex
    // during loading does not store anything.
    connect(m_aiGenSubtitleComboBox, SIGNAL(activated(int)), this,
            SLOT(aiGenSubtitleComboBox_slots()));
    m_translateLabel = new QLabel(this);
    m_aiTranslateComboBox = createListBox(this, QSize(10, s(24)));
    connect(m_aiTranslateComboBox, SIGNAL(activated(int)), this, SLOT(aiTranslateComboBox_slots()));

    const int W = width();
    // The list positions and widths here are provisional: placeRow later fits each list to its
    // entries and moves it right of its label's fitted text.
    m_autoCheckUpdateBox->setGeometry(s(30), s(75), W - s(65), s(24));
    m_generateLabel->setGeometry(s(30), s(115), s(200), s(24));
    m_aiGenSubtitleComboBox->setGeometry(s(205), s(115), s(60), s(24));
    m_translateLabel->setGeometry(s(30), s(155), s(200), s(24));
    m_aiTranslateComboBox->setGeometry(s(205), s(155), s(60), s(24));

    loadSkinAndContent();
}

void PreferencesWidget::loadSkinAndContent()
{
    SkinHelper_QSetting *skin = SkinHelper_QSetting::GetInstance();
    m_titleLabel->setText(tr("Preference"));

    m_autoCheckUpdateBox->setStyleSheet(skin->GetQCheckBoxQSS(14, 15, "QCheckBox", false));
    m_autoCheckUpdateBox->setText(tr("Auto check new version."));
    // Exactly "TRUE": the key holds what this box wrote, nothing else counts.
    m_autoCheckUpdateBox->setChecked(storedSetting("AutoCheckUpdate", "TRUE") == "TRUE");

    // Filling comes before placeRow so adjustSize fits the list to its longest entry, and before
    // setCurrentIndex so the chosen index exists.
    fillServices(m_aiGenSubtitleComboBox, kGenerateServices);
    placeRow(m_generateLabel, m_aiGenSubtitleComboBox, tr("AI for generate:"));
    m_aiGenSubtitleComboBox->setCurrentIndex(
        positionFor(storedSetting("GenerateAI", "Auto"), kGenerateServices));

    fillServices(m_aiTranslateComboBox, kTranslateServices);
    placeRow(m_translateLabel, m_aiTranslateComboBox, tr("AI for translate:"));
    m_aiTranslateComboBox->setCurrentIndex(
        positionFor(storedSetting("TranslateAI", "Auto"), kTranslateServices));
}

void PreferencesWidget::placeRow(QLabel *label, QComboBox *comboBox, const QString &text)
{
    SkinHelper_QSetting *skin = SkinHelper_QSetting::GetInstance();
    label->setText(text);
    label->setStyleSheet(labelSheet(14, "txtcolor"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The label keeps its x and y but takes its text's width; its height is then reset to the row
    // height.
    label->adjustSize();
    label->setGeometry(label->x(), label->y(), label->width(), s(24));

    // Styling precedes adjustSize so the fitted width follows the styled font.
    comboBox->setStyleSheet(skin->GetQComboBoxQSS(13, 30, 3, 1, 1, 1, 1, "QComboBox"));
    comboBox->adjustSize();
    // The list starts the gap s(10) past the label's right edge, on the same row.
    comboBox->move(label->x() + label->width() + s(10), label->y());
    comboBox->resize(comboBox->width(), s(24));
}

void PreferencesWidget::autoCheckUpdateBox_slots()
{
    // Anything but fully checked stores "FALSE", and the loader reads only "TRUE" as on.
    storeSetting("AutoCheckUpdate",
                 m_autoCheckUpdateBox->checkState() == Qt::Checked ? "TRUE" : "FALSE");
}

void PreferencesWidget::aiGenSubtitleComboBox_slots()
{
    // Storing the value rather than the shown text keeps the setting the same in every interface
    // language.
    storeSetting("GenerateAI", m_aiGenSubtitleComboBox->currentData(Qt::UserRole).toString());
}

void PreferencesWidget::aiTranslateComboBox_slots()
{
    // The value stored for the third entry is "Online-GoogleServer", not its shown text.
    storeSetting("TranslateAI", m_aiTranslateComboBox->currentData(Qt::UserRole).toString());
}
