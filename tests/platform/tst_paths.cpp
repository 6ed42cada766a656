/*
 * Checks which folders the program uses for its data, resources and temporary files, with a
 * sandbox directory standing in for the real runtime and temp folders. initTestCase points
 * XDG_RUNTIME_DIR and TMPDIR into that sandbox, and the later tests compare the returned paths
 * with it. The scratch folder tests rely on isPrivate to judge a result, and cover reuse, loose
 * permissions, paths already taken by something else, a runtime folder open to others, and refused
 * names.
 */
#include "QvTest.h"

#include "platform/Paths.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Calls lstat rather than stat, so a symbolic link is described as a link and not as the folder it
// leads to. The zeroed struct gives mode 0 for a path that does not exist, which then fails the
// directory test in isPrivate.
struct stat statOf(const QString &path)
{
    struct stat info
    {
    };
    lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

bool isPrivate(const QString &path)
{
    const struct stat info = statOf(path);
    // The mask 0777 keeps only the permission bits, and they must match exactly: 0750 fails, and
    // so does 0500.
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 0777) == 0700;
}

} // namespace

class TestPaths : public QObject
{
    Q_OBJECT

    QTemporaryDir m_sandbox;
    QString m_runtime;

private slots:
    void initTestCase()
    {
        QVERIFY(m_sandbox.isValid());
        m_runtime = m_sandbox.filePath("runtime");
        QVERIFY(QDir().mkpath(m_runtime));
        // mkpath leaves the mode to the umask, so the folder is narrowed to 0700 by hand.
        // sharedRuntimeFolderIsNotTrusted shows that a runtime folder with mode 0777 is passed
        // over.
        QVERIFY(QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QDir().mkpath(m_sandbox.filePath("tmp")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime));
        qputenv("TMPDIR", QFile::encodeName(m_sandbox.filePath("tmp")));
    }

    void userFolders()
    {
        const QString data = qEnvironmentVariable("XDG_DATA_HOME");
        QCOMPARE(Paths::supportFolder(), data + "/Quorvel3");
        QCOMPARE(Paths::earlierSupportFolder(), data + "/Quorvel");
        QCOMPARE(Paths::userStylesFolder(), data + "/Quorvel3/Styles");
        // Asking for the path must not create the folder. The two ensureSupportFolder calls then
        // cover both cases, a missing folder and one that already exists.
        QVERIFY(!QFileInfo::exists(Paths::supportFolder()));
        QVERIFY(Paths::ensureSupportFolder());
        QVERIFY(QFileInfo(Paths::supportFolder()).isDir());
        QVERIFY(Paths::ensureSupportFolder());
    }

    // The test runs from the build tree, where nothing is installed beside it.
    void resourcesFallBackToTheSourceTree()
    {
        QCOMPARE(Paths::resourcesFolder(), QStringLiteral(QV_SOURCE_RESOURCES));
        QCOMPARE(Paths::builtInStylesFolder(), QStringLiteral(QV_SOURCE_RESOURCES "/Styles"));
        QVERIFY(QFileInfo::exists(Paths::resourcePath("icons/quorvel.svg")));
    }

    void scratchFolderIsPrivateAndKept()
    {
        const QString folder = Paths::privateScratchFolder("qvexport");
        QCOMPARE(folder, m_runtime + "/qvexport");
        QVERIFY(isPrivate(folder));
        // A file left in the folder shows that the second call keeps the contents instead of
        // emptying or recreating the folder.
        QFile left(folder + "/report.html");
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.close();
        QCOMPARE(Paths::privateScratchFolder("qvexport"), folder);
        QVERIFY(QFileInfo::exists(folder + "/report.html"));
    }

    void ownFolderWithLoosePermissionsIsClosed()
    {
        const QString folder = m_runtime + "/loose";
        QVERIFY(QDir().mkpath(folder));
        // The umask would strip bits from a folder made by mkpath, so chmod sets the full 0777.
        QVERIFY(chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        QCOMPARE(Paths::privateScratchFolder("loose"), folder);
        QVERIFY(isPrivate(folder));
    }

    void plantedPathsAreNotUsed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a folder") << "link";
        QTest::newRow("dangling link") << "dangling";
        QTest::newRow("plain file") << "file";
        QTest::newRow("someone else's folder") << "foreign";
    }
    void plantedPathsAreNotUsed()
    {
        QFETCH(QString, kind);
        // Each row gets paths of its own, such as planted-link and target-link, because all rows
        // share one runtime folder.
        const QString name = "planted-" + kind;
        const QString planted = m_runtime + "/" + name;
        const QString target = m_sandbox.filePath("target-" + kind);
        if (kind == "link") {
            QVERIFY(QDir().mkpath(target));
            QVERIFY(QFile::link(target, planted));
        } else if (kind == "dangling") {
            QVERIFY(QFile::link(target, planted));
        } else if (kind == "file") {
            QFile file(planted);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            if (geteuid() != 0)
                QSKIP("giving a folder to another user needs root");
            QVERIFY(QDir().mkpath(planted));
            // With mode 0700 already in place, ownership is the only thing that makes this folder
            // unacceptable.
            QVERIFY(chmod(QFile::encodeName(planted).constData(), 0700) == 0);
            QVERIFY(chown(QFile::encodeName(planted).constData(), 65534, 65534) == 0);
        }

        const QString folder = Paths::privateScratchFolder(name);
        QVERIFY(!folder.isEmpty());
        QVERIFY(folder != planted);
        QVERIFY(isPrivate(folder));
        QCOMPARE(QFileInfo(folder).absolutePath(), m_runtime);
        // Later calls keep using the replacement, and the planted path is left as it was.
        QCOMPARE(Paths::privateScratchFolder(name), folder);
        // Nothing may be created through the link: no subfolder in its target, and no target where
        // the link was dangling.
        QVERIFY(!QFileInfo::exists(target + "/" + name));
        if (kind == "dangling")
            QVERIFY(!QFileInfo::exists(target));
    }

    void sharedRuntimeFolderIsNotTrusted()
    {
        const QString shared = m_sandbox.filePath("shared-runtime");
        QVERIFY(QDir().mkpath(shared));
        QVERIFY(chmod(QFile::encodeName(shared).constData(), 0777) == 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(shared));
        const QString folder = Paths::privateScratchFolder("qvpictures");
        // Restored before the first check, because a failing QCOMPARE leaves the function at once
        // and later tests would inherit the shared folder.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime));
        // The fallback lies under TMPDIR and carries the user id, for example qvpictures-1000 for
        // user 1000.
        QCOMPARE(folder, m_sandbox.filePath("tmp") + "/qvpictures-" + QString::number(geteuid()));
        QVERIFY(isPrivate(folder));
    }

    void namesThatLeaveTheFolderAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("parent") << "..";
        QTest::newRow("self") << ".";
        QTest::newRow("path") << "../escape";
    }
    void namesThatLeaveTheFolderAreRefused()
    {
        QFETCH(QString, name);
        QCOMPARE(Paths::privateScratchFolder(name), QString());
    }
};

QV_TEST_MAIN(TestPaths)
#include "tst_paths.moc"
