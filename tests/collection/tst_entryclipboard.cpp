/*
 * Checks that entries survive the way through clipboard and drag data, and that bytes which do not
 * describe a consistent entry are refused. The samples go through encoding and decoding and are
 * then compared by dictionary, description and state. The refusals start from one valid timer
 * dictionary, change it for one contradiction per row and archive it again. Damaged copies of a
 * real archive go through the same decoder, which answers a refusal with a null pointer.
 */
#include "CollectionFixtures.h"
#include "QvTest.h"

#include "collection/EntryClipboard.h"
#include "platform/Clock.h"
#include "platform/KeyedArchive.h"

#include <QMimeData>

#include <cmath>

namespace {

// The last return serves any kind not named above it, so a misspelt row name would quietly test a
// flat fee.
std::unique_ptr<EntryBase> sample(const QString &kind)
{
    if (kind == u"running")
        return fx::running(
            QStringLiteral("05.03.2024"), QStringLiteral("08:15"), QStringLiteral("run; with \"quotes\""));
    if (kind == u"paused") {
        auto entry = fx::running(QStringLiteral("05.03.2024"), QStringLiteral("08:00"), QStringLiteral("paused"));
        entry->addPauseEntry(std::make_unique<PauseEntry>(
            QDateTime(QDate(2024, 3, 5), QTime(9, 0)), QDateTime(QDate(2024, 3, 5), QTime(9, 45))));
        // This pause has an end but no start, and such a half-filled record has to come through
        // the archive unchanged too.
        entry->addPauseEntry(std::make_unique<PauseEntry>(QDateTime(), QDateTime(QDate(2024, 3, 5), QTime(10, 0))));
        // The entry has been paused since 11:30 in addition to the two pauses in its list, so both
        // ways of holding a pause are archived together.
        entry->setPausedAt(QDateTime(QDate(2024, 3, 5), QTime(11, 30)));
        entry->setTags(QStringLiteral("a,b"));
        return entry;
    }
    // The line break and the non-ASCII characters show that the comment is not cut or recoded on
    // the way.
    if (kind == u"finished")
        return fx::finished(QStringLiteral("04.03.2024"), QStringLiteral("22:00"), QStringLiteral("23:59"),
            QStringLiteral("Zeile\nzwei ✓"));
    // A leap day, and 1500 minutes are 25 hours, so a plain entry may last longer than its day.
    if (kind == u"plain")
        return fx::plain(QStringLiteral("29.02.2024"), 1500, QStringLiteral("long day"));
    // 150.5 has an exact float value, so comparing the amounts after the round trip does not hinge
    // on rounding.
    return fx::flatFee(QStringLiteral("01.03.2024"), 150.5f, QStringLiteral("fee"));
}

QByteArray archiveOf(const QVariantMap &values)
{
    return KeyedArchive::archive(values);
}

// A finished timer from 09:00 to 10:00 with matching 60 minutes. It has to stay acceptable to the
// decoder, or the refused rows built on it would pass for the wrong reason.
QVariantMap validTimer()
{
    return { { QStringLiteral("time"), 60 }, { QStringLiteral("date"), QString() },
        { QStringLiteral("fromTime"), "09:00" }, { QStringLiteral("fromDate"), "01.03.2024" },
        { QStringLiteral("toTime"), "10:00" }, { QStringLiteral("toDate"), "01.03.2024" },
        { QStringLiteral("comment"), "c" }, { QStringLiteral("tags"), "" }, { QStringLiteral("isWorking"), false },
        { QStringLiteral("hasPeriod"), true }, { QStringLiteral("pauseEntries"), QVariantList() } };
}

// The map is taken by value, so calls can be nested and the source stays as it was. An invalid
// value, which is what {} gives, removes the key instead of storing an empty one.
QVariantMap with(QVariantMap map, const QString &key, const QVariant &value)
{
    if (value.isValid())
        map.insert(key, value);
    else
        map.remove(key);
    return map;
}

} // namespace

