/*
 * Runs HTMLExporter on a small in-memory project collection and checks the report text and the
 * files that land beside it. Tests that need a finished report share one path: change the fixture
 * inside an Export, call run(), then inspect the result, the report text and the target folder.
 * That folder is temporary and owned by the Export, so its files have to be checked while the
 * object is alive. initTestCase() pins the clock beforehand, because the printed date and the
 * running entry's time depend on it. The failure test builds its own exporter, since it needs a
 * target folder that may be absent.
 */
#include "QvTest.h"

#include "ExportFixture.h"

#include "export/FileCopy.h"
#include "export/HTMLExporter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

// The HTML report filled from the tiny test style, whose templates print every placeholder.
class TestHtmlExport : public QObject
{
    Q_OBJECT

private:
    static QString tinyStyle() { return QStringLiteral(QV_TEST_DATA "/export/styles/Tiny.qvstyle"); }

    // A file that cannot be opened yields a marker text instead of an empty string, so a failed
    // comparison shows at once that the report was not written.
    static QString read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<no file>");
    }

    // Opening with WriteOnly alone truncates, so an existing file is replaced as a whole. QVERIFY
    // leaves a function with a plain return, which is why this helper returns void; on failure it
    // ends only the helper, not the calling test.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A copy of the tiny style, changed by the caller.
    static QString styleCopy(const QTemporaryDir &dir, const QString &name)
    {
        const QString path = dir.filePath(name);
        FileCopy::copyItem(tinyStyle(), path);
        return path;
    }

    // One export run with its input and its result. The same object can go through run() twice to
    // export into a folder that already holds a report; ok and report then describe the latest
    // run.
    struct Export
    {
        fixture::Collection collection;
        QTemporaryDir target;
        bool ok = false;
        QString report;
    };

    // Builds a new exporter for each call, so nothing but the target folder and the collection
    // carries over between two runs. The field flags are passed empty and the reports still show
    // all fields: what appears is decided by the style's templates. The report is read back even
    // after a failed export, in which case it holds the marker from read().
    static void run(Export &e, const QString &style, const QStringList &projects, bool applyFilter)
    {
        HTMLExporter html(style);
        html.setProjectCollection(e.collection.source());
        e.ok = html.exportProjects(projects, {}, {}, e.target.path(), applyFilter, 0);
        e.report = read(e.target.filePath(QStringLiteral("report.html")));
    }

