#include "skin/UiScale.h"

float g_ScaleDxy = 1.0f;

namespace MyQtCustom {

float UiScale::factor()
{
    return g_ScaleDxy;
}

void UiScale::setFactor(float factor)
{
    // Unchanged, it is not written: start-up's worker may be reading it.
    if (factor > 0.0f && factor != g_ScaleDxy)
        g_ScaleDxy = factor;
}

int UiScale::scaled(int n)
{
    return static_cast<int>(static_cast<float>(n) * g_ScaleDxy);
}

} // namespace MyQtCustom
