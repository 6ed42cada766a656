#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// Keyed-archive files: binary property lists in the keyed-archiver layout ("$archiver" =
// "NSKeyedArchiver", "$version" = 100000, "$top" = {"root": UID}, "$objects" = ["$null", ...]).
// The support files (customers, tags, filters) and archived colours use it, so files written by the
// earlier program keep loading and ours stay readable there.
//
// Values are QVariants. Standard values map to the platform's own classes and key layout:
//
//   QVariant()              $null
//   QString                 NSString (a plain string object); NSMutableString reads as well
//   bool, int, qint64, uint,
//   double, float           NSNumber (a plain boolean, integer or real object)
//   QDateTime               NSDate {"NS.time": seconds since 2001-01-01 00:00 UTC}
//   QByteArray              NSData (a plain data object); NSMutableData {"NS.data"} reads as well
//   QVariantList            NSArray {"NS.objects": [UID...]}
//   QVariantMap             NSDictionary {"NS.keys": [UID...], "NS.objects": [UID...]}
//   ArchiveRange            NSValue {"NS.rangeval.location", "NS.rangeval.length", "NS.special": 4}
//   ArchiveIndexSet         NSIndexSet {"NSRangeCount"; one range: "NSLocation", "NSLength";
//                           several: "NSRangeData", location/length pairs as unsigned LEB128 varints}
//   QColor                  NSColor {"NSColorSpace": 1 (calibrated RGB), "NSRGB": "r g b a" + NUL};
//                           colour spaces 2 (device RGB), 3/4 (white, "NSWhite") and 6 (a named
//                           colour, through the RGB colour under "NSColor") read as well
//   QImage                  NSImage {"NSPNGRepresentation": PNG data}; on reading, any embedded
//                           PNG or TIFF data that Qt can decode ("NSTIFFRepresentation", "NSReps").
//                           An image whose pixels cannot be decoded here (TIFF needs Qt's TIFF
//                           plugin) reads as an ArchivedObject of class "NSImage" with its fields,
//                           which writes back in the same layout.
//   ArchivedObject          an object of our own class (Customer, Filter, MPSearchQuery, ...)
//
// Strings are written as UTF-8 through libplist, which stops at a NUL character, so a NUL and what
// follows it are lost on writing. Decoded integers are int when they fit 32 bits, qlonglong
// otherwise.
//
// Reading never crashes on damaged input: a damaged file, a wrong root, a UID out of range or a huge
// count fails the whole read; a value of the wrong kind under a key answers "absent"; a reference
// cycle decodes the repeated reference as null.
//
// Usage:
//
//   // writing
//   ArchivedObject query(QStringLiteral("MPSearchQuery"));
//   query.encodeInt32(QStringLiteral("mp_sq_matchmode"), matchMode);      // inline plain integer
//   query.encodeBool(QStringLiteral("mp_sq_wraps"), wraps);               // inline plain boolean
//   query.encodeObject(QStringLiteral("mp_sq_criteria"), criteriaList);   // QVariantList of ArchivedObject
//   ArchivedObject filter(QStringLiteral("Filter"));
//   filter.encodeObject(QStringLiteral("name"), name);
//   filter.encodeObject(QStringLiteral("projectQuery"), QVariant::fromValue(query));
//   filter.encodeObject(QStringLiteral("isProjectsQueryActive"), true);   // NSNumber object
//   KeyedArchive::writeFile(path, QVariantList{QVariant::fromValue(filter)});
//
//   // reading
//   const std::optional<QVariant> root = KeyedArchive::readFile(path);
//   if (!root) return;                                          // unreadable: keep the list empty
//   for (const QVariant &item : KeyedArchive::toList(*root)) {
//       const std::optional<ArchivedObject> f = ArchivedObject::fromVariant(item, QStringLiteral("Filter"));
//       if (!f) continue;
//       const QString name = f->decodeString(QStringLiteral("name")).value_or(QString());
//       const bool active = f->decodeBool(QStringLiteral("isProjectsQueryActive"));
//       const std::optional<ArchivedObject> q = f->decodeObjectOfClass(QStringLiteral("projectQuery"),
//                                                                       QStringLiteral("MPSearchQuery"));
//   }

// A (location, length) pair, the range value of Range criteria.
struct ArchiveRange
{
    quint64 location = 0;
    quint64 length = 0;
    friend bool operator==(const ArchiveRange &, const ArchiveRange &) = default;
};
Q_DECLARE_METATYPE(ArchiveRange)

