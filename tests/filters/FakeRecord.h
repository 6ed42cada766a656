#pragma once

#include "model/KeyValueCoding.h"

#include <QVariantMap>

// A record that answers whatever it was given, so the engine is tested without real projects.
class FakeRecord : public KeyValueCoding
{
public:
    FakeRecord() = default;
    explicit FakeRecord(QVariantMap values)
        : m_values(std::move(values))
    {
    }
    QVariant valueForKey(const QString &key) const override { return m_values.value(key); }
    void set(const QString &key, const QVariant &value) { m_values.insert(key, value); }

private:
    QVariantMap m_values;
};
