/*
 * Runs one parsed command against a data file and answers with an exit code. CliRunner::run
 * settles the path, takes the lock for commands that write, and loads the projects into a Session;
 * the reading commands print straight from its collection, while exportCommand and timerCommand do
 * the longer work. Results go to one stream and error messages to the other. Only timerCommand
 * saves, after it has changed a timer, and the lock is held until run returns.
 */
#include "CliRunner.h"

#include "collection/DataFile.h"
#include "collection/ProjectCollection.h"
#include "export/CSVExporter.h"
#include "export/CollectionExportSource.h"
#include "export/DataFileLock.h"
#include "export/ExporterFactory.h"
#include "export/StyleLibrary.h"
#include "filters/FilterController.h"
#include "filters/FiltersFile.h"
#include "model/CurrencyFormatter.h"
#include "model/Entry.h"
#include "model/Project.h"
#include "people/CustomerStorage.h"
#include "platform/Encodings.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("quorvel-cli", text);
}

// Usage is for a command line that lacks a data file or names an unknown encoding; a failed
// lookup, lock, load, save or export gives Failure.
enum Exit { Success = 0, Failure = 1, Usage = 2 };

// The open data file for one command: its projects in a collection, as the window program has them.
class Session
{
public:
    explicit Session(const QString &path)
        : m_path(path)
    {
        m_collection.setCurrencyFormatter(&m_formatter);
        m_collection.setCustomerStorage(&m_customers);
    }

    bool load(QString *message)
    {
        DataFileResult result = DataFile::load(m_path);
        if (!result.ok) {
            *message = result.message;
            return false;
        }
        // Added one by one rather than through loadCollection(), which would also make this file the
        // window program's "last open file".
        for (auto &project : result.projects)
            m_collection.addProject(std::move(project));
        // The loading itself must not look like an edit: its undo steps go, and the changed mark
        // is cleared last, after adding and sorting.
        m_collection.undoManager()->clear();
        m_collection.sortAllProjects();
        m_collection.setDataChanged(false);
        return true;
    }

    bool save(QString *message) { return m_collection.saveCollection(m_path, message); }

    ProjectCollection &collection() { return m_collection; }
    const CustomerStorage &customers() const { return m_customers; }

private:
    QString m_path;
    // Declared before m_collection, so the formatter and the customers are destroyed after the
    // collection that was given their addresses.
    LocaleCurrencyFormatter m_formatter;
    CustomerStorage m_customers;
    ProjectCollection m_collection;
};

int countEntries(const ProjectCollection &collection)
{
    int count = 0;
    for (const Project *project : collection.projectArray())
        count += int(project->entries().size());
    return count;
}

// The entries a pause, resume or stop acts on: the working entries of the project, or all of them.
QList<Entry *> timersOf(const ProjectCollection &collection, const QString &projectName)
{
    // A list of its own, so stopping entries does not change the list being walked.
    QList<Entry *> result;
    for (Entry *entry : collection.workingEntries()) {
        if (projectName.isEmpty() || (entry->parent() && entry->parent()->name() == projectName))
            result.append(entry);
    }
    return result;
}

// Changes are made in memory first and saved once at the end; the success message waits for the
// save.
int timerCommand(const CliArguments &a, Session &session, QTextStream &out, QTextStream &err)
{
    ProjectCollection &collection = session.collection();
    if (!a.project.isEmpty() && !collection.projectWithName(a.project)) {
        err << tr("There is no project named \"%1\".").arg(a.project) << '\n';
        return Failure;
    }
    int changed = 0;
    if (a.command == QLatin1String("start")) {
        if (collection.startTimerInProject(collection.projectWithName(a.project)))
            changed = 1;
    } else {
        for (Entry *entry : timersOf(collection, a.project)) {
            // With three timers, one of them paused, pause changes two, resume one and stop all
            // three.
            if (a.command == QLatin1String("pause") && !entry->isPaused()) {
                collection.pauseEntry(entry);
                ++changed;
            } else if (a.command == QLatin1String("resume") && entry->isPaused()) {
                collection.resumeEntry(entry);
                ++changed;
            } else if (a.command == QLatin1String("stop")) {
                collection.stopEntry(entry);
                ++changed;
            }
        }
    }
    // Without a change the file is not rewritten, and the command still succeeds.
    if (changed == 0) {
        out << tr("Nothing to do.") << '\n';
        return Success;
    }
    QString message;
    if (!session.save(&message)) {
        err << tr("Save failed.") << '\n' << tr("The file could not be written.") << '\n';
        if (!message.isEmpty())
            err << message << '\n';
        return Failure;
    }
    if (a.command == QLatin1String("start"))
        out << tr("Started a timer in \"%1\".").arg(a.project) << '\n';
    else if (a.command == QLatin1String("pause"))
        out << QCoreApplication::translate("quorvel-cli", "Paused %n timer(s).", nullptr, changed) << '\n';
    else if (a.command == QLatin1String("resume"))
        out << QCoreApplication::translate("quorvel-cli", "Resumed %n timer(s).", nullptr, changed) << '\n';
    else
        out << QCoreApplication::translate("quorvel-cli", "Stopped %n timer(s).", nullptr, changed) << '\n';
    return Success;
}

