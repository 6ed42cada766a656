/*
 * Turns the argument list into a CliArguments or an error message, and holds the usage and help
 * texts. Parser reads from left to right: handle deals with help and the data file, takes the
 * first other word as the command and treats what follows by the rules of that command. A step
 * that fails stores its message in m_error and returns false, which ends the parse. What a command
 * requires is checked only after the last argument, so its options can come in any order.
 */
#include "CliArguments.h"

#include "export/ExportOptions.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("quorvel-cli", text);
}

const QStringList commands { "check", "list", "status", "start", "pause", "resume", "stop", "export" };
// The position of a name is the index of its flag in FieldFlags, here and in entryFieldNames, so
// the order is part of the meaning: "duration,wage" sets flags 2 and 3.
const QStringList projectFieldNames { "name", "description", "duration", "wage", "wages" };
const QStringList entryFieldNames { "day", "period", "duration", "description", "state" };
const QStringList formats { "csv", "txt", "html", "pdf", "rtf" };

// All flags start false, so the list names exactly the fields wanted; one unknown name rejects the
// whole list. Repeating a name changes nothing.
std::optional<FieldFlags> parseFields(const QString &list, const QStringList &names)
{
    FieldFlags flags {};
    for (const QString &item : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype index = names.indexOf(item.trimmed());
        if (index < 0)
            return std::nullopt;
        flags[index] = true;
    }
    return flags;
}

// Parses one list once: m_index only moves forward and m_result fills up on the way, so run is
// meant for a single call.
class Parser
{
public:
    explicit Parser(const QStringList &arguments)
        : m_arguments(arguments)
    {
    }

    CliParseResult run()
    {
        while (m_index < m_arguments.size()) {
            const QString argument = m_arguments.at(m_index++);
            if (!handle(argument))
                return { std::nullopt, m_error };
        }
        // Help may stand without a command, and then asks for the general text.
        if (m_result.command.isEmpty() && !m_result.help)
            return { std::nullopt, tr("No command given.") };
        // Returned before the checks below, so "export --help" passes without --format and
        // --output.
        if (m_result.help)
            return { m_result, {} };
        if (m_result.command == QLatin1String("start") && m_result.project.isEmpty())
            return { std::nullopt, tr("start needs the name of a project.") };
        if (m_result.command == QLatin1String("export")) {
            if (m_result.format.isEmpty())
                return { std::nullopt, tr("export needs --format.") };
            if (m_result.output.isEmpty())
                return { std::nullopt, tr("export needs --output.") };
        }
        return { m_result, {} };
    }

private:
    bool fail(const QString &message)
    {
        m_error = message;
        return false;
    }

    // The value of an option given as "--name value" or "--name=value".
    std::optional<QString> value(const QString &argument, const QString &name)
    {
        // "--output=" gives an empty value and not an error here; whether empty is acceptable is
        // decided later.
        if (argument.startsWith(name + QLatin1Char('=')))
            return argument.mid(name.size() + 1);
        if (m_index >= m_arguments.size()) {
            fail(tr("%1 needs a value.").arg(name));
            return std::nullopt;
        }
        // The next argument is taken as it stands, even when it begins with a dash, and m_index
        // moves past it so that run does not see it again.
        return m_arguments.at(m_index++);
    }

    // The "=" is part of the test, so a longer name such as "--files" does not pass for "--file".
    bool isOption(const QString &argument, const char *name) const
    {
        const QString option = QLatin1String(name);
        return argument == option || argument.startsWith(option + QLatin1Char('='));
    }

