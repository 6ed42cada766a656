#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include <unistd.h>

int main(int argc, char *argv[])
{
    // The HTML renderer refuses to start as root unless its sandbox is off; only then is it turned off.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Ostrevel"));
    QApplication::setApplicationName(QStringLiteral("Quorvel3"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvel"));

    QMainWindow window;
    window.setWindowTitle(QObject::tr("untitled"));
    window.setCentralWidget(new QLabel(QObject::tr("Quorvel")));
    window.resize(900, 600);
    window.show();
    return app.exec();
}
