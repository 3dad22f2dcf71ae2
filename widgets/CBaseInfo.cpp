/*
 * Keeps the row height it is given; setHeight changes it later.
 */
#include "widgets/CBaseInfo.h"

namespace MyQtCustomLV {

CBaseInfo::CBaseInfo(int height, QObject *parent) : QObject(parent), m_height(height) {}

} // namespace MyQtCustomLV
