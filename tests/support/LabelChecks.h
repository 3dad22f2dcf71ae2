#pragma once

#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace TestSupport {

// Whether `label` shows its text as it was typed, markup and entities
// included: it looks exactly like a plain-text twin beside it (same parent,
// sheet, font, alignment and size, widened to the whole text). A label that takes the text for rich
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
    twin.setText(label->text());
    twin.lower();
    // Wide enough for the whole text, where a clipped label might hide it.
    const QRect shown = label->geometry();
    const QSize whole(qMax(shown.width(), twin.sizeHint().width()), shown.height());
    twin.setGeometry(QRect(shown.topLeft(), whole));
    label->resize(whole);
    const bool same = twin.grab().toImage() == label->grab().toImage();
    label->resize(shown.size());
    return same;
}

} // namespace TestSupport
