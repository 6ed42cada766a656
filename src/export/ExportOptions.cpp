/*
 * Turns what the export controls hold, box texts and numeric tags, into delimiters, line endings
 * and file types, and supplies the choices those controls offer. The functions share no state.
 */
#include "ExportOptions.h"
#include "ExportTypes.h"

#include <QCoreApplication>

namespace ExportOptions {

QString textDelimiterFromBoxText(const QString &text)
{
    return text.left(1);
}

QString fieldDelimiterFromBoxText(const QString &text)
{
    if (text == QLatin1String("{tab}"))
        return QStringLiteral("\t");
    if (text == QLatin1String("{space}"))
        return QStringLiteral(" ");
    if (text.isEmpty())
        return QStringLiteral(",");
    return text.left(1);
}

QString lineEndingForTag(int tag)
{
    switch (tag) {
    case 1:
        return QStringLiteral("\r");
    case 2:
        return QStringLiteral("\r\n");
    default:
        return QStringLiteral("\n");
    }
}

QList<std::pair<QString, int>> lineEndingChoices()
{
    return {
        { QCoreApplication::translate("ExportController", "Unix - Mac OS X (LF)"), 0 },
        { QCoreApplication::translate("ExportController", "Mac (CR)"), 1 },
        { QCoreApplication::translate("ExportController", "Windows (CRLF)"), 2 },
    };
}

QStringList textDelimiterChoices()
{
    return { QStringLiteral("\""), QStringLiteral("'") };
}

QStringList fieldDelimiterChoices()
{
    // The two braced names must match the ones fieldDelimiterFromBoxText() compares with, or the
    // box would yield "{" as the delimiter.
    return { QStringLiteral(","), QStringLiteral(";"), QStringLiteral("{tab}"), QStringLiteral("{space}") };
}

} // namespace ExportOptions

QString fileTypeForFormat(int tag)
{
    // Indexed by the tag, so the order must follow the ExportFormat values: 3 gives "csv", while
    // -1 or 5 gives an empty string.
    static const char *const types[] = { "pdf", "html", "rtf", "csv", "txt" };
    return tag >= 0 && tag <= 4 ? QString::fromLatin1(types[tag]) : QString();
}

bool formatUsesStyle(int tag)
{
    return tag >= 0 && tag <= 2;
}
