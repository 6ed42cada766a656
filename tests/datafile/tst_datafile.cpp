// Writing and reading the data file: the exact document, the round trip of every record state,
// the reading rules for optional and derived values, and the earlier format.

#include "DataFileTestSupport.h"
#include "QvTest.h"

#include "collection/DataFile.h"
#include "platform/Clock.h"

#include <QGuiApplication>

using namespace datafiletest;

using Builder = ProjectList (*)();
// Lets Qt Test keep the function pointer in a data column and hand it back through QFETCH. The
// macro has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(Builder)

namespace {

// QV_TEST_DATA must be a string literal, because it is joined with the folder name at compile
// time.
QString fixture(const char *name)
{
    return QStringLiteral(QV_TEST_DATA "/datafile/") + QLatin1String(name);
}

// Wraps project elements in a complete document. With the format comment in place the reader
// applies the rules of the current format to the body; without it the body would count as the
// earlier format, which is converted on reading.
QByteArray document(const QByteArray &projects, bool withFormatComment = true)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + QByteArray(withFormatComment ? "<!--1.5-->\n" : "")
        + "<projects>\n" + projects + "\n</projects>\n";
}

// The list is filled with push_back because an initializer list copies its elements and a
// unique_ptr cannot be copied.
ProjectList single(std::unique_ptr<Project> project)
{
    ProjectList list;
    list.push_back(std::move(project));
    return list;
}

// The name is decoded as UTF-8, since some cases pass umlauts.
std::unique_ptr<Project> named(const char *name)
{
    auto project = std::make_unique<Project>();
    project->setName(QString::fromUtf8(name));
    return project;
}

// ---- round-trip cases: each builds projects whose entries are already in the order the
// reader gives back (timer entries before flat fees) ----

ProjectList bareProject()
{
    // Everything but the name keeps the default of a new project, so this case checks that
    // defaults survive writing and reading. saveAndLoad also uses it as the shorter document.
    return single(named("Only a name"));
}

ProjectList plainEntryCase()
{
    auto project = named("Plain");
    auto entry = plainEntry(QStringLiteral("07.03.2009"), 90, QStringLiteral("Typed duration"));
    entry->setChecked(true);
    entry->setTags(QStringLiteral("calls,review"));
    project->addEntry(std::move(entry));
    return single(std::move(project));
}

ProjectList runningEntryCase()
{
    auto project = named("Running");
    project->addEntry(runningEntry(QStringLiteral("08.03.2009"), QStringLiteral("08:00"), QStringLiteral("on it")));
    return single(std::move(project));
}

ProjectList pausedEntryCase()
{
    auto project = named("Paused");
    auto entry = runningEntry(QStringLiteral("08.03.2009"), QStringLiteral("13:00"), QStringLiteral("lunch later"));
    // One pause is already over and a second one is still open. The first is a pause record, the
    // second exists only as the pausedAt moment, so both ways of storing a pause are covered in
    // one entry.
    addPause(*entry, "2009-03-08 13:30", "2009-03-08 13:45");
    entry->setPausedAt(moment("2009-03-08 14:30"));
    project->addEntry(std::move(entry));
    return single(std::move(project));
}

ProjectList finishedWithPausesCase()
{
    auto project = named("Finished");
    // The period crosses midnight: 22:15 to 01:45 is 3 hours 30 minutes, hence 210. One pause lies
    // on each side of midnight, so the date of a pause has to be kept along with its time.
    auto entry = periodEntry(QStringLiteral("05.03.2009"), QStringLiteral("22:15"), QStringLiteral("06.03.2009"),
        QStringLiteral("01:45"), 210, QStringLiteral("over midnight"));
    addPause(*entry, "2009-03-05 23:00", "2009-03-05 23:20");
    addPause(*entry, "2009-03-06 00:30", "2009-03-06 00:35");
    project->addEntry(std::move(entry));
    // A pause in summer time carries a different offset (+0200).
    auto summer = periodEntry(QStringLiteral("01.07.2009"), QStringLiteral("09:00"), QStringLiteral("01.07.2009"),
        QStringLiteral("10:00"), 60, QStringLiteral("summer"));
    addPause(*summer, "2009-07-01 09:10", "2009-07-01 09:20");
    project->addEntry(std::move(summer));
    return single(std::move(project));
}

