#pragma once

#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace TestSupport {

// Whether `label` shows its text as it was typed, markup and entities
// included: it looks exactly like a plain-text twin beside it (same parent,
// sheet, font, alignment and size). A label that takes the text for rich
// text draws "<b>x</b>" as a bold x instead.
inline bool showsAsTyped(QLabel *label)
{
    QLabel twin(label->parentWidget());
    twin.setTextFormat(Qt::PlainText);
    twin.setStyleSheet(label->styleSheet());
    twin.setFont(label->font());
    twin.setAlignment(label->alignment());
    twin.setWordWrap(label->wordWrap());
    twin.setIndent(label->indent());
    twin.setMargin(label->margin());
    twin.setGeometry(label->geometry());
    twin.setText(label->text());
    twin.lower();
    return twin.grab().toImage() == label->grab().toImage();
}

} // namespace TestSupport
