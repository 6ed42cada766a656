#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

// One running program per user. The first process owns a name on the session bus; a later start
// hands its request (bring the window forward, or open the given data files) to that process and
// ends. Without a session bus every process runs on its own.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *serviceName = "org.ostrevel.Quorvel3";
    static constexpr const char *objectPath = "/org/ostrevel/Quorvel3";
    static constexpr const char *interfaceName = "org.ostrevel.Quorvel3";

    explicit SingleInstance(QObject *parent = nullptr);
    // For tests: a given bus connection and service name.
    SingleInstance(const QDBusConnection &bus, const QString &service, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Tries to become the running instance. When another process already is, sends it the files
    // (or, with none, asks it to come forward) and returns false: the caller should then exit.
    // Returns true when this process should go on running: it is the first, there is no bus, or
    // the running one did not answer.
    bool start(const QStringList &files);
    bool isPrimary() const { return m_primary; }
    // The files of this process's own command line arrive through openFileRequested as well, once
    // the event loop runs, so the window opens them the same way as files handed over later.
    void openWhenRunning(const QStringList &files);

    // The paths of the command line as absolute paths: the running instance has its own working
    // folder, so a relative path would name a different file there.
    static QStringList absolutePaths(const QStringList &arguments);

signals:
    void activateRequested();
    void openFileRequested(const QString &path);

private:
    bool handOver(const QStringList &files);

    QDBusConnection m_bus;
    QString m_service;
    bool m_primary = false;
};
