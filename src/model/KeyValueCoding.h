#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>
#include <vector>

// A property value as valueForKey answers it, without boxing it into a QVariant: for the query
// engine, which reads a few properties of every entry on every filter pass.
struct KeyValue
{
    enum Kind : quint8 { Absent, Bool, Int, Text, Moment };

    Kind kind = Absent;
    bool boolean = false;
    int integer = 0;
    // Text: never null; a null text of the record reads as "", as valueForKey answers it.
    const QString *text = nullptr;
    // Moment: always valid; an unknown moment is Absent.
    QDateTime moment;

    static KeyValue ofBool(bool value);
    static KeyValue ofInt(int value);
    // The text must outlive the value (a record's own member, or a static).
    static KeyValue ofText(const QString &value);
    static KeyValue ofMoment(const QDateTime &value);

    // What valueForKey answers for the same property.
    QVariant toVariant() const;
};

// Read access to a record's properties by name. The query engine reads records only through this,
// so any record (project, entry, flat fee, customer) can be tested by a criterion.
class KeyValueCoding
{
public:
    virtual ~KeyValueCoding() = default;
    // An unknown key answers an invalid QVariant.
    virtual QVariant valueForKey(const QString &key) const = 0;

    // A process-wide number for the key, the same for every class; looked up once by whoever reads
    // the key many times.
    static int keyNumber(const QString &key);
    // The value of the key with that number, when the class answers it without a QVariant; false
    // means "ask valueForKey". What it answers equals valueForKey's answer.
    virtual bool typedValueForKey(int keyNumber, KeyValue &value) const
    {
        Q_UNUSED(keyNumber);
        Q_UNUSED(value);
        return false;
    }
};

// A class's typed getters, found by key number with an index instead of a hash of the name.
template<typename Record> class TypedGetterTable
{
public:
    using Getter = KeyValue (*)(const Record &);

    TypedGetterTable(std::initializer_list<std::pair<const char *, Getter>> getters)
    {
        for (const auto &[key, getter] : getters) {
            const auto number = std::size_t(KeyValueCoding::keyNumber(QString::fromLatin1(key)));
            if (number >= m_getters.size())
                m_getters.resize(number + 1, nullptr);
            m_getters[number] = getter;
        }
    }

    bool read(const Record &record, int keyNumber, KeyValue &value) const
    {
        if (keyNumber < 0 || std::size_t(keyNumber) >= m_getters.size() || !m_getters[std::size_t(keyNumber)])
            return false;
        value = m_getters[std::size_t(keyNumber)](record);
        return true;
    }

private:
    std::vector<Getter> m_getters;
};
