/*
 * Gathers the chosen projects and entries, turns them into texts and writes the plain-text report;
 * selection, date texts and file writing also serve the derived formats. setProjectCollection()
 * has to come first, as a default source lists no projects. exportProjects() builds the whole
 * report in memory with plainText(), encodes it and only then touches the target file. Even const
 * methods fill the shared text caches, so one object must not serve two threads at once.
 */
#include "Exporter.h"

#include "model/Entry.h"
#include "model/FlatFeeEntry.h"
#include "model/HelpFunctions.h"
#include "model/Project.h"
#include "platform/Clock.h"
#include "platform/Encodings.h"
#include "platform/Locale.h"

#include <QCoreApplication>
#include <QSaveFile>

#include <cmath>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Exporter", text);
}

const QString &separatorLine()
{
    static const QString line = QString(73, QLatin1Char('-')) + QStringLiteral("\n\n");
    return line;
}

} // namespace

Exporter::Exporter() = default;
Exporter::~Exporter() = default;

void Exporter::setProjectCollection(const ExportSource &source)
{
    m_source = source;
}

// Walks the source's projects rather than the names, which keeps collection order and drops names
// that match nothing. A name has to match exactly, case included, and null pointers are skipped.
QList<const Project *> Exporter::exportedProjects(const QStringList &projectNames, bool applyFilter) const
{
    QList<const Project *> result;
    for (const Project *project : m_source.projects) {
        if (!project || !projectNames.contains(project->name()))
            continue;
        if (applyFilter && m_source.filter && m_source.filter->isProjectFiltered(project))
            continue;
        result.append(project);
    }
    return result;
}

QList<const EntryBase *> Exporter::exportedEntries(const Project &project, bool applyFilter) const
{
    // The pointers still belong to the project, so the list is good only until the project's
    // entries change.
    QList<const EntryBase *> result;
    result.reserve(qsizetype(project.entries().size()));
    for (const auto &entry : project.entries()) {
        if (applyFilter && m_source.filter && m_source.filter->isEntryFiltered(entry.get()))
            continue;
        result.append(entry.get());
    }
    return result;
}

// Cuts to whole minutes: a start at 09:00:00, now 10:30:30 and 10 minutes of pause give 90.5 - 10
// = 80.5, so 80. Without a valid start the entry's effective duration is used.
int Exporter::liveMinutes(const Entry &entry)
{
    const QDateTime start = HelpFunctions::makeDateFromDateString(entry.fromDate(), entry.fromTime());
    if (!start.isValid())
        return entry.effectiveDuration();
    const QDateTime now = Clock::currentDateTime();
    // The pause time includes an open pause, so a paused timer stands still.
    const double minutes = start.secsTo(now) / 60.0 - entry.pauseTimeWithPeriod(start, now);
    return int(std::trunc(minutes));
}

QString Exporter::liveDuration(const Entry &entry)
{
    return HelpFunctions::makeStringFromMinutes(liveMinutes(entry));
}

// Adds up minutes before formatting, so 50 and 75 become 125 and then 02:05. Flat fees in the list
// are passed over.
QString Exporter::summedDuration(const QList<const EntryBase *> &entries)
{
    int minutes = 0;
    for (const EntryBase *entry : entries) {
        if (!entry->isFlatFee())
            minutes += entry->effectiveDuration();
    }
    const QVTime time = HelpFunctions::calculateTimeFromDuration(minutes);
    return HelpFunctions::makeTimeString(time.hours, time.minutes);
}

QString Exporter::totalDurationText(const Project &project, const QList<const EntryBase *> &entries, bool applyFilter)
{
    return applyFilter ? summedDuration(entries) : project.formattedTotalTime(true);
}

// The stored date is the cache key and the lambda runs only on a miss. The result is returned by
// value because formatted() refers into the hash, where a later insertion may move it.
QString Exporter::dayText(const EntryBase &entry) const
{
    return formatted(TextKind::Day, entry.date(), [&] { return entry.formattedDay(); });
}

QString Exporter::fromDateText(const Entry &entry) const
{
    return formatted(TextKind::ListDate, entry.fromDate(), [&] { return entry.formattedFromDate(); });
}

QString Exporter::toDateText(const Entry &entry) const
{
    return formatted(TextKind::ListDate, entry.toDate(), [&] { return entry.formattedToDate(); });
}

QString Exporter::fromTimeText(const Entry &entry) const
{
    return formatted(TextKind::Time, entry.fromTime(), [&] { return entry.formattedFromTime(); });
}

QString Exporter::toTimeText(const Entry &entry) const
{
    return formatted(TextKind::Time, entry.toTime(), [&] { return entry.formattedToTime(); });
}

// Has its own kind because one stored date can give a different text here than in fromDateText();
// a shared cache would return whichever form was made first.
QString Exporter::mediumFromDateText(const Entry &entry) const
{
    return formatted(TextKind::MediumDate, entry.fromDate(), [&] { return entry.formattedFromDate(true); });
}

QString Exporter::mediumToDateText(const Entry &entry) const
{
    return formatted(TextKind::MediumDate, entry.toDate(), [&] { return entry.formattedToDate(true); });
}

void Exporter::forgetFormattedTexts() const
{
    for (QHash<QString, QString> &cache : m_formattedTexts)
        cache.clear();
}

