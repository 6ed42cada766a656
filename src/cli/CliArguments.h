#pragma once

#include "export/ExportTypes.h"

#include <QString>
#include <QStringList>

#include <optional>

// The command line, parsed: the global options, the command and its own options. Parsing knows
// nothing of the data; names are looked up when the command runs.
struct CliArguments
{
    QString file; // --file; empty: the data file opened last
    QString command;
    QString project; // the PROJECT of start / pause / resume / stop
    bool help = false;

    // export
    QString format; // csv, txt, html, pdf, rtf
    QString output;
    std::optional<QStringList> projects;
    QString customer = QStringLiteral("all"); // all, none or a customer id
    QString filter;
    bool applyFilter = false;
    QString style = QStringLiteral("Simple");
    FieldFlags projectFields = allFields;
    FieldFlags entryFields = allFields;
    QString encoding = QStringLiteral("UTF-8");
    QString textDelimiter = QStringLiteral("\"");
    QString fieldDelimiter = QStringLiteral(",");
    QString lineEnding = QStringLiteral("\n");
};

struct CliParseResult
{
    std::optional<CliArguments> arguments;
    QString error; // set when arguments is empty
};

CliParseResult parseCliArguments(const QStringList &arguments);

// The short usage text, and the help of one command (the general help for an unknown one).
QString cliUsage();
QString cliHelp(const QString &command);
