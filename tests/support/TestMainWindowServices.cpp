/*
 * Sizes the test window, caps the undo history at 50 and registers itself as the instance; the
 * destructor unregisters only while it is still the registered one.
 */
#include "TestMainWindowServices.h"

TestMainWindowServices::TestMainWindowServices()
{
    window.resize(1106, 676);
    stack.setUndoLimit(50);
    setInstance(this, &window);
}

TestMainWindowServices::~TestMainWindowServices()
{
    if (instance() == this)
        setInstance(nullptr, nullptr);
}

void TestMainWindowServices::pushUndoCommand(const QString &record)
{
    pushedRecords << record;
    if (onPush)
        onPush(record);
}
