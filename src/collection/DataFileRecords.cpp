/*
 * Turns projects, timer entries, pauses and flat fees into the XML of the data file and back.
 * Writing starts at the project overload of makeXML, which calls down to entries and pauses and
 * streams everything to an XmlWriter. Reading starts at initWithNSXMLElement and walks a pugixml
 * tree; a missing required element makes the reading step fail, the failure travels up until the
 * whole project is refused, and error_ keeps the first cause. A tree in the earlier format has to
 * pass through convertXMLDocToCurrentFormat first, because readEntry looks for start and end only
 * inside a period element. Texts travel as views into the tree or into a scratch string, so a view
 * must be used up before the same scratch is filled again.
 */
#include "DataFileRecords.h"

#include "DataFile.h"
#include "XmlWriter.h"

#include "model/Entry.h"
#include "model/FlatFeeEntry.h"
#include "model/HelpFunctions.h"
#include "model/PauseEntry.h"
#include "model/Project.h"

#include <QCoreApplication>
#include <QDateTime>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace DataFileXml {

namespace {

QString tr(const char *text)
{
    // Translations are looked up under this context name; if it differs from the one in the
    // translation files, Qt returns the untranslated text.
    return QCoreApplication::translate("DataFile", text);
}

// ---- numbers and moments as the file writes them ----

std::string_view formatWage(float wage, char (&buffer)[64])
{
    // The shortest plain decimal that reads back as the same float: 45, 37.5, 0.1.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, wage, std::chars_format::fixed);
    // The view points into the caller's buffer and lasts only until that buffer is reused or goes
    // out of scope.
    return { buffer, std::size_t(result.ptr - buffer) };
}

// The largest float has 39 digits before the point, so sign, point and six decimals bring the text
// to 47 characters at most and the buffer of 64 always suffices.
std::string_view formatAmount(float amount, char (&buffer)[64])
{
    // "%f" of the amount: six decimals, never an exponent.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, double(amount), std::chars_format::fixed, 6);
    return { buffer, std::size_t(result.ptr - buffer) };
}

// Writes exactly two characters and returns the position after them, so calls can be chained: 7
// becomes "07". The value must lie between 0 and 99; higher digits would be dropped.
char *twoDigits(char *out, int value)
{
    *out++ = char('0' + value / 10 % 10);
    *out++ = char('0' + value % 10);
    return out;
}

char *fourDigits(char *out, int value)
{
    // 2009 is split into 20 and 09.
    out = twoDigits(out, value / 100);
    return twoDigits(out, value % 100);
}

// "2009-03-05 14:22:00 +0100": the moment in the user's time zone with that zone's offset.
std::string_view formatMoment(const QDateTime &moment, char (&buffer)[32])
{
    // An invalid moment is written as empty text, which parseMoment turns back into a null moment.
    if (!moment.isValid())
        return {};
    const QDateTime local = moment.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    // The layout has room for exactly four year digits, and parseMoment relies on its fixed
    // positions, so other years are written as empty text.
    if (date.year() < 0 || date.year() > 9999)
        return {};
    const int offset = local.offsetFromUtc() / 60;
    char *out = buffer;
    out = fourDigits(out, date.year());
    *out++ = '-';
    out = twoDigits(out, date.month());
    *out++ = '-';
    out = twoDigits(out, date.day());
    *out++ = ' ';
    out = twoDigits(out, time.hour());
    *out++ = ':';
    out = twoDigits(out, time.minute());
    *out++ = ':';
    out = twoDigits(out, time.second());
    *out++ = ' ';
    *out++ = offset < 0 ? '-' : '+';
    // The sign is already written, so the digits come from the absolute value: an offset of -210
    // minutes gives "-0330". A negative remainder would produce characters below '0'.
    out = twoDigits(out, std::abs(offset) / 60);
    out = twoDigits(out, std::abs(offset) % 60);
    return { buffer, std::size_t(out - buffer) };
}

// Reads count digits starting at the given position, which the caller must have checked to lie
// inside the text. A sign or blank counts as a non-digit, so a number that was read is never
// negative and -1 can only mean failure.
int digits(std::string_view text, std::size_t at, std::size_t count)
{
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Reads the form formatMoment writes; anything else gives a null moment.
QDateTime parseMoment(std::string_view text)
{
    // The length is tested first, which makes the fixed positions here and in the digits calls
    // below valid to access.
    if (text.size() != 25 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':'
        || text[19] != ' ' || (text[20] != '+' && text[20] != '-'))
        return {};
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    const int offsetHours = digits(text, 21, 2);
    const int offsetMinutes = digits(text, 23, 2);
    // A field that was not numeric arrives as -1. The ranges of month, day, hour, minute and
    // second are left to the isValid checks on the date and time.
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || offsetHours < 0 || offsetHours > 14
        || offsetMinutes < 0 || offsetMinutes > 59)
        return {};
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return {};
    // The offset in seconds, positive east of UTC: "+0100" gives 3600 and "-0330" gives -12600.
    const int offset = (offsetHours * 60 + offsetMinutes) * 60 * (text[20] == '-' ? -1 : 1);
    constexpr qint64 julianDayOfEpoch = 2440588;
    // The written clock time minus its offset is UTC. For "2009-03-05 14:22:00 +0100" the date is
    // 14308 days after the epoch, so 14308 * 86400 + 51720 - 3600 = 1236259320, which is 13:22
    // UTC.
    const qint64 utcSeconds
        = (date.toJulianDay() - julianDayOfEpoch) * 86400 + time.msecsSinceStartOfDay() / 1000 - offset;
    // The moment is kept but the file's offset is not: the result shows the clock time of the zone
    // this computer is in now.
    return QDateTime::fromSecsSinceEpoch(utcSeconds, Qt::LocalTime);
}

// ---- writing ----

void writeAttachments(XmlWriter &out, const QStringList &paths)
{
    // The element is written even for an empty list; reading treats an empty element and an absent
    // one alike.
    out.startElement("attachments");
    for (const QString &path : paths)
        out.textElement("path", path);
    out.endElement("attachments");
}

void writeDayAndTime(XmlWriter &out, const char *element, const QString &day, const QString &time)
{
    out.startElement(element);
    out.textElement("date", day);
    out.textElement("time", time);
    out.endElement(element);
}

} // namespace