ProjectList flatFeeCase()
{
    auto project = named("Fees");
    auto fee = flatFee(QStringLiteral("06.03.2009"), 150.5f, QStringLiteral("Domain"));
    fee->setChecked(true);
    fee->setTags(QStringLiteral("fees"));
    project->addFlatFeeEntry(std::move(fee));
    // 0.1 has no exact binary form, so this checks that the decimal text reads back as the very
    // same float. The comment is empty on purpose, to come back as empty text.
    project->addFlatFeeEntry(flatFee(QStringLiteral("07.03.2009"), 0.1f, QStringLiteral("")));
    return single(std::move(project));
}

ProjectList attachmentsCase()
{
    auto project = named("Attached");
    // The address holds & and <, which must be escaped in XML. The three owners carry lists of
    // two, one and three paths, so the separate path elements and their order are checked for
    // projects, timer entries and flat fees alike.
    project->setAttachments(
        QStringList { QStringLiteral("/home/user/brief.pdf"), QStringLiteral("https://example.org/?a=1&b=<2>") });
    auto entry = plainEntry(QStringLiteral("05.03.2009"), 5, QStringLiteral("x"));
    entry->setAttachments(QStringList { QStringLiteral("/home/user/notes.txt") });
    project->addEntry(std::move(entry));
    auto fee = flatFee(QStringLiteral("05.03.2009"), 1.0f, QStringLiteral("y"));
    fee->setAttachments(QStringList { QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c") });
    project->addFlatFeeEntry(std::move(fee));
    return single(std::move(project));
}

ProjectList textsCase()
{
    auto project = named("Müller & Söhne <GmbH> \"quoted\" 'single'");
    project->setDescription(QStringLiteral("first line\nsecond line\n\n  indented\ttab"));
    // A single blank has to come back as a blank. A reader that trimmed text or skipped whitespace
    // between tags would lose it; the three blanks in the last entry check the same for a comment.
    project->setTags(QStringLiteral(" "));
    // An XML parser turns a literal CR LF into a plain LF, so the carriage return survives only if
    // it is written in escaped form. The text also holds "]]>" and strings that look like
    // entities, which must come back as typed and not be decoded once too often.
    project->addEntry(plainEntry(QStringLiteral("05.03.2009"), 1,
        QString::fromUtf8("]]> ends CDATA, \r\n windows line, emoji 😀, ß, "
                          "entity-like &amp; &#13; text, trailing blank ")));
    project->addEntry(plainEntry(QStringLiteral("05.03.2009"), 1, QStringLiteral("   ")));
    return single(std::move(project));
}

ProjectList numbersCase()
{
    ProjectList list;
    const float wages[] = { 0.1f, 37.5f, 45.0f, -2.25f, 1.0e7f, 3.0e-5f };
    // Amounts are written with six decimals, so these are amounts of money, not arbitrary floats.
    const float amounts[] = { 150.5f, 0.1f, 99.99f, -12.34f, 1.0e7f, 0.0f };
    // Counts from 1 and is raised while the name is built, so the lines after that see the new
    // value. It also picks the amount through number - 1, so both arrays need the same length.
    int number = 0;
    for (const float wage : wages) {
        auto project = named("Wage");
        project->setName(QStringLiteral("Wage %1").arg(++number));
        project->setHourlyWage(wage);
        project->setRoundWhat(2);
        project->setRoundTo(15);
        project->setRoundType(1);
        // Gives 1 for odd numbers and 0 for even ones, so both states occur.
        project->setExpanded(number % 2);
        // The first project takes the largest int and the others -1, the value a project without a
        // customer element is read with.
        project->setCustomer(number == 1 ? 2147483647 : -1);
        // The minutes are tried at the other extremes: a negative duration in the first project
        // and the largest int in the rest.
        project->addEntry(
            plainEntry(QStringLiteral("05.03.2009"), number == 1 ? -15 : 2147483647, QStringLiteral("minutes")));
        project->addFlatFeeEntry(flatFee(QStringLiteral("05.03.2009"), amounts[number - 1], QStringLiteral("amount")));
        list.push_back(std::move(project));
    }
    return list;
}

// The names are out of alphabetical order and "First" occurs twice, so a reader that sorted
// projects or merged them by name would fail.
ProjectList severalProjectsCase()
{
    ProjectList list;
    list.push_back(named("Third"));
    list.push_back(named("First"));
    list.push_back(named("Second"));
    list.push_back(named("First"));
    return list;
}

} // namespace

class TestDataFile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row. The fixed time makes running
    // entries predictable: one started at 08:00 on that day has run for 7 hours.
    void init() { Clock::setTime(moment("2009-03-08 15:00")); }

    // Qt Test pairs the slots by name: the one ending in _data fills the table, then roundTrip
    // runs once for each row. Renaming one means renaming the other.
    void roundTrip_data();
    void roundTrip();
    void documentLayout();
    void writerDropsCharactersXmlCannotCarry();
    void emptyCollection();
    void readsFixtureWrittenByEarlierVersions();
    void readingRules_data();
    void readingRules();
    void timerEntriesAreReadBeforeFlatFees();
    void earlierFormat();
    void saveAndLoad();
};

