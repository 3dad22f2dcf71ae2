#pragma once

// Subtitles drawn in a range of styles, shared by the drawing test (which
// compares them with stored pictures) and the program that stores them.

#include <QImage>
#include <QRect>
#include <QString>
#include <QVector>

#include <string>

namespace SubtitlePictures {

struct Case
{
    QString name;
    int width = 1920;
    int height = 1080;
    std::string text;
    std::string translation;
    int showMode = 0;
    bool sample = false; // the style panel's sample drawing
    std::string fontName = "Arial";
    int fontSize = 60;
    std::string primary = "&H00FFFFFF";
    std::string outline = "&H00000000";
    std::string back = "&H00000000";
    int bold = 0;
    int italic = 0;
    int underline = 0;
    int strikeOut = 0;
    int spacing = 0;
    int borderStyle = 1;
    int outlineWidth = 2;
    int shadow = 2;
    int alignment = 2;
    int marginL = 10;
    int marginR = 10;
    int marginV = 10;
};

struct Result
{
    QImage frame;    // the whole frame, drawn over background()
    QRect cacheRect; // where the item placed its text image
};

QVector<Case> cases();

// A fixed, busy picture for the text to be drawn over.
QImage background(int width, int height);

// Draws one case through a subtitle item and the style holder.
Result draw(const Case &c);

// The part of a frame that a stored picture holds: the text's box grown by a
// few pixels for the shadow, inside the frame.
QRect storedArea(const Result &result);

} // namespace SubtitlePictures