private slots:
    // Qt Test calls this before the first test. With the clock fixed at 10:30 on December 18, the
    // entry running since 8:00 with a 20-minute pause has a duration of 02:10 on every run.
    void initTestCase() { Clock::setTime(fixture::now()); }

    void reportFillsEveryPlaceholder()
    {
        Export e;
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        e.collection.customers.byID.insert(7, { QStringLiteral("Acme & Co"), picture });
        e.collection.website->setCustomer(7);
        e.collection.website->setName(QStringLiteral("Web <b>site</b>"));
        // Projects are chosen by their current name, so the new name has to be passed here, markup
        // included.
        run(e, tinyStyle(), { QStringLiteral("Web <b>site</b>"), QStringLiteral("Unpaid") }, false);
        QVERIFY(e.ok);
        // The markup in the name and the ampersand in the customer come out unescaped, while line
        // breaks in descriptions become <br/>. The finished entries last 90, 90 and 195 minutes,
        // together 06:15; at $60 an hour that is $375.00, and the $150.50 flat fee makes $525.50.
        // The running entry's 02:10 is shown on its own line but is in neither total.
        const QString expected = QStringLiteral(
            "<html><head><link rel=\"stylesheet\" href=\"screen.css\"/></head><body><p>December 18, 2026</p>\n"
            "[name=Web <b>site</b> desc=Redesign<br/>phase 1 wage=$60.00 total=$525.50 customer=Acme & Co "
            "image=<img src=\"images/customer7.jpg\"/> pause=00:00 duration=06:15]\n<E>\n"
            "{Planning|December 14, 2026||||01:30|00:00|<img src=\"images/checked.png\"/>}\n"
            "{Call with \"Ann\", notes<br/>second line|Dec 15, 2026|9:00 AM|Dec 15, 2026|10:30 AM|01:30|00:00|}\n"
            "{|Dec 16, 2026|10:00 PM|Dec 17, 2026|1:15 AM|03:15|00:00|<img src=\"images/checked.png\"/>}\n"
            "{Fixes|Dec 18, 2026|8:00 AM|<i>---</i>||<font color=\"red\">02:10</font>|00:20|}\n"
            "</E><F>\n{Domain|December 16, 2026|$150.50|}\n</F>\n"
            "[name=Unpaid desc= wage=$0.00 total=$0.00 customer= image= pause=00:00 duration=00:30]\n<E>\n"
            "{|December 17, 2026||||00:30|00:00|}\n</E><F>\n</F>\n"
            "</body></html>\n");
        QCOMPARE(e.report, expected);
        QVERIFY(QFileInfo(e.target.filePath(QStringLiteral("screen.css"))).isFile());
        QVERIFY(QFileInfo(e.target.filePath(QStringLiteral("print.css"))).isFile());
        QVERIFY(QFileInfo(e.target.filePath(QStringLiteral("images/checked.png"))).isFile());
        // The picture is stored under the customer's number, not the name. JPEG is lossy, so the
        // colour is tested with thresholds on a pixel near the middle rather than for exact red.
        const QImage jpeg(e.target.filePath(QStringLiteral("images/customer7.jpg")), "JPEG");
        QCOMPARE(jpeg.size(), QSize(8, 8));
        QVERIFY(qRed(jpeg.pixel(4, 4)) > 200 && qGreen(jpeg.pixel(4, 4)) < 60);
    }

    void laterPlaceholdersAreSearchedInEarlierValues()
    {
        Export e;
        // The name goes in first, so the duration placeholder inside it is replaced afterwards; the
        // description goes in before the customer name, so that one is replaced too.
        e.collection.unpaid->setName(QStringLiteral("Hours %totalduration%"));
        e.collection.unpaid->setDescription(QStringLiteral("for %customername%!"));
        e.collection.customers.byID.insert(3, { QStringLiteral("Bob"), QImage() });
        e.collection.unpaid->setCustomer(3);
        // The selection compares the raw name, before any replacing. Unpaid has a single entry of
        // 30 minutes, so the placeholder inside its name turns into 00:30.
        run(e, tinyStyle(), { QStringLiteral("Hours %totalduration%") }, false);
        QVERIFY2(e.report.contains(QLatin1String("[name=Hours 00:30 desc=for Bob! ")), qPrintable(e.report));
        // Bob exists but has a null picture, which leaves the image placeholder empty instead of
        // producing an img tag.
        QVERIFY(e.report.contains(QLatin1String("customer=Bob image= ")));
    }

    void applyFilterTotals()
    {
        Export e;
        // The filter lists what is hidden, by address. The first entry is Planning with its 90
        // minutes; the pointer stays valid because the collection keeps owning the entry.
        e.collection.filter.entries.insert(e.collection.website->entries().front().get());
        run(e, tinyStyle(), { QStringLiteral("Website") }, true);
        // With the flag: the filtered-out 90 minutes are gone from the duration and the entry list,
        // and the running entry counts with its effective time so far.
        QVERIFY2(e.report.contains(QLatin1String("total=$435.50 ")), qPrintable(e.report));
        // The remaining finished entries give 90 + 195 = 285 minutes, and the running one adds
        // 130: 415 minutes, or 06:55. The wages above count only the 285 minutes: $285.00 plus the
        // $150.50 fee.
        QVERIFY(e.report.contains(QLatin1String("duration=06:55]")));
        QVERIFY(!e.report.contains(QLatin1String("Planning")));

        // A second fixture is needed because filter entries are addresses of objects in their own
        // collection.
        Export unfiltered;
        unfiltered.collection.filter.entries.insert(unfiltered.collection.website->entries().front().get());
        run(unfiltered, tinyStyle(), { QStringLiteral("Website") }, false);
        // Without it the duration is the project's total, while the wages still follow the filter.
        QVERIFY(unfiltered.report.contains(QLatin1String("total=$435.50 ")));
        // All finished entries count here, the filtered one included, and the running one does
        // not: 90 + 90 + 195 minutes.
        QVERIFY(unfiltered.report.contains(QLatin1String("duration=06:15]")));
        QVERIFY(unfiltered.report.contains(QLatin1String("Planning")));
    }

    void secondExportKeepsStyleFilesAndReplacesTheRest()
    {
        Export e;
        QImage red(4, 4, QImage::Format_RGB32);
        red.fill(Qt::red);
        e.collection.customers.byID.insert(1, { QStringLiteral("A"), red });
        e.collection.website->setCustomer(1);
        e.collection.unpaid->setCustomer(1);
        run(e, tinyStyle(), { QStringLiteral("Website"), QStringLiteral("Unpaid") }, false);
        QCOMPARE(e.report.count(QLatin1String("images/customer1.jpg")), 2);
        // The two files are checked.png from the style and one customer1.jpg. Both projects have
        // the same customer and therefore refer to the same picture file.
        QCOMPARE(QDir(e.target.filePath(QStringLiteral("images"))).entryList(QDir::Files).size(), 2);

        // The marker text shows whether the next export overwrites a style file that is already in
        // the target. It must not, so a user's edited stylesheet survives, whereas the report and
        // the customer picture have to be written anew.
        write(e.target.filePath(QStringLiteral("screen.css")), "kept");
        QImage blue(4, 4, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        e.collection.customers.byID[1].image = blue;
        e.collection.website->setName(QStringLiteral("Renamed"));
        run(e, tinyStyle(), { QStringLiteral("Renamed") }, false);
        QVERIFY(e.ok);
        QCOMPARE(read(e.target.filePath(QStringLiteral("screen.css"))), QStringLiteral("kept"));
        QVERIFY(e.report.contains(QLatin1String("Renamed")));
        // The file name is the same as in the first run, so blue here means the red picture was
        // really replaced.
        const QImage jpeg(e.target.filePath(QStringLiteral("images/customer1.jpg")));
        QVERIFY(qBlue(jpeg.pixel(2, 2)) > 200);
    }

    void unknownCustomerAndStyleWithoutImages()
    {
        QTemporaryDir styles;
        const QString style = styleCopy(styles, QStringLiteral("Bare.qvstyle"));
        QVERIFY(QDir(style + QStringLiteral("/images")).removeRecursively());
        Export e;
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::green);
        e.collection.customers.byID.insert(2, { QStringLiteral("Known"), picture });
        e.collection.website->setCustomer(2);
        // No customer is stored under 99. Such a number must act like having no customer: name and
        // image stay empty and the export goes on.
        e.collection.unpaid->setCustomer(99);
        run(e, style, { QStringLiteral("Website"), QStringLiteral("Unpaid") }, false);
        // No images folder in the target: the picture cannot be written, the tag stays, the export succeeds.
        QVERIFY(e.ok);
        QVERIFY(e.report.contains(QLatin1String("image=<img src=\"images/customer2.jpg\"/>")));
        QVERIFY(!QFileInfo::exists(e.target.filePath(QStringLiteral("images"))));
        QVERIFY(e.report.contains(QLatin1String("[name=Unpaid desc= wage=$0.00 total=$0.00 customer= image= ")));
    }

    void macBundleLayoutIsRead()
    {
        QTemporaryDir styles;
        const QString style = styles.filePath(QStringLiteral("Old.qvstyle"));
        // Only Contents is created up front; copyItem() creates Resources itself as the copy of
        // the tiny style's folder.
        QVERIFY(QDir().mkpath(style + QStringLiteral("/Contents")));
        QVERIFY(FileCopy::copyItem(tinyStyle(), style + QStringLiteral("/Contents/Resources")));
        Export e;
        run(e, style, { QStringLiteral("Unpaid") }, false);
        QVERIFY(e.ok);
        QVERIFY(e.report.contains(QLatin1String("[name=Unpaid ")));
        // Shows that files copied along with the report are also taken from Contents/Resources,
        // not just the templates.
        QVERIFY(QFileInfo(e.target.filePath(QStringLiteral("images/checked.png"))).isFile());
    }

    // Each row breaks one thing only, so a failure can be traced to it. The file name is relative
    // to the style folder, and an empty one leaves the style whole.
    void failuresAreReported_data()
    {
        QTest::addColumn<QString>("missingFile");
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("no entry template") << "entry.template" << true;
        QTest::newRow("no report template") << "report.html" << true;
        QTest::newRow("no target folder") << "" << false;
    }
    void failuresAreReported()
    {
        QFETCH(QString, missingFile);
        QFETCH(bool, targetExists);
        QTemporaryDir styles;
        const QString style = styleCopy(styles, QStringLiteral("Broken.qvstyle"));
        if (!missingFile.isEmpty())
            QVERIFY(QFile::remove(style + QLatin1Char('/') + missingFile));
        fixture::Collection collection;
        HTMLExporter html(style);
        html.setProjectCollection(collection.source());
        QTemporaryDir target;
        // The parent of the missing folder exists and is writable, so this row also shows that the
        // exporter does not create the target folder on its own.
        const QString folder = targetExists ? target.path() : target.filePath(QStringLiteral("missing"));
        QVERIFY(!html.exportProjects({ QStringLiteral("Unpaid") }, {}, {}, folder, false, 0));
        QVERIFY(!html.errorString().isEmpty());
        // A failed export must not leave a report behind, not even a partly filled one when the
        // entry template is the missing piece.
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/report.html")));
    }

    void convertNewLines()
    {
        // Only \n is replaced, one tag for each: the \r of a Windows line end stays in front of
        // its tag, and two line feeds in a row give two tags.
        QCOMPARE(HTMLExporter::convertNewLines(QStringLiteral("a\nb\r\n\nc")), QStringLiteral("a<br/>b\r<br/><br/>c"));
    }
};

QV_TEST_MAIN(TestHtmlExport)
#include "tst_htmlexport.moc"
