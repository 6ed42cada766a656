/*
 * Checks how StyleLibrary lists, finds, previews and installs report styles, which are folders
 * ending in .qvstyle. Listing, previews and copy sources use temporary folders that vanish with
 * each test, while the completeness test reads the styles that ship with the program. Installing
 * and lookup by name work in the home folder and the user's styles folder, which outlive a single
 * test; the lookup test therefore removes the style it planted there. Functions that can fail
 * return an optional problem, so an empty result means success.
 */
#include "QvTest.h"

#include "export/FileCopy.h"
#include "export/StyleLibrary.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Finding styles for the style list, their previews, and adding styles to the user's folder.
class TestStyles : public QObject
{
    Q_OBJECT

private:
    // mkpath creates missing parents too and succeeds if the folder is already there, so callers
    // need not build paths step by step.
    static void makeFolder(const QString &path) { QVERIFY(QDir().mkpath(path)); }
    // Creates an empty file, which is enough where only names and kinds of entries matter. The
    // parent folder must exist, as QFile does not create it.
    static void makeFile(const QString &path)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The format follows from the suffix of the path, so the same helper writes both PNG and JPEG
    // previews.
    static void savePicture(const QString &path, QSize size, QColor color)
    {
        QImage picture(size, QImage::Format_ARGB32);
        picture.fill(color);
        QVERIFY(picture.save(path));
    }

private slots:
    void listedStyles()
    {
        QTemporaryDir root;
        const QString builtIn = root.filePath(QStringLiteral("builtin"));
        const QString user = root.filePath(QStringLiteral("user"));
        // B is created before A on purpose: the expected list is sorted by name within each
        // folder, not by creation.
        makeFolder(builtIn + QStringLiteral("/B.qvstyle"));
        makeFolder(builtIn + QStringLiteral("/A.qvstyle"));
        makeFile(builtIn + QStringLiteral("/C.qvstyle.zip")); // built in: any entry naming the extension
        makeFolder(builtIn + QStringLiteral("/NotAStyle"));
        makeFolder(user + QStringLiteral("/Mine.qvstyle"));
        makeFolder(user + QStringLiteral("/Old.qvstyle.bak")); // a plain folder, not a package
        makeFile(user + QStringLiteral("/File.qvstyle")); // a file, not a package
        const QStringList names = [&] {
            QStringList result;
            // Drops the temporary root and the slash after it, leaving paths that are the same on
            // every run.
            for (const QString &path : StyleLibrary::stylePaths(builtIn, user))
                result << path.mid(root.path().size() + 1);
            return result;
        }();
        // Built-in styles come first, then the user's. The two folders follow different rules:
        // C.qvstyle.zip is accepted among the built-in ones, but in the user folder an entry must
        // be a folder whose name ends in the extension.
        QCOMPARE(names,
            QStringList({ "builtin/A.qvstyle", "builtin/B.qvstyle", "builtin/C.qvstyle.zip", "user/Mine.qvstyle" }));
        // A built-in folder that does not exist adds nothing and does not stop the search; what
        // remains is Mine.qvstyle.
        QCOMPARE(StyleLibrary::stylePaths(root.filePath(QStringLiteral("missing")), user).size(), 1);
    }

    void builtInStylesAreComplete()
    {
        const QStringList paths = StyleLibrary::stylePaths(Paths::builtInStylesFolder(), QString());
        QVERIFY(paths.size() >= 3);
        QVERIFY(!StyleLibrary::findStyle(QStringLiteral("Simple")).isEmpty());
        // The placeholders a complete style has to use somewhere. A new one supported by the
        // exporter belongs in this list if every built-in style is expected to show it.
        const QStringList placeholders { "%projects%", "%datestring%", "%projectname%", "%projectdescription%",
            "%hourlywage%", "%totalwages%", "%customername%", "%customerimage%", "%totalpauseduration%",
            "%totalduration%", "%entries%", "%flatfeeentries%", "%entrydescription%", "%startdate%", "%starttime%",
            "%enddate%", "%endtime%", "%duration%", "%pauseduration%", "%state%", "%day%", "%amount%" };
        for (const QString &style : paths) {
            // The texts of all files are joined, so it does not matter which template holds a
            // placeholder. The pictures are read as well, mainly to prove that they exist; their
            // bytes do no harm in the search.
            QString all;
            for (const char *name : { "report.html", "project.template", "entry.template", "flatfeeentry.template",
                     "screen.css", "print.css", "images/checked.png", "preview.png" }) {
                QFile file(style + QLatin1Char('/') + QLatin1String(name));
                QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
                all += QString::fromUtf8(file.readAll());
            }
            for (const QString &placeholder : placeholders)
                QVERIFY2(all.contains(placeholder), qPrintable(style + QLatin1Char(' ') + placeholder));
        }
    }

