#pragma once

#include <memory>

class MPSearchQuery;

// What the filter controller needs of a query editor (the sheet has one for projects, one for entries).
// The editor owns the query it shows; the controller hands it copies and copies back what it holds.
class QueryEditor
{
public:
    virtual ~QueryEditor() = default;

    // Shows the query; null shows a fresh default query of the editor's searchable properties.
    virtual void setSearchQuery(std::unique_ptr<MPSearchQuery> query) = 0;
    virtual const MPSearchQuery *searchQuery() const = 0;
    // Moves typed values that have not reached their criteria yet into the shown query.
    virtual void commitEditing() = 0;
    // Number of criterion rows shown, and the height of one row.
    virtual int controllerCount() const = 0;
    virtual int subControllerHeight() const = 0;
};