// QSaveFile writes to a temporary file and puts it in place at commit(), so a failed or short
// write leaves an existing target as it was. commit() must therefore stay last in the condition.
bool Exporter::writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        setErrorString(QCoreApplication::translate("Exporter", "The file \"%1\" could not be written: %2")
                           .arg(path, file.errorString()));
        return false;
    }
    return true;
}

QString Exporter::plainTextOfTimerEntry(const Entry &entry, const FieldFlags &entryFields) const
{
    QString text;
    bool writeDuration = entryFields[EntryField::Duration];
    // With the period columns on, the dates are written whatever the Day flag says; that flag
    // counts only in this branch.
    if (!entry.hasPeriod() || !entryFields[EntryField::Period]) {
        // A period entry without the period columns still says on which day it was, as in CSV.
        if (entryFields[EntryField::Day])
            text += (entry.hasPeriod() ? fromDateText(entry) : dayText(entry)) + QStringLiteral("\t ");
    } else if (entry.isWorking()) {
        // A running timer has no end yet, so this form shows neither an end time nor a duration.
        text += fromDateText(entry) + QStringLiteral("\t ") + fromTimeText(entry) + QStringLiteral(" -  --:--");
        writeDuration = false;
    } else if (fromDateText(entry) == toDateText(entry)) {
        // Start and end on one day share a line, as in 09:00 - 10:30 after the date; an entry
        // running past midnight gets the two lines below.
        text += fromDateText(entry) + QStringLiteral("\t ") + fromTimeText(entry) + QStringLiteral(" - ")
            + toTimeText(entry) + QStringLiteral("\t ");
    } else {
        text += tr("From") + QStringLiteral(": ") + fromDateText(entry) + QLatin1Char(' ') + fromTimeText(entry)
            + QLatin1Char('\n');
        text += tr("To") + QStringLiteral(": ") + toDateText(entry) + QLatin1Char(' ') + toTimeText(entry)
            + QLatin1Char('\n');
    }
    if (writeDuration)
        text += QLatin1Char('(') + entry.formattedEffectiveTime() + QStringLiteral(")\t ");
    if (entryFields[EntryField::State] && entry.isChecked())
        text += QLatin1Char('*');
    text += QLatin1Char('\n');
    if (entryFields[EntryField::Description] && !entry.comment().isEmpty())
        text += entry.comment();
    text += QStringLiteral("\n\n");
    return text;
}

QString Exporter::plainTextOfFlatFee(const FlatFeeEntry &entry, const FieldFlags &entryFields) const
{
    QString text;
    if (entryFields[EntryField::Day])
        text += dayText(entry) + QLatin1Char('\n');
    // The project's own money format is preferred; an entry without a parent falls back to the
    // locale's currency.
    const Project *project = entry.parent();
    const QString amount = project ? project->formattedMoney(entry.amount()) : Locale::formatCurrency(entry.amount());
    text += tr("Amount") + QStringLiteral(": ") + amount + QLatin1Char('\n');
    if (entryFields[EntryField::Description] && !entry.comment().isEmpty())
        text += entry.comment();
    text += QStringLiteral("\n\n");
    return text;
}

QString Exporter::plainText(const QStringList &projectNames, const FieldFlags &projectFields,
    const FieldFlags &entryFields, bool applyFilter) const
{
    // Has to come before the first date text, or texts cached by an earlier export would be used
    // again.
    forgetFormattedTexts();
    QString text;
    for (const Project *project : exportedProjects(projectNames, applyFilter)) {
        const QList<const EntryBase *> entries = exportedEntries(*project, applyFilter);
        if (projectFields[ProjectField::Name])
            text += project->name() + QStringLiteral("\n\n");
        if (projectFields[ProjectField::TotalDuration])
            text += tr("Total duration: ") + totalDurationText(*project, entries, applyFilter) + QLatin1Char('\n');
        if (projectFields[ProjectField::HourlyWage] && project->hourlyWage() > 0)
            text += tr("Hourly wage: ") + project->formattedHourlyWage() + QLatin1Char('\n');
        if (projectFields[ProjectField::TotalWages] && project->hourlyWage() > 0)
            text += tr("Total wages: ") + project->formattedTotalWages() + QLatin1Char('\n');
        if (projectFields[ProjectField::Description] && !project->description().isEmpty())
            text += QLatin1Char('\n') + project->description();
        text += QStringLiteral("\n\n");
        for (const EntryBase *entry : entries) {
            if (entry->isFlatFee())
                text += plainTextOfFlatFee(static_cast<const FlatFeeEntry &>(*entry), entryFields);
            else
                text += plainTextOfTimerEntry(static_cast<const Entry &>(*entry), entryFields);
        }
        text += QLatin1Char('\n') + separatorLine();
    }
    return text;
}

bool Exporter::exportProjects(const QStringList &projectNames, const FieldFlags &projectFields,
    const FieldFlags &entryFields, const QString &path, bool applyFilter, int contextInfo)
{
    clearError();
    const QString text = plainText(projectNames, projectFields, entryFields, applyFilter);
    // Loss is allowed here, so a character the encoding lacks need not stop the report. If there
    // are still no bytes, the encoder's reason is passed on and no file is touched.
    const Encodings::Result encoded = Encodings::encode(text, contextInfo, Encodings::Loss::Allowed);
    if (!encoded.bytes) {
        setErrorString(encoded.errorString);
        return false;
    }
    return writeFileAtomically(path, *encoded.bytes);
}
