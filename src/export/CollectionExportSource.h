#pragma once

#include "ExportTypes.h"

class CustomerStorage;
class ProjectCollection;

// Lets the formats ask the project collection and the customer list their questions; what the
// window program and the command-line companion hand to setProjectCollection(). Both referenced
// objects must outlive it.
class CollectionExportSource final : public ExportFilterQuestions, public ExportCustomerLookup
{
public:
    explicit CollectionExportSource(const ProjectCollection &collection, const CustomerStorage *customers = nullptr);

    // The collection's projects as they stand now, in collection order, with this object answering.
    ExportSource source() const;

    bool isProjectFiltered(const Project *project) const override;
    bool isEntryFiltered(const EntryBase *entry) const override;
    std::optional<ExportCustomer> customerWithID(int customerID) const override;

private:
    const ProjectCollection &m_collection;
    const CustomerStorage *m_customers;
};
