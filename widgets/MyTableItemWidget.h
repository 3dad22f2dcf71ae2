#pragma once

#include <QWidget>

// One row of a MyTableListWidget. The list binds it to an entry (an opaque
// pointer owned by the list's owner) and rebinds it as the list scrolls;
// subclasses draw whatever entry they are bound to.
class MyTableItemWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MyTableItemWidget(QWidget *parent = nullptr);

    // Shows or drops the row's highlight (selection or hover).
    virtual void setHighlighted(bool on);
    // Places the row's children by its size and the UI scale.
    virtual void Layout();
    // Applies style sheets and icons.
    virtual void loadSkin();
    // Applies the (translated) texts.
    virtual void FlushText();
    // Redraws the row from m_privateData and m_dataCount; draws nothing when
    // the row is unbound.
    virtual void updateStatus();

    // Position of the bound entry in the list's data; -1 when unbound.
    int m_index = -1;
    // Number of entries, written by the list before every updateStatus.
    int m_dataCount = 0;
    // The bound entry; null when unbound.
    void *m_privateData = nullptr;
};

Q_DECLARE_METATYPE(MyTableItemWidget *)
