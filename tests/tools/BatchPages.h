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

// What a user does on a batch page and sees of it, for the page tests.
namespace BatchPages {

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
