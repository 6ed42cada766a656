#include "RTFExporter.h"

#include "HTMLExporter.h"
#include "RtfWriter.h"
#include "ScratchFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>

namespace {

// Pictures come only from the report's folder, as in the PDF: an image tag in a description must not
// copy another of the user's files into the document.
class ReportDocument : public QTextDocument
{
public:
    explicit ReportDocument(const QString &folder)
        : m_folder(QFileInfo(folder).canonicalFilePath())
    {
        setBaseUrl(QUrl::fromLocalFile(folder + QLatin1Char('/')));
    }

protected:
    QVariant loadResource(int type, const QUrl &name) override
    {
        const QUrl url = baseUrl().resolved(name);
        if (!url.isLocalFile() || m_folder.isEmpty())
            return {};
        const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
        if (!path.startsWith(m_folder + QLatin1Char('/')))
            return {};
        return QTextDocument::loadResource(type, url);
    }

private:
    QString m_folder;
};

// The rich-text importer ignores the sizes style sheets give pictures, so the program's own picture
// tags get sizes here: the check mark as tall as a line, customer pictures as a small logo.
QString withPictureSizes(QString html)
{
    html.replace(QStringLiteral("<img src=\"images/checked.png\"/>"),
        QStringLiteral("<img src=\"images/checked.png\" width=\"12\" height=\"12\"/>"));
    static const QRegularExpression customerPicture(QStringLiteral("<img src=\"(images/customer-?\\d+\\.jpg)\"/>"));
    html.replace(customerPicture, QStringLiteral("<img src=\"\\1\" height=\"40\"/>"));
    return html;
}

} // namespace

RTFExporter::RTFExporter(const QString &stylePath)
    : m_templateName(stylePath)
{
}

QByteArray RTFExporter::rtfFromReport(const QByteArray &html, const QString &folder)
{
    ReportDocument document(folder);
    QFile sheet(folder + QStringLiteral("/screen.css"));
    if (sheet.open(QIODevice::ReadOnly))
        document.setDefaultStyleSheet(QString::fromUtf8(sheet.readAll()));
    document.setHtml(withPictureSizes(QString::fromUtf8(html)));
    return RtfWriter::write(document);
}

bool RTFExporter::exportProjects(const QStringList &projectNames, const FieldFlags &projectFields,
    const FieldFlags &entryFields, const QString &path, bool applyFilter, int contextInfo)
{
    clearError();
    const QString scratch = ScratchFolder::path();
    if (scratch.isEmpty()) {
        setErrorString(QCoreApplication::translate("Exporter", "No private folder for the report could be prepared."));
        return false;
    }
    HTMLExporter html(m_templateName);
    html.setProjectCollection(projectCollection());
    if (!html.exportProjects(projectNames, projectFields, entryFields, scratch, applyFilter, contextInfo)) {
        setErrorString(html.errorString());
        return false;
    }

    QFile report(scratch + QStringLiteral("/report.html"));
    if (!report.open(QIODevice::ReadOnly)) {
        qWarning("Cannot create RTF");
        setErrorString(QCoreApplication::translate("Exporter", "Cannot create RTF"));
        return false;
    }
    const QByteArray rtf = rtfFromReport(report.readAll(), scratch);
    if (!writeFileAtomically(path, rtf)) {
        qWarning("Error writing file");
        return false;
    }
    return true;
}
