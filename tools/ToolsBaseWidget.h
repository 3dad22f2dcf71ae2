#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class GetMediaInfoThread;
class MyTableListWidget;
class QAction;
class QLabel;
class QMenu;
class VoiceData;
class VoiceItemWidget;

namespace MyQtCustom {
class BgIconTextButton;
class LabelButton;
} // namespace MyQtCustom

// The most items of one page that run at once.
extern int g_MaxParallelTasks;

// The page every batch tool is built on: a list of files with a row each,
// the add button, the output-folder choice and Convert/Abort in the bottom
// bar, and a help text that stands in the list area while the list is empty.
// The page schedules its items; each tool brings its own item data, rows,
// texts and settings widgets through the virtual operations below.
class ToolsBaseWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ToolsBaseWidget(QWidget *parent = nullptr);
    ~ToolsBaseWidget() override;

    // Shared by every batch page of the process.
    static QString s_outFolder;
    // 0 beside each source file, 1 into s_outFolder; stored as "OutputType".
    static int s_outputType;

    virtual void layoutWidgets();
    virtual void updateStyleSheet();
    virtual void retranslateUi();
    virtual void startWaitingItems();
    virtual void clearItems();
    virtual QString toolName();
    virtual void addFiles(const QStringList &paths);
    virtual void addItemsFromPaths(const QStringList &paths);
    virtual void createItemWidget();
    virtual void connectItemWidget(VoiceItemWidget *row);
    virtual void probeNextFile();
    virtual void refreshItem(VoiceData *item);
    virtual void addItemData(VoiceData *record);
    virtual void setAllItemsState(int state);
    virtual void showListOrHelp(bool hasItems);

    // The items in list order.
    QList<VoiceData *> items() const;

signals:
    // The Home button asks the tools area to hide every page.
    void homeRequested();

public slots:
    virtual void backupButton_slots();
    virtual void addfileButton_slots();
    virtual void convertButton_slots();
    virtual void abortButton_slots();
    virtual void selectOutputButton_slots();
    virtual void openOutputButton_slots();
    virtual void thesameAction_slots();
    virtual void changeoutputAction_slots();
    virtual void ItemDeleted_slots(VoiceData *item);
    virtual void Clickeditem_slots(VoiceData *item);
    virtual void Convertitem_slots(VoiceData *item);
    virtual void Playitem_slots(VoiceData *item);
    virtual void Convertitem_Finished(VoiceData *item);
    virtual void Convertitem_updateProgress(VoiceData *item);
    virtual void Convertitem_moveup(VoiceData *item);
    virtual void Convertitem_movedown(VoiceData *item);
    virtual void ItemRemoveAllItem_slots();
    virtual void getVideoInfoThread_Finished();

public:
    // Applies a chosen output folder: refused (false, nothing changed, the
    // reason in `refusal`) when the write test fails there.
    bool chooseOutputFolder(const QString &folder, QString *refusal = nullptr);
    // Shows exactly one of Convert and Abort.
    void showConvertButton(bool convertShown);
    // Shows the shared output choice in the bottom bar.
    void showOutputChoice();
    // Makes `outputType` (0 beside the sources, 1 into `folder`) the choice
    // of every batch page, now and after a restart, and shows it on each.
    static void setOutputChoice(int outputType, const QString &folder);

    QStringList pendingFiles;
    GetMediaInfoThread *mediaInfoThread = nullptr;
    VoiceData *currentItem = nullptr;
    bool showSidePanel = true;

    QWidget *listArea = nullptr;
    QWidget *listPanel = nullptr;
    MyQtCustom::BgIconTextButton *backupButton = nullptr;
    MyQtCustom::LabelButton *addfileButton = nullptr;
    MyTableListWidget *itemList = nullptr;
    QWidget *listFrame = nullptr;
    QWidget *bottomBar = nullptr;
    QWidget *bottomPanel = nullptr;
    QLabel *outputLabel = nullptr;
    QLabel *outputPathLabel = nullptr;
    MyQtCustom::LabelButton *selectOutputButton = nullptr;
    MyQtCustom::LabelButton *openOutputButton = nullptr;
    MyQtCustom::LabelButton *convertButton = nullptr;
    MyQtCustom::LabelButton *abortButton = nullptr;
    QMenu *outputMenu = nullptr;
    QAction *thesameAction = nullptr;
    QAction *changeoutputAction = nullptr;
    QWidget *sidePanel = nullptr;
    QWidget *sidePanelPanel = nullptr;
    QWidget *helpWidget = nullptr;
    QWidget *helpDropBox = nullptr;
    QLabel *helpTitleLabel = nullptr;
    QLabel *helpQuestionLabel = nullptr;
    QLabel *helpStep1Label = nullptr;
    QLabel *helpStep2Label = nullptr;
    QLabel *helpStep3Label = nullptr;
    QLabel *helpNoteLabel = nullptr;

protected:
    // A new item of the page's tool (none on this page) and a row to show one.
    virtual VoiceData *newItem();
    virtual VoiceItemWidget *newRow(QWidget *parent);
    // Items that hold one of the running places: running, or still ending.
    int runningItemCount();
    // Asks for files to add with `filter`, starting in the folder files were
    // last added from, and remembers the folder of the first one chosen.
    QStringList askForFiles(const QString &filter);
    // Connects a tool item's end and progress reports to the page and
    // appends it to the list, after copying the record into it.
    void appendToolItem(VoiceData *item, VoiceData *record);
    // Styles a help label: "QLabel{font-size:<size>px;color:<main/key>;}".
    static void styleHelpLabel(QLabel *label, const QString &text, bool centred, int size,
                               const QString &colourKey);
    // Fills the help that stands in the empty list, each part in its style:
    // the drop box's dashed frame, a title, a question, three steps, a note.
    void setHelp(const QString &title, const QString &question, const QString &step1,
                 const QString &step2, const QString &step3, const QString &note);

private:
    bool m_schedulingPass = false;
    bool m_passRequested = false;
};
