// Bad input and bad luck: damaged and hostile files must load with the defaults or fail as one
// clear result, never crash, hang or read outside the file; a failed or interrupted save must
// leave the old file or the new one, never a mixture.

#include "DataFileTestSupport.h"
#include "QvTest.h"

#include "collection/DataFile.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace datafiletest;

namespace {

// QV_TEST_DATA has to be a string literal, since it is joined with the text after it before
// QStringLiteral sees either.
QString fixture(const QString &name)
{
    return QStringLiteral(QV_TEST_DATA "/datafile/") + name;
}

// A file that can't be opened gives the same empty array as an empty file, so compare the result
// only with content known to be there.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Removes what an earlier run left behind before making the folder anew. Tests that list the
// folder or expect a path to be missing depend on that, and each test needs a name of its own.
QString scratchFolder(const char *name)
{
    const QString path = qvtest::homePath() + QLatin1Char('/') + QLatin1String(name);
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// Fails the test when anything of the files the hostile fixtures point at got into the records.
void verifyNothingFromOutside(const DataFileResult &result)
{
    // Searching the serialized records covers whatever text the writer puts out, not just the
    // project name that the calling test compares.
    const QByteArray written = DataFile::serialize(result.projects);
    // A failing QVERIFY leaves only this helper and the caller carries on, so call it as the last
    // step of a test.
    QVERIFY(!written.contains("SECRET-CONTENT-MUST-NOT-APPEAR"));
    QVERIFY(!written.contains("root:x:0:0"));
}

// Without the format comment the document counts as the earlier format, which takes the converting
// path; the rows named "earlier format" pass false for that.
QByteArray wrap(const QByteArray &inner, bool withFormatComment = true)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + QByteArray(withFormatComment ? "<!--1.5-->\n" : "")
        + "<projects>" + inner + "</projects>\n";
}

// Builds the tags in a loop, so any depth costs no stack here. With depth 200000 the opening tags
// take 600000 bytes and the closing ones 800000; with closed false the latter are left out and the
// document is not well-formed.
QByteArray nested(int depth, bool closed)
{
    QByteArray open;
    QByteArray close;
    open.reserve(depth * 3);
    for (int i = 0; i < depth; ++i)
        open += "<a>";
    if (closed) {
        close.reserve(depth * 4);
        for (int i = 0; i < depth; ++i)
            close += "</a>";
    }
    return open + close;
}

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name with "_data" adds. The
// tests that write files use separate scratch folders, so none depends on what another left
// behind.
class TestDataFileDamage : public QObject
{
    Q_OBJECT

private slots:
    void damagedFilesFail_data();
    void damagedFilesFail();
    void hostileFiles_data();
    void hostileFiles();
    void generatedInput_data();
    void generatedInput();
    void onlyRegularFilesAreRead();
    void failedWriteKeepsTheOldFile();
    void saveKeepsLinkAndPermissions();
    void killedSaveLeavesOldOrNewFile();
};

void TestDataFileDamage::damagedFilesFail_data()
{
    QTest::addColumn<QString>("file");
    // Part of the message that the load must give, not the whole of it, so wording around it may
    // change without touching the table.
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty") << "empty.projects"
                           << "not readable XML";
    QTest::newRow("no root element") << "no_root.projects"
                                     << "not readable XML";
    QTest::newRow("binary garbage") << "garbage.projects"
                                    << "";
    // Repaired by the tolerant parser up to the cut, which falls inside the first entry.
    QTest::newRow("truncated") << "truncated.projects"
                               << "Entry 1 of project \"Website relaunch\" lacks";
    QTest::newRow("another root element") << "wrong_root.projects"
                                          << "\"html\", not \"projects\"";
    QTest::newRow("project without name") << "missing_name.projects"
                                          << "Project 1 lacks the required element \"name\"";
    QTest::newRow("rounding without step") << "rounding_missing_roundto.projects"
                                           << "\"rounding/roundto\"";
    QTest::newRow("rounding without type") << "rounding_missing_type.projects"
                                           << "\"rounding/type\"";
    // Entries are counted from 1 in messages, and the element is given as a path below the entry.
    QTest::newRow("period without start day") << "period_missing_from_date.projects"
                                              << "Entry 1 of project \"P\" lacks the required element "
                                                 "\"period/from/date\"";
    QTest::newRow("working period without start time") << "period_missing_from_time.projects"
                                                       << "\"period/from/time\"";
    QTest::newRow("finished without end day") << "finished_missing_to_date.projects"
                                              << "\"period/to/date\"";
    QTest::newRow("finished without end time") << "finished_missing_to_time.projects"
                                               << "\"period/to/time\"";
    // The quotes belong to the expected text: "period/to/time" has a slash before its last word,
    // so a message about that element would not match this row.
    QTest::newRow("finished without minutes") << "finished_missing_time.projects"
                                              << "\"time\"";
    QTest::newRow("plain without day") << "plain_missing_day.projects"
                                       << "\"day\"";
    QTest::newRow("entry without comment") << "entry_missing_comment.projects"
                                           << "\"comment\"";
    // Flat fees have their own wording and count, so this row also checks that the message tells
    // them from ordinary entries.
    QTest::newRow("flat fee without day") << "flatfee_missing_day.projects"
                                          << "Flat-fee entry 1 of project \"P\" lacks the required element \"day\"";
    QTest::newRow("flat fee without amount") << "flatfee_missing_amount.projects"
                                             << "\"amount\"";
    QTest::newRow("flat fee without comment") << "flatfee_missing_comment.projects"
                                              << "\"comment\"";
}

void TestDataFileDamage::damagedFilesFail()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    const DataFileResult result = DataFile::load(fixture(QStringLiteral("damaged/") + file));
    QVERIFY(!result.ok);
    // A failed load must not hand over the projects it had read before it met the damage.
    QVERIFY(result.projects.empty());
    QVERIFY(!result.message.isEmpty());
    QVERIFY2(result.message.contains(reason), qPrintable(result.message));
}

