#include "skin/UiScale.h"

float g_ScaleDxy = 1.0f;

namespace MyQtCustom {

float UiScale::factor()
{
    return g_ScaleDxy;
}

void UiScale::setFactor(float factor)
{
    if (factor > 0.0f)
        g_ScaleDxy = factor;
}

int UiScale::scaled(int n)
{
    return static_cast<int>(static_cast<float>(n) * g_ScaleDxy);
}

} // namespace MyQtCustom
