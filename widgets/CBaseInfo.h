#pragma once

#include <QObject>

namespace MyQtCustomLV {

// One record of a MyVerticalListWidget; its height is the height of the row
// that shows it. Subclasses carry the record's own fields.
class CBaseInfo : public QObject
{
    Q_OBJECT

public:
    explicit CBaseInfo(int height = 0, QObject *parent = nullptr);

    int height() const { return m_height; }
    void setHeight(int height) { m_height = height; }

private:
    int m_height = 0;
};

} // namespace MyQtCustomLV