void TestDataFileDamage::hostileFiles_data()
{
    QTest::addColumn<QString>("file");
    // Tells which parser delivered the result: false for a file the strict parser accepts, true
    // when the tolerant one had to repair it. Most threats come as a pair, because each parser
    // must withstand them by itself.
    QTest::addColumn<bool>("recovered");
    QTest::addColumn<QString>("name");
    // Entities are never expanded: what a reference would fetch or build stays its literal text.
    QTest::newRow("external entities") << "hostile/external_entity.projects" << false << "&local;";
    QTest::newRow("external entities, tolerant parser")
        << "hostile/external_entity_broken.projects" << true << "&local;";
    QTest::newRow("external DTD") << "hostile/external_dtd.projects" << false << "With external DTD";
    QTest::newRow("external DTD, tolerant parser")
        << "hostile/external_dtd_broken.projects" << true << "With external DTD";
    QTest::newRow("entity expansion") << "hostile/entity_expansion.projects" << false << "&h;";
    // libxml2 refuses the amplifying entity and keeps the element empty.
    QTest::newRow("entity expansion, tolerant parser") << "hostile/entity_expansion_broken.projects" << true << "";
    // The two spaces in the expected name are intended: the repair drops the bare ampersand and
    // keeps the space on either side of it.
    QTest::newRow("unescaped ampersand and less-than")
        << "hostile/unescaped_ampersand.projects" << true << "Smith  Sons";
}

void TestDataFileDamage::hostileFiles()
{
    QFETCH(QString, file);
    QFETCH(bool, recovered);
    QFETCH(QString, name);
    const DataFileResult result = DataFile::load(fixture(file));
    QVERIFY2(result.ok, qPrintable(result.message));
    QCOMPARE(result.recovered, recovered);
    // Must stay ahead of the next check, as front() on an empty vector is undefined behaviour.
    QVERIFY(!result.projects.empty());
    QCOMPARE(result.projects.front()->name(), name);
    verifyNothingFromOutside(result);
}

