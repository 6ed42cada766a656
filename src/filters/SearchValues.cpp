#include "SearchValues.h"

#include "platform/KeyedArchive.h"

#include <QDateTime>

#include <cmath>
#include <limits>

namespace SearchValues {

bool isNumber(const QVariant &value)
{
    // The values a criterion compares come from records and from archives alike; both must agree
    // on what counts as a number.
    return KeyedArchive::isNumber(value);
}

bool isText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

bool isDate(const QVariant &value)
{
    return value.typeId() == QMetaType::QDateTime && value.toDateTime().isValid();
}

bool isRange(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<ArchiveRange>();
}

bool isIndexSet(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<ArchiveIndexSet>();
}

namespace {

// A floating-point number cut toward zero into 64 bits; NaN reads as 0 and out-of-range values
// saturate, so no conversion is undefined.
qint64 truncatedFloat(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (d <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(d);
}

quint64 bitsOf(const QVariant &number)
{
    switch (number.typeId()) {
    case QMetaType::Bool:
        return number.toBool() ? 1 : 0;
    case QMetaType::Double:
    case QMetaType::Float:
        return quint64(truncatedFloat(number.toDouble()));
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return number.toULongLong();
    default:
        return quint64(number.toLongLong());
    }
}

} // namespace

qint32 toInt32(const QVariant &number)
{
    return qint32(quint32(bitsOf(number)));
}

quint64 toUInt64(const QVariant &number)
{
    return bitsOf(number);
}

float toFloat(const QVariant &number)
{
    if (number.typeId() == QMetaType::Bool)
        return number.toBool() ? 1.0f : 0.0f;
    return float(number.toDouble());
}

bool toBool(const QVariant &number)
{
    switch (number.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return number.toDouble() != 0.0;
    default:
        return bitsOf(number) != 0;
    }
}

} // namespace SearchValues