// The names the export sheet would have checked: the projects of the chosen customer, narrowed to
// the names given (all of them without --projects), in collection order.
QStringList chosenProjectNames(const CliArguments &a, const ProjectCollection &collection)
{
    QStringList names;
    for (const Project *project : collection.projectArray()) {
        // A customer of -1 means the project has none.
        if (a.customer == QLatin1String("none") && project->customer() != -1)
            continue;
        // toInt does not fail here, because the parser lets through only all, none or a number.
        if (a.customer != QLatin1String("none") && a.customer != QLatin1String("all")
            && project->customer() != a.customer.toInt())
            continue;
        if (a.projects && !a.projects->contains(project->name()))
            continue;
        // The exporter gets names, not projects, so two projects of the same name are listed once.
        if (!names.contains(project->name()))
            names.append(project->name());
    }
    return names;
}

// Looks up everything the options name before the exporter is created, so an unknown project,
// filter, style or encoding leaves no folder or file behind.
int exportCommand(const CliArguments &a, Session &session, QTextStream &out, QTextStream &err)
{
    ProjectCollection &collection = session.collection();
    if (a.projects) {
        // chosenProjectNames would silently leave out an unknown name, so it is refused here. A
        // known project of another customer is still just left out.
        for (const QString &name : *a.projects) {
            if (!collection.projectWithName(name)) {
                err << tr("There is no project named \"%1\".").arg(name) << '\n';
                return Failure;
            }
        }
    }
    // Keeps the found filter alive during the export, after the list read from the file is gone,
    // because the collection only gets a bare pointer to it.
    std::shared_ptr<Filter> filter;
    if (!a.filter.isEmpty()) {
        const FiltersFile::ReadResult filters = FiltersFile::read(FilterController::defaultFiltersFilePath());
        for (const auto &candidate : filters.filters) {
            if (candidate && candidate->name() == a.filter) {
                filter = candidate;
                break;
            }
        }
        if (!filter) {
            err << tr("There is no saved filter named \"%1\".").arg(a.filter) << '\n';
            return Failure;
        }
        // Made current even without --apply-filter; the exporter is told separately, through
        // a.applyFilter, whether to use it.
        collection.setCurrentFilter(filter.get());
    }

    // The position in this list is the format's tag: pdf 0, html 1, rtf 2, csv 3 and txt 4. It has
    // to match ExportFormat and differs from the order in the parser's list.
    const int tag = int(QStringList { "pdf", "html", "rtf", "csv", "txt" }.indexOf(a.format));
    QString stylePath;
    if (formatUsesStyle(tag)) {
        stylePath = StyleLibrary::findStyle(a.style);
        if (stylePath.isEmpty()) {
            err << tr("There is no style named \"%1\".").arg(a.style) << '\n';
            return Failure;
        }
    }
    int encoding = 0;
    // A format uses either a style or a text encoding, so the option for the other kind is not
    // looked at, and encoding stays 0 for styled formats.
    if (!formatUsesStyle(tag)) {
        const std::optional<int> number = Encodings::numberForName(a.encoding);
        if (!number) {
            err << tr("Unknown text encoding \"%1\".").arg(a.encoding) << '\n' << cliUsage();
            return Usage;
        }
        encoding = *number;
    }

    std::unique_ptr<Exporter> exporter = createExporter(tag, stylePath);
    // The cast gives null for other exporters, so the delimiters and the line ending are ignored
    // for them.
    if (auto *csv = dynamic_cast<CSVExporter *>(exporter.get())) {
        csv->setTextDelimiter(a.textDelimiter);
        csv->setFieldDelimiter(a.fieldDelimiter);
        csv->setLineEnding(a.lineEnding);
    }
    // Has to live until exportProjects returns, since the exporter reaches the collection through
    // it.
    const CollectionExportSource source(collection, &session.customers());
    exporter->setProjectCollection(source.source());

    const QString target = QFileInfo(a.output).absoluteFilePath();
    // For html the target is a folder; mkpath also succeeds when it already exists.
    if (tag == int(ExportFormat::HTML) && !QDir().mkpath(target)) {
        err << tr("Export failed.") << '\n' << tr("The folder \"%1\" could not be created.").arg(target) << '\n';
        return Failure;
    }
    if (!exporter->exportProjects(
            chosenProjectNames(a, collection), a.projectFields, a.entryFields, target, a.applyFilter, encoding)) {
        err << tr("Export failed.") << '\n' << exporter->errorString() << '\n';
        return Failure;
    }
    out << tr("Exported to %1").arg(QDir::toNativeSeparators(target)) << '\n';
    return Success;
}

} // namespace

