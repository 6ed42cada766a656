/*
 * Checks that values survive KeyedArchive in both directions and that damaged input gives an error
 * instead of a crash or an endless run. Round trips go through archivedAndRead, while fixture
 * files and a Python script hold the format against plistlib, an implementation of its own. Odd
 * input is built here on two levels: RawArchive uses libplist to make a property list whose
 * objects refer to each other by UID, and rawPlist with rawArray writes the bytes of the property
 * list itself, for nesting that lies below the archive format. Tests ending in _data fill the
 * table for the test of the same name.
 */
#include "QvTest.h"

#include "platform/KeyedArchive.h"

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include <plist/plist.h>

namespace {

// QV_TEST_DATA must be a string literal, since it is joined with the folder at compile time. The
// name may hold a subfolder, as in "damaged/cycle_array.plist".
QString fixture(const QString &name)
{
    return QStringLiteral(QV_TEST_DATA "/archive/") + name;
}

// Null is one of the values tested, so a failed read must not come back as an invalid QVariant.
// The marker text makes it differ from whatever was archived.
QVariant archivedAndRead(const QVariant &value)
{
    const std::optional<QVariant> back = KeyedArchive::unarchive(KeyedArchive::archive(value));
    if (!back)
        return QStringLiteral("<unreadable>");
    return *back;
}

// Small but uneven: a half transparent fill and a single opaque blue pixel show up lost alpha,
// swapped channels and mixed-up positions.
QImage sampleImage()
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30, 128));
    image.setPixelColor(1, 1, Qt::blue);
    return image;
}

// Raw archives for shapes our writer never produces (shared members, deep nesting).
class RawArchive
{
public:
    RawArchive()
        : m_objects(plist_new_array())
    {
        // Index 0 of the object table belongs to "$null", so the first add() answers 1.
        plist_array_append_item(m_objects, plist_new_string("$null"));
    }

    // The array takes over the node, so the caller must neither free it nor add it a second time.
    // The index returned is the UID by which other objects refer to it.
    quint64 add(plist_t node)
    {
        plist_array_append_item(m_objects, node);
        return m_count++;
    }

    // Made on first use and then shared by all arrays. 0 can stand for "not made yet" because that
    // index is taken by "$null".
    quint64 arrayClass()
    {
        if (!m_arrayClass) {
            plist_t description = plist_new_dict();
            plist_dict_set_item(description, "$classname", plist_new_string("NSArray"));
            plist_t chain = plist_new_array();
            plist_array_append_item(chain, plist_new_string("NSArray"));
            plist_dict_set_item(description, "$classes", chain);
            m_arrayClass = add(description);
        }
        return m_arrayClass;
    }

    // Members are the indexes that add() or array() returned. For a fresh object, a string gets 1,
    // the first array({ 1, 1 }) puts the class at 2 and itself at 3, and the next array gets 4.
    quint64 array(const QList<quint64> &members)
    {
        plist_t dict = plist_new_dict();
        plist_dict_set_item(dict, "$class", plist_new_uid(arrayClass()));
        plist_t uids = plist_new_array();
        for (const quint64 uid : members)
            plist_array_append_item(uids, plist_new_uid(uid));
        plist_dict_set_item(dict, "NS.objects", uids);
        return add(dict);
    }

    // May be called only once and as the last step: the object table passes to the archive built
    // here and is freed with it. The root is the index of the object to be read as the top value.
    QByteArray bytes(quint64 root)
    {
        plist_t archive = plist_new_dict();
        plist_dict_set_item(archive, "$archiver", plist_new_string("NSKeyedArchiver"));
        plist_dict_set_item(archive, "$version", plist_new_uint(100000));
        plist_t top = plist_new_dict();
        plist_dict_set_item(top, "root", plist_new_uid(root));
        plist_dict_set_item(archive, "$top", top);
        plist_dict_set_item(archive, "$objects", m_objects);
        char *raw = nullptr;
        uint32_t length = 0;
        plist_to_bin(archive, &raw, &length);
        // Copies the bytes, so libplist's buffer can be freed straight after.
        QByteArray result(raw, length);
        plist_to_bin_free(raw);
        plist_free(archive);
        return result;
    }

private:
    // Owned by this object until bytes() hands it on.
    plist_t m_objects;
    quint64 m_arrayClass = 0;
    // The number of objects so far, "$null" included, and so the index of the next one.
    quint64 m_count = 1;
};

