#pragma once

#include <QString>
#include <QtGlobal>

// One top-level value out of a JSON object text: the edit records pushed to
// the undo stack, drag payloads and the project's track lists are read with
// these. Only the root object's direct members are searched, in order, with
// exact names; an unparsable text reads as absent.

// The first member of that name holding a string; "" when there is none.
QString GetJsonStringValue(const QString &json, const QString &key);

// The first member of that name, whatever its kind, as a whole number
// (truncated); 0 when it is absent or not a number. Values beyond 32 bits
// keep their full width.
qint64 GetJsonNumberValue(const QString &json, const QString &key);

// The record's "TYPE" string.
QString GetJsonItemType(const QString &json);