void makeXML(XmlWriter &out, const PauseEntry &pause)
{
    // Both moments share this buffer, so the first text must have been written out before the
    // second call to formatMoment overwrites it.
    char buffer[32];
    out.startElement("pauseentry");
    out.asciiElement("from", formatMoment(pause.from(), buffer));
    out.asciiElement("to", formatMoment(pause.to(), buffer));
    out.endElement("pauseentry");
}

void makeXML(XmlWriter &out, const Entry &entry)
{
    out.startElement("entry");
    out.intElement("working", entry.isWorking() ? 1 : 0);
    // An entry carries either a period or, further down, a day. readEntry insists on the day when
    // there is no period, so exactly one of the two has to be written.
    if (entry.hasPeriod()) {
        out.startElement("period");
        writeDayAndTime(out, "from", entry.fromDate(), entry.fromTime());
        writeDayAndTime(out, "to", entry.toDate(), entry.toTime());
        out.endElement("period");
    }
    // readEntry takes this element into account only for a working entry.
    if (entry.isPaused()) {
        const QDateTime pausedAt = entry.pausedAt().toLocalTime();
        writeDayAndTime(out, "pausedAt", HelpFunctions::makeDayString(pausedAt.date()),
            HelpFunctions::makeTimeString(pausedAt.time()));
    }
    if (!entry.hasPeriod())
        out.textElement("day", entry.date());
    // Written for a working entry too, although readEntry ignores it there and demands it only
    // once the entry is finished.
    out.intElement("time", entry.minutes());
    out.startElement("pause");
    for (const auto &pause : entry.pauseEntries())
        makeXML(out, *pause);
    out.endElement("pause");
    out.intElement("checked", entry.isChecked() ? 1 : 0);
    out.textElement("comment", entry.comment());
    out.textElement("tags", entry.tags());
    writeAttachments(out, entry.attachments());
    out.endElement("entry");
}

