/*
 * Converts QVariant trees to and from binary property lists in the NSKeyedArchiver layout, where a
 * flat "$objects" table holds the values and they refer to each other by index (UID), entry 0
 * standing for null. For writing, a one-shot writer walks the tree recursively and appends each
 * value to the table. For reading, the bytes pass a size check and a structural precheck before
 * libplist parses them; a reader then follows UIDs from "$top", remembering what it has decoded.
 * Classes without a Qt counterpart travel as ArchivedObject. Structural failures end the whole
 * read with a message, while a value that merely has the wrong shape becomes an invalid QVariant.
 */
#include "KeyedArchive.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QSaveFile>
#include <QSet>
#include <QTimeZone>

#include <plist/plist.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Nested objects deeper than this are refused: it keeps decoding off the end of the stack.
constexpr int maximumDepth = 200;

// Freeing a node frees the whole tree below it, so only a root may be held this way. Nodes
// obtained from a dictionary or array still belong to their container.
struct PlistDeleter
{
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistDeleter>;

// libplist 2.2 finds an array item by walking its list, so items are always read through an iterator.
QList<plist_t> arrayItems(plist_t array)
{
    // A null array gives an empty list, so the result of a dictionary lookup can be passed in
    // unchecked. The listed nodes remain the property of the array and are valid only as long as
    // its tree.
    QList<plist_t> items;
    if (!array || plist_get_node_type(array) != PLIST_ARRAY)
        return items;
    plist_array_iter iterator = nullptr;
    plist_array_new_iter(array, &iterator);
    for (;;) {
        plist_t item = nullptr;
        plist_array_next_item(array, iterator, &item);
        if (!item)
            break;
        items.append(item);
    }
    // libplist allocates the iterator on the heap and leaves it to the caller to release.
    free(iterator);
    return items;
}

// The zero point of archived dates. Writer and reader both count from here, so 86400 seconds means
// 2 January 2001, 00:00 UTC.
QDateTime referenceDate()
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
}

// The pointer from libplist looks into the node itself; fromUtf8 copies the text, so the QString
// may outlive the tree. A node without text gives a null QString.
QString plistString(plist_t node)
{
    uint64_t length = 0;
    const char *text = plist_get_string_ptr(node, &length);
    return text ? QString::fromUtf8(text, qsizetype(length)) : QString();
}

// Builds a deep copy, which lets decoded values be used after the parsed tree has been freed.
QByteArray plistData(plist_t node)
{
    uint64_t length = 0;
    const char *bytes = plist_get_data_ptr(node, &length);
    return bytes ? QByteArray(bytes, qsizetype(length)) : QByteArray();
}

// Integers come back as the 64 bits libplist keeps; negative numbers are stored as signed 64-bit.
QVariant integerVariant(plist_t node)
{
    // The unsigned bits are reinterpreted as signed: 0xFFFFFFFFFFFFFFFF becomes -1 and is returned
    // as an int, while 3000000000 does not fit 32 bits and is returned as a qlonglong. Callers
    // that compare variant types have to expect both.
    uint64_t bits = 0;
    plist_get_uint_val(node, &bits);
    const auto value = static_cast<qint64>(bits);
    if (value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max())
        return QVariant(int(value));
    return QVariant(qlonglong(value));
}

// Accepts the three numeric node kinds, with a boolean counting as 1 or 0; anything else gives
// nullopt. The node itself must not be null, so callers test the lookup first.
std::optional<double> plistNumber(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_UINT: {
        uint64_t bits = 0;
        plist_get_uint_val(node, &bits);
        return double(static_cast<qint64>(bits));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return value ? 1.0 : 0.0;
    }
    default:
        return std::nullopt;
    }
}

// Null is allowed here, so lookups can be passed straight in. The value stays unsigned over all 64
// bits, unlike in integerVariant, because range locations and lengths are never negative.
std::optional<quint64> plistUnsigned(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_UINT)
        return std::nullopt;
    uint64_t bits = 0;
    plist_get_uint_val(node, &bits);
    return quint64(bits);
}

// Bool is left out on purpose: numberNode has to write it as a boolean node. Callers that count it
// as a number, such as encode and isNumber, test for it separately.
bool isIntegerType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// The shortest decimal text that reads back as the same 16-bit channel, so 0.5 is written "0.5"
// rather than the channel's exact 0.5000076.
QByteArray channelText(quint16 channel)
{
    // For channel 32768 the exact value is 0.5000076; one digit gives "0.5", and 0.5 * 65535 =
    // 32767.5 rounds back to 32768, so the loop ends at once. Channel 1 gives "2e-05", which
    // parseComponent can read because from_chars accepts exponents by default.
    const double exact = channel / 65535.0;
    for (int digits = 1; digits < 10; ++digits) {
        const QByteArray text = QByteArray::number(exact, 'g', digits);
        if (qRound(text.toDouble() * 65535.0) == channel)
            return text;
    }
    // Five digits are already enough for a value up to 1: the rounding error is at most 0.000005,
    // which is 0.33 of a channel step. This return just completes the function.
    return QByteArray::number(exact, 'g', 10);
}

std::optional<double> parseComponent(const QByteArray &text)
{
    // from_chars ignores the locale, so the decimal separator is a point everywhere. The whole
    // text has to be consumed: "0.5x" and an empty part are refused, and so are "nan" and "inf",
    // which parse but are not finite. A finite value outside the range is clamped, so "1.2"
    // becomes 1.
    double value = 0;
    const auto result = std::from_chars(text.constData(), text.constData() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.constData() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return std::clamp(value, 0.0, 1.0);
}

// "r g b a" (or "w a") as ASCII text, maybe NUL-terminated; a missing alpha is opaque.
std::optional<QList<double>> parseComponents(QByteArray text, qsizetype wanted)
{
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    // simplified() reduces runs of whitespace to one space, so split() yields no empty parts
    // between numbers. Blank text still yields one empty part, which parseComponent refuses.
    const QList<QByteArray> parts = text.simplified().split(' ');
    if (parts.size() < wanted || parts.size() > wanted + 1)
        return std::nullopt;
    QList<double> components;
    for (const QByteArray &part : parts) {
        const std::optional<double> value = parseComponent(part);
        if (!value)
            return std::nullopt;
        components.append(*value);
    }
    // After this the list holds exactly wanted + 1 entries, which is what allows decodeColor to
    // index the alpha without a check: at(3) for RGB, at(1) for white.
    if (components.size() == wanted)
        components.append(1.0);
    return components;
}

// Writes seven bits per byte, lowest group first, with the top bit set while more bytes follow:
// 300 becomes AC 02. The loop tests at its end so that 0 still produces one byte.
void appendVarint(QByteArray &out, quint64 value)
{
    do {
        quint8 byte = value & 0x7f;
        value >>= 7;
        if (value)
            byte |= 0x80;
        out.append(char(byte));
    } while (value);
}

// The inverse of appendVarint. position moves past the bytes consumed, so consecutive calls read
// consecutive numbers; it also moves when the call fails, and the caller should then give up on
// the data.
std::optional<quint64> readVarint(const QByteArray &data, qsizetype &position)
{
    quint64 value = 0;
    // Shifts of 0, 7 and so on up to 63 allow ten bytes, enough for 64 bits. Running out of data
    // or of shifts before a byte without the top bit means the number is incomplete.
    for (int shift = 0; shift < 64 && position < data.size(); shift += 7) {
        const auto byte = quint8(data.at(position++));
        value |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return value;
    }
    return std::nullopt;
}

// The first decodable picture inside an image object's fields. The search is bounded in depth and
// in the number of candidates tried, since a hostile file can reference one blob a million times.
struct ImageSearchBudget
{
    // visits is charged for each value looked at, decodes only for byte arrays, where a picture
    // decoder has to run. One budget is passed by reference through the whole recursion, so the
    // limits apply to the search in total and not to each branch.
    int visits = 4096;
    int decodes = 8;
    bool spent() const { return visits <= 0 || decodes <= 0; }
};

std::optional<QImage> imageFrom(const QVariant &value, int depth, ImageSearchBudget &budget)
{
    if (depth > 8 || budget.spent())
        return std::nullopt;
    --budget.visits;
    if (value.typeId() == QMetaType::QByteArray) {
        // Charged before the attempt, so blobs that turn out not to be pictures use up the budget
        // too.
        --budget.decodes;
        QImage image;
        if (image.loadFromData(value.toByteArray()))
            return image;
        return std::nullopt;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant &item : value.toList()) {
            if (auto image = imageFrom(item, depth + 1, budget))
                return image;
            // Without this test a long list would still be walked to its end, with each call
            // returning at once because the budget is gone.
            if (budget.spent())
                break;
        }
        return std::nullopt;
    }
    // Called without a class name, fromVariant accepts an object of any class, so pictures are
    // also found inside nested representation objects.
    if (const auto object = ArchivedObject::fromVariant(value)) {
        for (const QString &key : object->keys()) {
            if (auto image = imageFrom(object->decodeObject(key), depth + 1, budget))
                return image;
            if (budget.spent())
                break;
        }
    }
    return std::nullopt;
}

