#pragma once

namespace MyQtCustom {

// The widgets' view of the UI scale factor g_ScaleDxy: every size the
// library lays out is a pixel count multiplied by it and truncated.
class UiScale
{
public:
    static float factor();
    static void setFactor(float factor);
    // n times the factor in single precision, truncated toward zero.
    static int scaled(int n);
};

} // namespace MyQtCustom
