#pragma once

#include "platform/KeyedArchive.h"

#include <QVariant>

// The value forms the query engine compares: numbers, texts, dates, and the range pair and index
// set of Range and Set criteria (the archive's own types, so they are stored as the platform stores
// them).
namespace SearchValues {

bool isNumber(const QVariant &value);
bool isText(const QVariant &value);
bool isDate(const QVariant &value);
bool isRange(const QVariant &value);
bool isIndexSet(const QVariant &value);

// The number conversions of the comparisons: truncating toward zero like a C cast and wrapping to
// the width asked for, so that 90.7 minutes compare as 90 and -1 as an unsigned value is the top.
qint32 toInt32(const QVariant &number);
quint64 toUInt64(const QVariant &number);
float toFloat(const QVariant &number);
bool toBool(const QVariant &number);

// start <= v < start + length, in wrapping unsigned arithmetic.
inline bool rangeContains(const ArchiveRange &range, quint64 v)
{
    return v - range.location < range.length;
}

} // namespace SearchValues
