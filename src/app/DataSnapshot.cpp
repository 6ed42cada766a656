/*
 * Caches the serialized text of each project and builds a snapshot from head, pieces and tail.
 * Signals from the collection drop the pieces they affect, and take() serializes just the missing
 * ones. The two flags work together: a signal that names its change sets anyNamedChange_, and a
 * change mark arriving while that is unset clears namedChangesOnly_, which makes the next take()
 * start from nothing.
 */
#include "DataSnapshot.h"

#include "collection/DataFile.h"
#include "collection/ProjectCollection.h"
#include "model/EntryBase.h"
#include "model/Project.h"

#include <span>

namespace {

constexpr char rootOpen[] = "<projects>\n";
constexpr char rootClose[] = "</projects>";

} // namespace

DataSnapshot::DataSnapshot(ProjectCollection *collection, QObject *parent)
    : QObject(parent)
    , collection_(collection)
{
    using C = ProjectCollection;
    connect(collection, &C::projectsAboutToBeReset, this, &DataSnapshot::invalidateAll);
    connect(collection, &C::projectsReset, this, &DataSnapshot::invalidateAll);
    connect(collection, &C::projectAdded, this, [this](Project *project) { projectTouched(project); });
    connect(collection, &C::projectRemoved, this, [this](Project *project) {
        // The cache is keyed by address, so a removed project's piece must go: a new project
        // allocated at the same address would otherwise be given the old text.
        pieces_.remove(project);
        anyNamedChange_ = true;
    });
    // A move changes only the order, which take() reads from the collection.
    connect(collection, &C::projectMoved, this, [this] { anyNamedChange_ = true; });
    connect(collection, &C::projectChanged, this, &DataSnapshot::projectTouched);
    connect(collection, &C::entriesChanged, this, &DataSnapshot::projectTouched);
    connect(collection, &C::entryChanged, this, &DataSnapshot::entryTouched);
    connect(collection, &C::dataChangedMarkSet, this, [this](bool changed) {
        // Order matters here: the signal naming the change has to arrive before the mark, or the
        // next take() rebuilds every piece.
        if (changed && !anyNamedChange_)
            namedChangesOnly_ = false;
    });
}

void DataSnapshot::projectTouched(const Project *project)
{
    pieces_.remove(project);
    anyNamedChange_ = true;
}

void DataSnapshot::entryTouched(const EntryBase *entry)
{
    // An entry without a parent cannot be traced to a project, so the whole cache is dropped.
    if (entry && entry->parent())
        projectTouched(entry->parent());
    else
        invalidateAll();
}

void DataSnapshot::invalidateAll()
{
    pieces_.clear();
    anyNamedChange_ = true;
}

QByteArray DataSnapshot::pieceOf(const Project *project)
{
    const Project *const one[] = { project };
    const QByteArray document = DataFile::serialize(std::span<const Project *const>(one, 1));
    // sizeof counts the terminating null, hence the minus one: the marker has 11 characters, so
    // found at offset 40 it gives a start of 51, just past the newline.
    const qsizetype start = document.indexOf(rootOpen) + qsizetype(sizeof(rootOpen) - 1);
    const qsizetype end = document.lastIndexOf(rootClose);
    // Head and tail are kept from the first document made, which relies on the text around the
    // projects being the same in each.
    if (head_.isEmpty()) {
        head_ = document.left(start);
        tail_ = document.mid(end);
    }
    return document.mid(start, end - start);
}

std::vector<QByteArray> DataSnapshot::take(bool full)
{
    if (full || !namedChangesOnly_)
        pieces_.clear();
    namedChangesOnly_ = true;
    anyNamedChange_ = false;
    lastSerialized_ = 0;

    const QList<Project *> projects = collection_->projectArray();
    // With no projects pieceOf() never runs, so head_ and tail_ may still be empty; the complete
    // document is returned as a single piece.
    if (projects.isEmpty())
        return { DataFile::serialize(std::span<const Project *const>()) };

    std::vector<QByteArray> pieces;
    pieces.reserve(projects.size() + 2);
    // Holds the place of the head, which is filled in after the loop because the first pieceOf()
    // call may be what sets it. Three projects give five pieces.
    pieces.emplace_back();
    for (const Project *project : projects) {
        auto found = pieces_.find(project);
        if (found == pieces_.end()) {
            found = pieces_.insert(project, pieceOf(project));
            ++lastSerialized_;
        }
        pieces.push_back(*found);
    }
    pieces.front() = head_;
    pieces.push_back(tail_);
    return pieces;
}

// Touches no members, so the saver's worker thread can call it while the main thread changes the
// cache.
QByteArray DataSnapshot::join(const std::vector<QByteArray> &pieces)
{
    qsizetype size = 0;
    for (const QByteArray &piece : pieces)
        size += piece.size();
    QByteArray bytes;
    bytes.reserve(size);
    for (const QByteArray &piece : pieces)
        bytes.append(piece);
    return bytes;
}