// The day, amount and comment elements must be present even when their text is empty, because
// readFlatFeeEntry refuses an entry that lacks one of them.
void makeXML(XmlWriter &out, const FlatFeeEntry &entry)
{
    char buffer[64];
    out.startElement("FlatFeeEntry");
    out.textElement("day", entry.date());
    out.asciiElement("amount", formatAmount(entry.amount(), buffer));
    out.intElement("checked", entry.isChecked() ? 1 : 0);
    out.textElement("comment", entry.comment());
    out.textElement("tags", entry.tags());
    writeAttachments(out, entry.attachments());
    out.endElement("FlatFeeEntry");
}

void makeXML(XmlWriter &out, const Project &project)
{
    char buffer[64];
    out.startElement("project");
    out.textElement("name", project.name());
    out.textElement("description", project.description());
    out.textElement("tags", project.tags());
    out.asciiElement("wage", formatWage(project.hourlyWage(), buffer));
    // readRounding requires "roundto" and "type" once this element exists, so they have to be
    // written together.
    out.startElement("rounding");
    out.intElement("what", project.roundWhat());
    out.intElement("roundto", project.roundTo());
    out.intElement("type", project.roundType());
    out.endElement("rounding");
    out.intElement("expanded", project.expanded() ? 1 : 0);
    out.intElement("customerID", project.customer());
    writeAttachments(out, project.attachments());
    for (const auto &entry : project.entries()) {
        // The casts are unchecked and rely on isFlatFee() being true for FlatFeeEntry objects and
        // for no others. Both kinds are written in list order, whereas reading adds all timer
        // entries before the flat fees.
        if (entry->isFlatFee())
            makeXML(out, static_cast<const FlatFeeEntry &>(*entry));
        else
            makeXML(out, static_cast<const Entry &>(*entry));
    }
    out.endElement("project");
}

// ---- reading ----

std::string_view textOf(const pugi::xml_node &element, std::string &scratch)
{
    // The usual case: a parser that keeps an element's only text inside the element itself.
    const pugi::xml_node first = element.first_child();
    // With no child nodes the text, if there is any, sits in the element itself, so the view
    // points straight into the tree and nothing is copied.
    if (!first)
        return element.value();
    // Otherwise the pieces are joined in the scratch string. Comments and nested elements are
    // skipped, so an element holding "a", a comment and "b" reads as "ab".
    scratch = element.value();
    for (pugi::xml_node child = first; child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            scratch += child.value();
    }
    // This view dies with the next change to scratch; two texts needed at the same time need two
    // scratch strings.
    return scratch;
}

namespace {

// Only leading blanks matter: the number readers stop by themselves at the first character that
// does not belong to the value.
std::string_view skipBlanks(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    return text.substr(i);
}

// A missing child gives the same empty text as an empty element, which boolValue reads as false.
std::string_view childText(const pugi::xml_node &parent, const char *name, std::string &scratch)
{
    const pugi::xml_node child = parent.child(name);
    return child ? textOf(child, scratch) : std::string_view();
}

QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

// Reads an optional sign and the digits after it and ignores the rest: " -12 min" gives -12. A
// text without leading digits gives 0, and values beyond the range of int are held at its limits.
int intValue(std::string_view text)
{
    text = skipBlanks(text);
    bool negative = false;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping inside the loop keeps a long row of digits from overflowing. The cap is
        // 2147483648, one above INT_MAX, so that "-2147483648" still comes out exactly; without
        // the minus sign the return below lowers it to 2147483647.
        if (value > 1LL + INT_MAX)
            value = 1LL + INT_MAX;
    }
    if (negative)
        return int(std::max(-value, (long long)INT_MIN));
    return int(std::min(value, (long long)INT_MAX));
}

float floatValue(std::string_view text)
{
    text = skipBlanks(text);
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are removed first.
    // It uses a decimal point whatever the locale and stops at the first foreign character: "37.5
    // h" gives 37.5, while "37,5" gives 37.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    float value = 0.0f;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // An amount of money is never infinite or not a number; such a text reads as nothing.
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0.0f;
    return value;
}