// A set of unsigned integers kept as sorted, disjoint, non-adjacent ranges, the value of Set criteria.
class ArchiveIndexSet
{
public:
    ArchiveIndexSet() = default;
    explicit ArchiveIndexSet(quint64 index) { addIndex(index); }

    void addIndex(quint64 index) { addRange({ index, 1 }); }
    void addRange(ArchiveRange range);
    bool contains(quint64 index) const;
    // The number of indexes (saturating at the largest quint64).
    quint64 count() const;
    bool isEmpty() const { return m_ranges.isEmpty(); }
    const QList<ArchiveRange> &ranges() const { return m_ranges; }

    friend bool operator==(const ArchiveIndexSet &, const ArchiveIndexSet &) = default;

private:
    QList<ArchiveRange> m_ranges;
};
Q_DECLARE_METATYPE(ArchiveIndexSet)

// An object of one of our own classes: its class name and its keyed fields. Fields are either inline
// plain values (encodeInt32/encodeInt64/encodeBool/encodeDouble, the platform's encodeInt:forKey: and
// friends) or references to objects (encodeObject, including NSNumber objects); the two are stored
// differently and readers elsewhere rely on the difference.
class ArchivedObject
{
public:
    ArchivedObject() = default;
    // The class chain written as "$classes" defaults to {className, "NSObject"}.
    explicit ArchivedObject(const QString &className, const QStringList &classChain = {});

    // Empty for a default-constructed object.
    QString className() const { return m_className; }
    QStringList classChain() const;
    bool isNull() const { return m_className.isEmpty(); }

    void encodeInt32(const QString &key, qint32 value);
    void encodeInt64(const QString &key, qint64 value);
    void encodeBool(const QString &key, bool value);
    void encodeDouble(const QString &key, double value);
    // An invalid QVariant writes a reference to $null.
    void encodeObject(const QString &key, const QVariant &value);

    bool contains(const QString &key) const { return m_fields.contains(key); }
    QStringList keys() const { return m_fields.keys(); }

    // Numbers under the key, inline or as NSNumber objects; 0 / false when absent or not a number.
    // decodeInt32 truncates like the platform does.
    qint32 decodeInt32(const QString &key) const;
    qint64 decodeInt64(const QString &key) const;
    bool decodeBool(const QString &key) const;
    double decodeDouble(const QString &key) const;
    // The value under the key as decoded (see the table above); invalid when absent or null.
    QVariant decodeObject(const QString &key) const;
    // Typed reads: nullopt when absent, null or of another kind.
    std::optional<QString> decodeString(const QString &key) const;
    std::optional<ArchivedObject> decodeObjectOfClass(const QString &key, const QString &className) const;
    std::optional<QVariantList> decodeArray(const QString &key) const;

    // Whether a field is an inline plain value rather than an object reference.
    bool isInline(const QString &key) const;

    // The object held by a QVariant, if it holds one of the given class (any class when empty).
    static std::optional<ArchivedObject> fromVariant(const QVariant &value, const QString &className = {});

    friend bool operator==(const ArchivedObject &, const ArchivedObject &);

private:
    struct Field
    {
        QVariant value;
        bool isInline = false;
        friend bool operator==(const Field &, const Field &) = default;
    };

    friend class KeyedArchiveReader;
    friend class KeyedArchiveWriter;
    void setField(const QString &key, const QVariant &value, bool isInline);

    QString m_className;
    QStringList m_classChain;
    QMap<QString, Field> m_fields;
};
Q_DECLARE_METATYPE(ArchivedObject)

class KeyedArchive
{
public:
    // Files larger than this are refused before parsing.
    static constexpr qint64 maximumFileSize = 64 * 1024 * 1024;

    // The archive of root as a binary property list.
    static QByteArray archive(const QVariant &root);
    // Writes the archive atomically (QSaveFile); false and a message on failure.
    static bool writeFile(const QString &path, const QVariant &root, QString *errorMessage = nullptr);

    // The root object, or nullopt (with a message) when the bytes are not a readable keyed archive.
    // A null root reads as an invalid QVariant inside the optional.
    static std::optional<QVariant> unarchive(const QByteArray &data, QString *errorMessage = nullptr);
    static std::optional<QVariant> readFile(const QString &path, QString *errorMessage = nullptr);

    // Convenience for roots and fields: the list held by value, or an empty list.
    static QVariantList toList(const QVariant &value);
    // Whether the value is a decoded NSNumber (bool, integer or real).
    static bool isNumber(const QVariant &value);
};
