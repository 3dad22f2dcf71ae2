/*
 * Gives the picture button a second class name, built exactly like MyPushButton.
 */
#include "widgets/MyPushButton2.h"

namespace MyQtCustom {

MyPushButton2::MyPushButton2(QWidget *parent) : MyPushButton(parent) {}

} // namespace MyQtCustom