// A binary property list from raw objects (4-byte references and offsets); object 0 is the top.
QByteArray rawPlist(const QList<QByteArray> &objects)
{
    // The parts follow in a fixed order: header, objects, offset table, trailer. Two one-member
    // arrays of 10 bytes each lie at 8 and 18, and their table starts at 28.
    QByteArray body("bplist00");
    QList<quint32> offsets;
    for (const QByteArray &object : objects) {
        offsets.append(quint32(body.size()));
        body += object;
    }
    const quint64 table = quint64(body.size());
    // Padding to eight hex digits gives four bytes, highest first: offset 18 becomes 00000012.
    for (const quint32 offset : offsets)
        body += QByteArray::fromHex(QByteArray::number(offset, 16).rightJustified(8, '0'));
    // Bytes 6 and 7 give the width of offsets and references, and the numbers at 8 and 24 the
    // object count and the start of the table. The number at 16 between them is the top object and
    // stays zero, which makes object 0 the top.
    QByteArray trailer(32, '\0');
    trailer[6] = 4;
    trailer[7] = 4;
    qToBigEndian<quint64>(quint64(objects.size()), trailer.data() + 8);
    qToBigEndian<quint64>(table, trailer.data() + 24);
    return body + trailer;
}

// An array object referring to the given objects.
QByteArray rawArray(const QList<quint32> &members)
{
    QByteArray object;
    // 0xAF marks an array whose count follows as an integer, and 0x12 an integer of four bytes.
    // This long form serves for short arrays too, so one member takes 1 + 1 + 4 + 4 = 10 bytes.
    object += char(0xAF);
    object += char(0x12);
    object += QByteArray::fromHex(QByteArray::number(members.size(), 16).rightJustified(8, '0'));
    // References are positions in the list given to rawPlist and may point forward, backward or at
    // the array itself.
    for (const quint32 member : members)
        object += QByteArray::fromHex(QByteArray::number(member, 16).rightJustified(8, '0'));
    return object;
}

} // namespace

class TestKeyedArchive : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void roundTripColorAndImage();
    void inlineFieldsStayInline();
    void typedDecodingAnswersAbsent();
    void readsArchiveWrittenByPlistlib();
    void plistlibReadsOurArchive();
    void damagedFilesFailCleanly_data();
    void damagedFilesFailCleanly();
    void cyclesAreCut();
    void wrongTypesReadAsAbsent();
    void sharedAndDeepStructuresAreBounded();
    void containerBombsAreRefused_data();
    void containerBombsAreRefused();
    void indexSetKeepsDisjointRanges_data();
    void indexSetKeepsDisjointRanges();
    void files();
};

