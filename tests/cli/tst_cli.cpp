/*
 * Drives the command-line program as a separate process and judges it by what a user or script
 * sees: exit code, standard output, standard error and the files left behind. A test copies a
 * fixture into one shared temporary directory, passes its path through the helper that starts the
 * process, then compares the captured result or loads the data file again. Since each call is a
 * new process, timer state passes from one command to the next through the data file alone. Two
 * tests also go through state outside that directory, the application settings and the default
 * filters file.
 */
#include "QvTest.h"

#include "collection/DataFile.h"
#include "export/DataFileLock.h"
#include "filters/Filter.h"
#include "filters/FilterController.h"
#include "filters/FiltersFile.h"
#include "filters/MPSearchCriterion.h"
#include "filters/MPSearchQuery.h"
#include "model/Entry.h"
#include "model/Project.h"
#include "platform/Settings.h"

#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

// quorvel-cli run as a program on fixture data files: output, changes to the file, exit codes.
class TestCli : public QObject
{
    Q_OBJECT

private:
    // The default exit code of -1 stands for a run that did not end normally, so it cannot be
    // mistaken for the codes 0, 1 and 2 that the tests expect.
    struct Run
    {
        int exitCode = -1;
        QString out;
        QString err;
    };

    // Shared by all the tests of this object and removed with it, so file names in it must not
    // collide between tests.
    QTemporaryDir m_dir;

    static Run cli(const QStringList &arguments)
    {
        QProcess process;
        process.start(QStringLiteral(QV_CLI_PATH), arguments);
        // False means the program did not start or was still running after two minutes. The
        // default Run then fails the caller's exit code check, and the QProcess destructor kills a
        // child that is still running.
        if (!process.waitForFinished(120000))
            return {};
        // After a crash exitCode() is not meaningful, so -1 is reported instead. The output is
        // still returned, which helps to explain the failure.
        return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError()) };
    }

    // A fresh copy of the fixture, so commands that save do not change it.
    QString dataFile(const QString &name = QStringLiteral("projects.xml"))
    {
        // Static, so it counts across all tests and data rows: the first copy is 1-projects.xml,
        // the next 2-projects.xml. QFile::copy does not overwrite, so a repeated name would hand
        // back an already changed file.
        static int counter = 0;
        const QString path = m_dir.filePath(QStringLiteral("%1-%2").arg(++counter).arg(name));
        QFile::copy(QStringLiteral(QV_TEST_DATA "/export/cli/") + name, path);
        // QFile::copy takes over the permissions of the source. A fixture from a read-only source
        // tree would give a copy that the saving commands could not write.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    // A file that cannot be opened gives a marker text rather than an empty string, so a missing
    // output differs from an empty one in comparisons.
    QString read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<no file>");
    }

    // The returned pointers belong to the projects in data, so they are valid only as long as that
    // result lives. Flat fees are ruled out before the cast, because they are not of type Entry.
    static QList<const Entry *> workingEntries(const DataFileResult &data)
    {
        QList<const Entry *> result;
        for (const auto &project : data.projects) {
            for (const auto &entry : project->entries()) {
                if (!entry->isFlatFee() && entry->isWorking())
                    result.append(static_cast<const Entry *>(entry.get()));
            }
        }
        return result;
    }

