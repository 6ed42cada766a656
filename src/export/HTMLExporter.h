#pragma once

#include "Exporter.h"
#include "StyleBundle.h"

// The HTML report: "report.html" filled from a style's templates, the style's two style sheets and
// its images, and a JPEG of each exported customer's picture, all in one folder. The style decides
// the look; the program only fills placeholders. Values go in as they stand (a description may hold
// HTML on purpose); line feeds of descriptions become "<br/>".
class HTMLExporter : public Exporter
{
public:
    // Reads the style's four templates at once, as UTF-8.
    explicit HTMLExporter(const QString &stylePath);

    const StyleBundle &styleBundle() const { return m_style; }
    // False when one of the templates could not be read; exporting then fails with errorString().
    bool hasTemplates() const { return m_templatesRead; }

    // path is the target folder. The field flags and the context play no part. Style sheets and
    // images already in the folder are kept; "report.html" and the customer pictures are replaced.
    bool exportProjects(const QStringList &projectNames, const FieldFlags &projectFields, const FieldFlags &entryFields,
        const QString &path, bool applyFilter, int contextInfo) override;

    QString reportText(const QStringList &projectNames, bool applyFilter, const QString &targetDir) const;
    QString getHTMLBlockForProject(const Project &project, bool applyFilter, const QString &targetDir) const;
    QString getHTMLBlockForEntry(const EntryBase &entry) const;
    QString getHTMLBlockForTimerEntry(const Entry &entry) const;
    QString getHTMLBlockForFlatFeeEntry(const FlatFeeEntry &entry) const;

    static QString convertNewLines(const QString &text);

private:
    void copyStyleFiles(const QString &targetDir) const;
    // Writes the customer's picture into the target folder and returns the image tag.
    QString customerImageTag(int customerID, const QImage &image, const QString &targetDir) const;

    StyleBundle m_style;
    QString m_fileTemplate;
    QString m_projectBlock;
    QString m_entryBlock;
    QString m_flatFeeEntryBlock;
    bool m_templatesRead = false;
    QString m_missingTemplate;
};