// libplist 2.2 has two ways to take the process down on hostile input: an assertion on a
// dictionary key that holds a NUL character, and unbounded recursion on deeply nested containers.
// This walks the binary property list's object table (bounds-checked throughout) before libplist
// sees it and refuses such files, files with a key that is not a string, containers nested deeper
// than any keyed archive needs (archives nest through references, not containers), and files with
// more objects than a support file ever holds.
class BinaryPlistPrecheck
{
public:
    // Only a pointer into data is kept, so the byte array must outlive this object and stay
    // unmodified.
    explicit BinaryPlistPrecheck(const QByteArray &data)
        : m_bytes(reinterpret_cast<const uchar *>(data.constData()))
        , m_size(quint64(data.size()))
    {
    }

    // Reads the trailer in the last 32 bytes, which gives the width of table entries and of
    // references, the object count, the top object and the start of the offset table. The other
    // methods depend on the members set here and must not run before them. Then each dictionary's
    // keys are checked, and finally the nesting below the top object.
    bool isSafe()
    {
        if (m_size < 8 + 32)
            return false;
        const quint64 trailer = m_size - 32;
        m_offsetSize = m_bytes[trailer + 6];
        m_refSize = m_bytes[trailer + 7];
        quint64 tableStart = 0;
        // The count is compared through a division because m_count * m_offsetSize could wrap
        // around. Once this holds, the table entry of each index below m_count lies before the
        // trailer, and the multiplication in objectOffset cannot overflow.
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8
            || !readBigEndian(trailer + 8, 8, m_count) || !readBigEndian(trailer + 24, 8, tableStart)
            || tableStart >= trailer || m_count > (trailer - tableStart) / m_offsetSize)
            return false;
        m_table = tableStart;
        // Objects are expected in front of the offset table, so its start is the exclusive end for
        // object offsets and contents.
        m_objectsEnd = tableStart;
        quint64 top = 0;
        // The cap has to come before nestingIsShallow, which allocates 13 bytes of bookkeeping per
        // object, about 13 MB at the limit. A count of 0 is refused as well, since no top index is
        // below it.
        if (m_count > maximumObjects || !readBigEndian(trailer + 16, 8, top) || top >= m_count)
            return false;
        // Goes over the whole table, so a dictionary that cannot be reached from the top object is
        // checked too. The high nibble of an object's first byte is its type, with 0xD for
        // dictionaries.
        for (quint64 i = 0; i < m_count; ++i) {
            quint64 offset = 0;
            if (!objectOffset(i, offset))
                return false;
            if ((m_bytes[offset] >> 4) == 0xD && !dictionaryIsSafe(offset))
                return false;
        }
        return nestingIsShallow(top);
    }

    static constexpr quint64 maximumObjects = 1000000;
    // Shared references make the unfolded tree far larger than the file: 22 arrays, the last one
    // empty and each other one naming the next twice, unfold to 4,194,303 nodes and exceed this
    // limit.
    static constexpr quint64 maximumUnfoldedObjects = 4 * maximumObjects;
    // Limits physical containers inside one another. It is separate from maximumDepth, which
    // limits the chain of UID references that the reader follows.
    static constexpr quint32 maximumNesting = 256;

