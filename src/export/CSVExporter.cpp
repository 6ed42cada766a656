/*
 * Turns projects and their entries into delimited text and writes it to a file. For each exported
 * project csvText() puts out three tables, one for the project, one for its timer entries and one
 * for its flat fees, each with its own headline. Headline and row methods test the same field
 * flags in the same order, and that agreement alone keeps cells under their titles, so a change to
 * one needs the same change in the other. exportProjects() encodes the finished text before
 * anything is written.
 */
#include "CSVExporter.h"

#include "model/Entry.h"
#include "model/FlatFeeEntry.h"
#include "model/Project.h"
#include "platform/Encodings.h"

#include <QCoreApplication>

namespace {

// Labels are looked up in the fixed translation context "Exporter", not under this class's name.
QString tr(const char *text)
{
    return QCoreApplication::translate("Exporter", text);
}

} // namespace

CSVExporter::CSVExporter() = default;

// QString::number() ignores the user's locale, so the decimal separator is a point: 62.5 gives
// "62.5" and 50 gives "50".
QString CSVExporter::plainNumber(float value)
{
    // Seven significant digits are what a float holds; 'g' drops trailing zeros.
    return QString::number(double(value), 'g', 7);
}

// The line ending is part of the result, so lines can simply be appended to each other. An empty
// list still gives an empty line.
QString CSVExporter::line(const QStringList &fields) const
{
    return fields.join(m_fieldDelimiter) + m_lineEnding;
}

QString CSVExporter::enclosed(const QString &text) const
{
    return m_textDelimiter + text + m_textDelimiter;
}

QString CSVExporter::getHeadlineOfProjectFields(const FieldFlags &projectFields) const
{
    QStringList names;
    if (projectFields[ProjectField::Name])
        names << tr("Name");
    if (projectFields[ProjectField::TotalDuration])
        names << tr("Total duration");
    if (projectFields[ProjectField::HourlyWage])
        names << tr("Hourly wages");
    if (projectFields[ProjectField::TotalWages])
        names << tr("Total wages");
    if (projectFields[ProjectField::Description])
        names << tr("Description");
    return line(names);
}

QString CSVExporter::getHeadlineOfEntryFields(const FieldFlags &entryFields) const
{
    QStringList names;
    // The period columns begin with a date, so Day is left out beside them; timerEntryLine()
    // applies the same condition.
    if (entryFields[EntryField::Day] && !entryFields[EntryField::Period])
        names << tr("Day");
    if (entryFields[EntryField::Period])
        names << tr("From Date") << tr("From Time") << tr("To Date") << tr("To Time");
    if (entryFields[EntryField::Duration])
        names << tr("Duration");
    if (entryFields[EntryField::Description])
        names << tr("Description");
    if (entryFields[EntryField::State])
        names << tr("State");
    return line(names);
}

QString CSVExporter::getHeadlineOfFlatFeeEntryFields(const FieldFlags &entryFields) const
{
    QStringList names;
    if (entryFields[EntryField::Day])
        names << tr("Day");
    // Not tied to a flag, so the flat-fee table has at least this column.
    names << tr("Amount");
    if (entryFields[EntryField::Description])
        names << tr("Description");
    return line(names);
}

QString CSVExporter::projectLine(const Project &project, const QList<const EntryBase *> &entries,
    const FieldFlags &projectFields, bool applyFilter) const
{
    QStringList fields;
    // Without a positive hourly wage both wage cells stay empty instead of showing 0, but they are
    // still added so that later columns keep their place.
    const bool paid = project.hourlyWage() > 0;
    if (projectFields[ProjectField::Name])
        fields << enclosed(project.name());
    if (projectFields[ProjectField::TotalDuration])
        fields << totalDurationText(project, entries, applyFilter);
    if (projectFields[ProjectField::HourlyWage])
        fields << (paid ? plainNumber(project.hourlyWage()) : QString());
    if (projectFields[ProjectField::TotalWages])
        fields << (paid ? plainNumber(project.totalWagesWithFilter(true, projectCollection().filter)) : QString());
    if (projectFields[ProjectField::Description])
        fields << enclosed(project.description());
    // With no field selected there is no row at all, whereas line() would add an empty one.
    return fields.isEmpty() ? QString() : line(fields);
}

