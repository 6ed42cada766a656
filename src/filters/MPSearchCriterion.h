#pragma once

#include "MPMatchContext.h"
#include "SearchValues.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringMatcher>
#include <QVariant>

#include <memory>

class KeyValueCoding;
struct KeyValue;

// One typed condition on one property of a record: the record's value for `identifier` is compared
// with `objectValue` by `matchKind`, in the way the criterion's `dataType` prescribes.
//
// The data-type and match-kind codes are stored in the filters file, so they are plain integers.
class MPSearchCriterion
{
    Q_DECLARE_TR_FUNCTIONS(MPSearchCriterion)

public:
    enum DataType : int {
        BooleanType = 0,
        IntegerType = 1,
        FloatType = 2,
        StringType = 3,
        RangeType = 4,
        SetType = 5,
        ObjectType = 6,
        CustomType = 7,
        DateType = 8,
        DurationType = 9,
        CustomerType = 10,
        TagType = 11,
    };

    enum MatchKind : int {
        IsEqualTo = 0,
        IsGreaterThan = 1,
        IsLessThan = 2,
        IsEqualToOrGreaterThan = 3,
        IsEqualToOrLessThan = 4,
        IsNotEqualTo = 5,
        IsWithinRange = 6,
        IsNotWithinRange = 7,
        Contains = 8,
        DoesNotContain = 9,
        StartsWith = 10,
        EndsWith = 11,
        IsTrue = 12,
        IsFalse = 13,
        IsInSet = 14,
        IsNotInSet = 15,
        IsLike = 16,
        IsNotLike = 17,
        IsAfter = 18,
        IsBefore = 19,
        IsOn = 20,
        IsNotOn = 21,
        IsOnOrBefore = 22,
        IsOnOrAfter = 23,
        IsToday = 24,
        IsThisMonth = 25,
        IsThisYear = 26,
        IsThisWeek = 27,
    };

    // A criterion with no name and no identifier, ignoring case, of data type Integer holding 0.
    explicit MPSearchCriterion(int matchKind = IsEqualTo);
    MPSearchCriterion(const MPSearchCriterion &other);
    MPSearchCriterion &operator=(const MPSearchCriterion &other);

    // A criterion of the type with the type's default value; Object and custom both give an Object
    // criterion without a value. Null for a code outside the table.
    static std::unique_ptr<MPSearchCriterion> criterionForDataType(
        int dataType, int matchKind, const QString &identifier);
    static std::unique_ptr<MPSearchCriterion> criterionWithBoolean(
        bool value, int matchKind, const QString &identifier);
    static std::unique_ptr<MPSearchCriterion> criterionWithInteger(int value, int matchKind, const QString &identifier);
    static std::unique_ptr<MPSearchCriterion> criterionWithFloat(
        double value, int matchKind, const QString &identifier);
    static std::unique_ptr<MPSearchCriterion> criterionWithString(
        const QString &value, int matchKind, const QString &identifier);
    static std::unique_ptr<MPSearchCriterion> criterionWithRange(
        ArchiveRange value, int matchKind, const QString &identifier);
    static std::unique_ptr<MPSearchCriterion> criterionWithIndexSet(
        const ArchiveIndexSet &value, int matchKind, const QString &identifier);
    static std::unique_ptr<MPSearchCriterion> criterionWithObject(
        const QVariant &value, int matchKind, const QString &identifier);
    static std::unique_ptr<MPSearchCriterion> criterionWithDate(
        const QDateTime &value, int matchKind, const QString &identifier);
    static std::unique_ptr<MPSearchCriterion> criterionWithDuration(
        int minutes, int matchKind, const QString &identifier);
    static std::unique_ptr<MPSearchCriterion> criterionWithCustomer(
        int customerId, int matchKind, const QString &identifier);
    static std::unique_ptr<MPSearchCriterion> criterionWithTag(
        const QString &tags, int matchKind, const QString &identifier);

