/*
 * Holds the four batch tool pages in a fixed array indexed 0 to 3, and the toolkit page under the
 * separate number ToolkitPage. Each page is created the first time showPage asks for it. A new
 * page gets the page rectangle, layout, style and texts before it is shown, and later layout,
 * style and text passes reach every created page. Files dropped on the area go only to created
 * pages that are visible, and the first retranslateUi opens page 0.
 */
#include "toolkit/ToolsMainWidget.h"

#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "toolkit/ToolKitManagerWidget.h"
#include "tools/ConvertSubtitle2TXTWidget.h"
#include "tools/GenVideoSubtitlesWidget.h"
#include "tools/MergeVideoSubtitleWidget.h"
#include "tools/ToolsBaseWidget.h"
#include "tools/TranstalteSubtitlesWidget.h"

using MyQtCustom::UiScale;

ToolsMainWidget::ToolsMainWidget(QWidget *parent) : QWidget(parent)
{
    m_background = new QWidget(this);
}

// The index order fixes the page numbers that showPage, addVideoFiles and addSubtitleFiles use;
// any other number gives null.
ToolsBaseWidget *ToolsMainWidget::createToolPage(int page, QWidget *parent)
{
    switch (page) {
    case 0:
        return new GenVideoSubtitlesWidget(parent);
    case 1:
        return new MergeVideoSubtitleWidget(parent);
    case 2:
        return new TranstalteSubtitlesWidget(parent);
    case 3:
        return new ConvertSubtitle2TXTWidget(parent);
    default:
        return nullptr;
    }
}

ToolsBaseWidget *ToolsMainWidget::toolPage(int page) const
{
    return page >= 0 && page < 4 ? m_toolPages[page] : nullptr;
}

QRect ToolsMainWidget::pageRect() const
{
    // Leaves a margin of 12 scaled pixels on each side and 1 at the bottom. At scale 1, a 600-wide
    // area gives pages 576 wide starting at x 12.
    return QRect(UiScale::scaled(12), 0, width() - UiScale::scaled(24),
                 height() - UiScale::scaled(1));
}

void ToolsMainWidget::layoutWidgets()
{
    m_background->setGeometry(0, 0, width(), height());
    for (ToolsBaseWidget *page : m_toolPages) {
        if (!page)
            continue;
        page->setGeometry(pageRect());
        page->layoutWidgets();
    }
    if (m_toolkitPage) {
        m_toolkitPage->setGeometry(pageRect());
        m_toolkitPage->layoutWidgets();
    }
}

void ToolsMainWidget::updateStyleSheet()
{
    SkinHelper_QSetting *skin = SkinHelper_QSetting::GetInstance();
    m_background->setStyleSheet(
        "QWidget{border: 0px solid " + skin->GetSkinValue("main", "bgbordercolor") +
        ";border-radius: 8px; background-color:" + skin->GetSkinValue("main", "bgcolor") + ";}");
    for (ToolsBaseWidget *page : m_toolPages)
        if (page)
            page->updateStyleSheet();
    if (m_toolkitPage)
        m_toolkitPage->updateStyleSheet();
}

void ToolsMainWidget::retranslateUi()
{
    // The first text pass creates and shows page 0, so the area opens on that page.
    if (m_firstRetranslate) {
        m_firstRetranslate = false;
        showPage(0);
    }
    for (ToolsBaseWidget *page : m_toolPages)
        if (page)
            page->retranslateUi();
    if (m_toolkitPage)
        m_toolkitPage->retranslateUi();
}

void ToolsMainWidget::showPage(int page)
{
    // Everything is hidden first, so a number that is neither ToolkitPage nor 0 to 3 leaves the
    // area blank.
    if (m_toolkitPage)
        m_toolkitPage->hide();
    for (ToolsBaseWidget *toolPage : m_toolPages)
        if (toolPage)
            toolPage->hide();

    if (page == ToolkitPage) {
        if (!m_toolkitPage)
            m_toolkitPage = new ToolKitManagerWidget(this);
        m_toolkitPage->setGeometry(pageRect());
        m_toolkitPage->layoutWidgets();
        m_toolkitPage->updateStyleSheet();
        m_toolkitPage->retranslateUi();
        m_toolkitPage->show();
        m_toolkitPage->raise();
        // The toolkit page is laid out, restyled, retranslated and reloaded every time it is
        // shown, not only when it is created.
        m_toolkitPage->reloadList();
        return;
    }
    if (page < 0 || page > 3)
        return;
    if (!m_toolPages[page]) {
        ToolsBaseWidget *created = createToolPage(page, this);
        if (!created)
            return;
        m_toolPages[page] = created;
        // A page's home request hides every created tool page.
        connect(created, &ToolsBaseWidget::homeRequested, this, &ToolsMainWidget::hideAllPages);
        created->setGeometry(pageRect());
        created->layoutWidgets();
        created->updateStyleSheet();
        created->retranslateUi();
    }
    m_toolPages[page]->show();
    m_toolPages[page]->raise();
}

void ToolsMainWidget::addVideoFiles(const QStringList &files)
{
    // Page 3 takes both video and subtitle files. A page not yet created, or hidden, gets nothing.
    for (int page : {0, 1, 3})
        if (m_toolPages[page] && m_toolPages[page]->isVisible())
            m_toolPages[page]->addFiles(files);
}

void ToolsMainWidget::addSubtitleFiles(const QStringList &files)
{
    for (int page : {2, 3})
        if (m_toolPages[page] && m_toolPages[page]->isVisible())
            m_toolPages[page]->addItemsFromPaths(files);
}

void ToolsMainWidget::hideAllPages()
{
    for (ToolsBaseWidget *page : m_toolPages)
        if (page)
            page->hide();
}

void ToolsMainWidget::itemButtonsclicked_slots(int index)
{
    Q_UNUSED(index);
}
