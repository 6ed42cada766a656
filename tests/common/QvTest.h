#pragma once

// Shared start-up for the test executables: every test runs with its own temporary home, settings
// and support folder, a pinned time zone (Europe/Berlin) and locale (en_US), so nothing touches the
// real user's files and dates are reproducible.

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <ctime>

namespace qvtest {

// The temporary home of this test run; HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME lie inside it.
inline QString homePath()
{
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/qvtest-XXXXXX"));
    return home.path();
}

inline void prepareEnvironment()
{
    const QByteArray home = homePath().toLocal8Bit();
    QDir(homePath()).mkpath(QStringLiteral(".config"));
    QDir(homePath()).mkpath(QStringLiteral(".local/share"));
    QDir(homePath()).mkpath(QStringLiteral(".cache"));
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    qputenv("TZ", "Europe/Berlin");
    qputenv("LANG", "en_US.UTF-8");
    qputenv("LC_ALL", "en_US.UTF-8");
    qunsetenv("LANGUAGE");
    tzset();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

} // namespace qvtest

#include <unistd.h>

// Test main for core tests (no widgets): a QGuiApplication so colours, images and fonts work.
#define QV_TEST_MAIN(TestObject)                                                                                      \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        qvtest::prepareEnvironment();                                                                                  \
        QGuiApplication app(argc, argv);                                                                               \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }

// Test main for window tests: a QApplication on the offscreen platform.
#define QV_TEST_MAIN_GUI(TestObject)                                                                                  \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        qvtest::prepareEnvironment();                                                                                  \
        QApplication app(argc, argv);                                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
