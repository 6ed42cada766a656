#pragma once

#include "Exporter.h"

// Comma-separated values: per project a header and a value line, the timer entries under their
// header, the flat fees under theirs. Nothing is escaped; free texts are only enclosed in the text
// delimiter, so a delimiter inside a name is written as it stands.
class CSVExporter : public Exporter
{
public:
    CSVExporter();

    const QString &textDelimiter() const { return m_textDelimiter; }
    void setTextDelimiter(const QString &delimiter) { m_textDelimiter = delimiter; }
    const QString &fieldDelimiter() const { return m_fieldDelimiter; }
    void setFieldDelimiter(const QString &delimiter) { m_fieldDelimiter = delimiter; }
    const QString &lineEnding() const { return m_lineEnding; }
    void setLineEnding(const QString &lineEnding) { m_lineEnding = lineEnding; }

    // Text the chosen encoding cannot hold is refused: nothing is written, and errorString() names
    // the character, rather than a file with holes in it.
    bool exportProjects(const QStringList &projectNames, const FieldFlags &projectFields, const FieldFlags &entryFields,
        const QString &path, bool applyFilter, int contextInfo) override;

    QString csvText(const QStringList &projectNames, const FieldFlags &projectFields, const FieldFlags &entryFields,
        bool applyFilter) const;

    QString getHeadlineOfProjectFields(const FieldFlags &projectFields) const;
    QString getHeadlineOfEntryFields(const FieldFlags &entryFields) const;
    QString getHeadlineOfFlatFeeEntryFields(const FieldFlags &entryFields) const;

    // A wage as a plain decimal number: the shortest form of the float, "." as decimal point.
    static QString plainNumber(float value);

private:
    QString line(const QStringList &fields) const;
    QString enclosed(const QString &text) const;
    QString projectLine(const Project &project, const QList<const EntryBase *> &entries,
        const FieldFlags &projectFields, bool applyFilter) const;
    QString timerEntryLine(const Entry &entry, const FieldFlags &entryFields) const;
    QString flatFeeLine(const FlatFeeEntry &entry, const FieldFlags &entryFields) const;

    QString m_textDelimiter = QStringLiteral("\"");
    QString m_fieldDelimiter = QStringLiteral(",");
    QString m_lineEnding = QStringLiteral("\n");
};