void TestDataFile::roundTrip_data()
{
    // The column name must equal the variable name given to QFETCH, and the type must be the same
    // too. A mismatch shows up only when the test runs.
    QTest::addColumn<Builder>("build");
    QTest::newRow("only a name") << &bareProject;
    QTest::newRow("plain") << &plainEntryCase;
    QTest::newRow("running") << &runningEntryCase;
    QTest::newRow("paused") << &pausedEntryCase;
    QTest::newRow("finished with pauses") << &finishedWithPausesCase;
    QTest::newRow("flat fee") << &flatFeeCase;
    QTest::newRow("attachments") << &attachmentsCase;
    QTest::newRow("texts to escape") << &textsCase;
    QTest::newRow("numbers") << &numbersCase;
    QTest::newRow("project order and equal names") << &severalProjectsCase;
}

// Builds the records, writes them, reads them back and compares descriptions, then writes once
// more and compares bytes. The second comparison also catches differences that describe does not
// print.
void TestDataFile::roundTrip()
{
    QFETCH(Builder, build);
    const ProjectList original = build();
    const QByteArray bytes = DataFile::serialize(original);
    const DataFileResult read = DataFile::parse(bytes);
    QVERIFY2(read.ok, qPrintable(read.message));
    // A plain success is not enough: the reader must accept the writer's output without recovery
    // and without converting it.
    QVERIFY(!read.recovered);
    QVERIFY(!read.convertedFromEarlierFormat);
    QCOMPARE(describe(read.projects), describe(original));
    // The descriptions do not show the parent pointer, so it is checked here. It must point to the
    // project that was read, not to the one that was written.
    for (const auto &project : read.projects) {
        for (const auto &entry : project->entries())
            QCOMPARE(entry->parent(), project.get());
    }
    // Writing what was read gives the same bytes again.
    QCOMPARE(DataFile::serialize(read.projects), bytes);
}