// roundTrip compares type as well as value, so each row also fixes the type that must come back.
void TestKeyedArchive::roundTrip_data()
{
    QTest::addColumn<QVariant>("value");

    ArchiveIndexSet several;
    // A range is a start and a length: this set holds 1 to 3, then 300, then five indexes from
    // 2^40 on, which do not fit in 32 bits.
    several.addRange({ 1, 3 });
    several.addIndex(300);
    several.addRange({ 1ull << 40, 5 });

    // An object inside an array inside an object, with a null among its fields, so that nesting
    // and explicit nulls are covered together.
    ArchivedObject inner(QStringLiteral("MPSearchCriterion"));
    inner.encodeObject(QStringLiteral("mp_sq_crit_name"), QStringLiteral("Description"));
    inner.encodeInt32(QStringLiteral("mp_sq_crit_matchkind"), 8);
    inner.encodeObject(QStringLiteral("mp_sq_crit_objectvalue"), QVariant());
    ArchivedObject outer(QStringLiteral("MPSearchQuery"));
    outer.encodeBool(QStringLiteral("mp_sq_wraps"), true);
    outer.encodeInt64(QStringLiteral("big"), -(1ll << 40));
    outer.encodeDouble(QStringLiteral("ratio"), 0.25);
    outer.encodeObject(QStringLiteral("mp_sq_criteria"), QVariantList { QVariant::fromValue(inner) });

    QTest::newRow("null") << QVariant();
    QTest::newRow("string") << QVariant(QStringLiteral("Grüße ☃ 😀"));
    QTest::newRow("empty string") << QVariant(QString());
    QTest::newRow("int") << QVariant(42);
    QTest::newRow("negative int") << QVariant(-1);
    // Too large for 32 bits, so it must come back as qlonglong, while 42 above must come back as
    // int.
    QTest::newRow("int64") << QVariant(qlonglong(-5000000000));
    QTest::newRow("true") << QVariant(true);
    QTest::newRow("false") << QVariant(false);
    QTest::newRow("real") << QVariant(-2.125);
    QTest::newRow("date") << QVariant(QDateTime(QDate(2024, 3, 3), QTime(14, 0, 1, 250)));
    // NSDate counts seconds from the start of 2001, so this date is stored as a negative number.
    QTest::newRow("date before 2001") << QVariant(QDateTime(QDate(1999, 12, 31), QTime(23, 59)));
    // The length is given because the data starts with a NUL, where a plain C string would already
    // end.
    QTest::newRow("data") << QVariant(QByteArray("\0\x01\xff", 3));
    QTest::newRow("empty data") << QVariant(QByteArray(""));
    QTest::newRow("array") << QVariant(QVariantList { 1, QStringLiteral("a"), QVariantList { true }, QVariant() });
    QTest::newRow("empty array") << QVariant(QVariantList());
    QTest::newRow("dictionary") << QVariant(
        QVariantMap { { QStringLiteral("a"), 1 }, { QStringLiteral("b"), QVariantList {} } });
    QTest::newRow("range") << QVariant::fromValue(ArchiveRange { 7, 12 });
    QTest::newRow("empty index set") << QVariant::fromValue(ArchiveIndexSet());
    QTest::newRow("one index") << QVariant::fromValue(ArchiveIndexSet(1));
    QTest::newRow("several ranges") << QVariant::fromValue(several);
    QTest::newRow("own objects") << QVariant::fromValue(outer);
    QTest::newRow("same string twice") << QVariant(QVariantList { QStringLiteral("x"), QStringLiteral("x") });
}

void TestKeyedArchive::roundTrip()
{
    QFETCH(QVariant, value);
    const QVariant back = archivedAndRead(value);
    // QVariant compares numbers across types, so an int and a qlonglong of 42 would count as
    // equal. The type has to be checked separately.
    QCOMPARE(back.metaType(), value.metaType());
    QCOMPARE(back, value);
}

void TestKeyedArchive::roundTripColorAndImage()
{
    for (const QColor &color : { QColor::fromRgbF(1.0f, 0.56f, 0.53f, 1.0f), QColor(1, 2, 3, 4), QColor(Qt::white) }) {
        const QVariant back = archivedAndRead(color);
        QCOMPARE(back.typeId(), QMetaType::QColor);
        // Compared as 16-bit channels, because QColor's own comparison also looks at how the
        // colour is held, which may change on the way through the archive.
        QCOMPARE(back.value<QColor>().rgba64(), color.rgba64());
    }
    const QVariant back = archivedAndRead(sampleImage());
    QCOMPARE(back.typeId(), QMetaType::QImage);
    // The image may be read back in another pixel format, so both are brought to the same one
    // first.
    QCOMPARE(back.value<QImage>().convertToFormat(QImage::Format_ARGB32), sampleImage());
}

// encodeBool puts the value into the object itself, encodeObject makes it an object of its own.
// Decoding treats both alike, but the difference must survive the archive.
void TestKeyedArchive::inlineFieldsStayInline()
{
    ArchivedObject object(QStringLiteral("Filter"));
    object.encodeBool(QStringLiteral("plain"), true);
    object.encodeObject(QStringLiteral("number"), true);
    const auto back
        = ArchivedObject::fromVariant(archivedAndRead(QVariant::fromValue(object)), QStringLiteral("Filter"));
    QVERIFY(back);
    QVERIFY(back->isInline(QStringLiteral("plain")));
    QVERIFY(!back->isInline(QStringLiteral("number")));
    QVERIFY(back->decodeBool(QStringLiteral("plain")));
    QVERIFY(back->decodeBool(QStringLiteral("number")));
    // Only "Filter" was given; the chain is completed with NSObject as its root.
    QCOMPARE(back->classChain(), (QStringList { QStringLiteral("Filter"), QStringLiteral("NSObject") }));
}

