/*
 * Renders the HTML report to PDF bytes or hands its address to a print handler. exportProjects()
 * has HTMLExporter fill the emptied scratch folder, puts the report margins on a page layout
 * shared by the whole run, then either calls the handler or goes through renderPdf() and an atomic
 * write. renderPdf() waits for the asynchronous web engine in a local event loop, first for
 * loading and then for printing. Pages on a profile from createReportProfile() have each request
 * checked against the report's folder.
 */
#include "PDFExporter.h"

#include "HTMLExporter.h"
#include "ScratchFolder.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

#include <memory>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Exporter", text);
}

// A report is self-contained: its style sheets, images and customer pictures lie in its folder.
// Everything else is refused, so HTML inside a name or description (the data file may come from
// someone else) can neither send the data anywhere nor pull the user's other files into the PDF.
class ReportFolderOnly : public QWebEngineUrlRequestInterceptor
{
public:
    // A folder that does not exist gives an empty canonical path; interceptRequest() then lets
    // nothing but data URLs through.
    ReportFolderOnly(const QString &folder, QObject *parent)
        : QWebEngineUrlRequestInterceptor(parent)
        , m_folder(QFileInfo(folder).canonicalFilePath())
    {
    }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl();
        if (url.scheme() == QLatin1String("data"))
            return;
        if (url.isLocalFile() && !m_folder.isEmpty()) {
            // The canonical path has links and ".." steps resolved, so a link inside the folder
            // that points outside is judged by its target. A missing file gives an empty path and
            // is blocked.
            const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
            // The added slash keeps siblings out: for the folder "/tmp/report",
            // "/tmp/report2/a.css" must not match.
            if (path == m_folder || path.startsWith(m_folder + QLatin1Char('/')))
                return;
        }
        info.block(true);
    }

private:
    QString m_folder;
};

QPageSize localePageSize()
{
    const QLocale::Territory territory = QLocale().territory();
    const bool letter = territory == QLocale::UnitedStates || territory == QLocale::Canada
        || territory == QLocale::Mexico || territory == QLocale::Chile || territory == QLocale::Colombia
        || territory == QLocale::Venezuela || territory == QLocale::Philippines;
    return QPageSize(letter ? QPageSize::Letter : QPageSize::A4);
}

QPageLayout &pageLayoutOfRun()
{
    // Built on the first call, so the locale is read once; a later change of the default locale
    // does not alter the paper.
    static QPageLayout layout(localePageSize(), QPageLayout::Portrait, QMarginsF(), QPageLayout::Point);
    return layout;
}

} // namespace

PDFExporter::PDFExporter(const QString &stylePath)
    : m_templateName(stylePath)
{
}

QWebEngineProfile *PDFExporter::createReportProfile(const QString &folder, QObject *parent)
{
    // An unnamed profile keeps nothing on disk and caches nothing.
    auto *profile = new QWebEngineProfile(parent);
    // The profile is the interceptor's parent, so both go together.
    profile->setUrlRequestInterceptor(new ReportFolderOnly(folder, profile));
    return profile;
}

void PDFExporter::prepareReportPage(QWebEnginePage *page)
{
    // The report is itself a file URL and needs this to load its neighbours; the interceptor
    // narrows it to the folder.
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
}

QMarginsF PDFExporter::reportMargins()
{
    return QMarginsF(35, 45, 35, 35);
}

QPageLayout PDFExporter::sharedPageLayout()
{
    return pageLayoutOfRun();
}

void PDFExporter::setSharedPageSize(const QPageSize &size)
{
    pageLayoutOfRun().setPageSize(size);
}

std::optional<QByteArray> PDFExporter::renderPdf(
    const QUrl &pageUrl, const QPageLayout &layout, QString *errorMessage, int timeoutSeconds)
{
    const auto fail = [errorMessage](const QString &message) -> std::optional<QByteArray> {
        if (errorMessage)
            *errorMessage = message;
        return std::nullopt;
    };
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return fail(tr("PDF output needs the graphical application object."));

    // The profile outlives its page.
    const std::unique_ptr<QWebEngineProfile> profile(
        createReportProfile(QFileInfo(pageUrl.toLocalFile()).absolutePath(), nullptr));
    auto page = std::make_unique<QWebEnginePage>(profile.get());
    prepareReportPage(page.get());

    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    // Exit code 2 means time-out and 0 means that the engine answered, which is how the checks
    // after exec() tell them apart.
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&loop] { loop.exit(2); });

    bool loaded = false;
    QObject::connect(page.get(), &QWebEnginePage::loadFinished, &loop, [&](bool ok) {
        // A failed load also ends the loop with 0, so the outcome is kept separately.
        loaded = ok;
        loop.exit(0);
    });
    page->load(pageUrl);
    timeout.start(timeoutSeconds * 1000);
    if (loop.exec() != 0)
        return fail(tr("The report did not finish loading."));
    if (!loaded)
        return fail(tr("The report could not be loaded."));

    std::optional<QByteArray> pdf;
    page->printToPdf(
        [&](const QByteArray &bytes) {
            // Empty bytes mean that printing failed; pdf then stays unset and the check below
            // reports it.
            if (!bytes.isEmpty())
                pdf = bytes;
            loop.exit(0);
        },
        layout);
    // Restarting gives printing its own full time: with the default of 300 seconds, a call may
    // wait up to 600 in all.
    timeout.start(timeoutSeconds * 1000);
    if (loop.exec() != 0 || !pdf)
        return fail(tr("The report could not be printed."));
    page.reset();
    return pdf;
}

bool PDFExporter::exportProjects(const QStringList &projectNames, const FieldFlags &projectFields,
    const FieldFlags &entryFields, const QString &path, bool applyFilter, int contextInfo)
{
    clearError();
    const QString scratch = ScratchFolder::path();
    // HTMLExporter keeps style sheets and images it finds, so leftovers of another style would
    // shape this report if the folder were not emptied.
    if (scratch.isEmpty() || !ScratchFolder::empty(scratch)) {
        setErrorString(tr("No private folder for the report could be prepared."));
        return false;
    }
    HTMLExporter html(m_templateName);
    html.setProjectCollection(projectCollection());
    if (!html.exportProjects(projectNames, projectFields, entryFields, scratch, applyFilter, contextInfo)) {
        setErrorString(html.errorString());
        return false;
    }

    pageLayoutOfRun().setMargins(reportMargins());
    // A copy, taken after the margins are set; the handler and renderPdf() work with the same
    // values.
    const QPageLayout layout = pageLayoutOfRun();
    const QUrl report = QUrl::fromLocalFile(scratch + QStringLiteral("/report.html"));
    // With panels on, nothing is written to path, and the handler's result is the result of the
    // export.
    if (m_showPrintPanels) {
        if (!m_printHandler) {
            setErrorString(tr("Printing is not available here."));
            return false;
        }
        return m_printHandler(report, layout);
    }

    QString message;
    const std::optional<QByteArray> pdf = renderPdf(report, layout, &message);
    if (!pdf) {
        setErrorString(message);
        return false;
    }
    return writeFileAtomically(path, *pdf);
}
