#pragma once

// The UI scale factor by which every pixel size of the interface is
// multiplied (1.0 on this platform). The main window sets it once at start,
// before any style sheet is built or any widget is laid out.
extern float g_ScaleDxy;

namespace MyQtCustom {

// Every size the interface lays out is a pixel count multiplied by the
// scale factor and truncated.
class UiScale
{
public:
    static float factor();
    static void setFactor(float factor);
    // n times the factor in single precision, truncated toward zero.
    static int scaled(int n);
};

} // namespace MyQtCustom