// Works on objects in memory, without an archive between, to fix what the typed getters answer for
// a missing key or another type: 0, false or an empty optional.
void TestKeyedArchive::typedDecodingAnswersAbsent()
{
    ArchivedObject object(QStringLiteral("Customer"));
    object.encodeObject(QStringLiteral("text"), QStringLiteral("12"));
    object.encodeObject(QStringLiteral("real"), 3.9);
    object.encodeObject(QStringLiteral("huge"), qlonglong(1) << 40);
    // Converting NaN to an integer is undefined in C++, so it has to be caught and read as 0.
    object.encodeObject(QStringLiteral("nan"), std::numeric_limits<double>::quiet_NaN());
    object.encodeObject(QStringLiteral("list"), QVariantList { 1 });

    // Text is not converted, although QVariant itself would make 12 of it.
    QCOMPARE(object.decodeInt32(QStringLiteral("text")), 0);
    QCOMPARE(object.decodeInt32(QStringLiteral("missing")), 0);
    // Fractions are cut off, not rounded: 3.9 gives 3.
    QCOMPARE(object.decodeInt32(QStringLiteral("real")), 3);
    QCOMPARE(object.decodeInt64(QStringLiteral("huge")), qint64(1) << 40);
    QCOMPARE(object.decodeInt64(QStringLiteral("nan")), 0);
    // QVariant would take the text "12" as true; the typed getter does not.
    QVERIFY(!object.decodeBool(QStringLiteral("text")));
    QVERIFY(!object.decodeString(QStringLiteral("real")));
    QCOMPARE(object.decodeString(QStringLiteral("text")), QStringLiteral("12"));
    QVERIFY(!object.decodeArray(QStringLiteral("text")));
    QCOMPARE(object.decodeArray(QStringLiteral("list"))->size(), 1);
    QVERIFY(!object.decodeObjectOfClass(QStringLiteral("list"), QStringLiteral("Customer")));

    ArchivedObject holder(QStringLiteral("Filter"));
    holder.encodeObject(QStringLiteral("query"), QVariant::fromValue(object));
    QVERIFY(holder.decodeObjectOfClass(QStringLiteral("query"), QStringLiteral("Customer")));
    // The object is there and readable, but its class is another, which counts as absent.
    QVERIFY(!holder.decodeObjectOfClass(QStringLiteral("query"), QStringLiteral("MPSearchQuery")));
}