void TestDataFileDamage::generatedInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // 1 must load, 0 must fail, -1 either (what a repair keeps is the tolerant parser's choice).
    QTest::addColumn<int>("outcome");
    // Number of projects expected whenever parsing succeeds, also in rows with outcome -1; a
    // failed parse must return none, whatever stands here.
    QTest::addColumn<int>("projects");

    // These 16777216 bytes exceed the ten million that libxml2 accepts in one text node by
    // default, so the row fails if that limit is left in force.
    const QByteArray hugeComment(16 * 1024 * 1024, 'x');
    QTest::newRow("huge text") << wrap("<project><name>N</name><entry><day>05.03.2009</day><time>1</time><comment>"
        + hugeComment + "</comment></entry></project>")
                               << 1 << 1;
    // Recursion per level would run out of stack here: 8 MiB shared by 200000 levels leaves about
    // 42 bytes for each. The unknown elements must be passed over and the project kept.
    QTest::newRow("deep nesting, well-formed")
        << wrap("<project><name>N</name>" + nested(200000, true) + "</project>") << 1 << 1;
    QTest::newRow("deep nesting, earlier format")
        << wrap("<project><name>N</name>" + nested(200000, true) + "</project>", false) << 1 << 1;
    // Converting an earlier-format entry must not free what is still to be converted, nor
    // recurse through whatever its old children hold.
    QTest::newRow("earlier format, entry inside another entry's end") << wrap(
        "<project><name>N</name><entry><day>05.03.2009</day><from>09:00</from><to>10:00<entry>"
        "<day>05.03.2009</day><from>11:00</from><to>12:00</to></entry></to><time>60</time>"
        "<comment>c</comment></entry></project>",
        false) << 1 << 1;
    QTest::newRow("earlier format, deep nesting inside an entry's start") << wrap(
        "<project><name>N</name><entry><day>05.03.2009</day><from>09:00" + nested(200000, true)
            + "</from><time>60</time><comment>c</comment></entry></project>",
        false) << 1 << 1;
    // The project is complete before the damage begins, so a repair that succeeds must still
    // return exactly this one.
    QTest::newRow("deep nesting, never closed")
        << wrap("<project><name>N</name></project>" + nested(200000, false)) << -1 << 1;
    // Each project opens inside the one before it, so a successful repair has a single project
    // directly below the root, and the inner ones must not be counted.
    QTest::newRow("deep nesting of projects, never closed")
        << wrap(QByteArray("<project><name>N</name>").repeated(50000)) << -1 << 1;
    QByteArray utf16("\xFF\xFE", 2);
    // The declaration has to name the encoding actually used, so it is changed along with the
    // bytes. The project name holds "UTF-16" and is not touched by the replacement.
    const QString text = QString::fromUtf8(wrap("<project><name>UTF-16 Müller</name></project>"))
                             .replace(QStringLiteral("UTF-8"), QStringLiteral("UTF-16"));
    // Two bytes for each UTF-16 code unit. utf16() gives them in the machine's own byte order,
    // which agrees with the mark FF FE on little-endian machines.
    utf16 += QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QTest::newRow("UTF-16 with byte order mark") << utf16 << 1 << 1;
    static const char brokenText[] = "<project><name>a\xC3\x28\xFF b\0c</name></project>";
    // The explicit length keeps the NUL inside the text and leaves out the terminating one; built
    // from the pointer alone, the array would end after "b".
    QTest::newRow("invalid UTF-8 and a NUL in text") << wrap(QByteArray(brokenText, sizeof brokenText - 1)) << -1 << 1;
    // An empty name element is still present, so these projects load, whereas the project without
    // children in the next row lacks the name and fails.
    QTest::newRow("ten thousand empty projects")
        << wrap(QByteArray("<project><name/></project>").repeated(10000)) << 1 << 10000;
    QTest::newRow("project element without any children") << wrap("<project/>") << 0 << 0;
    QTest::newRow("only a declaration") << QByteArray("<?xml version=\"1.0\"?>") << 0 << 0;
    QTest::newRow("processing instruction and doctype only")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE projects><?pi x?>") << 0 << 0;
}

void TestDataFileDamage::generatedInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, outcome);
    QFETCH(int, projects);
    const DataFileResult result = DataFile::parse(bytes);
    // Rows with -1 skip only this check. The result must still be consistent: projects and no
    // message, or a message and no projects.
    if (outcome != -1)
        QCOMPARE(result.ok, outcome == 1);
    if (result.ok) {
        QCOMPARE(int(result.projects.size()), projects);
        QVERIFY(result.message.isEmpty());
    } else {
        QVERIFY(result.projects.empty());
        QVERIFY(!result.message.isEmpty());
    }
}

void TestDataFileDamage::onlyRegularFilesAreRead()
{
    const QString folder = scratchFolder("not-files");
    // /dev/zero can be opened but never ends, so a loader that reads to the end before checking
    // the file type would hang here or use up the memory.
    const QStringList paths = { QStringLiteral("/dev/zero"), folder, folder + QStringLiteral("/missing.projects") };
    for (const QString &path : paths) {
        const DataFileResult result = DataFile::load(path);
        QVERIFY2(!result.ok, qPrintable(path));
        QVERIFY(!result.message.isEmpty());
    }
}

