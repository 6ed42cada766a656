/*
 * Checks the CSV and plain-text exports, from the bytes in the written file down to the small
 * conversions behind the export options. The main test is table driven: a row picks projects,
 * fields, delimiters and filter use, the exporter writes a temporary file, and its bytes are
 * compared with a stored one. Other tests change a fresh fixture collection to pin down a single
 * rule about filters, pauses, equal names or encodings. The clock is shared by all tests and fixed
 * in initTestCase(), so a test that moves it has to set it back.
 */
#include "QvTest.h"

#include "ExportFixture.h"

#include "export/CSVExporter.h"
#include "export/ExportOptions.h"
#include "platform/Encodings.h"

#include <QFile>
#include <QTemporaryDir>

// CSV and plain-text exports compared byte for byte with the expected files in data/export/text.
// QV_WRITE_EXPECTED=1 writes the current output there instead (review the difference before keeping it).
class TestTextExport : public QObject
{
    Q_OBJECT

private:
    // Turns a text such as "10110" into field switches, here the first, third and fourth on.
    // Exactly the first five characters are read, so a shorter text would be read past its end;
    // anything but 1 means off.
    static FieldFlags flags(const QString &bits)
    {
        FieldFlags result {};
        for (int i = 0; i < 5; ++i)
            result[i] = bits.at(i) == QLatin1Char('1');
        return result;
    }

