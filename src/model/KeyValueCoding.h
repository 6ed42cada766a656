#pragma once

#include <QString>
#include <QVariant>

// Read access to a record's properties by name. The query engine reads records only through this,
// so any record (project, entry, flat fee, customer) can be tested by a criterion.
class KeyValueCoding
{
public:
    virtual ~KeyValueCoding() = default;
    // An unknown key answers an invalid QVariant.
    virtual QVariant valueForKey(const QString &key) const = 0;
};
