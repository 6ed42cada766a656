#pragma once

#include "Exporter.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QUrl>

#include <functional>

class QObject;
class QWebEnginePage;
class QWebEngineProfile;
#include <optional>

// The PDF format: the HTML report of the style is written into the scratch folder (emptied first),
// laid out by a web engine page and printed into the target file, which is written atomically.
// Needs a QGuiApplication. The page may read the files of its own folder (its style sheets and
// images) and nothing else, on the disk or on the network.
class PDFExporter : public Exporter
{
public:
    explicit PDFExporter(const QString &stylePath);

    const QString &templateName() const { return m_templateName; }
    bool showPrintPanels() const { return m_showPrintPanels; }
    void setShowPrintPanels(bool show) { m_showPrintPanels = show; }

    // The print command's hook: with print panels on, the report's address is handed to this
    // function, which loads it, shows the print dialogs and prints (the window program owns both;
    // it should load the report into a page made with createReportProfile() and prepareReportPage(),
    // so printing reads no more than the export does). Without a handler, printing with panels fails.
    using PrintHandler = std::function<bool(const QUrl &report, const QPageLayout &layout)>;
    void setPrintHandler(PrintHandler handler) { m_printHandler = std::move(handler); }

    bool exportProjects(const QStringList &projectNames, const FieldFlags &projectFields, const FieldFlags &entryFields,
        const QString &path, bool applyFilter, int contextInfo) override;

    // A profile whose pages load only the files in the folder (and below); owned by parent.
    static QWebEngineProfile *createReportProfile(const QString &folder, QObject *parent);
    // Lets a page of such a profile read its style sheets and pictures from the disk.
    static void prepareReportPage(QWebEnginePage *page);

    // Left, top, right, bottom in points: 35, 45, 35, 35.
    static QMarginsF reportMargins();
    // The page settings of the run: the locale's paper (Letter in North America, A4 elsewhere) until
    // changed; every PDF export sets the report margins on them, and they stay so afterwards.
    static QPageLayout sharedPageLayout();
    static void setSharedPageSize(const QPageSize &size);

    // Lays out the local page and prints it into PDF bytes; only files in the page's folder load. nullopt with a
    // message when the page does not load within the time-out or printing fails.
    static std::optional<QByteArray> renderPdf(
        const QUrl &page, const QPageLayout &layout, QString *errorMessage, int timeoutSeconds = 300);

private:
    QString m_templateName;
    bool m_showPrintPanels = false;
    PrintHandler m_printHandler;
};
