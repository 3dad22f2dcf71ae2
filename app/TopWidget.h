#pragma once

#include <QStringList>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QTimer;

namespace MyQtCustom {
class BgIconButton;
class BgIconTextButton;
class LabelButton;
class MyLabel;
} // namespace MyQtCustom

// The strip across the top of the main window: program image and title,
// save status, version, the Menu and Export pop-ups and, in the tools mode,
// the five tool tabs.
class TopWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TopWidget(QWidget *parent = nullptr);
    ~TopWidget() override;

    void resetLayout();
    void loadSkin();
    void retranslateUi();
    // Hides or shows the menu, export and window buttons and lays the bar out.
    void setMenuControlsHidden(bool hide);
    // The same without the layout, for a caller whose texts pass follows.
    void showMenuControls(bool show);
    void showToolButtons();
    // Appends the translate targets to `menu`, which owns them.
    void createTranslateMenu(QMenu *menu);

    // The auto-save tick runs while a project is open.
    void startAutoSaveTimer();
    void stopAutoSaveTimer();

    // Builds the "Language" submenu and applies the stored language; once
    // per process.
    void loadLanguageMenu();
    // Applies a language (falling back as InterfaceLanguage::resolve does)
    // and, with retranslate, has the main window retranslate every text.
    void loadLanguage(const QString &code, bool retranslate);
    // Applies the stored language once per process. The main window does it
    // before it makes its widgets: a font or translator set afterwards is
    // sent to every widget there is.
    static void applyStartupLanguage();

    QMenu *mainMenu() const { return m_mainMenu; }
    QMenu *exportMenu() const { return m_exportMenu; }
    QList<MyQtCustom::LabelButton *> toolTabs() const;
    MyQtCustom::BgIconTextButton *menuButton() const { return m_menuButton; }
    MyQtCustom::BgIconTextButton *exportButton() const { return m_exportButton; }
    QLabel *lineLabel() const { return m_lineLabel; }
    MyQtCustom::MyLabel *versionLabel() const { return m_versionLabel; }
    QList<MyQtCustom::BgIconButton *> windowButtons() const;
    QMenu *translateMenu() const { return m_translateMenu; }
    QMenu *languageMenu() const { return m_languageMenu; }
    QLabel *statusLabel() const { return m_statusLabel; }
    QTimer *autoSaveTimer() const { return m_autoSaveTimer; }
    QStringList languageNames() const { return m_languageNames; }
    QStringList languageCodes() const { return m_languageCodes; }

public slots:
    void closeButton_slots();
    void minButton_slots();
    void maxButton_slots();
    void menuButton_slots();
    void exportButton_slots();
    void versionLabel_slots();
    void tools_generateButton_slots();
    void tools_mergeButton_slots();
    void tools_translateButton_slots();
    void tools_convert2txtButton_slots();
    void tools_moresButton_slots();
    void preferencesAction_slots();
    void proxyAction_slots();
    void homepageAction_slots();
    void contactusAction_slots();
    void checkUpgradeAction_slots();
    void exportlogsAction_slots();
    void saveAction_slots();
    void saveAsAction_slots();
    void slots_desktopShortcutAction();
    void all_language_Action_slots(QAction *action);
    void autoSaveTimer_slots();
    // The project's media commands, handed to the media-operations object.
    void importVideoAction_slots();
    void importSRTAction_slots();
    void genSubtitleAction_slots();
    void translateMenu_slots(QAction *action);
    void exportVideoAction_slots();
    void exportSRTAction_slots();
    void exportAssAction_slots();
    void exportXmlAction_slots();
    void exportTXTAction_slots();

private:
    // The menu, export and window buttons and the tool tabs are out of sight
    // until a mode is entered: their pictures, texts and places (and the
    // menus' look) are made then, the first time.
    void makeModeControls();
    void loadModeControlsSkin();
    void retranslateModeControls();
    // The version's place: beside the buttons, never under them.
    void placeVersionLabel();
    // The entries of the menus, which are kept whole at all times.
    void retranslateMenus();
    // The stored value, font and translators of a language, and the user data.
    static void applyLanguage(const QString &code);
    void selectToolTab(int index);
    // Enables the project commands whose operations the main window has.
    void updateCommandStates();
    // Shows "hh:mm:ss text" in the status label.
    void showStatus(const QString &text);
    // "save failed" in the status, and the project's reason in a box.
    void showSaveFailure(const QString &reason);

    QTimer *m_autoSaveTimer = nullptr;
    int m_autoSaveCount = 0;
    bool m_easyMode = false;
    bool m_modeControlsMade = false;

    QWidget *m_bgWidget = nullptr;
    QLabel *m_logoLabel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_statusLabel = nullptr;
    MyQtCustom::BgIconButton *m_closeButton = nullptr;
    MyQtCustom::BgIconButton *m_minButton = nullptr;
    MyQtCustom::BgIconButton *m_maxButton = nullptr;
    MyQtCustom::MyLabel *m_versionLabel = nullptr;
    MyQtCustom::BgIconTextButton *m_menuButton = nullptr;
    QLabel *m_lineLabel = nullptr;
    MyQtCustom::BgIconTextButton *m_exportButton = nullptr;
    MyQtCustom::LabelButton *m_toolTabs[5] = {};

    QMenu *m_mainMenu = nullptr;
    QAction *m_importVideoAction = nullptr;
    QAction *m_importSRTAction = nullptr;
    QAction *m_saveAction = nullptr;
    QAction *m_saveAsAction = nullptr;
    QAction *m_genSubtitleAction = nullptr;
    QMenu *m_translateMenu = nullptr;
    QAction *m_preferencesAction = nullptr;
    QAction *m_proxyAction = nullptr;
    QAction *m_homepageAction = nullptr;
    QAction *m_contactusAction = nullptr;
    QAction *m_checkUpgradeAction = nullptr;
    QMenu *m_languageMenu = nullptr;
    QAction *m_exportlogsAction = nullptr;
    QAction *m_desktopShortcutAction = nullptr;

    QMenu *m_exportMenu = nullptr;
    QAction *m_exportVideoAction = nullptr;
    QAction *m_exportSRTAction = nullptr;
    QAction *m_exportAssAction = nullptr;
    QAction *m_exportXmlAction = nullptr;
    QAction *m_exportTXTAction = nullptr;

    QStringList m_languageNames;
    QStringList m_languageCodes;
};
