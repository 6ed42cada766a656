/*
 * Builds projects filled with made-up time entries from a small set of options, returned either as
 * records or as the bytes of a data file. The values are drawn from a single random generator
 * seeded by the options, so the same options give the same data again, and adding, removing or
 * moving one draw changes what follows it. A run first creates the projects, then deals the
 * entries out among them, sorts each list by day, appends the timers that are still working, and
 * finally hands the lists over to the projects.
 */
#include "DataGenerator.h"

#include "collection/DataFile.h"
#include "model/Entry.h"
#include "model/FlatFeeEntry.h"
#include "model/HelpFunctions.h"
#include "model/PauseEntry.h"
#include "model/Project.h"

#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>

namespace {

// Umlauts, ampersands and angle brackets are mixed in on purpose of coverage: they take several
// bytes in UTF-8 or need escaping in XML, so loading and saving cannot run on plain ASCII alone.
const QStringList &words()
{
    static const QStringList list = {
        QStringLiteral("Besprechung"),
        QStringLiteral("Änderungen"),
        QStringLiteral("Überarbeitung"),
        QStringLiteral("Müller & Söhne"),
        QStringLiteral("Fehler <kritisch>"),
        QStringLiteral("Größe"),
        QStringLiteral("Prüfung"),
        QStringLiteral("layout"),
        QStringLiteral("review"),
        QStringLiteral("Entwurf"),
        QStringLiteral("Rückfrage"),
        QStringLiteral("a < b"),
        QStringLiteral("Angebot"),
        QStringLiteral("Telefonat"),
        QStringLiteral("Schnittstelle"),
        QStringLiteral("Abnahme"),
        QStringLiteral("Dokumentation"),
        QStringLiteral("Straße"),
        QStringLiteral("Q&A"),
        QStringLiteral("Rechnung"),
    };
    return list;
}

// Several tags in one string are separated by commas, so an entry gets one or two tags from here.
const QStringList &tagSets()
{
    static const QStringList list = {
        QStringLiteral("meeting"),
        QStringLiteral("development"),
        QStringLiteral("design,review"),
        QStringLiteral("support"),
        QStringLiteral("travel"),
        QStringLiteral("billing,admin"),
    };
    return list;
}

// Serves a single run: random_ advances with each draw, so a second run() on the same object would
// give different data.
class Generator
{
public:
    explicit Generator(const DataGeneratorOptions &options)
        : options_(options)
        , random_(options.seed)
        , days_(int(options.firstDay.daysTo(options.firstDay.addYears(options.years))))
    {
    }

    std::vector<std::unique_ptr<Project>> run();

private:
    QString comment();
    QDate workingDay();
    std::unique_ptr<EntryBase> timerEntry();
    std::unique_ptr<EntryBase> flatFee();
    std::unique_ptr<Project> project(int number);

    const DataGeneratorOptions options_;
    QRandomGenerator random_;
    const int days_;
};

QString Generator::comment()
{
    // The upper bound is exclusive, so comments are 20 to 60 characters long. Words are added
    // until that length is reached and the rest is cut off, even inside a word: at length 20,
    // "Besprechung Dokumentation" becomes "Besprechung Dokument".
    const int length = int(random_.bounded(20, 61));
    QString text;
    while (text.size() < length) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += words().at(int(random_.bounded(qsizetype(words().size()))));
    }
    text.truncate(length);
    return text;
}

QDate Generator::workingDay()
{
    QDate day = options_.firstDay.addDays(random_.bounded(days_));
    // Saturdays and Sundays move back to the Friday before, so Fridays come up about three times
    // as often as other weekdays. If the period opens on a weekend, that Friday can lie just
    // before it.
    while (day.dayOfWeek() > 5)
        day = day.addDays(-1);
    return day;
}

std::unique_ptr<EntryBase> Generator::timerEntry()
{
    auto entry = std::make_unique<Entry>();
    const QDate day = workingDay();
    const int length = int(random_.bounded(10, 481));
    // One timer entry in ten has just a day and a duration; the others get a start and an end.
    if (random_.bounded(10) == 0) {
        entry->setDate(HelpFunctions::makeDayString(day));
        entry->setTime(length);
    } else {
        const QDateTime start(day, QTime(int(random_.bounded(7, 18)), int(random_.bounded(60))));
        // Starts run from 07:00 to 17:59 and lengths up to 480 minutes, so an entry can end as
        // late as 01:59 the next day. That is why the end date below is taken from this value and
        // not from the start day.
        const QDateTime end = start.addSecs(length * 60);
        entry->setHasPeriod(true);
        entry->setFromDate(HelpFunctions::makeDayString(start.date()));
        entry->setFromTime(HelpFunctions::makeTimeString(start.time()));
        entry->setToDate(HelpFunctions::makeDayString(end.date()));
        entry->setToTime(HelpFunctions::makeTimeString(end.time()));
        entry->setTime(length);
        // A third of the periods, so about 30% of all timer entries.
        if (random_.bounded(100) < 33) {
            const int pauses = int(random_.bounded(1, 3));
            for (int i = 0; i < pauses; ++i) {
                // Spreads the starts of the pauses evenly: with 120 minutes and two pauses they
                // begin 40 and 80 minutes in. Each pause lasts 5 to 30 minutes.
                const QDateTime from = start.addSecs(60 * (length * (i + 1) / (pauses + 1)));
                entry->addPauseEntry(std::make_unique<PauseEntry>(from, from.addSecs(60 * random_.bounded(5, 31))));
            }
        }
    }
    entry->setComment(comment());
    if (random_.bounded(100) < 40)
        entry->setTags(tagSets().at(int(random_.bounded(qsizetype(tagSets().size())))));
    entry->setChecked(random_.bounded(100) < 70);
    if (random_.bounded(100) < 2)
        entry->setAttachments(
            QStringList { QStringLiteral("/home/user/Dokumente/Beleg %1.pdf").arg(random_.generate()) });
    return entry;
}