private:
    bool readBigEndian(quint64 position, int width, quint64 &value) const
    {
        // Subtracting from m_size keeps the test valid for huge positions, where position + width
        // would wrap. On failure value is left as it was.
        if (position > m_size || quint64(width) > m_size - position)
            return false;
        // The first byte is the most significant: 01 2C gives 300. Callers keep width at 8 or
        // less, so no bits are pushed out.
        value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | m_bytes[position + quint64(i)];
        return true;
    }

    bool objectOffset(quint64 index, quint64 &offset) const
    {
        // Success guarantees an offset below m_objectsEnd, so callers may read the marker byte at
        // m_bytes[offset] without another check.
        return index < m_count && readBigEndian(m_table + index * m_offsetSize, m_offsetSize, offset)
            && offset < m_objectsEnd;
    }

    // The length of the object at offset (low nibble, or a following integer object) and where its
    // content starts.
    bool lengthOf(quint64 offset, quint64 &length, quint64 &content) const
    {
        // A low nibble of 0xF says that the length follows as an integer object. For 5F 10 14 the
        // marker 10 means a width of 1 << 0 = 1 byte, the length is 0x14 = 20, and the content
        // starts at offset + 3.
        length = m_bytes[offset] & 0x0F;
        content = offset + 1;
        if (length != 0x0F)
            return true;
        if (content >= m_objectsEnd || (m_bytes[content] >> 4) != 0x1)
            return false;
        const int width = 1 << (m_bytes[content] & 0x0F);
        if (width > 8 || !readBigEndian(content + 1, width, length))
            return false;
        // The result may lie beyond m_objectsEnd. Callers compare it with that end before they
        // subtract, since the unsigned difference would otherwise wrap.
        content += 1 + quint64(width);
        return true;
    }

    // The references of a container object (array, set, dictionary keys and values), or none.
    bool containerReferences(quint64 index, quint64 &first, quint64 &count) const
    {
        // A false result means damage. An object that is not a container succeeds with count 0,
        // and first is then not set and must not be used.
        quint64 offset = 0;
        count = 0;
        if (!objectOffset(index, offset))
            return false;
        const int type = m_bytes[offset] >> 4;
        if (type != 0xA && type != 0xC && type != 0xD)
            return true;
        if (!lengthOf(offset, count, first))
            return false;
        // A dictionary of n entries stores n key references followed by n value references, so
        // both halves are covered by doubling the count. The test before it keeps the doubling
        // from wrapping.
        if (type == 0xD) {
            if (count > std::numeric_limits<quint64>::max() / 2)
                return false;
            count *= 2;
        }
        return first <= m_objectsEnd && count <= (m_objectsEnd - first) / m_refSize;
    }

    // libplist parses every reference anew, so what it builds is the tree that the object graph
    // unfolds to. Depth-first from the top object with an explicit stack, each object's unfolded
    // height and size are computed once; a container reached again while it is still open is a
    // cycle, which libplist would recurse on as well.
    bool nestingIsShallow(quint64 top) const
    {
        // One container being walked: its references start at first, count is how many there are,
        // and next is the one to follow on the coming step.
        struct Frame
        {
            quint64 index;
            quint64 first;
            quint64 count;
            quint64 next;
        };
        std::vector<quint8> state(m_count, 0); // 0 unseen, 1 open, 2 done
        // Each object counts itself, so both values start at 1 and already hold for strings,
        // numbers and empty containers. For containers they grow as children are finished.
        std::vector<quint32> height(m_count, 1);
        std::vector<quint64> unfolded(m_count, 1);
        std::vector<Frame> stack;
        const auto open = [&](quint64 index) {
            quint64 first = 0;
            quint64 count = 0;
            if (!containerReferences(index, first, count))
                return false;
            state[index] = 1;
            stack.push_back({ index, first, count, 0 });
            // The stack holds the path from the top object to the current one, so refusing here
            // also bounds the memory the walk uses.
            return stack.size() <= maximumNesting;
        };
        if (!open(top))
            return false;
        while (!stack.empty()) {
            // This reference becomes invalid when the stack is popped or pushed. That is why the
            // index is copied before pop_back and why frame is not touched after open.
            Frame &frame = stack.back();
            // With no references left, the object's height and size are final and are passed on to
            // its parent, now at the top of the stack.
            if (frame.next == frame.count) {
                state[frame.index] = 2;
                const quint64 done = frame.index;
                stack.pop_back();
                if (!stack.empty()) {
                    const quint64 parent = stack.back().index;
                    height[parent] = std::max(height[parent], height[done] + 1);
                    unfolded[parent] += unfolded[done];
                    // Testing after each addition keeps both sides of the next sum at four million
                    // or less, so unfolded cannot overflow.
                    if (height[parent] > maximumNesting || unfolded[parent] > maximumUnfoldedObjects)
                        return false;
                }
                continue;
            }
            quint64 child = 0;
            if (!readBigEndian(frame.first + frame.next * m_refSize, m_refSize, child) || child >= m_count)
                return false;
            ++frame.next;
            if (state[child] == 1)
                return false;
            // A finished object is not walked again; its stored result is added once more. An
            // array that names the same 10-node array three times thus counts 1 + 3 * 10 = 31, and
            // the running time follows the number of references instead of the unfolded size.
            if (state[child] == 2) {
                const quint64 parent = frame.index;
                height[parent] = std::max(height[parent], height[child] + 1);
                unfolded[parent] += unfolded[child];
                if (height[parent] > maximumNesting || unfolded[parent] > maximumUnfoldedObjects)
                    return false;
                continue;
            }
            if (!open(child))
                return false;
        }
        return true;
    }

    // Looks only at the key references, which come first. The value references behind them are
    // bounds-checked by containerReferences when the walk reaches the dictionary.
    bool dictionaryIsSafe(quint64 offset) const
    {
        quint64 count = 0;
        quint64 refs = 0;
        if (!lengthOf(offset, count, refs) || refs > m_objectsEnd || count > (m_objectsEnd - refs) / m_refSize)
            return false;
        for (quint64 k = 0; k < count; ++k) {
            quint64 keyIndex = 0;
            quint64 keyOffset = 0;
            if (!readBigEndian(refs + k * m_refSize, m_refSize, keyIndex) || !objectOffset(keyIndex, keyOffset)
                || !stringHasNoNul(keyOffset))
                return false;
        }
        return true;
    }

    bool stringHasNoNul(quint64 offset) const
    {
        const int type = m_bytes[offset] >> 4;
        // Lengths count characters for one-byte strings and 16-bit units for type 0x6, so the byte
        // size has to be scaled by this.
        const quint64 unit = type == 0x6 ? 2 : 1;
        // This is also the place where keys that are not strings are turned down.
        if (type != 0x5 && type != 0x6 && type != 0x7)
            return false;
        quint64 length = 0;
        quint64 content = 0;
        if (!lengthOf(offset, length, content) || content > m_objectsEnd || length > (m_objectsEnd - content) / unit)
            return false;
        for (quint64 i = 0; i < length; ++i) {
            const quint64 at = content + i * unit;
            // In 16-bit text a single zero byte is normal, as in 00 41 for "A"; only a unit with
            // both bytes zero is a NUL.
            if (m_bytes[at] == 0 && (unit == 1 || m_bytes[at + 1] == 0))
                return false;
        }
        return true;
    }

    const uchar *m_bytes;
    const quint64 m_size;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_count = 0;
    quint64 m_table = 0;
    quint64 m_objectsEnd = 0;
};

} // namespace

// ---- ArchiveIndexSet ----

void ArchiveIndexSet::addRange(ArchiveRange range)
{
    // Expects m_ranges to be sorted, disjoint and with gaps between ranges, and leaves it that
    // way. The length is clipped first so that location + length cannot wrap; a range that is
    // empty, or becomes so, changes nothing.
    const quint64 maxIndex = std::numeric_limits<quint64>::max();
    range.length = std::min(range.length, maxIndex - range.location);
    if (range.length == 0)
        return;
    QList<ArchiveRange> merged;
    merged.reserve(m_ranges.size() + 1);
    bool placed = false;
    // Adding {3, 4} to {1, 2}, {10, 3}: the first range ends at 3 and touches the new one, which
    // grows to {1, 6}. It ends at 7, before 10, so it is placed there, and the result is {1, 6},
    // {10, 3}.
    for (const ArchiveRange &existing : std::as_const(m_ranges)) {
        const quint64 existingEnd = existing.location + existing.length;
        const quint64 rangeEnd = range.location + range.length;
        // The strict comparison matters: with equality, ranges that touch are joined instead of
        // being kept side by side.
        if (existingEnd < range.location) {
            merged.append(existing);
        } else if (rangeEnd < existing.location) {
            if (!placed) {
                merged.append(range);
                placed = true;
            }
            merged.append(existing);
        } else {
            const quint64 start = std::min(existing.location, range.location);
            // The grown range is not placed yet, because it may also swallow the ranges that
            // follow. It goes in before the first one that starts beyond it, or at the end.
            range = { start, std::max(existingEnd, rangeEnd) - start };
        }
    }
    if (!placed)
        merged.append(range);
    m_ranges = merged;
}

bool ArchiveIndexSet::contains(quint64 index) const
{
    // One unsigned comparison tests both bounds. For index 3 and location 5 the difference wraps
    // to a huge number, which cannot be below the length because addRange clips lengths at the top
    // of the number range.
    for (const ArchiveRange &range : m_ranges)
        if (index - range.location < range.length)
            return true;
    return false;
}

quint64 ArchiveIndexSet::count() const
{
    quint64 total = 0;
    for (const ArchiveRange &range : m_ranges) {
        if (total > std::numeric_limits<quint64>::max() - range.length)
            return std::numeric_limits<quint64>::max();
        total += range.length;
    }
    return total;
}

