#pragma once

#include "FakePrograms.h"

#include "tools/ToolsBaseWidget.h"
#include "tools/VoiceData.h"
#include "tools/VoiceItemWidget.h"
#include "widgets/MyTableListWidget.h"

#include <QLabel>
#include <QMutex>
#include <QSignalSpy>
#include <QStringList>

#include <memory>

// What a user does on a batch page and sees of it, for the page tests.
namespace BatchPages {

// A page of the tool as the tools area shows it, held by `holder`, with
// `files` added and probed.
template <typename Page>
Page *showPage(std::unique_ptr<ToolsBaseWidget> &holder, const QStringList &files)
{
    auto *page = new Page;
    holder.reset(page);
    page->resize(1100, 640);
    page->show();
    page->layoutWidgets();
    page->updateStyleSheet();
    page->retranslateUi();
    page->addFiles(files);
    if (!FakePrograms::waitUntil([&] { return page->items().size() == files.size(); }))
        qWarning("the probe gave no items");
    return page;
}

// Presses Convert and waits until `item` has reported its end.
inline bool convertAndWaitFor(ToolsBaseWidget *page, VoiceData *item,
                              int timeoutMs = FakePrograms::kHangLimitMs)
{
    QSignalSpy ends(item, &VoiceData::convertfinished);
    page->convertButton_slots();
    return FakePrograms::waitUntil([&ends] { return !ends.isEmpty(); }, timeoutMs);
}

// The status line of the row that shows `item` ("" when none does).
inline QString statusShown(ToolsBaseWidget *page, VoiceData *item)
{
    auto *row = qobject_cast<VoiceItemWidget *>(page->itemList->searchMyTableItemWidget(item));
    return row ? row->statusLabel->text() : QString();
}

// The tip of that status line, which holds the whole of a long reason.
inline QString statusTip(ToolsBaseWidget *page, VoiceData *item)
{
    auto *row = qobject_cast<VoiceItemWidget *>(page->itemList->searchMyTableItemWidget(item));
    return row ? row->statusLabel->toolTip() : QString();
}

// Runs the page's only row to its end; what its row shows then.
inline QString runOnlyRow(ToolsBaseWidget *page)
{
    VoiceData *item = page->items().value(0);
    if (!item || !convertAndWaitFor(page, item) || !FakePrograms::waitUntilSettled(item))
        return QStringLiteral("(no end)");
    return statusShown(page, item);
}

// Every message logged while it lives, from any thread, debug lines
// included; each is passed on as before.
class LogLines
{
public:
    LogLines() { s_previous = qInstallMessageHandler(collect); }
    ~LogLines()
    {
        qInstallMessageHandler(s_previous);
        QMutexLocker locker(&s_mutex);
        s_lines.clear();
    }
    LogLines(const LogLines &) = delete;
    LogLines &operator=(const LogLines &) = delete;

    QStringList lines() const
    {
        QMutexLocker locker(&s_mutex);
        return s_lines;
    }

private:
    static void collect(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        {
            QMutexLocker locker(&s_mutex);
            s_lines << text;
        }
        if (s_previous)
            s_previous(type, context, text);
    }

    static inline QMutex s_mutex;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace BatchPages