CliRunner::CliRunner(QTextStream &out, QTextStream &err)
    : m_out(out)
    , m_err(err)
{
}

int CliRunner::run(const CliArguments &a)
{
    // Help needs no data file, so it is answered before the path is settled.
    if (a.help) {
        m_out << cliHelp(a.command);
        return Success;
    }
    const QString path = a.file.isEmpty() ? Settings::stringValue(QStringLiteral("LastOpenFile")) : a.file;
    if (path.isEmpty()) {
        m_err << tr("No data file given and none was opened last; use --file PATH.") << '\n' << cliUsage();
        return Usage;
    }

    const bool writes = QStringList { "start", "pause", "resume", "stop" }.contains(a.command);
    // A writing command holds the lock from reading to saving, so the window program cannot save
    // between the two, and refuses while the window program has the file open.
    QLockFile lock(dataFileLockPath(path));
    // With 0 a lock does not go stale by age; by default QLockFile treats one as stale after 30
    // seconds.
    lock.setStaleLockTime(0);
    if (writes && !lock.tryLock(0)) {
        qint64 pid = 0;
        QString host;
        QString application;
        // LockFailedError means that another process holds the lock; other errors, such as a
        // folder without write permission, get the plain message.
        if (lock.error() == QLockFile::LockFailedError && lock.getLockInfo(&pid, &host, &application))
            m_err << tr("The data file is open in %1 (process %2); close it there and try again.")
                         .arg(application.isEmpty() ? QStringLiteral("another program") : application)
                         .arg(pid)
                  << '\n';
        else
            m_err << tr("The data file could not be locked for writing.") << '\n';
        return Failure;
    }

    Session session(path);
    QString message;
    if (!session.load(&message)) {
        m_err << tr("Load failed.") << '\n' << tr("The file could not be read.") << '\n';
        if (!message.isEmpty())
            m_err << message << '\n';
        return Failure;
    }
    ProjectCollection &collection = session.collection();

    if (a.command == QLatin1String("check")) {
        m_out << tr("%1 projects, %2 entries").arg(collection.projectCount()).arg(countEntries(collection)) << '\n';
        return Success;
    }
    if (a.command == QLatin1String("list")) {
        for (const Project *project : collection.projectArray())
            m_out << project->name() << '\t' << project->formattedTotalTime(true) << '\t'
                  << project->formattedTotalWages() << '\n';
        return Success;
    }
    if (a.command == QLatin1String("status")) {
        for (const Entry *entry : collection.workingEntries()) {
            m_out << (entry->parent() ? entry->parent()->name() : QString()) << ": " << Exporter::liveDuration(*entry);
            if (entry->isPaused())
                m_out << ' ' << tr("(paused)");
            m_out << '\n';
        }
        return Success;
    }
    if (a.command == QLatin1String("export"))
        return exportCommand(a, session, m_out, m_err);
    // Whatever is left is start, pause, resume or stop, the same four that took the lock above; a
    // new writing command needs a place in both.
    return timerCommand(a, session, m_out, m_err);
}
