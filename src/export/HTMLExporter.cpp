/*
 * Fills a style's HTML templates with project data and writes a report folder. The constructor
 * reads the four templates once; exportProjects() checks that they were read, copies the style's
 * files, then nests the blocks from the inside out: entries into a project block, projects into
 * the report. Customer pictures are written to the folder while the project blocks are being
 * built. The report itself is written last, after the files it refers to.
 */
#include "HTMLExporter.h"

#include "FileCopy.h"

#include "model/Entry.h"
#include "model/FlatFeeEntry.h"
#include "model/HelpFunctions.h"
#include "model/Project.h"
#include "platform/Clock.h"
#include "platform/Locale.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSaveFile>

namespace {

// An empty file counts as read and gives an empty text; an empty path or a file that cannot be
// opened gives nullopt.
std::optional<QString> readUtf8(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

const QString &checkedImageTag()
{
    static const QString tag = QStringLiteral("<img src=\"images/checked.png\"/>");
    return tag;
}

} // namespace

HTMLExporter::HTMLExporter(const QString &stylePath)
    : m_style(stylePath)
{
    const struct
    {
        const char *name;
        const char *type;
        QString *text;
    } templates[] = {
        { "report", "html", &m_fileTemplate },
        { "project", "template", &m_projectBlock },
        { "entry", "template", &m_entryBlock },
        { "flatfeeentry", "template", &m_flatFeeEntryBlock },
    };
    // Holds until one read fails. The loop goes on after a failure, so with two templates missing
    // the name of the later one is kept for the error message.
    m_templatesRead = true;
    for (const auto &item : templates) {
        const QString name = QString::fromLatin1(item.name);
        const QString type = QString::fromLatin1(item.type);
        const std::optional<QString> text = readUtf8(m_style.pathForResource(name, type));
        if (!text) {
            m_templatesRead = false;
            m_missingTemplate = name + QLatin1Char('.') + type;
            continue;
        }
        *item.text = *text;
    }
}

QString HTMLExporter::convertNewLines(const QString &text)
{
    QString result = text;
    return result.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
}

// copyItem() copies nothing over an existing item, so style files already in the target folder
// stay as they are and the export goes on.
void HTMLExporter::copyStyleFiles(const QString &targetDir) const
{
    for (const QString &sheet : { QStringLiteral("screen"), QStringLiteral("print") }) {
        const QString source = m_style.pathForResource(sheet, QStringLiteral("css"));
        if (!source.isEmpty())
            FileCopy::copyItem(source, targetDir + QLatin1Char('/') + sheet + QStringLiteral(".css"));
    }
    const QString reportFolder = m_style.reportFolder();
    if (!reportFolder.isEmpty())
        FileCopy::copyItem(reportFolder + QStringLiteral("/images"), targetDir + QStringLiteral("/images"));
}

// The id makes the file name: customer 12 gives images/customer12.jpg. Two projects of one
// customer write the same file again, and both tags point to it.
QString HTMLExporter::customerImageTag(int customerID, const QImage &image, const QString &targetDir) const
{
    const QString relativePath = QStringLiteral("images/customer%1.jpg").arg(customerID);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha: flatten on white so transparent parts do not turn black.
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    // The painter is a temporary that ends with this statement, so painting is finished before the
    // image is saved below.
    QPainter(&opaque).drawImage(0, 0, image);
    if (opaque.save(&buffer, "JPEG", 90)) {
        // The folder may lack "images" (a style without pictures); the tag is written all the same.
        QSaveFile file(targetDir + QLatin1Char('/') + relativePath);
        if (file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size())
            file.commit();
    }
    return QStringLiteral("<img src=\"%1\"/>").arg(relativePath);
}

// Three cases share one template. An entry without a period puts its day in the start date and
// leaves the other date and time places empty; a running one shows dashes as end date, no end time
// and a red live duration; a finished one fills all four. Empty values are replaced too, or the
// %name% would show in the report.
QString HTMLExporter::getHTMLBlockForTimerEntry(const Entry &entry) const
{
    const bool period = entry.hasPeriod();
    const bool running = period && entry.isWorking();
    QString block = m_entryBlock;
    block.replace(QStringLiteral("%entrydescription%"), entry.htmlComment());
    block.replace(QStringLiteral("%startdate%"), period ? mediumFromDateText(entry) : dayText(entry));
    block.replace(QStringLiteral("%starttime%"), period ? fromTimeText(entry) : QString());
    block.replace(QStringLiteral("%enddate%"),
        running      ? QStringLiteral("<i>---</i>")
            : period ? mediumToDateText(entry)
                     : QString());
    block.replace(QStringLiteral("%endtime%"), period && !running ? toTimeText(entry) : QString());
    block.replace(QStringLiteral("%duration%"),
        running ? QStringLiteral("<font color=\"red\">") + liveDuration(entry) + QStringLiteral("</font>")
                : entry.formattedEffectiveTime());
    block.replace(QStringLiteral("%pauseduration%"), entry.formattedPauseDuration());
    block.replace(QStringLiteral("%state%"), entry.isChecked() ? checkedImageTag() : QString());
    return block;
}

QString HTMLExporter::getHTMLBlockForFlatFeeEntry(const FlatFeeEntry &entry) const
{
    const Project *project = entry.parent();
    QString block = m_flatFeeEntryBlock;
    block.replace(QStringLiteral("%entrydescription%"), entry.htmlComment());
    block.replace(QStringLiteral("%day%"), dayText(entry));
    block.replace(QStringLiteral("%amount%"),
        project ? project->formattedMoney(entry.amount()) : Locale::formatCurrency(entry.amount()));
    block.replace(QStringLiteral("%state%"), entry.isChecked() ? checkedImageTag() : QString());
    return block;
}

QString HTMLExporter::getHTMLBlockForEntry(const EntryBase &entry) const
{
    if (entry.isFlatFee())
        return getHTMLBlockForFlatFeeEntry(static_cast<const FlatFeeEntry &>(entry));
    return getHTMLBlockForTimerEntry(static_cast<const Entry &>(entry));
}

// Looking up the customer may write a picture into targetDir, so building a block has side effects
// on disk. With no lookup or no such customer, both customer places become empty.
QString HTMLExporter::getHTMLBlockForProject(const Project &project, bool applyFilter, const QString &targetDir) const
{
    QString customerName;
    QString customerImage;
    if (projectCollection().customers) {
        if (const std::optional<ExportCustomer> customer
            = projectCollection().customers->customerWithID(project.customer())) {
            customerName = customer->name;
            if (!customer->image.isNull())
                customerImage = customerImageTag(project.customer(), customer->image, targetDir);
        }
    }

    // Works on a copy, as the template is needed again for the next project. replace() changes
    // every occurrence, so a style may use a place several times or leave it out.
    QString block = m_projectBlock;
    block.replace(QStringLiteral("%projectname%"), project.name());
    block.replace(QStringLiteral("%projectdescription%"), project.htmlDescription());
    block.replace(QStringLiteral("%hourlywage%"), project.formattedHourlyWage());
    block.replace(
        QStringLiteral("%totalwages%"), project.formattedTotalWagesWithFilter(true, projectCollection().filter));
    block.replace(QStringLiteral("%customername%"), customerName);
    block.replace(QStringLiteral("%customerimage%"), customerImage);
    block.replace(QStringLiteral("%totalpauseduration%"), project.formattedTotalPauseTime());

    const QList<const EntryBase *> entries = exportedEntries(project, applyFilter);
    QString timerText;
    QString flatFeeText;
    // One pass splits the entries into two lists, each in the project's order, since the template
    // has separate places for timers and fees; plainText() leaves them mixed.
    for (const EntryBase *entry : entries) {
        if (entry->isFlatFee())
            flatFeeText += getHTMLBlockForFlatFeeEntry(static_cast<const FlatFeeEntry &>(*entry)) + QLatin1Char('\n');
        else
            timerText += getHTMLBlockForTimerEntry(static_cast<const Entry &>(*entry)) + QLatin1Char('\n');
    }
    block.replace(QStringLiteral("%totalduration%"), totalDurationText(project, entries, applyFilter));
    block.replace(QStringLiteral("%entries%"), timerText);
    block.replace(QStringLiteral("%flatfeeentries%"), flatFeeText);
    return block;
}

QString HTMLExporter::reportText(const QStringList &projectNames, bool applyFilter, const QString &targetDir) const
{
    forgetFormattedTexts();
    QString projects;
    for (const Project *project : exportedProjects(projectNames, applyFilter))
        projects += getHTMLBlockForProject(*project, applyFilter, targetDir) + QLatin1Char('\n');
    QString report = m_fileTemplate;
    report.replace(QStringLiteral("%projects%"), projects);
    report.replace(QStringLiteral("%datestring%"), Locale::formatDate(Clock::currentDate(), 3));
    return report;
}

// The field flags are ignored because the templates decide what is shown, and the encoding number
// because the report is UTF-8.
bool HTMLExporter::exportProjects(
    const QStringList &projectNames, const FieldFlags &, const FieldFlags &, const QString &path, bool applyFilter, int)
{
    clearError();
    // Checked before anything is written, so an incomplete style leaves the folder untouched.
    if (!m_templatesRead) {
        setErrorString(QCoreApplication::translate("Exporter", "The style \"%1\" has no readable \"%2\".")
                           .arg(m_style.title(), m_missingTemplate));
        return false;
    }
    if (!QFileInfo(path).isDir()) {
        setErrorString(QCoreApplication::translate("Exporter", "The folder \"%1\" does not exist.")
                           .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // Must come before reportText(): this copy creates the images folder that the customer
    // pictures go into, and it would copy no images at all if that folder were already there.
    copyStyleFiles(path);
    const QString report = reportText(projectNames, applyFilter, path);
    return writeFileAtomically(path + QStringLiteral("/report.html"), report.toUtf8());
}
