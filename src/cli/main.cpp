// quorvel-cli: reads and changes the data file of the window program, and exports reports, from a
// terminal or a script.

#include "CliArguments.h"
#include "CliRunner.h"

#include "platform/Settings.h"
#include "platform/TimeZoneSetup.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// PDF and RTF output lay out text, which needs the graphical application object; everything else
// runs without one, so the common commands also work where no display library is usable.
bool needsGui(const QStringList &arguments)
{
    if (!arguments.contains(QLatin1String("export")))
        return false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--format=pdf") || argument == QLatin1String("--format=rtf"))
            return true;
        if (argument == QLatin1String("--format") && i + 1 < arguments.size()
            && (arguments.at(i + 1) == QLatin1String("pdf") || arguments.at(i + 1) == QLatin1String("rtf")))
            return true;
    }
    return false;
}

// Informational log lines of the core (a missing customers file and the like) would mix with the
// output scripts read; warnings and errors still reach the terminal.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(quietMessages);
    pinProcessTimeZone();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    std::unique_ptr<QCoreApplication> app;
    if (needsGui(arguments)) {
        // A terminal program draws nothing on screen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // The web engine refuses to run as root inside its sandbox.
        if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setOrganizationName(QLatin1String(Settings::organisationName));
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-cli"));

    QTextStream out(stdout);
    QTextStream err(stderr);
    const CliParseResult parsed = parseCliArguments(arguments);
    if (!parsed.arguments) {
        err << "quorvel-cli: " << parsed.error << '\n' << cliUsage();
        return 2;
    }
    CliRunner runner(out, err);
    return runner.run(*parsed.arguments);
}