std::unique_ptr<EntryBase> Generator::flatFee()
{
    auto entry = std::make_unique<FlatFeeEntry>();
    entry->setDate(HelpFunctions::makeDayString(workingDay()));
    // Drawn in hundredths and then divided, which gives amounts from 10.00 to 1999.99; a draw of
    // 123456 becomes 1234.56.
    entry->setAmount(float(random_.bounded(1000, 200000)) / 100.0f);
    entry->setComment(comment());
    entry->setChecked(random_.bounded(2) == 0);
    return entry;
}

std::unique_ptr<Project> Generator::project(int number)
{
    auto project = std::make_unique<Project>();
    // The dash, the umlaut and the ampersand here, and the line break and angle brackets in the
    // description, put non-ASCII text and XML escaping into the project fields too.
    project->setName(QStringLiteral("Kunde %1 – Projekt Ärger & Co").arg(number));
    project->setDescription(QStringLiteral("Projekt %1\nzweite Zeile <intern>").arg(number));
    project->setHourlyWage(float(random_.bounded(30, 121)) + (random_.bounded(2) ? 0.5f : 0.0f));
    // Zero, one project in three, leaves the interval and the type at 0 as well. The type is drawn
    // only for the other values, so the number of draws differs between projects.
    const int what = int(random_.bounded(3));
    project->setRoundWhat(what);
    project->setRoundTo(what ? 15 : 0);
    project->setRoundType(what ? int(random_.bounded(3)) : 0);
    // Three projects in four get a customer number from 0 to 49, the rest -1.
    project->setCustomer(random_.bounded(4) ? int(random_.bounded(50)) : -1);
    project->setExpanded(random_.bounded(2) == 0);
    return project;
}

std::vector<std::unique_ptr<Project>> Generator::run()
{
    const int projectCount = std::max(1, options_.projects);
    std::vector<std::unique_ptr<Project>> projects;
    std::vector<Project::EntryList> entries(projectCount);
    for (int i = 0; i < projectCount; ++i)
        projects.push_back(project(i + 1));
    // Takes the index from 0, not the number in the project's name. With 40 projects it picks 0,
    // 10, 20 and 30 as well as 7 and 27, so six timers.
    const auto hasWorkingTimer = [](int project) { return project % 10 == 0 || project % 20 == 7; };
    int workingTimers = 0;
    for (int i = 0; i < projectCount; ++i)
        workingTimers += hasWorkingTimer(i);
    // The working timers are subtracted because they are added later, which makes the total match
    // the requested count. If fewer entries than timers are requested, this loop does nothing and
    // the timers alone remain. With 40 projects, the first receives about 4.9% of these entries
    // and the last about 0.06%.
    for (int i = 0; i < options_.entries - workingTimers; ++i) {
        // Two draws, the smaller kept: a few large projects and a tail of small ones.
        const int target = int(std::min(random_.bounded(projectCount), random_.bounded(projectCount)));
        // About one entry in twenty is a flat fee. Both functions return the base class pointer,
        // which gives the two branches the same type.
        entries[target].push_back(random_.bounded(100) < 5 ? flatFee() : timerEntry());
    }
    for (int i = 0; i < projectCount; ++i) {
        Project::EntryList &list = entries[i];
        // A stable sort, so entries of the same day stay in the order they were drawn and the
        // result is repeatable.
        std::stable_sort(
            list.begin(), list.end(), [](const auto &a, const auto &b) { return a->startDay() < b->startDay(); });
        // Some projects have a timer that is still working when the file is saved.
        if (hasWorkingTimer(i)) {
            auto running = std::make_unique<Entry>();
            // Nine o'clock on the last day of the period. No drawn entry has a later day, so
            // appending the timer below keeps the list sorted by day.
            const QDateTime start(options_.firstDay.addYears(options_.years).addDays(-1), QTime(9, 0));
            running->setHasPeriod(true);
            running->setIsWorking(true);
            running->setFromDate(HelpFunctions::makeDayString(start.date()));
            running->setFromTime(HelpFunctions::makeTimeString(start.time()));
            running->setComment(comment());
            // Of the projects with a timer, those chosen by this rule get one paused an hour after
            // its start, at 10:00; the others are running without a pause.
            if (i % 20 == 7)
                running->setPausedAt(start.addSecs(3600));
            list.push_back(std::move(running));
        }
        projects[i]->setEntries(std::move(list));
    }
    return projects;
}

} // namespace

std::vector<std::unique_ptr<Project>> DataGenerator::generateProjects(const DataGeneratorOptions &options)
{
    // Each call starts a new generator from the seed, so earlier calls have no influence on the
    // result.
    return Generator(options).run();
}

QByteArray DataGenerator::generateDataFile(const DataGeneratorOptions &options)
{
    return DataFile::serialize(generateProjects(options));
}
