#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>

#include <vector>

class EntryBase;
class Project;
class ProjectCollection;

// The contents of the data file as of now, in pieces: the document's head, one piece per project,
// and its tail. Each project's piece is kept until that project changes, so after an edit only
// the edited project is written out again; the pieces joined are byte for byte what the data file
// writer makes of the whole collection.
//
// A change the collection announces without naming its project, or a full snapshot (Save, quit),
// makes every piece anew, so nothing stale can reach the disk through a change we were not told of.
class DataSnapshot : public QObject
{
    Q_OBJECT

public:
    explicit DataSnapshot(ProjectCollection *collection, QObject *parent = nullptr);

    // On the main thread; the pieces share their bytes with the cache, so this costs little.
    std::vector<QByteArray> take(bool full);
    static QByteArray join(const std::vector<QByteArray> &pieces);

    // A change that a signal does not name, e.g. a project's expanded flag set through the list.
    void projectTouched(const Project *project);
    void invalidateAll();

    // How many projects the last take() serialized again, for the tests and the log.
    int lastSerializedCount() const { return lastSerialized_; }

private:
    QByteArray pieceOf(const Project *project);
    void entryTouched(const EntryBase *entry);

    ProjectCollection *collection_;
    QHash<const Project *, QByteArray> pieces_;
    QByteArray head_;
    QByteArray tail_;
    // Whether some change since the last snapshot named its project; a change mark without one
    // means a change we cannot place.
    bool namedChangesOnly_ = true;
    bool anyNamedChange_ = false;
    int lastSerialized_ = 0;
};