private slots:
    void readingCommands()
    {
        const QString file = dataFile();
        Run run = cli({ QStringLiteral("--file"), file, QStringLiteral("check") });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("3 projects, 6 entries\n"));

        run = cli({ QStringLiteral("--file=") + file, QStringLiteral("list") });
        QCOMPARE(run.exitCode, 0);
        // Columns are separated by tabs. Website's time is the sum of the three entries seen in
        // the export test: 01:30 + 01:30 + 03:15 = 06:15.
        QCOMPARE(run.out, QStringLiteral("Website\t06:15\t$525.50\nCaf\u00e9\t00:30\t$0.00\nOther\t10:00\t$100.00\n"));

        run = cli({ QStringLiteral("--file"), file, QStringLiteral("status") });
        QCOMPARE(run.exitCode, 0);
        // With no timer running, status succeeds and prints nothing at all.
        QCOMPARE(run.out, QString());
    }

    void lastOpenFileIsTheDefault()
    {
        const QString file = dataFile();
        Settings::setValue(QStringLiteral("LastOpenFile"), file);
        // The child process reads the settings from storage, so the value has to be written out
        // before it starts.
        Settings::sync();
        const Run run = cli({ QStringLiteral("check") });
        // Removed before the comparisons, because a failing QCOMPARE returns at once. A leftover
        // value would also give the "no data file known" row in failures() a default file and
        // break it.
        Settings::remove(QStringLiteral("LastOpenFile"));
        Settings::sync();
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("3 projects, 6 entries\n"));
    }

    void timerCommandsSaveAtOnce()
    {
        const QString file = dataFile();
        Run run = cli({ QStringLiteral("--file"), file, QStringLiteral("start"), QStringLiteral("Caf\u00e9") });
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.contains(QLatin1String("Started")));
        // Loading the file right after the command proves that start saved the timer. The
        // temporary result lives until the end of this statement, long enough to count its
        // entries.
        QCOMPARE(workingEntries(DataFile::load(file)).size(), 1);
        cli({ QStringLiteral("--file"), file, QStringLiteral("start"), QStringLiteral("Website") });

        run = cli({ QStringLiteral("--file"), file, QStringLiteral("status") });
        // Both orders of the two projects are accepted. The pattern 00:0\d allows 00:00 to 00:09,
        // so a slow run does not fail the test.
        QVERIFY2(
            QRegularExpression(QStringLiteral("^Website: 00:0\\d\nCaf\u00e9: 00:0\\d\n$")).match(run.out).hasMatch()
                || QRegularExpression(QStringLiteral("^Caf\u00e9: 00:0\\d\nWebsite: 00:0\\d\n$"))
                       .match(run.out)
                       .hasMatch(),
            qPrintable(run.out));

        run = cli({ QStringLiteral("--file"), file, QStringLiteral("pause"), QStringLiteral("Website") });
        QCOMPARE(run.exitCode, 0);
        run = cli({ QStringLiteral("--file"), file, QStringLiteral("status") });
        QVERIFY2(run.out.contains(QRegularExpression(QStringLiteral("Website: 00:0\\d \\(paused\\)\n"))),
            qPrintable(run.out));
        QVERIFY(run.out.contains(QRegularExpression(QStringLiteral("Caf\u00e9: 00:0\\d\n"))));

        // Without a project name, resume picks up the paused Website timer, and status must then
        // show no paused mark.
        run = cli({ QStringLiteral("--file"), file, QStringLiteral("resume") });
        QCOMPARE(run.exitCode, 0);
        QVERIFY(
            !cli({ QStringLiteral("--file"), file, QStringLiteral("status") }).out.contains(QLatin1String("paused")));

        // Without a project, stop ends every timer.
        run = cli({ QStringLiteral("--file"), file, QStringLiteral("stop") });
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.contains(QLatin1String("Stopped 2")));
        // Kept in a variable because the entry pointer taken below points into it.
        const DataFileResult data = DataFile::load(file);
        QVERIFY(workingEntries(data).isEmpty());
        // Index 1 is Café, second in the list output. It begins with one entry and start appended
        // another, so the last one is the timer that was just stopped.
        QCOMPARE(data.projects.at(1)->entries().size(), std::size_t(2));
        const auto *stopped = static_cast<const Entry *>(data.projects.at(1)->entries().back().get());
        QVERIFY(stopped->hasPeriod());
        QVERIFY(!stopped->toDate().isEmpty());
        // A second stop finds no running timer and says so instead of counting zero.
        QCOMPARE(
            cli({ QStringLiteral("--file"), file, QStringLiteral("stop") }).out, QStringLiteral("Nothing to do.\n"));
    }

    void writingRefusesWhileTheFileIsOpenElsewhere()
    {
        const QString file = dataFile();
        // Takes the lock in the test process at the path derived from the data file, as another
        // program with the file open would. A timeout of 0 makes tryLock give up at once rather
        // than wait.
        QLockFile lock(dataFileLockPath(file));
        QVERIFY(lock.tryLock(0));
        const QString before = read(file);
        Run run = cli({ QStringLiteral("--file"), file, QStringLiteral("start"), QStringLiteral("Website") });
        QCOMPARE(run.exitCode, 1);
        // QLockFile records the process id of its holder, here the test itself, and the error must
        // tell the user that id.
        QVERIFY2(run.err.contains(QString::number(QCoreApplication::applicationPid())), qPrintable(run.err));
        QCOMPARE(read(file), before);
        // Reading works regardless.
        QCOMPARE(cli({ QStringLiteral("--file"), file, QStringLiteral("list") }).exitCode, 0);
        // The same command succeeds once the lock is gone, which shows that the lock was the
        // reason for the refusal.
        lock.unlock();
        QCOMPARE(
            cli({ QStringLiteral("--file"), file, QStringLiteral("start"), QStringLiteral("Website") }).exitCode, 0);
    }

    void exportFormats_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("expected");
        // An empty text delimiter turns quoting off; the "customer by id" row shows the default,
        // where the name is in double quotes. The dates contain commas, which do no harm here
        // since fields are split by tabs.
        QTest::newRow("csv chosen projects and fields")
            << QStringList { "--format", "csv", "--projects", "Website", "--project-fields", "name,wages",
                   "--entry-fields", "day,duration", "--field-delimiter", "{tab}", "--text-delimiter", "",
                   "--line-ending", "crlf" }
            << "Name\tTotal wages\r\nWebsite\t525.5\r\n\r\nDay\tDuration\r\nDecember 14, 2026\t01:30\r\n"
               "December 15, 2026\t01:30\r\nDecember 16, 2026\t03:15\r\n\r\nDay\tAmount\r\nDecember 16, "
               "2026\t150.50\r\n"
               "\r\n\r\n";
        // Selects the projects that have no customer, so Website is left out. An empty entry field
        // list drops the entry tables, and a line of 73 hyphens closes each project.
        QTest::newRow("txt without a customer")
            << QStringList { "--format", "txt", "--customer", "none", "--project-fields", "name", "--entry-fields", "" }
            << QString("Caf\u00e9\n\n\n\n\n\n\n\n" + QString(73, '-') + "\n\n" + "Other\n\n\n\n\n\n\n\n"
                   + QString(73, '-') + "\n\n");
        QTest::newRow("customer by id") << QStringList { "--format", "csv", "--customer", "4", "--project-fields",
            "name", "--entry-fields", "" }
                                        << "Name\n\"Website\"\n\n\n\nAmount\n150.50\n\n\n";
        // Mac Roman stores é as the single byte 0x8E. The test reads this output as Latin-1, where
        // that byte becomes U+008E, hence the odd character in the expected text.
        QTest::newRow("mac roman") << QStringList { "--format", "txt", "--encoding", "macintosh", "--projects",
            "Caf\u00e9", "--project-fields", "name", "--entry-fields", "" }
                                   << "Caf\u008e\n\n\n\n\n\n\n\n" + QString(73, '-') + "\n\n";
    }
    void exportFormats()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, expected);
        const QString file = dataFile();
        const QString output = m_dir.filePath(QStringLiteral("out-%1").arg(QTest::currentDataTag()));
        const Run run = cli(QStringList { "--file", file, "export", "--output", output } + options);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QFile written(output);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Latin-1 reading keeps every byte as one character, so single-byte encodings compare as well.
        const QByteArray bytes = written.readAll();
        // The other rows are UTF-8, where é takes two bytes and would come out as two characters
        // if read as Latin-1.
        QCOMPARE(options.contains(QLatin1String("macintosh")) ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes),
            expected);
    }

    void exportWithSavedFilter()
    {
        auto filter = std::make_shared<Filter>();
        filter->setName(QStringLiteral("Only web"));
        auto query = std::make_unique<MPSearchQuery>();
        query->addCriterion(MPSearchCriterion::criterionWithString(
            QStringLiteral("Website"), MPSearchCriterion::IsEqualTo, QStringLiteral("name")));
        filter->setProjectQuery(std::move(query));
        // With the entries query off, the project name alone decides what the filter lets through.
        filter->setIsEntriesQueryActive(false);
        // The command line names the filter but no filters file, so it has to be stored at the
        // default path before the program starts.
        QVERIFY(FiltersFile::write(FilterController::defaultFiltersFilePath(), { filter }));

        const QString file = dataFile();
        const QStringList common { "--file", file, "export", "--format", "csv", "--filter", "Only web",
            "--project-fields", "name", "--entry-fields", "" };
        const QString output = m_dir.filePath(QStringLiteral("filtered.csv"));
        QCOMPARE(cli(common + QStringList { "--output", output, "--apply-filter" }).exitCode, 0);
        QVERIFY(read(output).contains(QLatin1String("Website")));
        QVERIFY(!read(output).contains(QLatin1String("Other")));
        // The same filter without --apply-filter does not narrow the export, so Other appears.
        // Writing to the same output path also shows that an existing file is replaced.
        QCOMPARE(cli(common + QStringList { "--output", output }).exitCode, 0);
        QVERIFY(read(output).contains(QLatin1String("Other")));

        // An unknown filter name is an error even when --apply-filter is not given.
        const Run unknown
            = cli({ "--file", file, "export", "--format", "csv", "--output", output, "--filter", "Nope" });
        QCOMPARE(unknown.exitCode, 1);
        QVERIFY(unknown.err.contains(QLatin1String("Nope")));
    }

    void exportStyledFormats()
    {
        const QString file = dataFile();
        // Neither html nor new exists yet, so the export has to create the nested folders itself.
        const QString folder = m_dir.filePath(QStringLiteral("html/new"));
        Run run = cli({ "--file", file, "export", "--format", "html", "--output", folder, "--style", "Classic" });
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY(read(folder + QStringLiteral("/report.html")).contains(QLatin1String("Website")));
        QVERIFY(QFileInfo(folder + QStringLiteral("/images/checked.png")).isFile());

        const QString pdf = m_dir.filePath(QStringLiteral("report.pdf"));
        run = cli({ "--file", file, "export", "--format", "pdf", "--output", pdf });
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // read() decodes as UTF-8, which garbles binary PDF data, but the ASCII signature at the
        // start survives.
        QVERIFY(read(pdf).startsWith(QLatin1String("%PDF")));

        const QString rtf = m_dir.filePath(QStringLiteral("report.rtf"));
        // Here --style is given the path of a style file, while the HTML case above passes a style
        // by name.
        run = cli({ "--file", file, "export", "--format", "rtf", "--output", rtf, "--style",
            QStringLiteral(QV_TEST_DATA "/export/styles/Tiny.qvstyle") });
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY(read(rtf).contains(QLatin1String("name=Website")));
    }

    // Exit code 2 marks a command line that is itself wrong, and 1 a valid one that fails while
    // being carried out. Arguments starting with @ are placeholders that failures() replaces with
    // real paths; others, such as x, are passed as they are.
    void failures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QString missing = QStringLiteral("/nonexistent/projects.xml");
        QTest::newRow("no command") << QStringList { "--file", "x" } << 2 << "Usage:";
        // Holds only while no last open file is stored in the settings.
        QTest::newRow("no data file known") << QStringList { "check" } << 2 << "--file PATH";
        QTest::newRow("unknown command") << QStringList { "frobnicate" } << 2 << "Unknown command";
        QTest::newRow("unknown option") << QStringList { "--verbose", "list" } << 2 << "Unknown option";
        QTest::newRow("list takes no argument") << QStringList { "--file", "@", "list", "extra" } << 2 << "Usage:";
        QTest::newRow("start without project") << QStringList { "--file", "@", "start" } << 2 << "start needs";
        QTest::newRow("export without format")
            << QStringList { "--file", "@", "export", "--output", "x" } << 2 << "--format";
        QTest::newRow("export bad format") << QStringList { "--file", "@", "export", "--format", "doc" } << 2 << "doc";
        QTest::newRow("export bad line ending") << QStringList { "--file", "@", "export", "--format", "csv", "--output",
            "x", "--line-ending", "dos" } << 2 << "--line-ending";
        QTest::newRow("export bad field") << QStringList { "--file", "@", "export", "--format", "csv", "--output", "x",
            "--entry-fields", "day,colour" }
                                          << 2 << "--entry-fields";
        QTest::newRow("export bad customer") << QStringList { "--file", "@", "export", "--format", "csv", "--output",
            "x", "--customer", "some" } << 2 << "--customer";
        QTest::newRow("export unknown encoding")
            << QStringList { "--file", "@", "export", "--format", "csv", "--output", "@out", "--encoding", "klingon" }
            << 2 << "klingon";
        QTest::newRow("missing file") << QStringList { "--file", missing, "check" } << 1
                                      << "Load failed.\nThe file could not be read.";
        QTest::newRow("damaged file") << QStringList { "--file", "@damaged", "list" } << 1
                                      << "Load failed.\nThe file could not be read.";
        QTest::newRow("unknown project") << QStringList { "--file", "@", "start", "Nobody" } << 1 << "Nobody";
        QTest::newRow("export unknown project")
            << QStringList { "--file", "@", "export", "--format", "csv", "--output", "@out", "--projects", "Nobody" }
            << 1 << "Nobody";
        QTest::newRow("export unknown style") << QStringList { "--file", "@", "export", "--format", "html", "--output",
            "@out", "--style", "Gothic" } << 1 << "Gothic";
        QTest::newRow("export unwritable") << QStringList { "--file", "@", "export", "--format", "csv", "--output",
            "/nonexistent/out.csv" } << 1 << "Export failed.";
        // The é in Café has no US-ASCII form. The export must fail and name the character instead
        // of writing a substitute.
        QTest::newRow("csv cannot hold the text")
            << QStringList { "--file", "@", "export", "--format", "csv", "--output", "@out", "--encoding", "US-ASCII" }
            << 1 << "U+00E9";
    }
    void failures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // A placeholder must be the whole argument to be replaced. Paths are made here rather than
        // in the data function, so each row works on its own fresh copy.
        for (QString &argument : arguments) {
            if (argument == QLatin1String("@"))
                argument = dataFile();
            else if (argument == QLatin1String("@damaged"))
                argument = dataFile(QStringLiteral("damaged.xml"));
            else if (argument == QLatin1String("@out"))
                argument = m_dir.filePath(QStringLiteral("failed-output"));
        }
        const Run run = cli(arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // A failed export must not leave a partial file. The path is shared by the @out rows, so a
        // file left by one row would make the following rows fail too.
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("failed-output"))));
    }

    void saveFailure()
    {
        // Files the CLI writes may not grow past 1 KiB, so the save (the fixture is larger) fails with
        // EFBIG, whoever runs the test; the lock file still fits.
        const QString file = dataFile();
        const QString before = read(file);
        QProcess process;
        // Runs in the child between fork and exec, so the limit does not touch the test process.
        // Ignored signals and resource limits both survive exec.
        process.setChildProcessModifier([] {
            // By default SIGXFSZ kills a process that exceeds the file size limit. When it is
            // ignored, the write returns an error that the program can report.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit { 1024, 1024 };
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        process.start(QStringLiteral(QV_CLI_PATH), { "--file", file, "start", "Website" });
        QVERIFY(process.waitForFinished(60000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitCode(), 1);
        QVERIFY2(err.contains(QLatin1String("Save failed.\nThe file could not be written.")), qPrintable(err));
        // A failed save must leave the earlier contents untouched, not a file cut off at 1024
        // bytes.
        QCOMPARE(read(file), before);
    }

    void generalHelp()
    {
        const Run run = cli({ QStringLiteral("--help") });
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.startsWith(QLatin1String("Usage: quorvel-cli")));
    }

    void helpForEveryCommand_data()
    {
        QTest::addColumn<QString>("command");
        for (const char *command : { "check", "list", "status", "start", "pause", "resume", "stop", "export" })
            QTest::newRow(command) << QString::fromLatin1(command);
    }
    void helpForEveryCommand()
    {
        QFETCH(QString, command);
        // No data file is given, so help for a command has to work without one, even for commands
        // such as start that need further arguments.
        const Run run = cli({ command, QStringLiteral("--help") });
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.startsWith(QStringLiteral("quorvel-cli [--file PATH] ") + command), qPrintable(run.out));
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so the moc output is included below, after
// the full class definition.
QV_TEST_MAIN(TestCli)
#include "tst_cli.moc"