// Fixes the written document byte for byte, which a round trip cannot do, since writer and reader
// could change together. The four entries show the different shapes: a period with a pause, a
// plain day, a paused running entry and a flat fee.
void TestDataFile::documentLayout()
{
    auto project = named("Café & Co");
    project->setDescription(QStringLiteral("two\nlines"));
    project->setTags(QStringLiteral("web"));
    project->setHourlyWage(37.5f);
    project->setRoundWhat(2);
    project->setRoundTo(15);
    project->setRoundType(1);
    project->setExpanded(true);
    project->setCustomer(3);
    project->setAttachments(QStringList { QStringLiteral("/tmp/a<b>.pdf") });
    // 09:15 to 11:45 is 150 minutes. The 20 minute pause is written separately and not taken off.
    auto finished = periodEntry(QStringLiteral("05.03.2009"), QStringLiteral("09:15"), QStringLiteral("05.03.2009"),
        QStringLiteral("11:45"), 150, QStringLiteral("a < b & c > d"));
    addPause(*finished, "2009-03-05 10:00", "2009-03-05 10:20");
    finished->setChecked(true);
    project->addEntry(std::move(finished));
    project->addEntry(plainEntry(QStringLiteral("07.03.2009"), 90, QStringLiteral("plain")));
    auto paused = runningEntry(QStringLiteral("08.03.2009"), QStringLiteral("13:00"), QStringLiteral("paused"));
    // Only this entry gets a pausedAt element. As it is still running, its end is written as empty
    // date and time elements and its time as 0.
    paused->setPausedAt(moment("2009-03-08 14:30"));
    project->addEntry(std::move(paused));
    project->addFlatFeeEntry(flatFee(QStringLiteral("06.03.2009"), 150.5f, QStringLiteral("fee")));

    // The raw string starts right after the parenthesis and ends with a newline, because the
    // indentation and line breaks are part of what is compared. Empty values such as tags and
    // attachments are still expected as elements.
    const QByteArray expected = R"(<?xml version="1.0" encoding="UTF-8"?>
<!--1.5-->
<projects>
    <project>
        <name>Café &amp; Co</name>
        <description>two
lines</description>
        <tags>web</tags>
        <wage>37.5</wage>
        <rounding>
            <what>2</what>
            <roundto>15</roundto>
            <type>1</type>
        </rounding>
        <expanded>1</expanded>
        <customerID>3</customerID>
        <attachments>
            <path>/tmp/a&lt;b&gt;.pdf</path>
        </attachments>
        <entry>
            <working>0</working>
            <period>
                <from>
                    <date>05.03.2009</date>
                    <time>09:15</time>
                </from>
                <to>
                    <date>05.03.2009</date>
                    <time>11:45</time>
                </to>
            </period>
            <time>150</time>
            <pause>
                <pauseentry>
                    <from>2009-03-05 10:00:00 +0100</from>
                    <to>2009-03-05 10:20:00 +0100</to>
                </pauseentry>
            </pause>
            <checked>1</checked>
            <comment>a &lt; b &amp; c &gt; d</comment>
            <tags></tags>
            <attachments></attachments>
        </entry>
        <entry>
            <working>0</working>
            <day>07.03.2009</day>
            <time>90</time>
            <pause></pause>
            <checked>0</checked>
            <comment>plain</comment>
            <tags></tags>
            <attachments></attachments>
        </entry>
        <entry>
            <working>1</working>
            <period>
                <from>
                    <date>08.03.2009</date>
                    <time>13:00</time>
                </from>
                <to>
                    <date></date>
                    <time></time>
                </to>
            </period>
            <pausedAt>
                <date>08.03.2009</date>
                <time>14:30</time>
            </pausedAt>
            <time>0</time>
            <pause></pause>
            <checked>0</checked>
            <comment>paused</comment>
            <tags></tags>
            <attachments></attachments>
        </entry>
        <FlatFeeEntry>
            <day>06.03.2009</day>
            <amount>150.500000</amount>
            <checked>0</checked>
            <comment>fee</comment>
            <tags></tags>
            <attachments></attachments>
        </FlatFeeEntry>
    </project>
</projects>
)";
    const QByteArray written = DataFile::serialize(single(std::move(project)));
    // Both sides are decoded first so that a failure shows readable text instead of escaped bytes.
    QCOMPARE(QString::fromUtf8(written), QString::fromUtf8(expected));
}

// The literal is cut after each escape because a hex escape takes in all hex digits that follow:
// \x01b would be one character, not two.
void TestDataFile::writerDropsCharactersXmlCannotCarry()
{
    // A control character pasted into a comment, or a broken surrogate, has no form in XML 1.0;
    // writing it would make the whole file unreadable for strict parsers.
    QString comment = QStringLiteral("a\x01"
                                     "b\x1f"
                                     "c");
    // This is half of a surrogate pair, and the "d" after it keeps it from ever being completed.
    // It is added as a QChar because a string literal cannot hold it. 0xFFFF further down is a
    // noncharacter that XML 1.0 excludes as well.
    comment += QChar(0xD800);
    comment += QStringLiteral("d");
    comment += QChar(0xFFFF);
    auto project = named("Control");
    project->addEntry(plainEntry(QStringLiteral("05.03.2009"), 1, comment));
    const QByteArray bytes = DataFile::serialize(single(std::move(project)));
    QVERIFY(bytes.contains("<comment>abcd</comment>"));
    const DataFileResult read = DataFile::parse(bytes);
    QVERIFY(read.ok);
    // Shows that the characters were dropped while writing and not repaired while reading.
    QVERIFY(!read.recovered);
    QCOMPARE(read.projects.front()->entries().front()->comment(), QStringLiteral("abcd"));
}