// ---- ArchivedObject ----

ArchivedObject::ArchivedObject(const QString &className, const QStringList &classChain)
    : m_className(className)
    , m_classChain(classChain)
{
    // Keeps a non-empty chain starting with the object's own class: "Foo" with the chain
    // {NSObject} becomes {Foo, NSObject}. An empty chain stays empty, and classChain() supplies a
    // default for it.
    if (!m_classChain.isEmpty() && m_classChain.first() != m_className)
        m_classChain.prepend(m_className);
}

QStringList ArchivedObject::classChain() const
{
    // The result is never empty, which classUid relies on when it takes the first name.
    if (!m_classChain.isEmpty())
        return m_classChain;
    return { m_className, QStringLiteral("NSObject") };
}

// Replaces a value already stored under the key. isInline decides how the writer stores the field:
// directly in the object's dictionary, or as its own "$objects" entry that the dictionary refers
// to.
void ArchivedObject::setField(const QString &key, const QVariant &value, bool isInline)
{
    m_fields.insert(key, Field { value, isInline });
}

void ArchivedObject::encodeInt32(const QString &key, qint32 value)
{
    setField(key, QVariant(int(value)), true);
}

void ArchivedObject::encodeInt64(const QString &key, qint64 value)
{
    setField(key, QVariant(qlonglong(value)), true);
}

void ArchivedObject::encodeBool(const QString &key, bool value)
{
    setField(key, QVariant(value), true);
}

void ArchivedObject::encodeDouble(const QString &key, double value)
{
    setField(key, QVariant(value), true);
}

void ArchivedObject::encodeObject(const QString &key, const QVariant &value)
{
    // Even a number stored this way gets its own table entry and a reference, unlike one from
    // encodeInt32 and its siblings.
    setField(key, value, false);
}

qint32 ArchivedObject::decodeInt32(const QString &key) const
{
    return static_cast<qint32>(decodeInt64(key));
}

qint64 ArchivedObject::decodeInt64(const QString &key) const
{
    // A key that is absent gives an invalid variant, which is not a number, so the answer is 0
    // just as for a stored 0.
    const QVariant value = m_fields.value(key).value;
    if (!KeyedArchive::isNumber(value))
        return 0;
    if (value.typeId() == QMetaType::Double) {
        const double real = value.toDouble();
        // Converting a double outside the range of qint64 is undefined in C++. The limits sit just
        // inside 2^63, about 9.223e18; within them the cast drops the fraction, so 2.9 gives 2.
        if (!std::isfinite(real) || real >= 9.2e18 || real <= -9.2e18)
            return 0;
        return qint64(real);
    }
    return value.toLongLong();
}

bool ArchivedObject::decodeBool(const QString &key) const
{
    const QVariant value = m_fields.value(key).value;
    if (!KeyedArchive::isNumber(value))
        return false;
    // Compared as a double, since a fraction such as 0.3 counts as true but could be lost in a
    // conversion to an integer.
    if (value.typeId() == QMetaType::Double)
        return value.toDouble() != 0.0;
    return value.toLongLong() != 0;
}

double ArchivedObject::decodeDouble(const QString &key) const
{
    const QVariant value = m_fields.value(key).value;
    return KeyedArchive::isNumber(value) ? value.toDouble() : 0.0;
}

QVariant ArchivedObject::decodeObject(const QString &key) const
{
    // An invalid result stands both for an absent key and for a field that refers to null.
    return m_fields.value(key).value;
}