    // Keyed archiving as an "MPSearchCriterion" object. Reading sets the fields in their stored
    // order with the value last, so a value that does not fit the stored data type is dropped;
    // a missing integer reads as 0 and a missing flag as false.
    static constexpr const char *archiveClassName = "MPSearchCriterion";
    ArchivedObject encode() const;
    static std::unique_ptr<MPSearchCriterion> decode(const ArchivedObject &archived);

    // The same rebuilding from plain fields.
    static std::unique_ptr<MPSearchCriterion> fromStoredFields(const QString &name, const QString &identifier,
        int matchKind, bool ignoresCase, int dataType, const QVariant &objectValue);

    static QString displayNameForType(int dataType);
    static QString displayNameForMatchType(int matchKind);
    // Kind codes in menu order; empty for a code outside the table.
    static QList<int> matchKindsForType(int dataType);

    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    const QString &identifier() const { return m_identifier; }
    // Also names the criterion after the key while it has no name of its own.
    void setIdentifier(const QString &identifier);
    int matchKind() const { return m_matchKind; }
    void setMatchKind(int matchKind);
    bool ignoresCase() const { return m_ignoresCase; }
    void setIgnoresCase(bool ignoresCase);
    int dataType() const { return m_dataType; }
    // Invalid when the criterion holds no value.
    const QVariant &objectValue() const { return m_objectValue; }

    // Stores the value only when it is of the form the data type holds; otherwise the old value stays.
    void setObjectValue(const QVariant &value);
    // Whether a record's value can be compared under this data type (numbers for the numeric,
    // range and set types, texts for String and Tag, dates for Date, anything for Object).
    bool isCompatibleDataType(const QVariant &value) const;

    void setIntValue(int value);
    void setFloatValue(double value);
    void setBoolValue(bool value);
    void setDurationValue(int minutes);
    void setCustomerValue(int customerId);
    // Only a Range criterion takes a range.
    void setRangeValue(ArchiveRange range);
    // A number becomes 0, a text "", a date now; other values stay.
    void setDefaultValue();

    bool testForMatchWithObject(const KeyValueCoding *record) const;
    bool testForMatchWithObject(const KeyValueCoding *record, const MPMatchContext &context) const;

    // Equal in all stored fields.
    friend bool operator==(const MPSearchCriterion &a, const MPSearchCriterion &b);

private:
    struct DayBounds
    {
        bool valid = false;
        QDate today;
        int firstDayOfWeek = -1;
        bool usable = false;
        // The record's moment matches when it lies in [low, high) (or outside it, when inverted);
        // the same interval as local days [lowDay, highDay), in Julian day numbers.
        qint64 low = 0;
        qint64 high = 0;
        qint64 lowDay = 0;
        qint64 highDay = 0;
        bool inverted = false;
    };

    void setDataType(int dataType) { m_dataType = dataType; }
    bool acceptsAsObjectValue(const QVariant &value) const;
    void valueChanged();

    bool matchVariant(const QVariant &value, const MPMatchContext &context) const;
    bool matchTyped(const KeyValue &value, const MPMatchContext &context) const;
    bool matchBoolean(bool value) const;
    bool matchInteger(qint32 value) const;
    bool matchFloat(float value) const;
    bool matchString(const QString &text) const;
    bool matchRange(quint64 value) const;
    bool matchSet(quint64 value) const;
    bool matchObject(const QVariant &value) const;
    bool matchDate(const QDateTime &moment, const MPMatchContext &context) const;
    bool matchTag(const QString &tags) const;
    bool containsWanted(const QString &text) const;
    const DayBounds &dayBounds(const MPMatchContext &context) const;

    QString m_name;
    QString m_identifier;
    int m_keyNumber = -1;
    int m_matchKind = IsEqualTo;
    bool m_ignoresCase = true;
    int m_dataType = IntegerType;
    QVariant m_objectValue;

    // Derived from the value once instead of per record.
    QStringList m_wantedTags;
    QStringMatcher m_wantedText;
    // The wanted text case-folded unit by unit, when it ignores case and has no surrogate pairs.
    QString m_foldedWanted;
    mutable DayBounds m_dayBounds;
};