    // The picture is fitted into 128 by 128 with its proportions kept, then centred; small ones
    // are enlarged. For 300 by 240 the width sets the scale: 240 * 128 / 300 = 102.4, drawn as 102
    // rows, and (128 - 102) / 2 leaves 13 above.
    void previewScaling_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("drawn");
        QTest::newRow("square grows") << QSize(50, 50) << QRect(0, 0, 128, 128);
        QTest::newRow("wide") << QSize(256, 128) << QRect(0, 32, 128, 64);
        QTest::newRow("tall") << QSize(100, 400) << QRect(48, 0, 32, 128);
        QTest::newRow("slightly wide") << QSize(300, 240) << QRect(0, 13, 128, 102);
    }
    void previewScaling()
    {
        QFETCH(QSize, picture);
        QFETCH(QRect, drawn);
        QTemporaryDir dir;
        const QString style = dir.filePath(QStringLiteral("S.qvstyle"));
        makeFolder(style);
        savePicture(style + QStringLiteral("/preview.png"), picture, Qt::blue);
        const QImage preview = StyleLibrary::previewFor(style);
        QCOMPARE(preview.size(), QSize(128, 128));
        // Opaque inside the drawn rectangle (away from its smoothed edges), transparent outside it.
        const QRect inner = drawn.adjusted(2, 2, -2, -2);
        QCOMPARE(qAlpha(preview.pixel(inner.topLeft())), 255);
        QCOMPARE(qAlpha(preview.pixel(inner.bottomRight())), 255);
        // Only a picture with a margin has an outside to test; the square fills the whole preview.
        // For the wide one the sample lies at row 30, two above the edge at 32, to keep clear of
        // smoothing.
        if (drawn.top() > 2)
            QCOMPARE(qAlpha(preview.pixel(64, drawn.top() - 2)), 0);
        if (drawn.left() > 2)
            QCOMPARE(qAlpha(preview.pixel(drawn.left() - 2, 64)), 0);
    }

    void previewFallsBackToTemplatePicture()
    {
        QTemporaryDir dir;
        const QString style = dir.filePath(QStringLiteral("Plain.qvstyle"));
        makeFolder(style);
        const QImage preview = StyleLibrary::previewFor(style);
        QCOMPARE(preview.size(), QSize(128, 128));
        // The style has no preview of its own at this point, so some substitute must have been
        // drawn. Only its centre is tested, which leaves the look of the substitute free to
        // change.
        QVERIFY(qAlpha(preview.pixel(64, 64)) > 0);
        // A preview in another format is found as well.
        savePicture(style + QStringLiteral("/preview.jpg"), QSize(10, 10), Qt::red);
        // The same folder is asked a second time, so the earlier substitute must not be
        // remembered. The threshold allows for JPEG losses.
        QVERIFY(qRed(StyleLibrary::previewFor(style).pixel(64, 64)) > 200);
    }

    void addingStyles()
    {
        QTemporaryDir dir;
        // The folder lies in the home folder because the messages checked below shorten that part
        // of the path to a tilde.
        const QString styles = QDir::homePath() + QStringLiteral("/test-styles");
        QVERIFY(!StyleLibrary::prepareStylesFolder(styles));
        QVERIFY(QFileInfo(styles).isDir());

        const QString source = dir.filePath(QStringLiteral("New.qvstyle"));
        makeFolder(source + QStringLiteral("/images"));
        makeFile(source + QStringLiteral("/report.html"));
        makeFile(source + QStringLiteral("/images/checked.png"));
        // The last argument tells whether this is the final style of a batch. A file inside a
        // subfolder is checked next to show that the copy goes down into folders.
        QVERIFY(!StyleLibrary::copyStyle(source, styles, true));
        QVERIFY(QFileInfo(styles + QStringLiteral("/New.qvstyle/images/checked.png")).isFile());

        // The same name again fails and leaves the first copy alone.
        const std::optional<StyleLibrary::Problem> again = StyleLibrary::copyStyle(source, styles, false);
        // Ends the test before an empty optional would be dereferenced below.
        QVERIFY(again);
        QCOMPARE(
            again->message, QStringLiteral("Error while adding style. Would you like to add the remaining styles?"));
        QCOMPARE(again->informativeText,
            QStringLiteral("The style \"New.qvstyle\" could not be copied to \"~/test-styles\"."));
        // With more styles to come the message asks whether to go on; for the last one, tried
        // next, there is nothing to continue and the question is dropped.
        QVERIFY(again->asksToContinue);
        const std::optional<StyleLibrary::Problem> last = StyleLibrary::copyStyle(source, styles, true);
        QCOMPARE(last->message, QStringLiteral("Error while adding style."));
        QVERIFY(!last->asksToContinue);
        QVERIFY(QFileInfo(styles + QStringLiteral("/New.qvstyle/report.html")).isFile());
    }

    // A file can be in the way in two places, and each has its own text. If it has the folder's
    // own name, the user is told to delete it; if it stands where a parent folder should be, the
    // message only says that the folder could not be created.
    void stylesFolderBlockedByAFile()
    {
        const QString blocked = QDir::homePath() + QStringLiteral("/blocked-styles");
        makeFile(blocked);
        const std::optional<StyleLibrary::Problem> problem = StyleLibrary::prepareStylesFolder(blocked);
        QVERIFY(problem);
        QCOMPARE(problem->message, QStringLiteral("Error creating styles folder."));
        QCOMPARE(problem->informativeText,
            QStringLiteral("A file named \"~/blocked-styles\" already exists. Please "
                           "delete this file and try again."));
        // The parent of this path is the file made above, so no folder can be created there.
        const std::optional<StyleLibrary::Problem> uncreatable
            = StyleLibrary::prepareStylesFolder(blocked + QStringLiteral("/Styles"));
        QVERIFY(uncreatable);
        QCOMPARE(uncreatable->informativeText,
            QStringLiteral("The folder \"~/blocked-styles/Styles\" could not be created."));
    }

    void findStyleByNameOrPath()
    {
        const QString user = Paths::userStylesFolder();
        makeFolder(user + QStringLiteral("/Simple.qvstyle"));
        // A user style of a built-in name wins, with or without the extension.
        QCOMPARE(
            StyleLibrary::findStyle(QStringLiteral("Simple")), QDir(user).filePath(QStringLiteral("Simple.qvstyle")));
        QCOMPARE(StyleLibrary::findStyle(QStringLiteral("Simple.qvstyle")),
            QDir(user).filePath(QStringLiteral("Simple.qvstyle")));
        // Removing the user's copy uncovers the built-in style of the same name, as the next check
        // expects, and keeps the user folder clean for other tests.
        QVERIFY(QDir(user + QStringLiteral("/Simple.qvstyle")).removeRecursively());
        QVERIFY(StyleLibrary::findStyle(QStringLiteral("Simple")).startsWith(Paths::builtInStylesFolder()));
        QVERIFY(StyleLibrary::findStyle(QStringLiteral("Nope")).isEmpty());
        // A full path to an existing style is returned unchanged, although it lies in neither
        // styles folder.
        QCOMPARE(StyleLibrary::findStyle(QStringLiteral(QV_TEST_DATA "/export/styles/Tiny.qvstyle")),
            QStringLiteral(QV_TEST_DATA "/export/styles/Tiny.qvstyle"));
    }
};

QV_TEST_MAIN(TestStyles)
#include "tst_styles.moc"