void TestDataFile::emptyCollection()
{
    const QByteArray bytes = DataFile::serialize(ProjectList());
    // With no projects the root element opens and closes on one line, unlike the indented form
    // used otherwise.
    QCOMPARE(bytes, QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--1.5-->\n<projects></projects>\n"));
    const DataFileResult read = DataFile::parse(bytes);
    QVERIFY(read.ok);
    QVERIFY(read.projects.empty());
}

void TestDataFile::readsFixtureWrittenByEarlierVersions()
{
    const DataFileResult read = DataFile::load(fixture("full_current.projects"));
    QVERIFY2(read.ok, qPrintable(read.message));
    QVERIFY(!read.convertedFromEarlierFormat);
    // Checked ahead of the descriptions, so that a wrong number of projects is reported plainly.
    // It also ensures that front() below has a project to return.
    QCOMPARE(read.projects.size(), std::size_t(2));
    const QStringList expected = {
        "project name=[Website relaunch] description=[Relaunch of the shop\nsecond line] tags=[web,design] "
        "wage=37.5 rounding=2/15/1 expanded=1 customer=3 "
        "attachments=[/home/user/brief.pdf|https://example.org/spec?a=1&b=2]",
        "entry period=1 working=0 day=[] from=[05.03.2009 09:15] to=[05.03.2009 11:45] minutes=150 pausedAt=none "
        "checked=1 comment=[Kick-off & layout <draft> für Müller] tags=[meeting] attachments=[/home/user/notes.txt]",
        "  pause 2009-03-05T10:00:00.000 - 2009-03-05T10:20:00.000",
        "  pause 2009-03-05T11:00:00.000 - 2009-03-05T11:05:00.000",
        "entry period=0 working=0 day=[07.03.2009] from=[ ] to=[ ] minutes=90 pausedAt=none "
        "checked=0 comment=[Typed duration] tags=[] attachments=[]",
        "entry period=1 working=1 day=[] from=[08.03.2009 08:00] to=[ ] minutes=0 pausedAt=none "
        "checked=0 comment=[Running] tags=[] attachments=[]",
        "entry period=1 working=1 day=[] from=[08.03.2009 13:00] to=[ ] minutes=0 "
        "pausedAt=2009-03-08T14:30:00.000 checked=0 comment=[Paused] tags=[] attachments=[]",
        "  pause 2009-03-08T13:30:00.000 - 2009-03-08T13:45:00.000",
        "flat fee day=[06.03.2009] amount=150.5 checked=0 comment=[Domain] tags=[fees] attachments=[]",
        "project name=[Bare] description=[] tags=[] wage=0 rounding=0/0/0 expanded=0 customer=-1 attachments=[]",
    };
    QCOMPARE(describe(read.projects), expected);

    // The running entry counts from its stored start; the paused one is paused at that minute.
    const auto &entries = read.projects.front()->entries();
    // The index follows the order of the expected lines: period, plain, running, paused. From
    // 08:00 to the fixed clock at 15:00 is 420 minutes, while the stored minutes in the
    // description stay 0.
    QCOMPARE(entries[2]->time(), 7 * 60);
    QVERIFY(entries[3]->isPaused());
}

void TestDataFile::readingRules_data()
{
    // The documents are wrapped in QByteArray explicitly because Qt Test turns a bare literal into
    // a QString, which would not fit this column. The expected texts rely on just that and stay
    // bare.
    QTest::addColumn<QByteArray>("project");
    QTest::addColumn<QString>("expected");

    // A missing customer reads as -1, while the other numbers default to 0.
    QTest::newRow("only a name: all defaults")
        << QByteArray("<project><name>N</name></project>")
        << "project name=[N] description=[] tags=[] wage=0 rounding=0/0/0 expanded=0 customer=-1 attachments=[]";
    // When the what element is missing, its value is derived from the step: 10 is above zero and
    // gives 1, and the step of 0 in the next row gives 0. The type is kept as read in both rows.
    QTest::newRow("rounding without what, step 10: rounds times")
        << QByteArray("<project><name>N</name><rounding><roundto>10</roundto><type>2</type></rounding></project>")
        << "project name=[N] description=[] tags=[] wage=0 rounding=1/10/2 expanded=0 customer=-1 attachments=[]";
    QTest::newRow("rounding without what, step 0: no rounding")
        << QByteArray("<project><name>N</name><rounding><roundto>0</roundto><type>1</type></rounding></project>")
        << "project name=[N] description=[] tags=[] wage=0 rounding=0/0/1 expanded=0 customer=-1 attachments=[]";
    // The wage skips the leading blank and stops at the first character that is not part of a
    // number, giving 12.5. The flag ignores case. The customer number is too large for an int and
    // ends at 2147483647 instead of wrapping round.
    QTest::newRow("lenient numbers and flags")
        << QByteArray("<project><name>N</name><wage> 12.5xyz</wage><expanded>YES</expanded>"
                      "<customerID>99999999999</customerID></project>")
        << "project name=[N] description=[] tags=[] wage=12.5 rounding=0/0/0 expanded=1 customer=2147483647 "
           "attachments=[]";
    // "nan" must not become a float NaN, which would spread through later sums; it reads as 0. A
    // customer element with unusable text gives 0, unlike a missing one, which gives -1.
    QTest::newRow("numbers that are not numbers")
        << QByteArray("<project><name>N</name><wage>nan</wage><expanded>no</expanded>"
                      "<customerID>none</customerID></project>")
        << "project name=[N] description=[] tags=[] wage=0 rounding=0/0/0 expanded=0 customer=0 attachments=[]";
    // Leaves out working, checked, tags, pause and attachments. Each falls back to off or empty,
    // and the entry is still accepted.
    QTest::newRow("entry with only the required children")
        << QByteArray("<project><name>N</name><entry><day>05.03.2009</day><time>30</time><comment/></entry>"
                      "</project>")
        << "project name=[N] description=[] tags=[] wage=0 rounding=0/0/0 expanded=0 customer=-1 attachments=[]\n"
           "entry period=0 working=0 day=[05.03.2009] from=[ ] to=[ ] minutes=30 pausedAt=none checked=0 "
           "comment=[] tags=[] attachments=[]";
    // The stored 99 minutes are dropped in favour of 0, since a running entry counts from its
    // start. The pausedAt date and time are joined into one moment, and the missing end stays
    // empty.
    QTest::newRow("working entry: end, minutes and its old pause are as the file says only where read")
        << QByteArray("<project><name>N</name><entry><working>1</working><period><from><date>08.03.2009</date>"
                      "<time>08:00</time></from></period><time>99</time><comment>c</comment>"
                      "<pausedAt><date>08.03.2009</date><time>09:30</time></pausedAt></entry></project>")
        << "project name=[N] description=[] tags=[] wage=0 rounding=0/0/0 expanded=0 customer=-1 attachments=[]\n"
           "entry period=1 working=1 day=[] from=[08.03.2009 08:00] to=[ ] minutes=0 "
           "pausedAt=2009-03-08T09:30:00.000 checked=0 comment=[c] tags=[] attachments=[]";
    // There is no working element, so the entry counts as finished: its end and its 60 minutes are
    // kept and pausedAt is passed over.
    QTest::newRow("pause moment of a finished entry is not read")
        << QByteArray("<project><name>N</name><entry><period><from><date>08.03.2009</date><time>08:00</time>"
                      "</from><to><date>08.03.2009</date><time>09:00</time></to></period><time>60</time>"
                      "<pausedAt><date>08.03.2009</date><time>08:30</time></pausedAt><comment>c</comment>"
                      "</entry></project>")
        << "project name=[N] description=[] tags=[] wage=0 rounding=0/0/0 expanded=0 customer=-1 attachments=[]\n"
           "entry period=1 working=0 day=[] from=[08.03.2009 08:00] to=[08.03.2009 09:00] minutes=60 "
           "pausedAt=none checked=0 comment=[c] tags=[] attachments=[]";
    // The pause itself is well formed. It is left out because the entry has a day instead of a
    // period.
    QTest::newRow("pauses of a plain entry are not read")
        << QByteArray("<project><name>N</name><entry><day>05.03.2009</day><time>30</time><pause><pauseentry>"
                      "<from>2009-03-05 10:00:00 +0100</from><to>2009-03-05 10:20:00 +0100</to></pauseentry>"
                      "</pause><comment>c</comment></entry></project>")
        << "project name=[N] description=[] tags=[] wage=0 rounding=0/0/0 expanded=0 customer=-1 attachments=[]\n"
           "entry period=0 working=0 day=[05.03.2009] from=[ ] to=[ ] minutes=30 pausedAt=none checked=0 "
           "comment=[c] tags=[] attachments=[]";
    // A pause is kept even if one or both of its moments cannot be read, such as 30 February.
    // Offsets are converted to local time, here +0100: 09:00 +0000 becomes 10:00, and 05:30 -0530
    // is 11:00 UTC and becomes 12:00.
    QTest::newRow("pause moments: missing, unreadable, other offsets")
        << QByteArray("<project><name>N</name><entry><period><from><date>05.03.2009</date><time>08:00</time>"
                      "</from><to><date>05.03.2009</date><time>12:00</time></to></period><time>240</time>"
                      "<pause><pauseentry><to>2009-03-05 10:20:00 +0100</to></pauseentry>"
                      "<pauseentry><from>yesterday</from><to>2009-02-30 10:00:00 +0100</to></pauseentry>"
                      "<pauseentry><from>2009-03-05 09:00:00 +0000</from><to>2009-03-05 05:30:00 -0530</to>"
                      "</pauseentry></pause><comment>c</comment></entry></project>")
        << "project name=[N] description=[] tags=[] wage=0 rounding=0/0/0 expanded=0 customer=-1 attachments=[]\n"
           "entry period=1 working=0 day=[] from=[05.03.2009 08:00] to=[05.03.2009 12:00] minutes=240 "
           "pausedAt=none checked=0 comment=[c] tags=[] attachments=[]\n"
           "  pause none - 2009-03-05T10:20:00.000\n"
           "  pause none - none\n"
           "  pause 2009-03-05T10:00:00.000 - 2009-03-05T12:00:00.000";
    // The comment in the middle of the description must not end the text: the parts on both sides
    // are joined. The second reference lies beyond 16 bits, so it needs a surrogate pair in a
    // QString.
    QTest::newRow("text: CDATA, character references, split by a comment")
        << QByteArray("<project><name><![CDATA[a <b> & c]]></name><description>x&#233;<!-- note -->y&#x1F600;"
                      "</description><tags>&lt;t&gt;</tags></project>")
        << QString::fromUtf8("project name=[a <b> & c] description=[xéy😀] tags=[<t>] wage=0 rounding=0/0/0 "
                             "expanded=0 customer=-1 attachments=[]");
    // The unknown element has a day of its own inside. It must be skipped with its content, or
    // 01.01.2000 would replace the real day of the entry.
    QTest::newRow("unknown elements are ignored")
        << QByteArray("<project><name>N</name><colour>red</colour><entry><day>05.03.2009</day><time>1</time>"
                      "<comment>c</comment><extra><day>01.01.2000</day></extra></entry></project>")
        << "project name=[N] description=[] tags=[] wage=0 rounding=0/0/0 expanded=0 customer=-1 attachments=[]\n"
           "entry period=0 working=0 day=[05.03.2009] from=[ ] to=[ ] minutes=1 pausedAt=none checked=0 "
           "comment=[c] tags=[] attachments=[]";
}

void TestDataFile::readingRules()
{
    QFETCH(QByteArray, project);
    QFETCH(QString, expected);
    const DataFileResult read = DataFile::parse(document(project));
    QVERIFY2(read.ok, qPrintable(read.message));
    QVERIFY(!read.recovered);
    // The description lines are joined because each row holds its expected text as a single string
    // with line breaks.
    QCOMPARE(describe(read.projects).join(QLatin1Char('\n')), expected);
}

// The document has fee, timer, fee, and the result is timer first and then the fees in their own
// order. A mixed order is therefore not kept by reading, which is why the round-trip cases add
// flat fees last.
void TestDataFile::timerEntriesAreReadBeforeFlatFees()
{
    const QByteArray project = "<project><name>N</name>"
                               "<FlatFeeEntry><day>01.03.2009</day><amount>1</amount><comment>fee 1</comment>"
                               "</FlatFeeEntry>"
                               "<entry><day>02.03.2009</day><time>1</time><comment>timer</comment></entry>"
                               "<FlatFeeEntry><day>03.03.2009</day><amount>2</amount><comment>fee 2</comment>"
                               "</FlatFeeEntry></project>";
    const DataFileResult read = DataFile::parse(document(project));
    QVERIFY(read.ok);
    QStringList comments;
    for (const auto &entry : read.projects.front()->entries())
        comments << entry->comment();
    // The extra parentheses keep the commas inside the braces from splitting the macro argument.
    QCOMPARE(comments, (QStringList { "timer", "fee 1", "fee 2" }));
}

// Covers the conversion of old entries, then that it happens only once, and last what decides
// whether it happens at all.
void TestDataFile::earlierFormat()
{
    const DataFileResult read = DataFile::load(fixture("earlier_format.projects"));
    QVERIFY2(read.ok, qPrintable(read.message));
    QVERIFY(read.convertedFromEarlierFormat);
    const QStringList expected = {
        "project name=[Old] description=[] tags=[] wage=45 rounding=0/0/0 expanded=0 customer=-1 attachments=[]",
        "entry period=1 working=0 day=[] from=[05.03.2009 09:15] to=[05.03.2009 11:45] minutes=150 "
        "pausedAt=none checked=0 comment=[Period of the old kind] tags=[] attachments=[]",
        "entry period=0 working=0 day=[05.03.2009] from=[ ] to=[ ] minutes=60 pausedAt=none "
        "checked=0 comment=[Plain of the old kind] tags=[] attachments=[]",
        "entry period=1 working=1 day=[] from=[06.03.2009 08:30] to=[ ] minutes=0 pausedAt=none "
        "checked=0 comment=[Working of the old kind] tags=[] attachments=[]",
    };
    QCOMPARE(describe(read.projects), expected);

    // Written again, the file has the current form and is not converted a second time.
    const QByteArray saved = DataFile::serialize(read.projects);
    QVERIFY(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--1.5-->\n<projects>\n"));
    const DataFileResult again = DataFile::parse(saved);
    QVERIFY(again.ok);
    QVERIFY(!again.convertedFromEarlierFormat);
    QCOMPARE(describe(again.projects), describe(read.projects));

    // Only the exact comment marks the current format.
    const QByteArray oldEntry = "<project><name>N</name><entry><day>05.03.2009</day><from>09:00</from><to>10:00</to>"
                                "<time>60</time><comment>c</comment></entry></project>";
    // The blanks inside the comment are the only thing that sets this marker apart, and they are
    // enough for the document to be treated as the earlier format.
    const QByteArray spaced
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- 1.5 -->\n<projects>" + oldEntry + "</projects>";
    const DataFileResult converted = DataFile::parse(spaced);
    QVERIFY(converted.ok);
    QVERIFY(converted.convertedFromEarlierFormat);
    // After conversion the from and to times directly inside the entry have become a period. The
    // cast holds because the document has a timer entry and no flat fee.
    QVERIFY(static_cast<const Entry &>(*converted.projects.front()->entries().front()).hasPeriod());
    // The same entry under the exact marker is read by the current rules, which expect a period
    // element. The loose from and to are ignored, and the entry stays a plain one.
    const DataFileResult current = DataFile::parse(document(oldEntry));
    QVERIFY(current.ok);
    QVERIFY(!static_cast<const Entry &>(*current.projects.front()->entries().front()).hasPeriod());
}

void TestDataFile::saveAndLoad()
{
    const QString path = qvtest::homePath() + QStringLiteral("/save-and-load.projects");
    const ProjectList original = finishedWithPausesCase();
    QString error;
    QVERIFY2(DataFile::save(path, original, &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file must hold exactly what serialize returns, with no line ending translation and
    // nothing added.
    QCOMPARE(file.readAll(), DataFile::serialize(original));
    const DataFileResult read = DataFile::load(path);
    QVERIFY2(read.ok, qPrintable(read.message));
    QCOMPARE(describe(read.projects), describe(original));

    // Saving again replaces the file as a whole, also when the new document is shorter.
    QVERIFY(DataFile::save(path, bareProject(), &error));
    // If bytes of the longer first document were left behind, the second one would not read back
    // as just the bare project.
    QCOMPARE(describe(DataFile::load(path).projects), describe(bareProject()));
}

// The moc file is included after this because the class with Q_OBJECT is declared in a source
// file, not in a header.
QV_TEST_MAIN(TestDataFile)
#include "tst_datafile.moc"