    // A missing expected file yields a text that no export produces, so a new row without its file
    // fails instead of passing by accident.
    static QByteArray expected(const QString &name)
    {
        QFile file(QStringLiteral(QV_TEST_DATA "/export/text/") + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing expected file>");
    }

    static void compareWithExpected(const QByteArray &actual, const QString &name)
    {
        // In this mode nothing is compared: a row passes once its file can be written. A run with
        // the variable set therefore says nothing about correctness.
        if (qEnvironmentVariableIsSet("QV_WRITE_EXPECTED")) {
            QFile file(QStringLiteral(QV_TEST_DATA "/export/text/") + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(actual);
            return;
        }
        QCOMPARE(actual, expected(name));
    }

    // Opened without the Text flag, so no line end is translated. The rows with CR and CRLF depend
    // on seeing the exact bytes.
    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
    }

private slots:
    // Runs before the first test. Without a fixed time, the live duration of the running entry
    // would differ from the stored files on every run.
    void initTestCase() { Clock::setTime(fixture::now()); }

    void exportMatchesExpected_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("projects");
        QTest::addColumn<QString>("projectFields");
        QTest::addColumn<QString>("entryFields");
        // Both delimiters are given as the text of their option boxes, not as the final
        // characters; the test sends them through ExportOptions first. The line ending is given as
        // a tag in the same way.
        QTest::addColumn<QString>("textDelimiter");
        QTest::addColumn<QString>("fieldDelimiterBox");
        QTest::addColumn<int>("lineEndingTag");
        QTest::addColumn<bool>("applyFilter");
        QTest::addColumn<QString>("expectedFile");

        const QStringList chosen { QStringLiteral("Website"), QStringLiteral("Unpaid") };
        // Day and period both on: no "Day" column for timer entries, flat fees keep theirs; a running
        // entry has empty end fields and its live duration; wage 0 leaves both wage fields empty.
        QTest::newRow("csv all fields") << "csv" << chosen << "11111"
                                        << "11111"
                                        << "\""
                                        << "," << 0 << false << "all.csv";
        QTest::newRow("csv day without period") << "csv" << chosen << "10001"
                                                << "10110"
                                                << "\""
                                                << "," << 0 << false << "day.csv";
        // An empty text delimiter leaves texts unquoted. Of the box text "; " only the semicolon
        // is used, and tag 2 selects CRLF.
        QTest::newRow("csv bare texts, semicolon, CRLF") << "csv" << chosen << "11111"
                                                         << "01111"
                                                         << ""
                                                         << "; " << 2 << false << "bare-crlf.csv";
        // Here {tab} stands for a tab character and tag 1 for a lone CR.
        QTest::newRow("csv tab and CR") << "csv" << QStringList { "Unpaid" } << "10100"
                                        << "00100"
                                        << "'"
                                        << "{tab}" << 1 << false << "tab-cr.csv";
        QTest::newRow("csv no fields") << "csv" << QStringList { "Unpaid" } << "00000"
                                       << "00000"
                                       << "\""
                                       << "," << 0 << false << "no-fields.csv";
        // An empty selection still produces a file and still counts as a successful export.
        QTest::newRow("csv nothing chosen") << "csv" << QStringList() << "11111"
                                            << "11111"
                                            << "\""
                                            << "," << 2 << false << "nothing.csv";
        // The flag in this row also makes the test put every entry of Website into the filter,
        // while Unpaid keeps its entry.
        QTest::newRow("csv filter leaves no entry") << "csv" << chosen << "11111"
                                                    << "11111"
                                                    << "\""
                                                    << "," << 0 << true << "filtered.csv";
        // Plain text has no delimiters or choice of line ending, so those three columns are not
        // read in the txt rows.
        QTest::newRow("txt all fields") << "txt" << chosen << "11111"
                                        << "11111"
                                        << ""
                                        << "" << 0 << false << "all.txt";
        QTest::newRow("txt period off") << "txt" << chosen << "10100"
                                        << "10101"
                                        << ""
                                        << "" << 0 << false << "period-off.txt";
        // The name matches no project, which is another way to end up with nothing, next to the
        // empty list used for CSV.
        QTest::newRow("txt nothing chosen") << "txt" << QStringList { "Nobody" } << "11111"
                                            << "11111"
                                            << ""
                                            << "" << 0 << false << "nothing.txt";
        QTest::newRow("txt filter leaves no entry") << "txt" << chosen << "11111"
                                                    << "11111"
                                                    << ""
                                                    << "" << 0 << true << "filtered.txt";
    }
    void exportMatchesExpected()
    {
        QFETCH(QString, format);
        QFETCH(QStringList, projects);
        QFETCH(QString, projectFields);
        QFETCH(QString, entryFields);
        QFETCH(QString, textDelimiter);
        QFETCH(QString, fieldDelimiterBox);
        QFETCH(int, lineEndingTag);
        QFETCH(bool, applyFilter);
        QFETCH(QString, expectedFile);

        fixture::Collection collection;
        if (applyFilter) {
            // "Website" passes the filter but none of its entries does.
            for (const auto &entry : collection.website->entries())
                collection.filter.entries.insert(entry.get());
        }
        std::unique_ptr<Exporter> exporter;
        // Delimiters and line ending exist only on the CSV exporter, so they are set before the
        // pointer is handed over as a plain Exporter. Any other format text falls to the base
        // class, which writes plain text.
        if (format == QLatin1String("csv")) {
            auto csv = std::make_unique<CSVExporter>();
            csv->setTextDelimiter(ExportOptions::textDelimiterFromBoxText(textDelimiter));
            csv->setFieldDelimiter(ExportOptions::fieldDelimiterFromBoxText(fieldDelimiterBox));
            csv->setLineEnding(ExportOptions::lineEndingForTag(lineEndingTag));
            exporter = std::move(csv);
        } else {
            exporter = std::make_unique<Exporter>();
        }
        exporter->setProjectCollection(collection.source());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.") + format);
        // The field flags come from the row, and the encoding is UTF-8 throughout, so no row can
        // fail because of a character.
        QVERIFY2(exporter->exportProjects(
                     projects, flags(projectFields), flags(entryFields), path, applyFilter, Encodings::utf8),
            qPrintable(exporter->errorString()));
        compareWithExpected(readAll(path), expectedFile);
    }

    void filteredProjectIsLeftOut()
    {
        fixture::Collection collection;
        // Filters the project itself, unlike the tests that hide only its entries. With the flag
        // set, the project then disappears completely, name included.
        collection.filter.projects.insert(collection.website);
        CSVExporter csv;
        csv.setProjectCollection(collection.source());
        const QString text
            = csv.csvText({ QStringLiteral("Website"), QStringLiteral("Unpaid") }, allFields, allFields, true);
        QVERIFY(!text.contains(QLatin1String("Website")));
        QVERIFY(text.contains(QLatin1String("\"Unpaid\"")));
        // Without the flag the filter plays no part in the selection.
        QVERIFY(
            csv.csvText({ QStringLiteral("Website") }, allFields, allFields, false).contains(QLatin1String("Website")));
    }

