#pragma once

#include "ExportTypes.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class Entry;
class EntryBase;
class FlatFeeEntry;
class Project;

// A format object: it writes one export of the chosen projects and is released afterwards. This
// base class is the plain-text format; the other formats override exportProjects().
//
// Every format selects alike: the collection's projects in collection order whose name is among the
// chosen names (two projects of one name are both exported); with applyFilter the projects and
// entries that the filter leaves out are skipped. Entries keep the project's own order, timer and
// flat-fee entries interleaved.
class Exporter
{
public:
    Exporter();
    virtual ~Exporter();
    Exporter(const Exporter &) = delete;
    Exporter &operator=(const Exporter &) = delete;

    void setProjectCollection(const ExportSource &source);
    const ExportSource &projectCollection() const { return m_source; }

    // Writes the export to path (a file; a folder for HTML). contextInfo is the encoding number of
    // the text formats and ignored by the others. Returns whether the target was really written;
    // errorString() then says why not.
    virtual bool exportProjects(const QStringList &projectNames, const FieldFlags &projectFields,
        const FieldFlags &entryFields, const QString &path, bool applyFilter, int contextInfo);

    QString errorString() const { return m_errorString; }

    // The plain-text report, before encoding.
    QString plainText(const QStringList &projectNames, const FieldFlags &projectFields, const FieldFlags &entryFields,
        bool applyFilter) const;

    // The duration of a working entry from its stored start to now, less its pauses in that time
    // (an open pause included, so a paused timer stands still).
    static QString liveDuration(const Entry &entry);
    static int liveMinutes(const Entry &entry);

protected:
    QList<const Project *> exportedProjects(const QStringList &projectNames, bool applyFilter) const;
    QList<const EntryBase *> exportedEntries(const Project &project, bool applyFilter) const;
    // "%02d:%02d" of the effective minutes of the given timer entries, running ones included.
    static QString summedDuration(const QList<const EntryBase *> &entries);
    // The total shown for a project: the sum over its exported entries with the filter, otherwise
    // the project's total effective time.
    static QString totalDurationText(const Project &project, const QList<const EntryBase *> &entries, bool applyFilter);

    // Day and time texts repeat a great deal (a day per working day, a few start times), and turning
    // them into the locale's words is the dearest step of an export; each distinct stored text is
    // formatted once per export.
    enum class TextKind { Day, ListDate, MediumDate, Time, Count };
    template<typename Make> const QString &formatted(TextKind kind, const QString &stored, Make make) const
    {
        QHash<QString, QString> &cache = m_formattedTexts[int(kind)];
        auto it = cache.constFind(stored);
        if (it == cache.constEnd())
            it = cache.insert(stored, make());
        return *it;
    }
    QString dayText(const EntryBase &entry) const;
    QString fromDateText(const Entry &entry) const;
    QString toDateText(const Entry &entry) const;
    QString fromTimeText(const Entry &entry) const;
    QString toTimeText(const Entry &entry) const;
    QString mediumFromDateText(const Entry &entry) const;
    QString mediumToDateText(const Entry &entry) const;
    // Settings such as the date style may change between two exports of one format object.
    void forgetFormattedTexts() const;

    bool writeFileAtomically(const QString &path, const QByteArray &bytes);
    void setErrorString(const QString &text) { m_errorString = text; }
    void clearError() { m_errorString.clear(); }

private:
    QString plainTextOfTimerEntry(const Entry &entry, const FieldFlags &entryFields) const;
    QString plainTextOfFlatFee(const FlatFeeEntry &entry, const FieldFlags &entryFields) const;

    ExportSource m_source;
    QString m_errorString;
    mutable QHash<QString, QString> m_formattedTexts[int(TextKind::Count)];
};
