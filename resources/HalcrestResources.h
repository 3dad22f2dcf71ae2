#pragma once

// Registers every compiled-in resource collection; safe to call more than once.
void halcrestInitResources();
