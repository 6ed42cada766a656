#pragma once

#include <QString>

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Entry;
class FlatFeeEntry;
class PauseEntry;
class Project;
class XmlWriter;

// Each record's element of the data file: makeXML writes it, initWithNSXMLElement reads it back.
// The children, their order and the number forms are those of files written by every earlier
// version of the program, so both directions follow them to the letter.
namespace DataFileXml {

void makeXML(XmlWriter &out, const Project &project);
void makeXML(XmlWriter &out, const Entry &entry);
void makeXML(XmlWriter &out, const FlatFeeEntry &entry);
void makeXML(XmlWriter &out, const PauseEntry &pause);

// Reads records from elements of one document. Optional children take their defaults; a missing
// required child makes the record unreadable: the reader then returns nullptr and error() tells
// which element of which record is missing.
//
// Short texts that recur across thousands of entries (days, times, tags) are shared between the
// records instead of being allocated once per entry.
class RecordReader
{
public:
    // The size of the document read, to size the shared texts' cache to it.
    explicit RecordReader(std::size_t documentBytes);

    std::unique_ptr<Project> initWithNSXMLElement(const pugi::xml_node &projectElement, int projectNumber);

    const QString &error() const { return error_; }

private:
    enum class RecordKind { Project, Entry, FlatFeeEntry };

    std::unique_ptr<Entry> readEntry(const pugi::xml_node &element);
    std::unique_ptr<FlatFeeEntry> readFlatFeeEntry(const pugi::xml_node &element);
    static std::unique_ptr<PauseEntry> readPauseEntry(const pugi::xml_node &element);
    bool readRounding(const pugi::xml_node &element, Project &project);

    // The first element at the path (as an XPath query would find it). A required one that is
    // missing sets the error and gives a null node.
    pugi::xml_node require(const pugi::xml_node &parent, const char *path);
    // The same for a node already looked up along the path's first elements.
    pugi::xml_node require(const pugi::xml_node &node, const pugi::xml_node &parent, const char *path);
    QString text(const pugi::xml_node &element);
    QString sharedText(const pugi::xml_node &element);
    QString shared(std::string_view text);
    // The paths of the "attachments" element given and of its later siblings of that name.
    QStringList readAttachments(const pugi::xml_node &first);

    // Which record is being read, for the error; the text is made only when it is needed.
    RecordKind kind_ = RecordKind::Project;
    int projectNumber_ = 0;
    int entryNumber_ = 0;
    QString projectName_;

    // A direct-mapped cache of short texts: a slot holds the last text whose bytes hash to it.
    // Five years of days and every time of day fit with few collisions; a collision only costs
    // one more allocation, never a wrong text.
    struct SharedSlot
    {
        char key[15];
        quint8 size = 0xFF;
        QString text;
    };
    static constexpr std::size_t SharedTextLimit = sizeof(SharedSlot::key);
    std::vector<SharedSlot> sharedSlots_;
    std::string scratch_;
    QString error_;
};

// Files of the earlier format (without the "1.5" comment) keep a period entry's start and end
// times in "from" and "to" beside its one "day". Rewrites every "entry" element of the document
// into the current form, in memory: such an entry gets a "period" that starts and ends on that
// day, and its old "from" and "to" are renamed out of the way; its "day" stays (a period entry
// does not read it). An entry with an empty "from" was a plain entry and stays one. Adds the
// "1.5" comment first.
void convertXMLDocToCurrentFormat(pugi::xml_document &document);

// The concatenated character data of an element (text and CDATA children); stays valid as long
// as the document and the scratch string do.
std::string_view textOf(const pugi::xml_node &element, std::string &scratch);

// The lenient number readings the file has always been read with: leading blanks are skipped and
// reading stops at the first character that does not fit, so "12.5xyz" reads as 12.5.
int intValue(std::string_view text);
float floatValue(std::string_view text);
bool boolValue(std::string_view text);

} // namespace DataFileXml