// The checks go by position, so the order of the items in the fixture is part of the test.
void TestKeyedArchive::readsArchiveWrittenByPlistlib()
{
    QString error;
    const std::optional<QVariant> root
        = KeyedArchive::readFile(fixture(QStringLiteral("python_every_kind.plist")), &error);
    QVERIFY2(root, qPrintable(error));
    const QVariantList items = KeyedArchive::toList(*root);
    QCOMPARE(items.size(), 19);

    QCOMPARE(items.at(0), QVariant(QStringLiteral("h\u00e9llo \u2603")));
    QCOMPARE(items.at(1), QVariant(QStringLiteral("mutable")));
    QCOMPARE(items.at(2), QVariant(42));
    QCOMPARE(items.at(3), QVariant(-7));
    QCOMPARE(items.at(4), QVariant(qlonglong(5000000000)));
    QCOMPARE(items.at(5), QVariant(2.5));
    QCOMPARE(items.at(6), QVariant(true));
    // Half a second past midnight on the second day of 2001, that is 86400.5 seconds after the
    // start of that year in UTC, shows that fractions are kept.
    QCOMPARE(items.at(7).toDateTime(), QDateTime(QDate(2001, 1, 2), QTime(0, 0, 0, 500), QTimeZone::utc()));
    QCOMPARE(items.at(8).toByteArray(), QByteArray("\0\x01\x02\xff", 4));
    QCOMPARE(items.at(9).toByteArray(), QByteArray("abc"));
    QCOMPARE(items.at(10).toMap(), (QVariantMap { { QStringLiteral("answer"), 41 } }));
    QCOMPARE(items.at(11).value<ArchiveRange>(), (ArchiveRange { 3, 4 }));
    const ArchiveIndexSet single = items.at(12).value<ArchiveIndexSet>();
    // Start 5 and length 2, so the indexes 5 and 6.
    QCOMPARE(single.ranges(), (QList<ArchiveRange> { { 5, 2 } }));
    const ArchiveIndexSet several = items.at(13).value<ArchiveIndexSet>();
    QCOMPARE(several.ranges(), (QList<ArchiveRange> { { 1, 1 }, { 300, 2 } }));
    // Without an alpha component the colour is opaque.
    const QColor rgb = items.at(14).value<QColor>();
    QCOMPARE(rgb.rgba64(), QColor::fromRgbF(1.0f, 0.56f, 0.53f, 1.0f).rgba64());
    QCOMPARE(items.at(15).value<QColor>().rgba64(), QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.25f).rgba64());

    const auto customer = ArchivedObject::fromVariant(items.at(16), QStringLiteral("Customer"));
    QVERIFY(customer);
    QCOMPARE(customer->decodeString(QStringLiteral("name")), QStringLiteral("ACME"));
    QCOMPARE(customer->decodeInt32(QStringLiteral("customerID")), 7);
    QVERIFY(customer->isInline(QStringLiteral("customerID")));
    QVERIFY(customer->decodeBool(QStringLiteral("checked")));
    // A null inside an array keeps its place and reads as an invalid QVariant, so the item after
    // it is still found at 18.
    QVERIFY(!items.at(17).isValid());
    // A catalog colour reads as the RGB colour it carries.
    QCOMPARE(items.at(18).value<QColor>().rgba64(), QColor::fromRgbF(0.0f, 0.0f, 1.0f, 0.5f).rgba64());
}