// Decides by the first character left after blanks, one sign and leading zeros: "1", "-1", "007",
// "Yes" and "true" are true; "0", "00", "no" and an empty text are false.
bool boolValue(std::string_view text)
{
    text = skipBlanks(text);
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    while (!text.empty() && text.front() == '0')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const char c = text.front();
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

RecordReader::RecordReader(std::size_t documentBytes)
{
    // About one slot per 256 bytes of document (an entry is twice that), between 64 and 16384, a
    // power of two.
    std::size_t slotCount = 64;
    // A document of 100000 bytes gets 512 slots, since 256 slots cover only 65536 bytes. The upper
    // limit is reached just above 2 MiB.
    while (slotCount < 16384 && slotCount * 256 < documentBytes)
        slotCount *= 2;
    // shared() picks a slot by masking with the size minus one, which reaches every slot only
    // while the size is a power of two.
    sharedSlots_.resize(slotCount);
}

// Returns the element at the path, or an empty node after noting what is missing. Callers must
// test the node and give up; the message names the record from kind_, the numbers and
// projectName_, so these have to be set before the record is read.
pugi::xml_node RecordReader::require(const pugi::xml_node &parent, const char *path)
{
    const pugi::xml_node node = parent.first_element_by_path(path);
    // The first failure is kept: once error_ is filled, later missing elements return an empty
    // node without replacing the message.
    if (node || !error_.isEmpty())
        return node;
    const QString element = QString::fromLatin1(path);
    switch (kind_) {
    case RecordKind::Project:
        // The name is null until the name element has been read, so a project that lacks it can
        // only be identified by its number.
        error_ = projectName_.isNull()
            ? tr("Project %1 lacks the required element \"%2\".").arg(projectNumber_).arg(element)
            : tr("Project \"%1\" lacks the required element \"%2\".").arg(projectName_, element);
        break;
    case RecordKind::Entry:
        // Name and element are filled in by a single arg call. With separate calls, a project name
        // that contains "%3" would itself be taken for a placeholder.
        error_ = tr("Entry %1 of project \"%2\" lacks the required element \"%3\".")
                     .arg(entryNumber_)
                     .arg(projectName_, element);
        break;
    case RecordKind::FlatFeeEntry:
        error_ = tr("Flat-fee entry %1 of project \"%2\" lacks the required element \"%3\".")
                     .arg(entryNumber_)
                     .arg(projectName_, element);
        break;
    }
    return node;
}

// The QString owns its characters, so scratch_ is free again as soon as this returns.
QString RecordReader::text(const pugi::xml_node &element)
{
    return toQString(textOf(element, scratch_));
}

// Meant for texts that recur across many entries, such as days, times and tags; equal texts can
// then share one string buffer. Comments, names and paths go through text() instead.
QString RecordReader::sharedText(const pugi::xml_node &element)
{
    return shared(textOf(element, scratch_));
}

QString RecordReader::shared(std::string_view text)
{
    if (text.empty())
        return QString();
    // Longer texts bypass the table. The limit has to fit both the key array of a slot and the
    // quint8 that stores its size.
    if (text.size() > SharedTextLimit)
        return toQString(text);
    // An FNV-1a hash over the bytes; its low bits choose the slot.
    quint32 hash = 2166136261u;
    for (const char c : text)
        hash = (hash ^ quint8(c)) * 16777619u;
    SharedSlot &slot = sharedSlots_[hash & (sharedSlots_.size() - 1)];
    // Each text has just one possible slot. If another text occupies it, that one is overwritten,
    // which costs a later conversion but never gives a wrong result, because size and bytes are
    // both compared. Strings already handed out keep their contents, as QString data is implicitly
    // shared.
    if (slot.size != text.size() || std::memcmp(slot.key, text.data(), text.size()) != 0) {
        std::memcpy(slot.key, text.data(), text.size());
        slot.size = quint8(text.size());
        slot.text = toQString(text);
    }
    return slot.text;
}

// Starts at the given attachments element and goes on through its later siblings of that name, so
// paths split over several lists are all collected in order. An empty node gives an empty list.
QStringList RecordReader::readAttachments(const pugi::xml_node &first)
{
    QStringList paths;
    for (pugi::xml_node list = first; list; list = list.next_sibling("attachments")) {
        for (const pugi::xml_node &path : list.children("path"))
            paths.append(text(path));
    }
    return paths;
}

// Never fails: a missing end leaves that side of the new pause untouched, and an unreadable one
// sets a null moment.
std::unique_ptr<PauseEntry> RecordReader::readPauseEntry(const pugi::xml_node &element)
{
    std::string scratch;
    auto pause = std::make_unique<PauseEntry>();
    if (const pugi::xml_node from = element.child("from"))
        pause->setFrom(parseMoment(textOf(from, scratch)));
    if (const pugi::xml_node to = element.child("to"))
        pause->setTo(parseMoment(textOf(to, scratch)));
    return pause;
}

namespace {

// The first child of each name an entry reads, found in one pass: a large file has hundreds of
// thousands of entries, and looking each name up separately walks the children again and again.
struct EntryChildren
{
    // A member stays an empty node when the entry has no such child.
    pugi::xml_node working, period, pausedAt, day, time, pause, checked, comment, tags, attachments;

    explicit EntryChildren(const pugi::xml_node &entry)
    {
        for (pugi::xml_node child = entry.first_child(); child; child = child.next_sibling()) {
            const char *name = child.name();
            // Fills a slot only once, so the first of several equal names wins. Returning true
            // ends the chain of || below and saves the remaining comparisons.
            const auto take = [&child, name](pugi::xml_node &slot, const char *wanted) {
                if (!slot && std::strcmp(name, wanted) == 0) {
                    slot = child;
                    return true;
                }
                return false;
            };
            // The first letter rules out most comparisons. pugixml gives nodes without a name an
            // empty string rather than null, so text and comment nodes land in the default case.
            switch (name[0]) {
            case 'w':
                take(working, "working");
                break;
            case 'p':
                take(period, "period") || take(pause, "pause") || take(pausedAt, "pausedAt");
                break;
            case 'd':
                take(day, "day");
                break;
            case 't':
                take(time, "time") || take(tags, "tags");
                break;
            case 'c':
                take(comment, "comment") || take(checked, "checked");
                break;
            case 'a':
                take(attachments, "attachments");
                break;
            default:
                break;
            }
        }
    }
};

} // namespace

// Takes a node that was already looked up and searches by path only if it is empty. With two
// period elements of which only the second holds from/date, the direct lookup fails and the path
// search still finds it.
pugi::xml_node RecordReader::require(const pugi::xml_node &node, const pugi::xml_node &parent, const char *path)
{
    // The child found through the first element of each step is the query's first match in
    // document order; only when it is missing can a later sibling on the way still hold one.
    return node ? node : require(parent, path);
}

std::unique_ptr<Entry> RecordReader::readEntry(const pugi::xml_node &element)
{
    const EntryChildren children(element);
    auto entry = std::make_unique<Entry>();
    // Read before everything else, because it decides which elements are required: a working entry
    // needs no end and no time.
    const bool working = children.working && boolValue(textOf(children.working, scratch_));
    entry->setIsWorking(working);

    if (children.period) {
        entry->setHasPeriod(true);
        const pugi::xml_node from = children.period.child("from");
        // Looking up a child of an empty node is harmless in pugixml and gives another empty node,
        // so a missing "from" simply ends up in require().
        const pugi::xml_node fromDate = require(from.child("date"), element, "period/from/date");
        const pugi::xml_node fromTime = require(from.child("time"), element, "period/from/time");
        if (!fromDate || !fromTime)
            return nullptr;
        entry->setFromDate(sharedText(fromDate));
        entry->setFromTime(sharedText(fromTime));
        // A working entry has no end yet; whatever the file holds there is not read.
        if (!working) {
            const pugi::xml_node to = children.period.child("to");
            const pugi::xml_node toDate = require(to.child("date"), element, "period/to/date");
            const pugi::xml_node toTime = require(to.child("time"), element, "period/to/time");
            if (!toDate || !toTime)
                return nullptr;
            entry->setToDate(sharedText(toDate));
            entry->setToTime(sharedText(toTime));
        }
    } else {
        const pugi::xml_node day = require(children.day, element, "day");
        if (!day)
            return nullptr;
        entry->setDate(sharedText(day));
    }

    if (working) {
        if (children.pausedAt) {
            const pugi::xml_node date = element.first_element_by_path("pausedAt/date");
            const pugi::xml_node time = element.first_element_by_path("pausedAt/time");
            // An incomplete or invalid pause moment is dropped without failing the entry, which
            // then loads as working but without a pausedAt.
            if (date && time) {
                const QDateTime pausedAt = HelpFunctions::makeDateFromDateString(text(date), text(time));
                if (pausedAt.isValid())
                    entry->setPausedAt(pausedAt);
            }
        }
    } else {
        const pugi::xml_node minutes = require(children.time, element, "time");
        if (!minutes)
            return nullptr;
        // The element must exist, but its content is read leniently: text that is not a number
        // counts as 0 minutes.
        entry->setTime(intValue(textOf(minutes, scratch_)));
    }

    // Pauses are read only for an entry with a period; for a plain day entry the element is
    // ignored.
    if (entry->hasPeriod() && children.pause) {
        Entry::PauseList pauses;
        for (pugi::xml_node list = children.pause; list; list = list.next_sibling("pause")) {
            for (const pugi::xml_node &pause : list.children("pauseentry"))
                pauses.push_back(readPauseEntry(pause));
        }
        if (!pauses.empty())
            entry->setPauseEntries(std::move(pauses));
    }

    entry->setChecked(children.checked && boolValue(textOf(children.checked, scratch_)));
    // The element is required but may be empty.
    const pugi::xml_node comment = require(children.comment, element, "comment");
    if (!comment)
        return nullptr;
    entry->setComment(text(comment));
    if (children.tags)
        entry->setTags(sharedText(children.tags));
    if (children.attachments)
        entry->setAttachments(readAttachments(children.attachments));
    return entry;
}

std::unique_ptr<FlatFeeEntry> RecordReader::readFlatFeeEntry(const pugi::xml_node &element)
{
    auto entry = std::make_unique<FlatFeeEntry>();
    const pugi::xml_node day = require(element, "day");
    const pugi::xml_node amount = require(element, "amount");
    // Both lookups have run by now; if both elements are missing, the message names the day, since
    // require() keeps the first failure.
    if (!day || !amount)
        return nullptr;
    entry->setDate(sharedText(day));
    entry->setAmount(floatValue(textOf(amount, scratch_)));
    entry->setChecked(boolValue(childText(element, "checked", scratch_)));
    const pugi::xml_node comment = require(element, "comment");
    if (!comment)
        return nullptr;
    entry->setComment(text(comment));
    if (const pugi::xml_node tags = element.child("tags"))
        entry->setTags(sharedText(tags));
    // Without an attachments element this passes an empty node and sets an empty list.
    entry->setAttachments(readAttachments(element.child("attachments")));
    return entry;
}

// A project without a rounding element is valid and keeps the values it was constructed with.
// False means that the element is there but incomplete, with the cause in error_.
bool RecordReader::readRounding(const pugi::xml_node &element, Project &project)
{
    if (!element.child("rounding"))
        return true;
    const pugi::xml_node roundTo = require(element, "rounding/roundto");
    const pugi::xml_node type = require(element, "rounding/type");
    if (!roundTo || !type)
        return false;
    // Has to come before the fallback below, which reads the step back from the project: without a
    // "what" element, a step of 15 selects RoundStartAndEnd and 0 selects RoundNothing.
    project.setRoundTo(intValue(textOf(roundTo, scratch_)));
    project.setRoundType(intValue(textOf(type, scratch_)));
    // Files from before the rounding rule had its own switch only carried the step.
    if (const pugi::xml_node what = element.first_element_by_path("rounding/what"))
        project.setRoundWhat(intValue(textOf(what, scratch_)));
    else
        project.setRoundWhat(project.roundTo() > 0 ? HelpFunctions::RoundStartAndEnd : HelpFunctions::RoundNothing);
    return true;
}

namespace {

void appendTextElement(pugi::xml_node parent, const char *name, std::string_view text)
{
    // set_value expects a terminated string, which a view does not promise, hence the temporary
    // copy.
    parent.append_child(name).append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
}

// Moves the times of an earlier entry into a period: with from "09:00" and to "17:00", both ends
// get the entry's day as date and these texts as time.
void convertEntry(pugi::xml_node entry)
{
    // Separate strings, because the day and the start text are both in use while the period is
    // built.
    std::string dayScratch;
    std::string fromScratch;
    std::string toScratch;
    const pugi::xml_node day = entry.child("day");
    pugi::xml_node from = entry.child("from");
    pugi::xml_node to = entry.child("to");
    const std::string_view dayText = day ? textOf(day, dayScratch) : std::string_view();
    const std::string_view fromText = from ? textOf(from, fromScratch) : std::string_view();
    // Without a start time no period is added, and readEntry then treats the entry as a plain day
    // entry using its day element.
    if (!fromText.empty()) {
        pugi::xml_node period = entry.append_child("period");
        pugi::xml_node start = period.append_child("from");
        appendTextElement(start, "date", dayText);
        appendTextElement(start, "time", fromText);
        pugi::xml_node end = period.append_child("to");
        // The end always gets both elements, empty if there was no "to", because readEntry refuses
        // a finished entry whose period lacks them.
        appendTextElement(end, "date", to ? dayText : std::string_view());
        appendTextElement(end, "time", to ? textOf(to, toScratch) : std::string_view());
    }
    // Set aside rather than removed: removing would free the subtrees, recursively and while
    // other entries found inside them are still to be converted. No reading step looks at them.
    if (from)
        from.set_name("convertedFrom");
    if (to)
        to.set_name("convertedTo");
}

} // namespace

// Changes the tree in place and must run before any project is read from it.
void convertXMLDocToCurrentFormat(pugi::xml_document &document)
{
    document.prepend_child(pugi::node_comment).set_value(DataFile::FormatVersion);
    // Collected first: converting adds elements to the tree being walked. The walk keeps its
    // place in the tree instead of recursing, since a damaged file can nest very deep.
    std::vector<pugi::xml_node> entries;
    pugi::xml_node node = document.first_child();
    while (node) {
        if (node.type() == pugi::node_element && std::strcmp(node.name(), "entry") == 0)
            entries.push_back(node);
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        // Climbs until a node has a next sibling. From the last node this passes the document
        // itself, whose parent is an empty node, and that ends the walk.
        while (node && !node.next_sibling())
            node = node.parent();
        if (node)
            node = node.next_sibling();
    }
    for (const pugi::xml_node &entry : entries)
        convertEntry(entry);
}

std::unique_ptr<Project> RecordReader::initWithNSXMLElement(const pugi::xml_node &element, int projectNumber)
{
    // Set before the first require(), so that a missing name is reported for this project and not
    // with the kind, number or name of the one read before it.
    kind_ = RecordKind::Project;
    projectNumber_ = projectNumber;
    projectName_ = QString();
    const pugi::xml_node name = require(element, "name");
    if (!name)
        return nullptr;
    auto project = std::make_unique<Project>();
    project->setName(text(name));
    // From here on, messages can name the project instead of giving its number.
    projectName_ = project->name();
    if (const pugi::xml_node description = element.child("description"))
        project->setDescription(text(description));
    if (const pugi::xml_node tags = element.child("tags"))
        project->setTags(sharedText(tags));
    if (const pugi::xml_node wage = element.child("wage"))
        project->setHourlyWage(floatValue(textOf(wage, scratch_)));
    if (!readRounding(element, *project))
        return nullptr;
    if (const pugi::xml_node expanded = element.child("expanded"))
        project->setExpanded(boolValue(textOf(expanded, scratch_)));
    if (const pugi::xml_node customer = element.child("customerID"))
        project->setCustomer(intValue(textOf(customer, scratch_)));
    project->setAttachments(readAttachments(element.child("attachments")));

    // Timer entries first, then flat fees, each in document order; the collection sorts later.
    kind_ = RecordKind::Entry;
    // Numbers in messages start at 1 and count each kind separately, so flat fee 1 may follow many
    // timer entries in the file.
    entryNumber_ = 0;
    for (const pugi::xml_node &child : element.children("entry")) {
        ++entryNumber_;
        std::unique_ptr<Entry> entry = readEntry(child);
        // One unreadable entry refuses the whole project rather than loading it with an entry
        // silently missing.
        if (!entry)
            return nullptr;
        project->addEntry(std::move(entry));
    }
    kind_ = RecordKind::FlatFeeEntry;
    entryNumber_ = 0;
    for (const pugi::xml_node &child : element.children("FlatFeeEntry")) {
        ++entryNumber_;
        std::unique_ptr<FlatFeeEntry> entry = readFlatFeeEntry(child);
        if (!entry)
            return nullptr;
        project->addFlatFeeEntry(std::move(entry));
    }
    return project;
}

} // namespace DataFileXml
