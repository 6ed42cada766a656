/*
 * Decides at start-up whether this process runs on or passes its request to one already running.
 * start() asks the bus for the service name; the winner exports a Receiver, whose slots turn
 * incoming calls into the owner's signals. A process that finds the name taken sends its files
 * through handOver() and waits for the answers. Files from the process's own command line reach
 * the same signal through openWhenRunning(), and both routes use absolutePaths() first.
 */
#include "SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int handOverTimeoutMs = 5000;

// The object other processes call. Only its scriptable slots are exported.
class Receiver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.ostrevel.Quorvel3")

public:
    // The owner is also the QObject parent, so the receiver is deleted with it and m_owner stays
    // valid for as long as calls can arrive.
    explicit Receiver(SingleInstance *owner)
        : QObject(owner)
        , m_owner(owner)
    {
    }

public slots:
    Q_SCRIPTABLE void activate() { emit m_owner->activateRequested(); }
    Q_SCRIPTABLE void openFile(const QString &path)
    {
        // A sender that forgot to resolve its path would make us open some other file.
        if (!QDir::isAbsolutePath(path))
            return;
        emit m_owner->openFileRequested(QDir::cleanPath(path));
    }

private:
    SingleInstance *m_owner;
};

} // namespace

SingleInstance::SingleInstance(QObject *parent)
    : SingleInstance(QDBusConnection::sessionBus(), QString::fromLatin1(serviceName), parent)
{
}

SingleInstance::SingleInstance(const QDBusConnection &bus, const QString &service, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_service(service)
{
}

SingleInstance::~SingleInstance()
{
    // m_primary is also true when there was no bus, hence the second test. A process that runs on
    // after a failed hand-over is not primary and leaves the other one's name alone.
    if (m_primary && m_bus.isConnected()) {
        m_bus.unregisterObject(QString::fromLatin1(objectPath));
        m_bus.unregisterService(m_service);
    }
}

bool SingleInstance::start(const QStringList &files)
{
    QDBusConnectionInterface *busInterface = m_bus.isConnected() ? m_bus.interface() : nullptr;
    if (!busInterface) {
        m_primary = true;
        return true;
    }
    // Without queueing, the bus answers at once that the name is taken, and this process does not
    // inherit it later.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = busInterface->registerService(
        m_service, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_bus.registerObject(
            QString::fromLatin1(objectPath), new Receiver(this), QDBusConnection::ExportScriptableSlots);
        m_primary = true;
        return true;
    }
    // An invalid reply does not show that another instance exists, so nothing is sent then.
    if (reply.isValid() && handOver(absolutePaths(files)))
        return false;
    // The bus misbehaves or the running instance hangs: better a second window than no program.
    return true;
}

bool SingleInstance::handOver(const QStringList &files)
{
    QList<QDBusMessage> calls;
    const auto call = [&](const QString &method) {
        // The interface name has to equal the one in Receiver's class info, or the calls would not
        // find its slots.
        return QDBusMessage::createMethodCall(
            m_service, QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName), method);
    };
    // With this call added for an empty list, there is at least one answer to wait for.
    if (files.isEmpty())
        calls.append(call(QStringLiteral("activate")));
    for (const QString &file : files)
        calls.append(call(QStringLiteral("openFile")) << file);

    // Wait for the answers in an event loop rather than blocking, so the receiver may even live in
    // this process (tests) and a hung receiver costs a bounded time.
    QEventLoop loop;
    int pending = int(calls.size());
    bool allAnswered = true;
    for (const QDBusMessage &message : calls) {
        // The calls go out together, so their timeouts overlap: three files still cost about 5
        // seconds at worst, not 15. The loop owns the watchers, which ends them with this
        // function.
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, handOverTimeoutMs), &loop);
        connect(watcher, &QDBusPendingCallWatcher::finished, &loop, [&](QDBusPendingCallWatcher *finished) {
            // A failed call still counts down, so the loop waits for the rest, but a single
            // failure makes the whole result false.
            if (finished->isError())
                allAnswered = false;
            if (--pending == 0)
                loop.quit();
        });
    }
    // A backstop that fires at 5500 ms, after the calls' own limit of 5000 ms. Using the loop as
    // context cancels it once the function returns, when the captured locals are gone.
    QTimer::singleShot(handOverTimeoutMs + 500, &loop, [&] {
        allAnswered = false;
        loop.quit();
    });
    if (pending > 0)
        loop.exec();
    return allAnswered;
}

void SingleInstance::openWhenRunning(const QStringList &files)
{
    // Queued calls keep the order of the files and give the window time to connect to the signal.
    // Each holds its own copy of the path.
    for (const QString &path : absolutePaths(files))
        QMetaObject::invokeMethod(
            this, [this, path] { emit openFileRequested(path); }, Qt::QueuedConnection);
}

QStringList SingleInstance::absolutePaths(const QStringList &arguments)
{
    QStringList paths;
    for (const QString &argument : arguments) {
        // An empty argument would otherwise resolve to the working folder.
        if (argument.isEmpty())
            continue;
        const QUrl url(argument);
        const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
        paths.append(QFileInfo(path).absoluteFilePath());
    }
    return paths;
}

#include "SingleInstance.moc"