QString CSVExporter::timerEntryLine(const Entry &entry, const FieldFlags &entryFields) const
{
    QStringList fields;
    const bool period = entry.hasPeriod();
    // Only an entry with a period counts as running here; it has no end to show yet, and its
    // duration is taken live.
    const bool running = period && entry.isWorking();
    const QString day = period ? fromDateText(entry) : dayText(entry);
    if (entryFields[EntryField::Day] && !entryFields[EntryField::Period])
        fields << day;
    if (entryFields[EntryField::Period]) {
        // Four cells are added in every case to match the four titles. Without a period only the
        // first is filled; a running entry fills the first two.
        fields << day;
        fields << (period ? fromTimeText(entry) : QString());
        fields << (period && !running ? toDateText(entry) : QString());
        fields << (period && !running ? toTimeText(entry) : QString());
    }
    if (entryFields[EntryField::Duration])
        fields << (running ? liveDuration(entry) : entry.formattedEffectiveTime());
    if (entryFields[EntryField::Description])
        fields << enclosed(entry.comment());
    if (entryFields[EntryField::State])
        fields << (entry.isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    return fields.isEmpty() ? QString() : line(fields);
}

QString CSVExporter::flatFeeLine(const FlatFeeEntry &entry, const FieldFlags &entryFields) const
{
    QStringList fields;
    if (entryFields[EntryField::Day])
        fields << dayText(entry);
    // Fixed at two decimals with a point, so 12.5 is written as 12.50.
    fields << QString::asprintf("%.2f", double(entry.amount()));
    if (entryFields[EntryField::Description])
        fields << enclosed(entry.comment());
    return line(fields);
}

QString CSVExporter::csvText(const QStringList &projectNames, const FieldFlags &projectFields,
    const FieldFlags &entryFields, bool applyFilter) const
{
    forgetFormattedTexts();
    // The headlines depend on the flags alone, so they are made once and repeated for each
    // project.
    const QString projectHeader = getHeadlineOfProjectFields(projectFields);
    const QString entryHeader = getHeadlineOfEntryFields(entryFields);
    const QString flatFeeHeader = getHeadlineOfFlatFeeEntryFields(entryFields);
    QString text;
    for (const Project *project : exportedProjects(projectNames, applyFilter)) {
        const QList<const EntryBase *> entries = exportedEntries(*project, applyFilter);
        QString timerLines;
        QString flatFeeLines;
        for (const EntryBase *entry : entries) {
            // isFlatFee() decides which cast is valid. The two kinds have different columns, so
            // their rows are collected apart, each kind keeping the order of the entries.
            if (entry->isFlatFee())
                flatFeeLines += flatFeeLine(static_cast<const FlatFeeEntry &>(*entry), entryFields);
            else
                timerLines += timerEntryLine(static_cast<const Entry &>(*entry), entryFields);
        }
        // The extra line ending puts an empty line after each table. Headlines appear even when a
        // project has no entries of that kind.
        text += projectHeader + projectLine(*project, entries, projectFields, applyFilter) + m_lineEnding;
        text += entryHeader + timerLines + m_lineEnding;
        text += flatFeeHeader + flatFeeLines + m_lineEnding;
    }
    return text + m_lineEnding;
}

bool CSVExporter::exportProjects(const QStringList &projectNames, const FieldFlags &projectFields,
    const FieldFlags &entryFields, const QString &path, bool applyFilter, int contextInfo)
{
    // Drops the message of an earlier export, so that an error found afterwards belongs to this
    // call.
    clearError();
    const QString text = csvText(projectNames, projectFields, entryFields, applyFilter);
    // Encoding comes before writing: if it yields no bytes, the export fails with the encoder's
    // message and a file already at the path is left as it was.
    const Encodings::Result encoded = Encodings::encode(text, contextInfo, Encodings::Loss::Refused);
    if (!encoded.bytes) {
        setErrorString(encoded.errorString);
        return false;
    }
    return writeFileAtomically(path, *encoded.bytes);
}