std::optional<QString> ArchivedObject::decodeString(const QString &key) const
{
    const QVariant value = m_fields.value(key).value;
    // The type is tested first because QVariant::toString would also turn a number into text.
    // decodeArray is strict about its type in the same way.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<ArchivedObject> ArchivedObject::decodeObjectOfClass(const QString &key, const QString &className) const
{
    return fromVariant(m_fields.value(key).value, className);
}

std::optional<QVariantList> ArchivedObject::decodeArray(const QString &key) const
{
    const QVariant value = m_fields.value(key).value;
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    return value.toList();
}

bool ArchivedObject::isInline(const QString &key) const
{
    return m_fields.value(key).isInline;
}

std::optional<ArchivedObject> ArchivedObject::fromVariant(const QVariant &value, const QString &className)
{
    if (value.metaType() != QMetaType::fromType<ArchivedObject>())
        return std::nullopt;
    // Compares the object's own class name only; a base class further along the chain does not
    // match. An empty className accepts any object.
    ArchivedObject object = value.value<ArchivedObject>();
    if (!className.isEmpty() && object.className() != className)
        return std::nullopt;
    return object;
}

bool operator==(const ArchivedObject &a, const ArchivedObject &b)
{
    // Compares classChain() instead of the stored list, so an object created without a chain
    // equals one that was given its class name and NSObject explicitly.
    return a.m_className == b.m_className && a.classChain() == b.classChain() && a.m_fields == b.m_fields;
}

// ---- writing ----

class KeyedArchiveWriter
{
public:
    // Entry 0 is the null marker, which is why m_count starts at 1 and why encode returns 0 for an
    // invalid value.
    KeyedArchiveWriter()
        : m_objects(plist_new_array())
    {
        plist_array_append_item(m_objects, plist_new_string("$null"));
    }
    ~KeyedArchiveWriter()
    {
        // Still set only if finish has not handed the array over to the archive dictionary.
        if (m_objects)
            plist_free(m_objects);
    }
    KeyedArchiveWriter(const KeyedArchiveWriter &) = delete;
    KeyedArchiveWriter &operator=(const KeyedArchiveWriter &) = delete;

    // May be called once per writer, since it gives the object table away. The rest of the archive
    // is a thin shell: "$top" refers to the root by UID, and "$objects" holds everything encoded.
    QByteArray finish(const QVariant &root)
    {
        const quint64 rootUid = encode(root);
        PlistPtr archive(plist_new_dict());
        plist_dict_set_item(archive.get(), "$archiver", plist_new_string("NSKeyedArchiver"));
        plist_dict_set_item(archive.get(), "$version", plist_new_uint(100000));
        plist_t top = plist_new_dict();
        plist_dict_set_item(top, "root", plist_new_uid(rootUid));
        plist_dict_set_item(archive.get(), "$top", top);
        plist_dict_set_item(archive.get(), "$objects", m_objects);
        // The archive dictionary owns the array from here on and frees it with the rest, so the
        // destructor must not do so again.
        m_objects = nullptr;
        char *bytes = nullptr;
        uint32_t length = 0;
        plist_to_bin(archive.get(), &bytes, &length);
        QByteArray result(bytes, qsizetype(length));
        // libplist allocated this buffer; the QByteArray above already holds its own copy.
        plist_to_bin_free(bytes);
        return result;
    }

private:
    // A UID is the node's position in the array, and m_count mirrors the array's length. Each
    // addition after "$null" has to go through here or the two drift apart.
    quint64 append(plist_t node)
    {
        plist_array_append_item(m_objects, node);
        return m_count++;
    }

    quint64 classUid(const QStringList &chain)
    {
        // A class description is written once per distinct chain and shared by its objects. The
        // newline keeps the names apart, so {"A", "BC"} and {"AB", "C"} get different keys.
        const QString cacheKey = chain.join(QLatin1Char('\n'));
        if (const auto found = m_classes.constFind(cacheKey); found != m_classes.cend())
            return *found;
        plist_t description = plist_new_dict();
        plist_dict_set_item(description, "$classname", plist_new_string(chain.first().toUtf8().constData()));
        plist_t classes = plist_new_array();
        for (const QString &name : chain)
            plist_array_append_item(classes, plist_new_string(name.toUtf8().constData()));
        plist_dict_set_item(description, "$classes", classes);
        const quint64 uid = append(description);
        m_classes.insert(cacheKey, uid);
        return uid;
    }

    // The object's dictionary is appended before its members, as the platform's archiver does.
    std::pair<quint64, plist_t> newObject(const QStringList &chain)
    {
        plist_t dict = plist_new_dict();
        // The array now owns dict, but the pointer stays usable: callers go on adding entries to
        // it in place and must not free it.
        const quint64 uid = append(dict);
        plist_dict_set_item(dict, "$class", plist_new_uid(classUid(chain)));
        return { uid, dict };
    }

    // An invalid item becomes UID 0 instead of being dropped, so positions are preserved.
    // encodeDictionary needs this to keep keys and values paired.
    plist_t uidArray(const QVariantList &items)
    {
        QList<quint64> uids;
        uids.reserve(items.size());
        for (const QVariant &item : items)
            uids.append(encode(item));
        plist_t array = plist_new_array();
        for (const quint64 uid : uids)
            plist_array_append_item(array, plist_new_uid(uid));
        return array;
    }

    static plist_t numberNode(const QVariant &value)
    {
        // The order of the tests picks the node kind. Negative integers reach the last line and
        // are stored as 64-bit two's complement, so -1 is written as sixteen hex F digits and read
        // back as -1 by integerVariant.
        if (value.typeId() == QMetaType::Bool)
            return plist_new_bool(value.toBool());
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            return plist_new_real(value.toDouble());
        if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong)
            return plist_new_uint(value.toULongLong());
        return plist_new_uint(static_cast<uint64_t>(value.toLongLong()));
    }

    // Equal strings share one entry, dictionary keys included. Apart from strings and class
    // descriptions nothing is shared: an equal number, list or object is written again each time.
    quint64 encodeString(const QString &text)
    {
        if (const auto found = m_strings.constFind(text); found != m_strings.cend())
            return *found;
        const quint64 uid = append(plist_new_string(text.toUtf8().constData()));
        m_strings.insert(text, uid);
        return uid;
    }

    // Returns the UID under which the value can be referred to, after appending it and whatever it
    // contains. Every branch leaves the table complete for that value, so callers can store the
    // UID at once.
    quint64 encode(const QVariant &value)
    {
        if (!value.isValid())
            return 0;
        const int type = value.typeId();
        if (type == QMetaType::QString)
            return encodeString(value.toString());
        if (type == QMetaType::Bool || type == QMetaType::Double || type == QMetaType::Float || isIntegerType(type))
            return append(numberNode(value));
        if (type == QMetaType::QByteArray) {
            const QByteArray bytes = value.toByteArray();
            return append(plist_new_data(bytes.constData(), uint64_t(bytes.size())));
        }
        if (type == QMetaType::QDateTime)
            return encodeDate(value.toDateTime());
        if (type == QMetaType::QVariantList || type == QMetaType::QStringList)
            return encodeArray(value.toList());
        if (type == QMetaType::QVariantMap)
            return encodeDictionary(value.toMap());
        if (type == QMetaType::QColor)
            return encodeColor(value.value<QColor>());
        if (type == QMetaType::QImage)
            return encodeImage(value.value<QImage>());
        if (value.metaType() == QMetaType::fromType<ArchiveRange>())
            return encodeRange(value.value<ArchiveRange>());
        if (value.metaType() == QMetaType::fromType<ArchiveIndexSet>())
            return encodeIndexSet(value.value<ArchiveIndexSet>());
        if (value.metaType() == QMetaType::fromType<ArchivedObject>())
            return encodeArchivedObject(value.value<ArchivedObject>());
        // One unsupported value does not spoil the archive: it is logged and written as null.
        qWarning("Keyed archive: cannot archive a value of type %s", value.typeName());
        return 0;
    }

    quint64 encodeDate(const QDateTime &date)
    {
        auto [uid, dict] = newObject({ QStringLiteral("NSDate"), QStringLiteral("NSObject") });
        // msecsTo compares instants, so the date's own time zone does not matter. The result has
        // millisecond resolution: 1500 ms after the reference date is written as 1.5.
        const double seconds = double(referenceDate().msecsTo(date)) / 1000.0;
        plist_dict_set_item(dict, "NS.time", plist_new_real(seconds));
        return uid;
    }

    quint64 encodeArray(const QVariantList &items)
    {
        auto [uid, dict] = newObject({ QStringLiteral("NSArray"), QStringLiteral("NSObject") });
        plist_dict_set_item(dict, "NS.objects", uidArray(items));
        return uid;
    }

    // keys() and values() of a map both run in key order, so entry i of "NS.keys" belongs to entry
    // i of "NS.objects".
    quint64 encodeDictionary(const QVariantMap &map)
    {
        auto [uid, dict] = newObject({ QStringLiteral("NSDictionary"), QStringLiteral("NSObject") });
        QVariantList keys;
        for (const QString &key : map.keys())
            keys.append(key);
        plist_dict_set_item(dict, "NS.keys", uidArray(keys));
        plist_dict_set_item(dict, "NS.objects", uidArray(map.values()));
        return uid;
    }

    quint64 encodeRange(const ArchiveRange &range)
    {
        auto [uid, dict] = newObject({ QStringLiteral("NSValue"), QStringLiteral("NSObject") });
        plist_dict_set_item(dict, "NS.rangeval.location", plist_new_uint(range.location));
        plist_dict_set_item(dict, "NS.rangeval.length", plist_new_uint(range.length));
        // The tag that marks the value as a range; decodeValue refuses an NSValue without it.
        plist_dict_set_item(dict, "NS.special", plist_new_uint(4));
        return uid;
    }

    // The form depends on the number of ranges. None stores only the count, one stores two plain
    // integers, and several are packed as location and length varints: {1, 2}, {300, 1} becomes 01
    // 02 AC 02 01.
    quint64 encodeIndexSet(const ArchiveIndexSet &set)
    {
        auto [uid, dict] = newObject({ QStringLiteral("NSIndexSet"), QStringLiteral("NSObject") });
        const QList<ArchiveRange> &ranges = set.ranges();
        plist_dict_set_item(dict, "NSRangeCount", plist_new_uint(uint64_t(ranges.size())));
        if (ranges.size() == 1) {
            plist_dict_set_item(dict, "NSLocation", plist_new_uint(ranges.first().location));
            plist_dict_set_item(dict, "NSLength", plist_new_uint(ranges.first().length));
        } else if (ranges.size() > 1) {
            QByteArray packed;
            for (const ArchiveRange &range : ranges) {
                appendVarint(packed, range.location);
                appendVarint(packed, range.length);
            }
            plist_dict_set_item(dict, "NSRangeData", plist_new_data(packed.constData(), uint64_t(packed.size())));
        }
        return uid;
    }

    quint64 encodeColor(const QColor &color)
    {
        auto [uid, dict] = newObject({ QStringLiteral("NSColor"), QStringLiteral("NSObject") });
        // Colours of other specs are converted to RGB here, at 16 bits per channel. The alpha is
        // written even when opaque, so pure red becomes "1 0 0 1" and a terminating NUL, which
        // parseComponents cuts off.
        const QRgba64 rgb = color.rgba64();
        QByteArray text = channelText(rgb.red()) + ' ' + channelText(rgb.green()) + ' ' + channelText(rgb.blue()) + ' '
            + channelText(rgb.alpha());
        text.append('\0');
        plist_dict_set_item(dict, "NSColorSpace", plist_new_uint(1));
        plist_dict_set_item(dict, "NSRGB", plist_new_data(text.constData(), uint64_t(text.size())));
        return uid;
    }

    // Stores the pixels as PNG, which is lossless, under the key that decodeImage tries first.
    quint64 encodeImage(const QImage &image)
    {
        auto [uid, dict] = newObject({ QStringLiteral("NSImage"), QStringLiteral("NSObject") });
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        plist_dict_set_item(dict, "NSPNGRepresentation", plist_new_data(png.constData(), uint64_t(png.size())));
        return uid;
    }

    quint64 encodeArchivedObject(const ArchivedObject &object)
    {
        // A null object is written as a reference to "$null" and gets no entry of its own.
        if (object.isNull())
            return 0;
        auto [uid, dict] = newObject(object.classChain());
        for (auto field = object.m_fields.cbegin(); field != object.m_fields.cend(); ++field) {
            const QByteArray key = field.key().toUtf8();
            if (field->isInline)
                plist_dict_set_item(dict, key.constData(), numberNode(field->value));
            else
                plist_dict_set_item(dict, key.constData(), plist_new_uid(encode(field->value)));
        }
        return uid;
    }

    // Owned by the writer until finish passes it on.
    plist_t m_objects;
    quint64 m_count = 1;
    QHash<QString, quint64> m_classes;
    QHash<QString, quint64> m_strings;
};