class TestEntryClipboard : public QObject
{
    Q_OBJECT

private slots:
    // Noon on 5 March lies after every time used in the samples, so no running entry starts in the
    // future.
    void initTestCase() { Clock::setTime(fx::noon()); }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : { "running", "paused", "finished", "plain", "flat fee" })
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void roundTrip()
    {
        QFETCH(QString, kind);
        const std::unique_ptr<EntryBase> entry = sample(kind);
        const std::unique_ptr<QMimeData> data = EntryClipboard::clipboardData(*entry);
        // The clipboard also carries the description as plain text, next to the archive.
        QCOMPARE(data->text(), entry->stringDescription());
        QVERIFY(EntryClipboard::hasClipboardEntry(data.get()));
        const std::unique_ptr<EntryBase> copy = EntryClipboard::entryFromClipboard(data.get());
        QVERIFY(copy);
        QCOMPARE(copy->isFlatFee(), entry->isFlatFee());
        // Comparing the dictionaries covers the stored values in one go; the lines after it check
        // what is derived from them.
        QCOMPARE(copy->dictionaryRepresentation(), entry->dictionaryRepresentation());
        QCOMPARE(copy->stringDescription(), entry->stringDescription());
        QCOMPARE(copy->effectiveDuration(), entry->effectiveDuration());
        QCOMPARE(copy->isPaused(), entry->isPaused());
        // A drag carries the same archive under its own type, never the clipboard's.
        const std::unique_ptr<QMimeData> drag = EntryClipboard::dragData(*entry);
        QVERIFY(!EntryClipboard::hasClipboardEntry(drag.get()));
        // The decoder does not find out the kind of entry by itself. The caller has to pass it,
        // here taken from the original.
        QCOMPARE(
            EntryClipboard::decode(drag->data(drag->formats().first()), entry->isFlatFee())->dictionaryRepresentation(),
            entry->dictionaryRepresentation());
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("flatFee");
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("not an archive") << QByteArray("EntriesPBoardType") << false;
        QTest::newRow("a list, not a dictionary") << KeyedArchive::archive(QVariantList { 1, 2 }) << false;
        // The bytes are the valid ones and only the flag is wrong: a timer dictionary has no
        // amount to read.
        QTest::newRow("the valid timer as a flat fee") << archiveOf(validTimer()) << true;
        QTest::newRow("minutes as text") << archiveOf(with(validTimer(), "time", "60")) << false;
        QTest::newRow("minutes missing") << archiveOf(with(validTimer(), "time", {})) << false;
        // 1 << 40 has 32 zero bits at its low end, so a plain narrowing to int would read it as 0
        // minutes instead of noticing the overflow.
        QTest::newRow("minutes beyond 32 bits") << archiveOf(with(validTimer(), "time", qint64(1) << 40)) << false;
        QTest::newRow("a day that is no day") << archiveOf(with(validTimer(), "fromDate", "32.13.2024")) << false;
        QTest::newRow("a comment that is a number") << archiveOf(with(validTimer(), "comment", 5)) << false;
        // Both keys have to change: taking away the period alone leaves a plain entry, and working
        // alone is accepted further down.
        QTest::newRow("working without a period")
            << archiveOf(with(with(validTimer(), "hasPeriod", false), "isWorking", true)) << false;
        QTest::newRow("finished without an end") << archiveOf(with(validTimer(), "toTime", {})) << false;
        // Only a working entry can be paused. The same pausedAt is accepted below once isWorking
        // is true.
        QTest::newRow("paused but finished")
            << archiveOf(with(validTimer(), "pausedAt", QDateTime(QDate(2024, 3, 1), QTime(9, 30)))) << false;
        QTest::newRow("pauses not a list") << archiveOf(with(validTimer(), "pauseEntries", "x")) << false;
        QTest::newRow("a pause of another class") << archiveOf(
            with(validTimer(), "pauseEntries", QVariantList { QVariant::fromValue(ArchivedObject("Filter")) }))
                                                  << false;
        // The valid timer has an empty date as well, but it has its period to place it; a flat fee
        // has nothing else.
        QTest::newRow("flat fee without a day")
            << archiveOf({ { "date", QString() }, { "amount", 5.0 }, { "comment", "" }, { "tags", "" } }) << true;
        QTest::newRow("flat fee amount not a number")
            << archiveOf({ { "date", "01.03.2024" }, { "amount", std::nan("") }, { "comment", "" } }) << true;
        // A QVariant holding true converts to 1.0 without complaint, so the stored type has to be
        // looked at before the value.
        QTest::newRow("flat fee amount as a flag")
            << archiveOf({ { "date", "01.03.2024" }, { "amount", true }, { "comment", "" } }) << true;
    }

    void refused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, flatFee);
        QVERIFY(!EntryClipboard::decode(bytes, flatFee));
    }

    void acceptedAsWritten()
    {
        // The valid dictionary of the table above, to show the refusals are for their one fault.
        QVERIFY(EntryClipboard::decode(archiveOf(validTimer()), false));
        // A working entry's end texts are dropped, whatever a sender put there.
        const auto running = EntryClipboard::decode(archiveOf(with(with(validTimer(), "isWorking", true), "pausedAt",
                                                        QDateTime(QDate(2024, 3, 1), QTime(9, 30)))),
            false);
        QVERIFY(running);
        QVERIFY(running->isWorking() && running->isPaused());
        // The dictionary still said 10:00 here.
        QVERIFY(static_cast<Entry *>(running.get())->toTime().isEmpty());
    }

    // Every truncation and every flipped byte of a real archive either reads as an entry or is
    // refused; none may crash.
    void damagedArchivesNeverCrash()
    {
        const QByteArray bytes = EntryClipboard::encode(*sample(QStringLiteral("paused")));
        int read = 0;
        // The loop stops one short of the full length, so each prefix it tries lacks at least one
        // byte and none may be read.
        for (qsizetype length = 0; length < bytes.size(); ++length)
            read += EntryClipboard::decode(bytes.left(length), false) != nullptr;
        QCOMPARE(read, 0);
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            QByteArray damaged = bytes;
            // XOR with a value other than zero changes the byte in every case, so no round tests
            // the intact archive by accident.
            damaged[i] = char(damaged[i] ^ 0x5a);
            const auto entry = EntryClipboard::decode(damaged, false);
            // A changed byte may sit in a comment and still leave a readable entry. What is read
            // must then keep the rule that a working entry has a period.
            if (entry)
                QVERIFY(!entry->isWorking() || entry->hasPeriod());
        }
    }

    void decimals_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("number") << QByteArray("12") << true << 12;
        QTest::newRow("negative") << QByteArray("-1") << true << -1;
        QTest::newRow("empty") << QByteArray() << false << 0;
        QTest::newRow("trailing text") << QByteArray("3 apples") << false << 0;
        // Twelve digits are all valid characters, but the number exceeds 2147483647 and does not
        // fit an int.
        QTest::newRow("too long") << QByteArray("123456789012") << false << 0;
    }

    void decimals()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        int parsed = 0;
        QCOMPARE(EntryClipboard::parseDecimal(text, &parsed), ok);
        // The parsed number is looked at only on success; what a refused text leaves behind is not
        // laid down.
        if (ok)
            QCOMPARE(parsed, value);
    }
};

QV_TEST_MAIN(TestEntryClipboard)
#include "tst_entryclipboard.moc"