void TestDataFileDamage::failedWriteKeepsTheOldFile()
{
    const QString folder = scratchFolder("failed-write");
    const QString path = folder + QStringLiteral("/data.projects");
    QVERIFY(DataFile::save(path, makeVersion(QStringLiteral("Old"), 3)));
    // Kept as bytes, so that the comparison after the failed save notices any change at all, even
    // one that would load as the same records.
    const QByteArray old = readAll(path);

    // A full disk, as the process sees it: writes beyond the limit fail with EFBIG.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // SIGXFSZ has to be ignored before the limit drops, because its default action ends the
    // process instead of letting the write fail.
    rlimit previous {};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limit = previous;
    // Only the soft limit goes down. With the hard limit unchanged, an unprivileged process may
    // raise it again afterwards. The new version must need more than these 65536 bytes, or the
    // save would succeed.
    limit.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &limit);
    QString error;
    const bool saved = DataFile::save(path, makeVersion(QStringLiteral("New"), 2000), &error);
    // Limit and signal handler are put back before the first check, since a failing QVERIFY
    // returns at once and would leave both in force for the tests that follow.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!saved);
    QVERIFY2(error.startsWith(QStringLiteral("The file could not be written")), qPrintable(error));
    QCOMPARE(readAll(path), old);
    // Hidden files are listed too, so that a temporary file left by the failed save shows up even
    // if its name starts with a dot.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("data.projects") });

    // A folder that does not exist.
    QVERIFY(!DataFile::writeAtomically(folder + QStringLiteral("/missing/data.projects"), "x", &error));
    QVERIFY(!error.isEmpty());
}

void TestDataFileDamage::saveKeepsLinkAndPermissions()
{
    // A data file kept elsewhere through a link (a synced folder, say) stays linked, and a file
    // the user made private stays private.
    const QString folder = scratchFolder("link");
    const QString target = folder + QStringLiteral("/target.projects");
    const QString link = folder + QStringLiteral("/link.projects");
    QVERIFY(DataFile::save(target, makeVersion(QStringLiteral("Old"), 1)));
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0600) == 0);
    QVERIFY(QFile::link(target, link));
    // Saves through the link. Renaming a new file onto this path would replace the link itself, so
    // the checks below want the link still there and the new content in its target.
    QVERIFY(DataFile::save(link, makeVersion(QStringLiteral("New"), 1)));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(DataFile::load(target).projects.front()->name(), QStringLiteral("New"));
    // The keyword struct is required, because the function stat hides the type of the same name.
    struct stat status
    {
    };
    QVERIFY(::stat(QFile::encodeName(target).constData(), &status) == 0);
    // The mask drops the file type bits: a regular file with mode 0100600 gives 0600.
    QCOMPARE(status.st_mode & 0777, mode_t(0600));
}

void TestDataFileDamage::killedSaveLeavesOldOrNewFile()
{
    const QString folder = scratchFolder("killed");
    const QString path = folder + QStringLiteral("/data.projects");
    // The versions differ in size so that a mixture of the two could not pass for either. Their
    // contents must match what the saver program writes.
    const QStringList versions[] = { describe(makeVersion(QStringLiteral("Version A"), 20)),
        describe(makeVersion(QStringLiteral("Version B"), 4000)) };
    int seen[2] = { 0, 0 };
    // The fixed seed repeats the same delays in every run, though where in a save the kill falls
    // still depends on the machine.
    QRandomGenerator random(20090305);
    for (int round = 0; round < 25; ++round) {
        QProcess saver;
        saver.start(QStringLiteral(DATAFILE_SAVER), { path });
        QVERIFY2(saver.waitForStarted(), qPrintable(saver.errorString()));
        // Waiting for "ready" keeps the kill out of the program's start. The folder starts empty
        // and the load after the first kill must succeed, so a complete file has to be in place by
        // the time the saver reports.
        QVERIFY(saver.waitForReadyRead(30000));
        QCOMPARE(saver.readLine().trimmed(), QByteArray("ready"));
        // Between 1 ms and just under 60 ms, as the upper bound is excluded.
        QThread::usleep(random.bounded(1000, 60000));
        // On Unix this sends SIGKILL, which the saver can't catch, so it gets no chance to finish
        // or tidy up.
        saver.kill();
        QVERIFY(saver.waitForFinished());
        // Shows that the saver was still running when the kill came; had it ended by itself, the
        // round would prove nothing.
        QCOMPARE(saver.exitStatus(), QProcess::CrashExit);

        const DataFileResult result = DataFile::load(path);
        QVERIFY2(result.ok, qPrintable(result.message));
        // A cut file that the tolerant parser could mend counts as a failure too.
        QVERIFY(!result.recovered);
        const QStringList found = describe(result.projects);
        QVERIFY(found == versions[0] || found == versions[1]);
        // The comparison serves as the index: false counts the small version, true the large one.
        // The counts are only logged, because timing decides them.
        ++seen[found == versions[1]];
    }
    qInfo("after 25 kills: %d times the small version, %d times the large one", seen[0], seen[1]);
}

QV_TEST_MAIN(TestDataFileDamage)
#include "tst_datafile_damage.moc"
