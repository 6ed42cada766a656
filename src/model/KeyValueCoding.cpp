/*
 * Packs property values into KeyValue, unpacks them into QVariant, and hands out the key numbers
 * that index each TypedGetterTable.
 */
#include "KeyValueCoding.h"

#include <QHash>
#include <QMutex>

KeyValue KeyValue::ofBool(bool value)
{
    KeyValue v;
    v.kind = Bool;
    v.boolean = value;
    return v;
}

KeyValue KeyValue::ofInt(int value)
{
    KeyValue v;
    v.kind = Int;
    v.integer = value;
    return v;
}

KeyValue KeyValue::ofText(const QString &value)
{
    // Static, so that the pointer stored for a null text stays valid after the call.
    static const QString empty = QStringLiteral("");
    KeyValue v;
    v.kind = Text;
    v.text = value.isNull() ? &empty : &value;
    return v;
}

KeyValue KeyValue::ofMoment(const QDateTime &value)
{
    KeyValue v;
    if (value.isValid()) {
        v.kind = Moment;
        v.moment = value;
    }
    return v;
}

QVariant KeyValue::toVariant() const
{
    switch (kind) {
    case Bool:
        return QVariant(boolean);
    case Int:
        return QVariant(integer);
    case Text:
        return QVariant(*text);
    case Moment:
        return QVariant(moment);
    default:
        return QVariant();
    }
}

int KeyValueCoding::keyNumber(const QString &key)
{
    static QMutex mutex;
    static QHash<QString, int> numbers;
    // Lookup and insertion happen under one lock, so two threads asking for a new key cannot give
    // it different numbers.
    const QMutexLocker locker(&mutex);
    const auto found = numbers.constFind(key);
    if (found != numbers.cend())
        return *found;
    // Numbers run from 0 without gaps, in order of first request, which keeps the getter tables
    // small. They can differ between runs, so they must not be stored.
    const int number = int(numbers.size());
    numbers.insert(key, number);
    return number;
}