    void totalWagesFollowTheFilterEvenWithoutTheFlag()
    {
        fixture::Collection collection;
        collection.filter.entries.insert(collection.website->entries().front().get()); // the 90-minute plain entry
        CSVExporter csv;
        csv.setProjectCollection(collection.source());
        // The bits turn off only the second project field, which leaves name, duration, hourly
        // wage and total wages in the line. The empty entry flags turn off all entry fields.
        const QString text = csv.csvText({ QStringLiteral("Website") }, flags(QStringLiteral("10111")), {}, false);
        // The duration counts every finished entry; the wages leave the filtered 90 minutes out:
        // 90 + 195 minutes at 60 plus the 150.5 flat fee (525.5 without the filter).
        QVERIFY2(text.contains(QLatin1String("\"Website\",06:15,60,435.5\n")), qPrintable(text));
    }

    void pausedTimerStandsStill()
    {
        fixture::Collection collection;
        // Starts a pause half an hour before the fixed time and leaves it open.
        collection.running->setPausedAt(QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
        // 08:00 to 10:30 less the finished 20 minutes and the 30 minutes paused so far.
        QCOMPARE(Exporter::liveDuration(*collection.running), QStringLiteral("01:40"));
        // One hour later both the elapsed time and the open pause have grown by 60 minutes: 210 -
        // 20 - 90 is again 100 minutes, or 01:40.
        Clock::setTime(fixture::now().addSecs(3600));
        const QString later = Exporter::liveDuration(*collection.running);
        // The clock is set back before the comparison, because a failing QCOMPARE returns at once
        // and would leave the later tests an hour ahead.
        Clock::setTime(fixture::now());
        QCOMPARE(later, QStringLiteral("01:40"));
        // An empty time removes the open pause without adding it to the finished ones, so the 30
        // minutes count as work again: 150 - 20 = 130 minutes.
        collection.running->setPausedAt({});
        QCOMPARE(Exporter::liveDuration(*collection.running), QStringLiteral("02:10"));
    }

    // Projects are selected by name, and names need not be unique. One requested name must bring
    // out each project that has it, once.
    void sameNameExportsBoth()
    {
        fixture::Collection collection;
        collection.unpaid->setName(QStringLiteral("Website"));
        Exporter text;
        text.setProjectCollection(collection.source());
        const QString report = text.plainText({ QStringLiteral("Website") }, flags(QStringLiteral("10000")), {}, false);
        QCOMPARE(report.count(QLatin1String("Website\n\n")), 2);
    }

    void encodingThatCannotHoldACharacter_data()
    {
        QTest::addColumn<bool>("csv");
        QTest::newRow("csv refuses") << true;
        QTest::newRow("plain text replaces") << false;
    }
    void encodingThatCannotHoldACharacter()
    {
        QFETCH(bool, csv);
        fixture::Collection collection;
        // Neither the accented letter nor the euro sign exists in ASCII, so both exporters have to
        // deal with two unsuitable characters.
        collection.unpaid->setName(QStringLiteral("Caf\u00e9 \u20ac"));
        std::unique_ptr<Exporter> exporter = csv ? std::make_unique<CSVExporter>() : std::make_unique<Exporter>();
        exporter->setProjectCollection(collection.source());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out"));
        // An earlier export at the same path must survive a refused one.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier");
        // Closing flushes the text to disk; otherwise the export could meet an empty file, and the
        // later check would prove nothing.
        old.close();
        const int ascii = *Encodings::numberForName(QStringLiteral("US-ASCII"));
        const bool written = exporter->exportProjects(
            { collection.unpaid->name() }, flags(QStringLiteral("10000")), {}, path, false, ascii);
        if (csv) {
            QVERIFY(!written);
            // The error names the first character that does not fit by its code point, so the user
            // can look for it.
            QVERIFY2(exporter->errorString().contains(QLatin1String("U+00E9")), qPrintable(exporter->errorString()));
            // A refusal must come before the target is truncated, or the earlier export would be
            // lost.
            QCOMPARE(readAll(path), QByteArray("earlier"));
        } else {
            QVERIFY(written);
            // Each unsuitable character becomes one question mark, so "Café €" turns into "Caf?
            // ?". Then come the empty lines of the report and a rule of 73 dashes.
            QCOMPARE(readAll(path), QByteArray("Caf? ?\n\n\n\n\n\n\n\n" + QByteArray(73, '-') + "\n\n"));
        }
    }

    void macRomanIsTheDefaultAndConverts()
    {
        fixture::Collection collection;
        collection.unpaid->setName(QStringLiteral("Caf\u00e9"));
        CSVExporter csv;
        csv.setProjectCollection(collection.source());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        QVERIFY(csv.exportProjects(
            { collection.unpaid->name() }, flags(QStringLiteral("10000")), {}, path, false, Encodings::macOSRoman));
        // In Mac OS Roman the accented letter is the single byte 0x8E, where UTF-8 would need two.
        // The Amount heading of the flat fees appears although all entry fields are off.
        QCOMPARE(readAll(path), QByteArray("Name\n\"Caf\x8e\"\n\n\n\nAmount\n\n\n"));
    }

    void unwritableTargetFails()
    {
        fixture::Collection collection;
        CSVExporter csv;
        csv.setProjectCollection(collection.source());
        // UTF-8 can hold any character in the fixture, so the missing folder is the only reason
        // left for this export to fail.
        QVERIFY(!csv.exportProjects({ QStringLiteral("Unpaid") }, allFields, allFields,
            QStringLiteral("/nonexistent-folder/out.csv"), false, Encodings::utf8));
        QVERIFY(!csv.errorString().isEmpty());
    }

    // Each box text goes through both conversions, which treat it differently. The words {tab} and
    // {space} have a meaning only for the field delimiter; for the text delimiter just the first
    // character counts, here the brace.
    void delimiterBoxes_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("tab") << "{tab}"
                             << "\t"
                             << "{";
        QTest::newRow("space") << "{space}"
                               << " "
                               << "{";
        QTest::newRow("first character only") << "; "
                                              << ";"
                                              << ";";
        // An empty box falls back to a comma between fields, since columns need a separator, but
        // stays empty for texts and so switches quoting off.
        QTest::newRow("empty") << ""
                               << ","
                               << "";
    }
    void delimiterBoxes()
    {
        QFETCH(QString, box);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QCOMPARE(ExportOptions::fieldDelimiterFromBoxText(box), field);
        QCOMPARE(ExportOptions::textDelimiterFromBoxText(box), text);
    }

