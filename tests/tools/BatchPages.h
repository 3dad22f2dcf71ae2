#pragma once

#include "FakePrograms.h"

#include "tools/ToolsBaseWidget.h"
#include "tools/VoiceData.h"
#include "tools/VoiceItemWidget.h"
#include "widgets/MyTableListWidget.h"

#include <QLabel>
#include <QSignalSpy>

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

} // namespace BatchPages