// ---- reading ----

class KeyedArchiveReader
{
public:
    // Only the node pointers are copied, to allow access by UID; the nodes still belong to the
    // parsed tree, which must outlive the reader.
    explicit KeyedArchiveReader(plist_t objects)
        : m_objects(arrayItems(objects))
        , m_count(m_objects.size())
    {
    }

    std::optional<QVariant> decodeRoot(plist_t rootUid)
    {
        QVariant root = decodeReference(rootUid, 0);
        // An invalid root is a legitimate result when it refers to null, so only m_failed can tell
        // that case from a failed decode.
        if (m_failed)
            return std::nullopt;
        return root;
    }

    QString error() const { return m_error; }

private:
    // Keeps the first message, which is nearest to the cause. Nothing is thrown: the decoding
    // methods test m_failed and return early, and decodeRoot discards what was built.
    void fail(const QString &message)
    {
        if (!m_failed)
            m_error = message;
        m_failed = true;
    }

    // A UID node pointing into $objects; anything else under a reference is not a reference.
    QVariant decodeReference(plist_t node, int depth)
    {
        if (!node || plist_get_node_type(node) != PLIST_UID)
            return {};
        uint64_t uid = 0;
        plist_get_uid_val(node, &uid);
        return decodeUid(uid, depth);
    }

    QVariant decodeUid(quint64 uid, int depth)
    {
        if (m_failed)
            return {};
        if (uid >= m_count) {
            fail(QStringLiteral("object reference %1 out of range").arg(uid));
            return {};
        }
        if (uid == 0)
            return {};
        // depth counts the references followed since the root, which has depth 0, so 200 is still
        // accepted and 201 fails the archive.
        if (depth > maximumDepth) {
            fail(QStringLiteral("objects nested too deeply"));
            return {};
        }
        // Shared objects are decoded once. Without this, objects that refer to the next one
        // several times would multiply the work at each level.
        if (const auto found = m_decoded.constFind(uid); found != m_decoded.cend())
            return *found;
        // A reference back to an object still being decoded: the cycle is cut there.
        if (m_inProgress.contains(uid))
            return {};
        m_inProgress.insert(uid);
        const QVariant value = decodeNode(m_objects.at(qsizetype(uid)), depth);
        m_inProgress.remove(uid);
        // A result is remembered only when complete. If A refers to B and B back to A, B is
        // remembered with an invalid value in place of A, and later references to B see that same
        // result.
        m_decoded.insert(uid, value);
        return value;
    }

