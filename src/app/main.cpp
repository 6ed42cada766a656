#include "ProjectController.h"
#include "platform/Launch.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/SingleInstance.h"
#include "platform/TimeZoneSetup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include <unistd.h>

namespace {

QIcon applicationIcon()
{
    QIcon icon;
    icon.addFile(Paths::resourcePath(QStringLiteral("icons/quorvel.svg")));
    icon.addFile(Paths::resourcePath(QStringLiteral("icons/quorvel.png")), QSize(128, 128));
    return icon;
}

QStringList filesToOpen(const QApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate("main", "Track working time on projects."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"), QCoreApplication::translate("main", "Data files to open."),
        QStringLiteral("[files...]"));
    parser.process(app);
    return parser.positionalArguments();
}

} // namespace

int main(int argc, char *argv[])
{
    // Before anything converts a local time: the C library then reads the zone once, not per call.
    pinProcessTimeZone();

    // The HTML renderer refuses to start as root unless its sandbox is off; only then is it turned off.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

    // Before anything reads a setting: the earlier version's settings and support files come over.
    Launch::prepare();

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QString::fromLatin1(Settings::organisationName));
    QApplication::setApplicationName(QString::fromLatin1(Settings::applicationName));
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvel"));
    QApplication::setApplicationVersion(QStringLiteral(QV_VERSION));
    // Lets the desktop match our windows to quorvel.desktop (dock entry, badge count).
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvel"));

    const QStringList files = filesToOpen(app);
    SingleInstance instance;
    if (!instance.start(files))
        return 0;

    QApplication::setWindowIcon(applicationIcon());

    // A later start hands its request to this process: show the window, or open the named files.
    ProjectController controller;
    controller.listenTo(&instance);
    controller.awakeFromNib();
    instance.openWhenRunning(files);
    return app.exec();
}
