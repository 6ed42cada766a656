/*
 * Checks that a second start passes its request to the first one over D-Bus, and that a process
 * still runs when the bus or the other side fails. initTestCase starts a dbus-daemon, and the
 * tests that need a bus give each simulated process its own connection to it. A true result from
 * start means that this process should carry on, a false one that its request was handed over;
 * isPrimary separately tells whether it counts as the first.
 */
#include "QvTest.h"

#include "platform/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>

// Runs against a private session bus, so the user's own bus and a running program are never touched.
class TestSingleInstance : public QObject
{
    Q_OBJECT

    QProcess m_daemon;
    QString m_address;
    // connectToBus returns the existing connection when a name is reused, so the counter yields
    // test-1, test-2 and so on. With a shared connection, two instances would look like one
    // process to the bus.
    int m_connections = 0;
    const QString m_service = QStringLiteral("org.ostrevel.Quorvel3.Test");

    QDBusConnection connect()
    {
        return QDBusConnection::connectToBus(m_address, QStringLiteral("test-%1").arg(++m_connections));
    }

private slots:
    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        // A skip in initTestCase skips all tests of the class, and cleanupTestCase then finds a
        // daemon that never started.
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed");
        // The address goes to standard output, where readLine picks it up. Without --nofork the
        // daemon could detach, and terminate would no longer reach it.
        m_daemon.start(daemon, { "--session", "--nofork", "--print-address=1" });
        QVERIFY(m_daemon.waitForStarted());
        QVERIFY(m_daemon.waitForReadyRead(5000));
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        QVERIFY(!m_address.isEmpty());
    }

    void cleanupTestCase()
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(3000);
        }
    }

    void secondStartBringsTheFirstForward()
    {
        SingleInstance first(connect(), m_service);
        QVERIFY(first.start({}));
        QVERIFY(first.isPrimary());
        // The spies are attached after the first start, so they count only what the second start
        // causes.
        QSignalSpy activated(&first, &SingleInstance::activateRequested);
        QSignalSpy opened(&first, &SingleInstance::openFileRequested);

        SingleInstance second(connect(), m_service);
        QVERIFY(!second.start({}));
        QVERIFY(!second.isPrimary());
        QCOMPARE(activated.size(), 1);
        QCOMPARE(opened.size(), 0);
    }

    void secondStartHandsOverItsFilesAsAbsolutePaths()
    {
        SingleInstance first(connect(), m_service);
        QVERIFY(first.start({}));
        QSignalSpy activated(&first, &SingleInstance::activateRequested);
        QSignalSpy opened(&first, &SingleInstance::openFileRequested);

        SingleInstance second(connect(), m_service);
        // Covers three forms of argument: a relative path is resolved against the current
        // directory, an absolute one passes unchanged, and a file URL is decoded, %20 becoming a
        // blank. With files to open, no separate activate request is sent.
        QVERIFY(!second.start({ "work.projects", "/data/b.projects", "file:///data/with%20blank.projects" }));
        QCOMPARE(activated.size(), 0);
        QCOMPARE(opened.size(), 3);
        QCOMPARE(opened.at(0).at(0).toString(), QDir::current().absoluteFilePath("work.projects"));
        QCOMPARE(opened.at(1).at(0).toString(), QStringLiteral("/data/b.projects"));
        QCOMPARE(opened.at(2).at(0).toString(), QStringLiteral("/data/with blank.projects"));
    }

    void ownFilesArriveOnceRunning()
    {
        SingleInstance first(connect(), m_service);
        QVERIFY(first.start({ "own.projects" }));
        QSignalSpy opened(&first, &SingleInstance::openFileRequested);
        first.openWhenRunning({ "own.projects" });
        // Delivery waits for the event loop: nothing has arrived straight after the call, and
        // QTRY_COMPARE then runs the loop until the file does.
        QCOMPARE(opened.size(), 0);
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).at(0).toString(), QDir::current().absoluteFilePath("own.projects"));
    }

    void nameIsFreedWhenTheFirstEnds()
    {
        {
            // The inner scope destroys the first instance, which must release the bus name for the
            // next one.
            SingleInstance first(connect(), m_service);
            QVERIFY(first.start({}));
        }
        SingleInstance next(connect(), m_service);
        QVERIFY(next.start({}));
        QVERIFY(next.isPrimary());
    }

    void relativePathsFromOtherCallersAreIgnored()
    {
        SingleInstance first(connect(), m_service);
        QVERIFY(first.start({}));
        QSignalSpy opened(&first, &SingleInstance::openFileRequested);
        // Calls the D-Bus method directly, because going through start would turn the path into an
        // absolute one first.
        QDBusMessage call = QDBusMessage::createMethodCall(
            m_service, SingleInstance::objectPath, SingleInstance::interfaceName, "openFile");
        call << QStringLiteral("../elsewhere.projects");
        // The receiver lives in this same thread, so the event loop has to keep running during the
        // wait. The call gets a normal reply even though the path is dropped.
        const QDBusMessage reply = connect().call(call, QDBus::BlockWithGui);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(opened.size(), 0);
    }

    // An owner of the name that does not answer our calls: run alone rather than not at all.
    void unansweredHandOverRunsAlone()
    {
        QDBusConnection squatter = connect();
        // Takes the name without exporting an object, so the hand-over call finds nobody to answer
        // it.
        QCOMPARE(squatter.interface()->registerService(m_service).value(), QDBusConnectionInterface::ServiceRegistered);
        SingleInstance second(connect(), m_service);
        // The one case here where start returns true while isPrimary stays false.
        QVERIFY(second.start({ "/data/b.projects" }));
        QVERIFY(!second.isPrimary());
        squatter.interface()->unregisterService(m_service);
    }

    void withoutABusEveryProcessIsFirst()
    {
        const QDBusConnection none
            = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/quorvel-bus"), "none");
        QVERIFY(!none.isConnected());
        SingleInstance first(none, m_service);
        QVERIFY(first.start({ "/data/b.projects" }));
        QVERIFY(first.isPrimary());
        SingleInstance second(none, m_service);
        QVERIFY(second.start({}));
    }
};

QV_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
