#pragma once

class EntryBase;

// Asks whether the current filter and search leave an entry out. The project collection answers
// it; projects ask it for their filtered wages without knowing the collection.
class EntryFilterQuestion
{
public:
    virtual ~EntryFilterQuestion() = default;
    virtual bool isEntryFiltered(const EntryBase *entry) const = 0;
};
