#pragma once

#include "widgets/MyPushButton.h"

namespace MyQtCustom {

// The same picture button under a second name.
class MyPushButton2 : public MyPushButton
{
    Q_OBJECT

public:
    explicit MyPushButton2(QWidget *parent = nullptr);
};

} // namespace MyQtCustom
