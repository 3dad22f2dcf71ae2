/*
 * Hosts the toolkit card list under a hidden divider line, plus a right-click menu with one
 * "Flush" action. The tools area drives it through layoutWidgets, updateStyleSheet, retranslateUi
 * and reloadList, and each call is passed on to the list. Flush deletes the cached maker's list
 * before reloading, so that load fetches the list from the server again.
 */
#include "toolkit/ToolKitManagerWidget.h"

#include "common/GlobalUserData.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "toolkit/ToolKitListWidget.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFile>
#include <QMenu>

using MyQtCustom::UiScale;

namespace {

QString interfaceLanguage()
{
    // With no user-data instance the language reads as empty.
    const GlobalUserData *data = GlobalUserData::getInstance();
    return data ? data->language() : QString();
}

} // namespace

ToolKitManagerWidget::ToolKitManagerWidget(QWidget *parent) : QWidget(parent)
{
    m_line = new QWidget(this);
    m_line->hide();
    m_list = new ToolKitListWidget(this);
    m_menu = new QMenu(this);
    m_flushAction = new QAction(this);
    connect(m_flushAction, SIGNAL(triggered(bool)), this, SLOT(flushlistAction_slots()));
    m_menu->addAction(m_flushAction);
}

void ToolKitManagerWidget::layoutWidgets()
{
    m_line->setGeometry(0, UiScale::scaled(18), width(), 1);
    m_list->setGeometry(0, m_line->y() + UiScale::scaled(10), width(),
                        height() - UiScale::scaled(58));
    m_list->layoutWidgets();
}

void ToolKitManagerWidget::updateStyleSheet()
{
    m_list->updateStyleSheet();
    QPalette palette = m_line->palette();
    palette.setBrush(QPalette::Window,
                     QColor(SkinHelper_QSetting::GetInstance()->GetSkinValue("main", "linecolor")));
    m_line->setPalette(palette);
    m_line->setAutoFillBackground(true);
    // The line is coloured but stays hidden; layoutWidgets still places it, and the list is
    // positioned relative to it.
    m_line->hide();
}

void ToolKitManagerWidget::retranslateUi()
{
    m_list->retranslateUi();
    m_menu->setStyleSheet(SkinHelper_QSetting::GetInstance()->GetQMenuQSS(140, 30, 14, "QMenu"));
    m_flushAction->setText(tr("Flush"));
    const QString language = interfaceLanguage();
    // ToolsMainWidget::showPage calls this before show(), so this check fails there and reloadList
    // does the load instead. A language change while the page is on screen reloads here. The
    // language is stored even while hidden.
    if (isVisible() && m_language != language)
        m_list->loadToolkits();
    m_language = language;
}

void ToolKitManagerWidget::reloadList()
{
    m_list->loadToolkits();
}

void ToolKitManagerWidget::flushlistAction_slots()
{
    QFile::remove(ToolKitListWidget::cachedListPath());
    m_list->loadToolkits();
}

void ToolKitManagerWidget::contextMenuEvent(QContextMenuEvent *event)
{
    QWidget::contextMenuEvent(event);
    // exec blocks until the menu closes; accepting the event keeps it from passing on to the
    // parent.
    m_menu->exec(QCursor::pos());
    event->accept();
}