    QVariant decodeNode(plist_t node, int depth)
    {
        switch (plist_get_node_type(node)) {
        case PLIST_STRING:
            return plistString(node);
        case PLIST_UINT:
            return integerVariant(node);
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return value;
        }
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            // The conversion makes the variant a Bool; a plain uint8_t would be stored as an
            // integer, and a rewrite would then change the node's kind.
            return bool(value);
        }
        case PLIST_DATA:
            return plistData(node);
        case PLIST_DATE: {
            int32_t seconds = 0;
            int32_t microseconds = 0;
            plist_get_date_val(node, &seconds, &microseconds);
            // The stored instant is unchanged; only its representation moves to local time.
            // Fractions below a millisecond are dropped.
            return referenceDate().addMSecs(qint64(seconds) * 1000 + microseconds / 1000).toLocalTime();
        }
        case PLIST_DICT:
            return decodeDictionaryObject(node, depth);
        default:
            return {};
        }
    }

    // The class chain of an object: "$classes" when readable, else just "$classname".
    std::optional<QStringList> classChainOf(plist_t object)
    {
        plist_t classRef = plist_dict_get_item(object, "$class");
        if (!classRef || plist_get_node_type(classRef) != PLIST_UID)
            return std::nullopt;
        uint64_t uid = 0;
        plist_get_uid_val(classRef, &uid);
        if (uid >= m_count) {
            // An index outside the table fails the whole archive. The other defects in a class
            // description merely make this one object unreadable, and it decodes as invalid.
            fail(QStringLiteral("class reference %1 out of range").arg(uid));
            return std::nullopt;
        }
        plist_t description = m_objects.at(qsizetype(uid));
        if (plist_get_node_type(description) != PLIST_DICT)
            return std::nullopt;
        plist_t name = plist_dict_get_item(description, "$classname");
        if (!name || plist_get_node_type(name) != PLIST_STRING)
            return std::nullopt;
        QStringList chain { plistString(name) };
        const QList<plist_t> classes = arrayItems(plist_dict_get_item(description, "$classes"));
        // Starts at 1 because the first item of "$classes" repeats "$classname", which is already
        // in the chain.
        for (qsizetype i = 1; i < classes.size(); ++i) {
            if (plist_get_node_type(classes.at(i)) == PLIST_STRING)
                chain.append(plistString(classes.at(i)));
        }
        return chain;
    }

    QVariant decodeDictionaryObject(plist_t object, int depth)
    {
        // Chooses a decoder by walking the chain from the object's own class towards its bases,
        // and the first known name wins: {Foo, NSMutableArray, NSArray, NSObject} is read by
        // decodeArray at the second name. If none is known, the object is kept as an
        // ArchivedObject with its fields.
        const std::optional<QStringList> chain = classChainOf(object);
        if (!chain)
            return {};
        // Subclasses of the standard classes read like their base class.
        for (const QString &name : *chain) {
            if (name == QLatin1String("NSString") || name == QLatin1String("NSMutableString"))
                return decodeStringObject(object);
            if (name == QLatin1String("NSDate"))
                return decodeDate(object);
            if (name == QLatin1String("NSData") || name == QLatin1String("NSMutableData"))
                return decodeDataObject(object, depth);
            // Sets and ordered sets come back as plain lists, so the kind of collection is lost,
            // and the writer stores such a list as NSArray.
            if (name == QLatin1String("NSArray") || name == QLatin1String("NSMutableArray")
                || name == QLatin1String("NSSet") || name == QLatin1String("NSMutableSet")
                || name == QLatin1String("NSOrderedSet") || name == QLatin1String("NSMutableOrderedSet"))
                return decodeArray(object, depth);
            if (name == QLatin1String("NSDictionary") || name == QLatin1String("NSMutableDictionary"))
                return decodeDictionary(object, depth);
            if (name == QLatin1String("NSValue"))
                return decodeValue(object);
            if (name == QLatin1String("NSIndexSet") || name == QLatin1String("NSMutableIndexSet"))
                return decodeIndexSet(object);
            if (name == QLatin1String("NSColor"))
                return decodeColor(object, depth);
            if (name == QLatin1String("NSImage"))
                return decodeImage(object, depth);
        }
        return decodeOwnObject(object, *chain, depth);
    }

    static QVariant decodeStringObject(plist_t object)
    {
        plist_t text = plist_dict_get_item(object, "NS.string");
        if (!text || plist_get_node_type(text) != PLIST_STRING)
            return {};
        return plistString(text);
    }

    static QVariant decodeDate(plist_t object)
    {
        plist_t time = plist_dict_get_item(object, "NS.time");
        const std::optional<double> seconds = time ? plistNumber(time) : std::nullopt;
        // About ±10,000 years; beyond that QDateTime arithmetic is meaningless.
        if (!seconds || !std::isfinite(*seconds) || std::abs(*seconds) > 3.2e11)
            return {};
        // Rounds instead of truncating: 1.001 * 1000 comes out just below 1001 in binary floating
        // point and would otherwise lose a millisecond. The range test above keeps the product
        // well inside qint64.
        return referenceDate().addMSecs(qint64(std::llround(*seconds * 1000.0))).toLocalTime();
    }

    QVariant decodeDataObject(plist_t object, int depth)
    {
        plist_t bytes = plist_dict_get_item(object, "NS.data");
        if (!bytes)
            return {};
        // The bytes may sit in the object itself or in a table entry of their own; a reference to
        // anything but bytes gives an invalid value.
        if (plist_get_node_type(bytes) == PLIST_DATA)
            return plistData(bytes);
        const QVariant referenced = decodeReference(bytes, depth + 1);
        return referenced.typeId() == QMetaType::QByteArray ? referenced : QVariant();
    }

    QVariantList decodeUidArray(plist_t array, int depth)
    {
        // Every item is a node of the parsed file, so the count is bounded by the file's size.
        const QList<plist_t> nodes = arrayItems(array);
        QVariantList items;
        items.reserve(nodes.size());
        for (plist_t node : nodes) {
            if (m_failed)
                break;
            // Nulls and items that are not references are kept as invalid variants, so the indexes
            // still match those in the file. A null array gives an empty list.
            items.append(decodeReference(node, depth + 1));
        }
        return items;
    }

    QVariant decodeArray(plist_t object, int depth)
    {
        plist_t items = plist_dict_get_item(object, "NS.objects");
        if (!items || plist_get_node_type(items) != PLIST_ARRAY)
            return {};
        return decodeUidArray(items, depth);
    }

    QVariant decodeDictionary(plist_t object, int depth)
    {
        const QVariantList keys = decodeUidArray(plist_dict_get_item(object, "NS.keys"), depth);
        const QVariantList values = decodeUidArray(plist_dict_get_item(object, "NS.objects"), depth);
        QVariantMap map;
        // Pairs keys and values by position and ignores the surplus of the longer list. Entries
        // whose key is not a string are left out, and for a repeated key the last value stays.
        for (qsizetype i = 0; i < std::min(keys.size(), values.size()); ++i) {
            if (keys.at(i).typeId() == QMetaType::QString)
                map.insert(keys.at(i).toString(), values.at(i));
        }
        return map;
    }

    static QVariant decodeValue(plist_t object)
    {
        const std::optional<quint64> special = plistUnsigned(plist_dict_get_item(object, "NS.special"));
        const std::optional<quint64> location = plistUnsigned(plist_dict_get_item(object, "NS.rangeval.location"));
        const std::optional<quint64> length = plistUnsigned(plist_dict_get_item(object, "NS.rangeval.length"));
        // An absent tag is caught here too, because an empty optional compares unequal to 4.
        if (special != 4u || !location || !length)
            return {};
        return QVariant::fromValue(ArchiveRange { *location, *length });
    }

    static QVariant decodeIndexSet(plist_t object)
    {
        const std::optional<quint64> count = plistUnsigned(plist_dict_get_item(object, "NSRangeCount"));
        // An absent count makes the value invalid, whereas a count of 0 is a valid empty set.
        if (!count)
            return {};
        ArchiveIndexSet set;
        if (*count == 1) {
            const std::optional<quint64> location = plistUnsigned(plist_dict_get_item(object, "NSLocation"));
            const std::optional<quint64> length = plistUnsigned(plist_dict_get_item(object, "NSLength"));
            if (!location || !length)
                return {};
            set.addRange({ *location, *length });
        } else if (*count > 1) {
            plist_t packedNode = plist_dict_get_item(object, "NSRangeData");
            if (!packedNode || plist_get_node_type(packedNode) != PLIST_DATA)
                return {};
            const QByteArray packed = plistData(packedNode);
            qsizetype position = 0;
            // The claimed count is not trusted: the data itself bounds the loop.
            for (quint64 i = 0; i < *count; ++i) {
                const std::optional<quint64> location = readVarint(packed, position);
                // The length is read only after a location was found, so testing length alone
                // covers both. Each pass consumes at least two bytes, so ten bytes of data allow
                // at most five passes whatever the count says.
                const std::optional<quint64> length = location ? readVarint(packed, position) : std::nullopt;
                if (!length)
                    return {};
                // addRange sorts and joins, so ranges that overlap or are out of order in the file
                // still give a normalised set.
                set.addRange({ *location, *length });
            }
        }
        return QVariant::fromValue(set);
    }

    QVariant decodeColor(plist_t object, int depth)
    {
        const std::optional<quint64> space = plistUnsigned(plist_dict_get_item(object, "NSColorSpace"));
        if (!space)
            return {};
        if (*space == 1 || *space == 2) {
            plist_t rgb = plist_dict_get_item(object, "NSRGB");
            if (!rgb || plist_get_node_type(rgb) != PLIST_DATA)
                return {};
            const auto c = parseComponents(plistData(rgb), 3);
            if (!c)
                return {};
            // Indexing up to 3 relies on parseComponents having filled in a missing alpha, and its
            // values already lie between 0 and 1 as fromRgbF requires.
            return QColor::fromRgbF(float(c->at(0)), float(c->at(1)), float(c->at(2)), float(c->at(3)));
        }
        if (*space == 3 || *space == 4) {
            plist_t white = plist_dict_get_item(object, "NSWhite");
            if (!white || plist_get_node_type(white) != PLIST_DATA)
                return {};
            const auto c = parseComponents(plistData(white), 1);
            if (!c)
                return {};
            // The single grey level feeds all three channels, with the alpha behind it: "0.5"
            // gives an opaque mid grey.
            return QColor::fromRgbF(float(c->at(0)), float(c->at(0)), float(c->at(0)), float(c->at(1)));
        }
        // A named (catalog) colour carries its RGB equivalent under "NSColor".
        if (*space == 6) {
            // Goes through decodeReference, so a colour that names itself as its own fallback is
            // cut off by the cycle check and yields an invalid value.
            const QVariant fallback = decodeReference(plist_dict_get_item(object, "NSColor"), depth + 1);
            return fallback.typeId() == QMetaType::QColor ? fallback : QVariant();
        }
        return {};
    }

    QVariant decodeImage(plist_t object, int depth)
    {
        const std::optional<QStringList> chain = classChainOf(object);
        // All fields are decoded before searching, because the picture data may sit several
        // objects deep. The depth is unchanged, since this is still the same object.
        const QVariant fields = decodeOwnObject(object, chain.value_or(QStringList()), depth);
        const std::optional<ArchivedObject> image = ArchivedObject::fromVariant(fields);
        if (!image)
            return {};
        // Shared by the searches below, so trying the two well-known keys first also uses up part
        // of what the general search may spend.
        ImageSearchBudget budget;
        for (const char *key : { "NSPNGRepresentation", "NSTIFFRepresentation" }) {
            if (auto found = imageFrom(image->decodeObject(QString::fromLatin1(key)), 0, budget))
                return *found;
        }
        if (auto found = imageFrom(fields, 0, budget))
            return *found;
        // Kept as it came, so a picture this build cannot decode survives a rewrite of the file.
        return fields;
    }

    QVariant decodeOwnObject(plist_t object, const QStringList &chain, int depth)
    {
        // value(0) gives an empty string for an empty chain, where first() would not be allowed.
        ArchivedObject result(chain.value(0), chain);
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(object, &iterator);
        while (!m_failed) {
            char *rawKey = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(object, iterator, &rawKey, &value);
            if (!rawKey)
                break;
            const QString key = QString::fromUtf8(rawKey);
            // libplist hands out a separately allocated copy of each key, so it has to be freed on
            // each pass, before any continue.
            free(rawKey);
            // The class reference is already represented by the chain, and the writer creates a
            // new one through newObject.
            if (key == QLatin1String("$class") || !value)
                continue;
            switch (plist_get_node_type(value)) {
            case PLIST_UID:
                // A reference to null still creates a field, with an invalid value, so the key
                // stays present.
                result.setField(key, decodeReference(value, depth + 1), false);
                break;
            case PLIST_UINT:
            case PLIST_REAL:
            case PLIST_BOOLEAN:
            case PLIST_STRING:
            case PLIST_DATA:
                result.setField(key, decodeNode(value, depth + 1), true);
                break;
            default:
                break;
            }
        }
        free(iterator);
        return QVariant::fromValue(result);
    }

    const QList<plist_t> m_objects;
    // Initialised from m_objects, so it must stay declared after it: members are initialised in
    // order of declaration.
    const quint64 m_count;
    // Finished values by UID; m_inProgress holds the UIDs between the root and the object being
    // decoded now.
    QHash<quint64, QVariant> m_decoded;
    QSet<quint64> m_inProgress;
    bool m_failed = false;
    QString m_error;
};

