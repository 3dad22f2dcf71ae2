/*
 * Keeps the registration in two globals: setInstance writes them and instance reads one.
 */
#include "app/services/MainWindowServices.h"

QWidget *g_DialogParent = nullptr;

namespace {

MainWindowServices *s_instance = nullptr;

} // namespace

MainWindowServices *MainWindowServices::instance()
{
    return s_instance;
}

MainWindowServices::~MainWindowServices()
{
    // Only the registered object clears them.
    if (s_instance == this)
        setInstance(nullptr, nullptr);
}

void MainWindowServices::setInstance(MainWindowServices *services, QWidget *dialogParent)
{
    s_instance = services;
    g_DialogParent = dialogParent;
}
