/*
 * Checks the step at program start that takes over settings and the support folder from an earlier
 * version, and that preparing the launch stores nothing. Tests lay out real files in the folders
 * reported by Settings and Paths, call Launch, and then compare the files and the values read
 * through Settings. Since all tests use the same paths, init() has to empty them before each test
 * and each data row.
 */
#include "QvTest.h"

#include "platform/Launch.h"
#include "platform/Paths.h"
#include "platform/Settings.h"

#include <QFile>

namespace {

// QVERIFY needs a void function, and on failure it leaves only this helper: the test is marked as
// failed, but its body runs on.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A missing file and an empty one both give empty bytes, which migration() uses to expect "no
// settings file".
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The values 1 and 4 differ from each other and from the default 3, so a value read back shows
// where it came from.
const QByteArray earlierSettings = "[General]\nlistDateFormat=1\nsaveOnExit=true\n";
const QByteArray currentSettings = "[General]\nlistDateFormat=4\n";

} // namespace

class TestLaunch : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QFile::remove(Settings::settingsFilePath());
        QFile::remove(Settings::earlierSettingsFilePath());
        QDir(Paths::supportFolder()).removeRecursively();
        QDir(Paths::earlierSupportFolder()).removeRecursively();
        // Comes after the removals, so that the settings store syncs with the emptied folder and
        // not with files of the previous test.
        Settings::sync();
    }

    void settingsFilesFollowTheXdgConfigFolder()
    {
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        QCOMPARE(Settings::settingsFilePath(), config + "/Ostrevel/Quorvel3.conf");
        QCOMPARE(Settings::earlierSettingsFilePath(), config + "/Ostrevel/Quorvel.conf");
    }

    void migration_data()
    {
        QTest::addColumn<bool>("hasEarlierSettings");
        QTest::addColumn<bool>("hasSettings");
        QTest::addColumn<bool>("hasEarlierSupport");
        QTest::addColumn<bool>("hasSupport");
        QTest::addColumn<bool>("settingsCopied");
        QTest::addColumn<bool>("supportCopied");
        // Settings are copied only if earlier ones exist and current ones don't. The support
        // folder follows only when the settings were copied, an earlier folder exists and no
        // current one does; hence "no earlier version" copies nothing although an earlier support
        // folder is there.
        QTest::newRow("first start after the earlier version") << true << false << true << false << true << true;
        QTest::newRow("support folder already there") << true << false << true << true << true << false;
        QTest::newRow("this version ran before") << true << true << true << false << false << false;
        QTest::newRow("no earlier version") << false << false << true << false << false << false;
        QTest::newRow("earlier settings without support") << true << false << false << false << true << false;
    }
    void migration()
    {
        QFETCH(bool, hasEarlierSettings);
        QFETCH(bool, hasSettings);
        QFETCH(bool, hasEarlierSupport);
        QFETCH(bool, hasSupport);
        QFETCH(bool, settingsCopied);
        QFETCH(bool, supportCopied);

        const QString earlierSupport = Paths::earlierSupportFolder();
        const QString support = Paths::supportFolder();
        if (hasEarlierSettings)
            writeFile(Settings::earlierSettingsFilePath(), earlierSettings);
        if (hasSettings)
            writeFile(Settings::settingsFilePath(), currentSettings);
        if (hasEarlierSupport) {
            writeFile(earlierSupport + "/customers.plist", "customers");
            writeFile(earlierSupport + "/Styles/Plain.qvstyle/Contents/report.html", "<html/>");
            // The link shows that the copy recreates links as links instead of copying the file
            // behind them.
            QVERIFY(QFile::link(earlierSupport + "/customers.plist", earlierSupport + "/link.plist"));
        }
        if (hasSupport)
            writeFile(support + "/tags.plist", "tags");

        // The result speaks for the settings alone: it is true for "support folder already there",
        // where no support file is copied.
        QCOMPARE(Launch::migrateEarlierVersion(), settingsCopied);

        const QByteArray expectedSettings
            = settingsCopied ? earlierSettings : (hasSettings ? currentSettings : QByteArray());
        QCOMPARE(readFile(Settings::settingsFilePath()), expectedSettings);
        QCOMPARE(QFileInfo::exists(support + "/customers.plist"), supportCopied);
        if (supportCopied) {
            QCOMPARE(readFile(support + "/customers.plist"), QByteArray("customers"));
            QCOMPARE(readFile(support + "/Styles/Plain.qvstyle/Contents/report.html"), QByteArray("<html/>"));
            QVERIFY(QFileInfo(support + "/link.plist").isSymLink());
        }
        // An existing support folder keeps its content; nothing is merged into it.
        if (hasSupport)
            QCOMPARE(readFile(support + "/tags.plist"), QByteArray("tags"));
        // The earlier version's files stay for that version.
        QCOMPARE(QFileInfo::exists(Settings::earlierSettingsFilePath()), hasEarlierSettings);
        QCOMPARE(QFileInfo::exists(earlierSupport + "/customers.plist"), hasEarlierSupport);
    }

    // The store may have been opened before the copy; reads after the migration see the copied values.
    void migratedSettingsAreRead()
    {
        // This read uses the store before the file exists and gets the default 3. If the store
        // kept that state, the read after the migration would not return 1.
        QCOMPARE(Settings::intValue("listDateFormat"), 3);
        writeFile(Settings::earlierSettingsFilePath(), earlierSettings);
        QVERIFY(Launch::migrateEarlierVersion());
        QCOMPARE(Settings::intValue("listDateFormat"), 1);
        QCOMPARE(Settings::boolValue("saveOnExit"), true);
    }

    void registeringWritesNothing()
    {
        Launch::prepare();
        QVERIFY(!QFileInfo::exists(Settings::settingsFilePath()));
        // The default can be read although it isn't stored, so a stored value remains
        // distinguishable from a default.
        QVERIFY(!Settings::isStored("listDateFormat"));
        QCOMPARE(Settings::intValue("listDateFormat"), 3);
    }
};

QV_TEST_MAIN(TestLaunch)
#include "tst_launch.moc"