// ---- KeyedArchive ----

QByteArray KeyedArchive::archive(const QVariant &root)
{
    // A writer serves for one archive only, so its string and class caches never carry UIDs over
    // from another table.
    KeyedArchiveWriter writer;
    return writer.finish(root);
}

bool KeyedArchive::writeFile(const QString &path, const QVariant &root, QString *errorMessage)
{
    QSaveFile file(path);
    const QByteArray bytes = archive(root);
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
    // at any step leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (errorMessage)
            *errorMessage = file.errorString();
        return false;
    }
    return true;
}

// The checks build on each other: size, format, precheck, parsing, then the shape of the archive.
// The precheck has to stay ahead of plist_from_bin, which it exists to protect.
std::optional<QVariant> KeyedArchive::unarchive(const QByteArray &data, QString *errorMessage)
{
    const auto failWith = [errorMessage](const QString &message) -> std::optional<QVariant> {
        if (errorMessage)
            *errorMessage = message;
        return std::nullopt;
    };
    // Also guards the casts to uint32_t below, which are exact only while maximumFileSize fits in
    // 32 bits.
    if (data.size() > maximumFileSize)
        return failWith(QStringLiteral("file too large"));
    if (data.size() < 8 || !plist_is_binary(data.constData(), uint32_t(data.size())))
        return failWith(QStringLiteral("not a binary property list"));
    if (!BinaryPlistPrecheck(data).isSafe())
        return failWith(QStringLiteral("damaged property list"));
    plist_t parsed = nullptr;
    plist_from_bin(data.constData(), uint32_t(data.size()), &parsed);
    // Owns the whole tree. The nodes taken from it below are borrowed, and so are those in the
    // reader, so it has to live until decoding is done.
    const PlistPtr archive(parsed);
    if (!archive)
        return failWith(QStringLiteral("damaged property list"));
    if (plist_get_node_type(archive.get()) != PLIST_DICT)
        return failWith(QStringLiteral("not a keyed archive"));
    plist_t archiver = plist_dict_get_item(archive.get(), "$archiver");
    plist_t objects = plist_dict_get_item(archive.get(), "$objects");
    plist_t top = plist_dict_get_item(archive.get(), "$top");
    if (!archiver || plist_get_node_type(archiver) != PLIST_STRING || plistString(archiver) != "NSKeyedArchiver"
        || !objects || plist_get_node_type(objects) != PLIST_ARRAY || !top || plist_get_node_type(top) != PLIST_DICT)
        return failWith(QStringLiteral("not a keyed archive"));
    plist_t root = plist_dict_get_item(top, "root");
    if (!root || plist_get_node_type(root) != PLIST_UID)
        return failWith(QStringLiteral("keyed archive without a root object"));
    KeyedArchiveReader reader(objects);
    std::optional<QVariant> result = reader.decodeRoot(root);
    if (!result)
        return failWith(reader.error());
    // May hold an invalid QVariant if the root refers to null, which is success and differs from
    // nullopt. The decoded strings and bytes are copies, so the tree can be freed on return.
    return result;
}

std::optional<QVariant> KeyedArchive::readFile(const QString &path, QString *errorMessage)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (errorMessage)
            *errorMessage = file.errorString();
        return std::nullopt;
    }
    // unarchive makes the same test, but only after the bytes are in memory; testing here avoids
    // loading an oversized file at all.
    if (file.size() > maximumFileSize) {
        if (errorMessage)
            *errorMessage = QStringLiteral("file too large");
        return std::nullopt;
    }
    return unarchive(file.readAll(), errorMessage);
}

QVariantList KeyedArchive::toList(const QVariant &value)
{
    // The explicit type test is stricter than QVariant::toList, which would also convert a
    // QStringList. Any other type gives an empty list.
    return value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList();
}

bool KeyedArchive::isNumber(const QVariant &value)
{
    const int type = value.typeId();
    // Booleans count as numbers, so decodeInt64 on a stored true gives 1. Numeric text does not
    // count, although QVariant could convert it.
    return type == QMetaType::Bool || type == QMetaType::Double || type == QMetaType::Float || isIntegerType(type);
}
