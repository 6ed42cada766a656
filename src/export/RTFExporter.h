#pragma once

#include "Exporter.h"

// The RTF format: the HTML report of the style goes into the scratch folder (kept from earlier
// exports, so style sheets and images already there stay), is imported as rich text and written as
// RTF, atomically. Needs a QGuiApplication for fonts and pictures.
class RTFExporter : public Exporter
{
public:
    explicit RTFExporter(const QString &stylePath);

    const QString &templateName() const { return m_templateName; }

    bool exportProjects(const QStringList &projectNames, const FieldFlags &projectFields, const FieldFlags &entryFields,
        const QString &path, bool applyFilter, int contextInfo) override;

    // The RTF of an HTML report in a folder: its pictures are read relative to the folder, and its
    // "screen.css" styles the text as far as the rich-text importer understands CSS.
    static QByteArray rtfFromReport(const QByteArray &html, const QString &folder);

private:
    QString m_templateName;
};
