#pragma once

#include <QStringList>
#include <QWidget>

class ToolsBaseWidget;
class ToolKitManagerWidget;

// The tools area: owns the four batch tool pages and the toolkit page,
// creates each on first use and shows one at a time.
class ToolsMainWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ToolkitPage = 9999;

    explicit ToolsMainWidget(QWidget *parent = nullptr);

    void layoutWidgets();
    void updateStyleSheet();
    void retranslateUi();
    void showPage(int page);
    void addVideoFiles(const QStringList &files);
    void addSubtitleFiles(const QStringList &files);
    void hideAllPages();

    // The page's widget when it has been created, else null.
    ToolsBaseWidget *toolPage(int page) const;
    ToolKitManagerWidget *toolkitPage() const { return m_toolkitPage; }

public slots:
    void itemButtonsclicked_slots(int index);

private:
    static ToolsBaseWidget *createToolPage(int page, QWidget *parent);
    QRect pageRect() const;

    QWidget *m_background = nullptr;
    ToolKitManagerWidget *m_toolkitPage = nullptr;
    ToolsBaseWidget *m_toolPages[4] = {};
    bool m_firstRetranslate = true;
};
