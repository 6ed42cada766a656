/*
 * Exports the fixture collection to PDF and RTF with a small style and checks the files through
 * outside tools and, for RTF, the raw bytes as well. Further tests cover failing exports, the
 * print handler, content that points outside the report, and the RTF writer alone. The clock is
 * set once for all tests, since the reports print the date. The tests also share the scratch
 * folder, which a PDF export empties and an RTF export must leave alone, so a test has to put its
 * own files there just before it needs them.
 */
#include "QvTest.h"

#include "ExportFixture.h"

#include "export/PDFExporter.h"
#include "export/RTFExporter.h"
#include "export/RtfWriter.h"
#include "export/ScratchFolder.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>

// PDF and RTF exports: the PDF read back with pdftotext, the RTF with unrtf.
class TestDocuments : public QObject
{
    Q_OBJECT

private:
    static QString tinyStyle() { return QStringLiteral(QV_TEST_DATA "/export/styles/Tiny.qvstyle"); }

    // When the tool is missing, its place is taken by a text saying so. Checks for expected words
    // then fail and print the reason, but a check that a word is absent would pass, so make one
    // for an expected word first.
    static QString runTool(const QString &tool, const QStringList &arguments)
    {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return QStringLiteral("<%1 is not installed>").arg(tool);
        QProcess process;
        process.start(tool, arguments);
        process.waitForFinished(60000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // QVERIFY returns from this helper only, so the calling test goes on even if the file could
    // not be created.
    static void touch(const QString &path)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

private slots:
    void initTestCase() { Clock::setTime(fixture::now()); }

    void pdfHoldsTheReport()
    {
        fixture::Collection collection;
        const QString scratch = ScratchFolder::path();
        QVERIFY(!scratch.isEmpty());
        // Qt's permission flags use one hex digit for each class of user: 0x0070 is the group and
        // 0x0007 everyone else. Neither may have any access to the folder.
        QCOMPARE(QFile::permissions(scratch) & 0x0077, QFileDevice::Permissions());
        touch(scratch + QStringLiteral("/left-over.txt"));

        PDFExporter pdf(tinyStyle());
        pdf.setProjectCollection(collection.source());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        QVERIFY2(
            pdf.exportProjects({ QStringLiteral("Website") }, {}, {}, path, false, 0), qPrintable(pdf.errorString()));

        // The dash makes pdftotext write to standard output, which is all that runTool returns.
        const QString text = runTool(QStringLiteral("pdftotext"), { path, QStringLiteral("-") });
        QVERIFY2(text.contains(QLatin1String("name=Website")), qPrintable(text));
        QVERIFY(text.contains(QLatin1String("December 18, 2026")));
        // The flat fee of 150.5 in the fixture, formatted as money with two decimals.
        QVERIFY(text.contains(QLatin1String("$150.50")));
        // The scratch folder was emptied before the report went in.
        QVERIFY(!QFileInfo::exists(scratch + QStringLiteral("/left-over.txt")));
        QVERIFY(QFileInfo::exists(scratch + QStringLiteral("/report.html")));
        // QMarginsF takes left, top, right and bottom, so the 45 points are the top margin.
        QCOMPARE(PDFExporter::sharedPageLayout().margins(QPageLayout::Point), QMarginsF(35, 45, 35, 35));
    }

    void reportReachesNothingOutsideItsFolder()
    {
        // HTML in a description (the data file may come from someone else) must neither reach the
        // network nor pull the user's other files into the document.
        QTcpServer server;
        // Without a port number the system picks a free one, which goes into the image address
        // below.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTemporaryDir elsewhere;
        QFile secret(elsewhere.filePath(QStringLiteral("secret.txt")));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("TOPSECRETWORD");
        secret.close();
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QVERIFY(picture.save(elsewhere.filePath(QStringLiteral("outside.png"))));

        fixture::Collection collection;
        // The port fills %1 first; the two file addresses then go in together, so that a percent
        // sign in the first is not taken for the place of the second.
        collection.unpaid->setDescription(
            QStringLiteral("<img src=\"http://127.0.0.1:%1/track.png\"/><iframe src=\"%2\"></iframe><img src=\"%3\"/>")
                .arg(server.serverPort())
                .arg(QUrl::fromLocalFile(secret.fileName()).toString(),
                     QUrl::fromLocalFile(elsewhere.filePath(QStringLiteral("outside.png"))).toString()));
        QTemporaryDir dir;
        PDFExporter pdf(tinyStyle());
        pdf.setProjectCollection(collection.source());
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        QVERIFY(pdf.exportProjects({QStringLiteral("Unpaid")}, {}, {}, path, false, 0));
        // Lets network events that are still queued run before the server is asked; the wait below
        // gives a late request another 200 ms.
        QCoreApplication::processEvents();
        QVERIFY(!server.hasPendingConnections());
        QVERIFY(!server.waitForNewConnection(200));
        const QString text = runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        // Has to come before the check for the secret word, which would also pass on an empty text
        // or when pdftotext is missing.
        QVERIFY2(text.contains(QLatin1String("name=Unpaid")), qPrintable(text));
        QVERIFY(!text.contains(QLatin1String("TOPSECRETWORD")));

        RTFExporter rtf(tinyStyle());
        rtf.setProjectCollection(collection.source());
        const QString rtfPath = dir.filePath(QStringLiteral("report.rtf"));
        QVERIFY(rtf.exportProjects({QStringLiteral("Unpaid")}, {}, {}, rtfPath, false, 0));
        QFile written(rtfPath);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // \pngblip marks an embedded PNG. Any match counts as the outside picture, so the project
        // exported here must not bring a picture of its own.
        QVERIFY(!written.readAll().contains("\\pngblip"));
    }

    void pdfFailuresAreReported()
    {
        fixture::Collection collection;
        PDFExporter pdf(tinyStyle());
        pdf.setProjectCollection(collection.source());
        QTemporaryDir dir;
        // The parent folder does not exist, so the report can be made but not written to its
        // destination.
        QVERIFY(!pdf.exportProjects(
            { QStringLiteral("Unpaid") }, {}, {}, dir.filePath(QStringLiteral("no/such/dir.pdf")), false, 0));
        QVERIFY(!pdf.errorString().isEmpty());

        PDFExporter missingStyle(dir.filePath(QStringLiteral("Missing.qvstyle")));
        missingStyle.setProjectCollection(collection.source());
        QVERIFY(!missingStyle.exportProjects(
            { QStringLiteral("Unpaid") }, {}, {}, dir.filePath(QStringLiteral("a.pdf")), false, 0));
        // With the style missing, the export must stop before it creates the output file.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("a.pdf"))));
    }

    void printPanelsGoThroughTheHandler()
    {
        fixture::Collection collection;
        PDFExporter pdf(tinyStyle());
        pdf.setProjectCollection(collection.source());
        pdf.setShowPrintPanels(true);
        // With print panels on but no handler set, there is nobody to show the panel, so the
        // export has to fail.
        QVERIFY(!pdf.exportProjects({ QStringLiteral("Unpaid") }, {}, {}, QString(), false, 0));

        QUrl printed;
        QPageLayout layout;
        // The handler receives the finished report and the page layout, and its return value
        // decides the result: false makes exportProjects fail.
        pdf.setPrintHandler([&](const QUrl &report, const QPageLayout &pageLayout) {
            printed = report;
            layout = pageLayout;
            return false; // the user cancelled
        });
        QVERIFY(!pdf.exportProjects({ QStringLiteral("Unpaid") }, {}, {}, QString(), false, 0));
        QVERIFY(printed.isLocalFile());
        // The report must outlast the cancelled call, as the test opens it by the address the
        // handler was given.
        QVERIFY(QFile(printed.toLocalFile()).exists());
        QCOMPARE(layout.margins(QPageLayout::Point), QMarginsF(35, 45, 35, 35));
    }

    void rtfHoldsTheReportAndKeepsTheScratchFolder()
    {
        fixture::Collection collection;
        // Projects are chosen by name, so the export below has to ask for the new one.
        collection.unpaid->setName(QStringLiteral("Caf\u00e9 Bar"));
        // At 80 by 40 pixels the logo already has the height wanted for logos, so it should keep
        // its size.
        QImage logo(80, 40, QImage::Format_RGB32);
        logo.fill(Qt::darkCyan);
        collection.customers.byID.insert(5, {QStringLiteral("Cyan"), logo});
        collection.website->setCustomer(5);
        const QString scratch = ScratchFolder::path();
        touch(scratch + QStringLiteral("/left-over.txt"));
        RTFExporter rtf(tinyStyle());
        rtf.setProjectCollection(collection.source());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.rtf"));
        QVERIFY2(
            rtf.exportProjects({ QStringLiteral("Website"), QStringLiteral("Caf\u00e9 Bar") }, {}, {}, path, false, 0),
            qPrintable(rtf.errorString()));
        QVERIFY(QFileInfo::exists(scratch + QStringLiteral("/left-over.txt")));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("{\\rtf1\\ansi"));
        QVERIFY(bytes.contains("Caf\\u233\\'e9 Bar"));
        // The pictures are embedded at sizes fit for text: the check mark a line high, the
        // customer's picture as a logo 40 pixels high.
        QVERIFY(bytes.contains("\\pngblip"));
        // Goal sizes are in twips, 1440 to the inch, which makes 15 for a pixel at 96 dpi. The
        // check mark's 180 are 12 pixels, and the logo's 80 by 40 pixels become 1200 by 600.
        QVERIFY(bytes.contains("\\picwgoal180\\pichgoal180"));
        QVERIFY(bytes.contains("\\picwgoal1200\\pichgoal600"));
        const QString html = runTool(QStringLiteral("unrtf"), { QStringLiteral("--html"), path });
        QVERIFY2(html.contains(QLatin1String("name=Website")), qPrintable(html));
        QVERIFY(html.contains(QLatin1String("December 18, 2026")));
    }

    void rtfWriterFormats()
    {
        QTextDocument document;
        document.setHtml(
            QStringLiteral("<h1>Title</h1><p align=\"center\"><b>bold</b> <i>italic</i> <u>under</u> "
                           "<span style=\"color:#ff0000\">red</span> {brace} back\\slash \u20ac \u4e2d</p>"
                           "<table border=\"1\"><tr><td>cell one</td><td bgcolor=\"#00ff00\">cell two</td></tr>"
                           "<tr><td colspan=\"2\">wide</td></tr></table><p><a "
                           "href=\"https://example.org/?q=&quot;x&quot;\">link</a></p>"));
        const QByteArray rtf = RtfWriter::write(document);
        // The space in "\b " ends the control word, so longer words that begin the same way don't
        // match. The euro sign is 8364 with its Windows-1252 byte as fallback; U+4E2D is 20013 and
        // has no such byte, hence the question mark. Quotes in the link must become %22, or they
        // would end the quoted HYPERLINK address early.
        for (const char *part : { "\\b ", "\\i ", "\\ul ", "\\qc", "\\{brace\\}", "back\\\\slash", "\\u8364\\'80",
                 "\\u20013?", "\\trowd", "\\cell", "\\row", "\\clcbpat", "\\red255\\green0\\blue0",
                 "HYPERLINK \"https://example.org/?q=%22x%22\"" }) {
            QVERIFY2(rtf.contains(part), part);
        }
        // Two cells in the first row, one wide cell in the second.
        QCOMPARE(rtf.count("\\cell\n"), 3);
        // The heading is bold and larger than the paragraph text.
        const auto sizeBefore = [&rtf](const char *word) {
            // Finds the last \fs before the word and reads the digits after it up to the next
            // backslash. The unit is half a point: "\fs24\b " gives 24, which is 12 points. The
            // word has to occur in the output.
            const QByteArray head = rtf.left(rtf.indexOf(word));
            const qsizetype at = head.lastIndexOf("\\fs") + 3;
            return head.mid(at, head.indexOf('\\', at) - at).toInt();
        };
        // Looks only at the eight bytes right before the heading, so bold text elsewhere can't
        // satisfy the check.
        QVERIFY(rtf.mid(rtf.indexOf("Title") - 8, 8).contains("\\b "));
        QVERIFY2(sizeBefore("Title") > sizeBefore("italic"), rtf.constData());

        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("w.rtf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(rtf);
        // Closing writes out what is still buffered; unrtf, a separate process, might otherwise
        // read a shortened file.
        file.close();
        const QString html = runTool(QStringLiteral("unrtf"), { QStringLiteral("--html"), file.fileName() });
        for (const char *word : { "Title", "bold", "cell one", "cell two", "wide", "link" })
            QVERIFY2(html.contains(QLatin1String(word)), word);
    }
};

QV_TEST_MAIN(TestDocuments)
#include "tst_documents.moc"