    // The order of the tests matters: --help and --file are recognized before and after the
    // command, while the others depend on the command already found.
    bool handle(const QString &argument)
    {
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            m_result.help = true;
            return true;
        }
        if (isOption(argument, "--file")) {
            const std::optional<QString> file = value(argument, QStringLiteral("--file"));
            if (!file)
                return false;
            m_result.file = *file;
            return true;
        }
        if (m_result.command.isEmpty()) {
            if (argument.startsWith(QLatin1Char('-')))
                return fail(tr("Unknown option %1.").arg(argument));
            if (!commands.contains(argument))
                return fail(tr("Unknown command %1.").arg(argument));
            m_result.command = argument;
            return true;
        }
        if (m_result.command == QLatin1String("export"))
            return handleExportOption(argument);
        const bool takesProject = QStringList { "start", "pause", "resume", "stop" }.contains(m_result.command);
        // Only one project name fits; a second word falls through to the error, so a name with
        // spaces has to arrive as one argument.
        if (takesProject && !argument.startsWith(QLatin1Char('-')) && m_result.project.isEmpty()) {
            m_result.project = argument;
            return true;
        }
        return fail(tr("Unexpected argument %1.").arg(argument));
    }

    bool handleExportOption(const QString &argument)
    {
        if (argument == QLatin1String("--apply-filter")) {
            m_result.applyFilter = true;
            return true;
        }
        static const QStringList valued { "--format", "--output", "--projects", "--customer", "--filter", "--style",
            "--project-fields", "--entry-fields", "--encoding", "--text-delimiter", "--field-delimiter",
            "--line-ending" };
        // Cut at the first "=" only to find the name: "--filter=a=b" gives "--filter", and value
        // keeps "a=b".
        const QString name = argument.section(QLatin1Char('='), 0, 0);
        if (!valued.contains(name))
            return fail(tr("Unknown option %1.").arg(argument));
        const std::optional<QString> text = value(argument, name);
        if (!text)
            return false;
        return setExportOption(name, *text);
    }

    // Checks and stores one value; when an option is repeated, the last one wins.
    bool setExportOption(const QString &name, const QString &text)
    {
        CliArguments &a = m_result;
        if (name == QLatin1String("--format")) {
            if (!formats.contains(text))
                return fail(tr("Unknown format %1; use csv, txt, html, pdf or rtf.").arg(text));
            a.format = text;
        } else if (name == QLatin1String("--output")) {
            a.output = text;
        } else if (name == QLatin1String("--projects")) {
            // Names are not trimmed here, unlike the field lists, so "a, b" asks for "a" and " b".
            a.projects = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (name == QLatin1String("--customer")) {
            bool isNumber = false;
            // Called only for isNumber; the text itself is stored and converted when the projects
            // are chosen.
            text.toInt(&isNumber);
            if (text != QLatin1String("all") && text != QLatin1String("none") && !isNumber)
                return fail(tr("--customer takes all, none or a customer id."));
            a.customer = text;
        } else if (name == QLatin1String("--filter")) {
            a.filter = text;
        } else if (name == QLatin1String("--style")) {
            a.style = text;
        } else if (name == QLatin1String("--project-fields") || name == QLatin1String("--entry-fields")) {
            const bool projectList = name == QLatin1String("--project-fields");
            const std::optional<FieldFlags> flags
                = parseFields(text, projectList ? projectFieldNames : entryFieldNames);
            if (!flags)
                return fail(tr("%1 takes a list of: %2.")
                                .arg(name, (projectList ? projectFieldNames : entryFieldNames).join(QLatin1Char(','))));
            (projectList ? a.projectFields : a.entryFields) = *flags;
        } else if (name == QLatin1String("--encoding")) {
            a.encoding = text;
        } else if (name == QLatin1String("--text-delimiter")) {
            a.textDelimiter = ExportOptions::textDelimiterFromBoxText(text);
        } else if (name == QLatin1String("--field-delimiter")) {
            // An empty text delimiter passes above, but an empty field delimiter would run the csv
            // columns together.
            if (text.isEmpty())
                return fail(tr("--field-delimiter needs a character, {tab} or {space}."));
            a.fieldDelimiter = ExportOptions::fieldDelimiterFromBoxText(text);
        } else if (name == QLatin1String("--line-ending")) {
            static const QStringList endings { "lf", "cr", "crlf" };
            // The position in the list is the tag handed to ExportOptions: lf is 0, cr 1 and crlf
            // 2.
            const qsizetype tag = endings.indexOf(text);
            if (tag < 0)
                return fail(tr("--line-ending takes lf, cr or crlf."));
            a.lineEnding = ExportOptions::lineEndingForTag(int(tag));
        }
        return true;
    }

    // Only a reference, so the list must outlive the parser; the temporary in parseCliArguments
    // ends before its caller's list does.
    const QStringList &m_arguments;
    qsizetype m_index = 0;
    CliArguments m_result;
    QString m_error;
};

} // namespace

// The list has to start after the program name, since the first word that is not an option is
// taken as the command.
CliParseResult parseCliArguments(const QStringList &arguments)
{
    return Parser(arguments).run();
}

QString cliUsage()
{
    return tr("Usage: quorvel-cli [--file PATH] check | list | status | start PROJECT | pause [PROJECT] |\n"
              "                   resume [PROJECT] | stop [PROJECT] | export --format FORMAT --output PATH ...\n"
              "Try 'quorvel-cli COMMAND --help' for the options of a command.\n");
}

// Serves help with a command and help alone: an empty or unknown command matches none of the
// branches and gets the usage text.
QString cliHelp(const QString &command)
{
    const QString fileNote = tr("  --file PATH   the data file (default: the file opened last)\n");
    if (command == QLatin1String("check"))
        return tr("quorvel-cli [--file PATH] check\n  Reads the data file and prints how many projects and entries it "
                  "holds.\n")
            + fileNote;
    if (command == QLatin1String("list"))
        return tr("quorvel-cli [--file PATH] list\n  Prints each project with its total duration and total wages.\n")
            + fileNote;
    if (command == QLatin1String("status"))
        return tr("quorvel-cli [--file PATH] status\n  Prints each running or paused timer as \"Project: 01:23\".\n")
            + fileNote;
    if (command == QLatin1String("start"))
        return tr("quorvel-cli [--file PATH] start PROJECT\n  Starts a timer in the project and saves.\n") + fileNote;
    if (command == QLatin1String("pause") || command == QLatin1String("resume") || command == QLatin1String("stop"))
        return tr("quorvel-cli [--file PATH] %1 [PROJECT]\n  Acts on the timers of the project, or on all timers, "
                  "and saves.\n")
                   .arg(command)
            + fileNote;
    // The field lists and defaults are written out here, so a change to projectFieldNames,
    // entryFieldNames or the defaults in CliArguments needs one here too.
    if (command == QLatin1String("export"))
        return tr("quorvel-cli [--file PATH] export --format csv|txt|html|pdf|rtf --output PATH [options]\n"
                  "  --output PATH             the file to write; a folder for html\n"
                  "  --projects NAME[,NAME...] the projects to export (default: all)\n"
                  "  --customer all|none|ID    only the projects of a customer, or without one\n"
                  "  --filter NAME             make a saved filter current\n"
                  "  --apply-filter            leave out what the current filter hides\n"
                  "  --style NAME|PATH         the report style for html, pdf and rtf (default: Simple)\n"
                  "  --project-fields LIST     name,description,duration,wage,wages (default: all)\n"
                  "  --entry-fields LIST       day,period,duration,description,state (default: all)\n"
                  "  --encoding NAME           the text encoding for csv and txt (default: UTF-8)\n"
                  "  --text-delimiter C        encloses free texts in csv (default: \"; may be empty)\n"
                  "  --field-delimiter C       separates csv fields: a character, {tab} or {space} (default: ,)\n"
                  "  --line-ending lf|cr|crlf  ends csv lines (default: lf)\n")
            + fileNote;
    return cliUsage();
}