// The opposite direction: our writer makes the file, and a Python script reads it and prints what
// it found as JSON.
void TestKeyedArchive::plistlibReadsOurArchive()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed");

    ArchivedObject customer(QStringLiteral("Customer"));
    customer.encodeObject(QStringLiteral("name"), QStringLiteral("Müller & Söhne"));
    customer.encodeInt32(QStringLiteral("customerID"), -3);
    customer.encodeObject(QStringLiteral("active"), false);
    // Nine values in the order of the checks below.
    const QVariantList root { QStringLiteral("plain"), QVariant(qlonglong(1) << 40),
        QDateTime(QDate(2001, 1, 1), QTime(0, 1), QTimeZone::utc()), QVariantMap { { QStringLiteral("k"), 1.5 } },
        QVariant::fromValue(ArchiveRange { 2, 9 }), QColor::fromRgbF(1.0f, 0.5f, 0.25f, 1.0f),
        QByteArray("\x01\x02", 2), QVariant(), QVariant::fromValue(customer) };
    const QString path = qvtest::homePath() + QStringLiteral("/ours.plist");
    QVERIFY(KeyedArchive::writeFile(path, root));

    QProcess process;
    // The script gets the path of the file as its argument and answers on standard output, with
    // any complaint on standard error.
    process.start(python, { fixture(QStringLiteral("read_archive.py")), path });
    QVERIFY(process.waitForFinished(30000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    const QJsonDocument json = QJsonDocument::fromJson(process.readAllStandardOutput());
    const QJsonArray items = json.array();
    QCOMPARE(items.size(), 9);
    QCOMPARE(items.at(0).toString(), QStringLiteral("plain"));
    QCOMPARE(items.at(1).toInteger(), qint64(1) << 40);
    // One minute past the start of 2001 in UTC is 60 seconds. Giving the date in UTC keeps the
    // number free of the machine's time zone.
    QCOMPARE(items.at(2).toObject().value(QStringLiteral("NSDate")).toDouble(), 60.0);
    QCOMPARE(items.at(3).toObject().value(QStringLiteral("k")).toDouble(), 1.5);
    QCOMPARE(items.at(4).toObject().value(QStringLiteral("NSRange")).toArray(), (QJsonArray { 2, 9 }));
    QCOMPARE(items.at(4).toObject().value(QStringLiteral("special")).toInt(), 4);
    QCOMPARE(items.at(5).toObject().value(QStringLiteral("NSColor")).toInt(), 1);
    // The colour components are stored as text with a closing NUL. QStringLiteral counts that NUL
    // as a character, so text without it would not match.
    QCOMPARE(items.at(5).toObject().value(QStringLiteral("NSRGB")).toString(), QStringLiteral("1 0.5 0.25 1\u0000"));
    QCOMPARE(items.at(6).toObject().value(QStringLiteral("bytes")).toString(), QStringLiteral("0102"));
    QVERIFY(items.at(7).isNull());
    const QJsonObject object = items.at(8).toObject();
    QCOMPARE(object.value(QStringLiteral("$classname")).toString(), QStringLiteral("Customer"));
    QCOMPARE(object.value(QStringLiteral("name")).toString(), QStringLiteral("Müller & Söhne"));
    QCOMPARE(object.value(QStringLiteral("customerID")).toInt(), -3);
    // The default of true would be returned for a missing key, so false can only come from a value
    // that was really read.
    QCOMPARE(object.value(QStringLiteral("active")).toBool(true), false);
    // Only encodeInt32 wrote into the object itself. The name and the bool went in through
    // encodeObject and must not be listed.
    QCOMPARE(object.value(QStringLiteral("$inline")).toArray(), (QJsonArray { QStringLiteral("customerID") }));
}

void TestKeyedArchive::damagedFilesFailCleanly_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const auto file = [](const char *name) {
        QFile f(fixture(QStringLiteral("damaged/") + QLatin1String(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QTest::newRow("empty") << QByteArray();
    // A well-formed property list in XML is refused as well.
    QTest::newRow("text") << QByteArray("<?xml version=\"1.0\"?><plist><dict/></plist>");
    // The header alone, too short to hold the 32-byte trailer.
    QTest::newRow("magic only") << QByteArray("bplist00");
    QTest::newRow("truncated") << file("truncated.plist");
    QTest::newRow("root is an array") << file("wrong_root.plist");
    QTest::newRow("no archiver key") << file("not_keyed.plist");
    // Here the archive's own root points past the object table, in the next row only a member
    // does. Both make the whole file unreadable.
    QTest::newRow("root uid out of range") << file("root_out_of_range.plist");
    QTest::newRow("member uid out of range") << file("member_out_of_range.plist");
    // Making room for the claimed count before comparing it with the bytes at hand would use up
    // the memory.
    QTest::newRow("array claims 2^31 members") << file("huge_count.plist");
    // Found by fuzzing: libplist asserts on a dictionary key holding a NUL.
    QTest::newRow("NUL inside a key") << file("nul_in_key.plist");
}

// A refusal needs both: no value, and a message that says why.
void TestKeyedArchive::damagedFilesFailCleanly()
{
    QFETCH(QByteArray, bytes);
    QString error;
    QVERIFY(!KeyedArchive::unarchive(bytes, &error));
    QVERIFY(!error.isEmpty());
}

// A reference back to an object still being read becomes null and the rest stays readable, unlike
// the damage above that makes the whole file fail.
void TestKeyedArchive::cyclesAreCut()
{
    const auto array = KeyedArchive::readFile(fixture(QStringLiteral("damaged/cycle_array.plist")));
    QVERIFY(array);
    const QVariantList items = KeyedArchive::toList(*array);
    // The array holds itself and a string. The cut reference keeps its place, so there are still
    // two items.
    QCOMPARE(items.size(), 2);
    QVERIFY(!items.at(0).isValid());
    QCOMPARE(items.at(1), QVariant(QStringLiteral("tail")));

    const auto objects = KeyedArchive::readFile(fixture(QStringLiteral("damaged/cycle_objects.plist")));
    QVERIFY(objects);
    const auto first = ArchivedObject::fromVariant(*objects, QStringLiteral("Customer"));
    QVERIFY(first);
    const auto second = first->decodeObjectOfClass(QStringLiteral("partner"), QStringLiteral("Customer"));
    QVERIFY(second);
    QCOMPARE(second->decodeString(QStringLiteral("name")), QStringLiteral("second"));
    // The first customer leads to the second, and the second back to the first. The way back is
    // where the cycle is cut.
    QVERIFY(!second->decodeObject(QStringLiteral("partner")).isValid());
}

// A field of the wrong type does not spoil its object, and a broken item does not spoil the array:
// the customer is still read, and items 1 to 7 come back invalid in their places.
void TestKeyedArchive::wrongTypesReadAsAbsent()
{
    const auto root = KeyedArchive::readFile(fixture(QStringLiteral("damaged/wrong_types.plist")));
    QVERIFY(root);
    const QVariantList items = KeyedArchive::toList(*root);
    QCOMPARE(items.size(), 8);
    const auto customer = ArchivedObject::fromVariant(items.at(0), QStringLiteral("Customer"));
    QVERIFY(customer);
    QVERIFY(!customer->decodeString(QStringLiteral("name")));
    QCOMPARE(customer->decodeInt32(QStringLiteral("customerID")), 0);
    QVERIFY(!customer->decodeBool(QStringLiteral("checked")));
    for (int i = 1; i < items.size(); ++i)
        QVERIFY2(!items.at(i).isValid(), qPrintable(QString::number(i)));
}

void TestKeyedArchive::sharedAndDeepStructuresAreBounded()
{
    // Each level holds the next one twice: 2^60 paths, 60 objects.
    {
        RawArchive raw;
        quint64 level = raw.add(plist_new_string("leaf"));
        // Both members are the same UID, so each round adds one object but doubles the paths.
        // Reading finishes only if an object met again is not unfolded again.
        for (int i = 0; i < 60; ++i)
            level = raw.array({ level, level });
        QElapsedTimer timer;
        timer.start();
        const auto root = KeyedArchive::unarchive(raw.bytes(level));
        QVERIFY(root);
        // Only the outermost size is checked, since comparing the contents would walk all the
        // paths.
        QCOMPARE(KeyedArchive::toList(*root).size(), 2);
        QVERIFY(timer.elapsed() < 5000);
    }
    // A million members pointing at one string.
    {
        RawArchive raw;
        const quint64 leaf = raw.add(plist_new_string("same"));
        // Large but harmless: one array and one string, so a limit on depth or repetition must not
        // refuse it.
        const auto root = KeyedArchive::unarchive(raw.bytes(raw.array(QList<quint64>(1000000, leaf))));
        QVERIFY(root);
        QCOMPARE(KeyedArchive::toList(*root).size(), 1000000);
    }
    // Nesting far deeper than any real file fails instead of exhausting the stack.
    {
        RawArchive raw;
        quint64 level = raw.add(plist_new_string("leaf"));
        // All arrays lie side by side in the object table, so the property list stays flat for
        // libplist. The depth appears only when the reader follows the UIDs, which is where it has
        // to stop.
        for (int i = 0; i < 100000; ++i)
            level = raw.array({ level });
        QString error;
        QVERIFY(!KeyedArchive::unarchive(raw.bytes(level), &error));
        QVERIFY(!error.isEmpty());
    }
}

void TestKeyedArchive::containerBombsAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // libplist recurses once per nesting level and overflows the stack long before a million.
    QList<QByteArray> deep;
    // Array i holds object i + 1. The loop makes 999999 arrays, and the string added after it is
    // object 999999, the last of a million.
    for (quint32 i = 0; i + 1 < 1000000; ++i)
        deep.append(rawArray({ i + 1 }));
    // 0x51 marks an ASCII string of one character. The literal is split because "a" is a hex digit
    // and would otherwise be read as part of the escape.
    deep.append(QByteArray("\x51"
                           "a",
        2));
    QTest::newRow("a million nested arrays") << rawPlist(deep);

    // libplist builds every reference anew: 64 levels of two references unfold to 2^64 nodes.
    QList<QByteArray> doubling;
    // Each array names the next object twice, so a file of about 1200 bytes would unfold without
    // end in practice. Object 64 is the string that ends the chain.
    for (quint32 i = 0; i < 64; ++i)
        doubling.append(rawArray({ i + 1, i + 1 }));
    doubling.append(QByteArray("\x51"
                               "a",
        2));
    QTest::newRow("doubling references") << rawPlist(doubling);

    // The circle takes two steps: object 0 holds object 1, and object 1 holds object 0.
    QTest::newRow("array containing itself") << rawPlist({ rawArray({ 1 }), rawArray({ 0 }) });
}

// The refusal has to come before libplist builds its tree from the bytes, because afterwards the
// stack or the memory is already gone. The time limit catches a check that itself follows all the
// paths.
void TestKeyedArchive::containerBombsAreRefused()
{
    QFETCH(QByteArray, bytes);
    QElapsedTimer timer;
    timer.start();
    QString error;
    QVERIFY(!KeyedArchive::unarchive(bytes, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(timer.elapsed() < 10000);
}

// Ranges are given as start and length, first as they are added and then as the set must hold
// them: sorted, joined where they touch, and never empty.
void TestKeyedArchive::indexSetKeepsDisjointRanges_data()
{
    QTest::addColumn<QList<ArchiveRange>>("added");
    QTest::addColumn<QList<ArchiveRange>>("expected");

    const quint64 max = std::numeric_limits<quint64>::max();
    // 1 to 3 and 2 to 6 make 1 to 6.
    QTest::newRow("overlap") << QList<ArchiveRange> { { 1, 3 }, { 2, 5 } } << QList<ArchiveRange> { { 1, 6 } };
    QTest::newRow("adjacent") << QList<ArchiveRange> { { 5, 1 }, { 4, 1 }, { 6, 1 } }
                              << QList<ArchiveRange> { { 4, 3 } };
    QTest::newRow("gap kept, sorted") << QList<ArchiveRange> { { 10, 1 }, { 1, 1 } }
                                      << QList<ArchiveRange> { { 1, 1 }, { 10, 1 } };
    // The last range covers 2 to 4 and closes the gap between 1 and 5, so three ranges become one.
    QTest::newRow("bridging") << QList<ArchiveRange> { { 1, 1 }, { 5, 1 }, { 2, 3 } }
                              << QList<ArchiveRange> { { 1, 5 } };
    QTest::newRow("empty range ignored") << QList<ArchiveRange> { { 3, 0 } } << QList<ArchiveRange> {};
    // Start plus length must still fit in 64 bits. From max - 1 that leaves a length of 1, since 2
    // would already wrap round to 0.
    QTest::newRow("clamped at the top") << QList<ArchiveRange> { { max - 1, 10 } }
                                        << QList<ArchiveRange> { { max - 1, 1 } };
}

void TestKeyedArchive::indexSetKeepsDisjointRanges()
{
    QFETCH(QList<ArchiveRange>, added);
    QFETCH(QList<ArchiveRange>, expected);
    ArchiveIndexSet set;
    for (const ArchiveRange &range : added)
        set.addRange(range);
    QCOMPARE(set.ranges(), expected);
    // Checks both ends of each range. No expected range is empty, so length - 1 cannot wrap.
    for (const ArchiveRange &range : expected) {
        QVERIFY(set.contains(range.location));
        QVERIFY(set.contains(range.location + range.length - 1));
    }
    // Matters for the row with the empty range, where the loop above has nothing to check: such a
    // set must not hold even 0.
    QVERIFY(!set.contains(0) || !expected.isEmpty());
}

void TestKeyedArchive::files()
{
    QString error;
    QVERIFY(!KeyedArchive::readFile(qvtest::homePath() + QStringLiteral("/missing.plist"), &error));
    QVERIFY(!error.isEmpty());
    // Writing does not create missing folders but fails with false.
    QVERIFY(!KeyedArchive::writeFile(qvtest::homePath() + QStringLiteral("/no/such/dir/x.plist"), 1, &error));

    const QString path = qvtest::homePath() + QStringLiteral("/atomic.plist");
    QVERIFY(KeyedArchive::writeFile(path, QStringLiteral("first")));
    // The second write must replace the existing file, not fail on it or add to it.
    QVERIFY(KeyedArchive::writeFile(path, QStringLiteral("second")));
    // A failed read gives an invalid QVariant here, which differs from the text and so fails the
    // comparison.
    QCOMPARE(KeyedArchive::readFile(path).value_or(QVariant()), QVariant(QStringLiteral("second")));
}

QV_TEST_MAIN(TestKeyedArchive)
#include "tst_keyedarchive.moc"