    void lineEndingTags()
    {
        QCOMPARE(ExportOptions::lineEndingForTag(0), QStringLiteral("\n"));
        QCOMPARE(ExportOptions::lineEndingForTag(1), QStringLiteral("\r"));
        QCOMPARE(ExportOptions::lineEndingForTag(2), QStringLiteral("\r\n"));
        const auto choices = ExportOptions::lineEndingChoices();
        QCOMPARE(choices.size(), 3);
        QCOMPARE(choices.at(0).first, QStringLiteral("Unix - Mac OS X (LF)"));
        // A choice pairs the label with the tag that lineEndingForTag() takes, so the numbers here
        // must agree with the three checks above.
        QCOMPARE(choices.at(2), std::make_pair(QStringLiteral("Windows (CRLF)"), 2));
    }

    void plainNumbers_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 60.0f << "60";
        QTest::newRow("fraction") << 12.5f << "12.5";
        // As a float, 0.1 is really about 0.1000000015; the digits beyond its precision must not
        // reach the file.
        QTest::newRow("float noise hidden") << 0.1f << "0.1";
        QTest::newRow("seven digits") << 1234.567f << "1234.567";
        // A number this large must be written out in full, not with an exponent, so that a
        // spreadsheet gets all its digits.
        QTest::newRow("large") << 1234567.0f << "1234567";
    }
    void plainNumbers()
    {
        QFETCH(float, value);
        QFETCH(QString, text);
        QCOMPARE(CSVExporter::plainNumber(value), text);
    }
};

QV_TEST_MAIN(TestTextExport)
#include "tst_textexport.moc"
