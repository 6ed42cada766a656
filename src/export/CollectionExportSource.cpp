/*
 * Hands the exporters a list of project pointers, with this object answering their filter and
 * customer questions; each question is passed on to the collection or the customer list.
 */
#include "CollectionExportSource.h"

#include "collection/ProjectCollection.h"
#include "people/CustomerStorage.h"

CollectionExportSource::CollectionExportSource(const ProjectCollection &collection, const CustomerStorage *customers)
    : m_collection(collection)
    , m_customers(customers)
{
}

ExportSource CollectionExportSource::source() const
{
    ExportSource source;
    for (const Project *project : m_collection.projectArray())
        source.projects.append(project);
    // The source keeps bare pointers to this object, so it can be used only while this object
    // lives.
    source.filter = this;
    source.customers = this;
    return source;
}

bool CollectionExportSource::isProjectFiltered(const Project *project) const
{
    return m_collection.isProjectFiltered(project);
}

bool CollectionExportSource::isEntryFiltered(const EntryBase *entry) const
{
    return m_collection.isEntryFiltered(entry);
}

std::optional<ExportCustomer> CollectionExportSource::customerWithID(int customerID) const
{
    if (!m_customers)
        return std::nullopt;
    // An unknown id and an absent customer list give the same empty answer.
    const Customer *customer = m_customers->customerWithID(customerID);
    if (!customer)
        return std::nullopt;
    return ExportCustomer { customer->name(), customer->customerImage() };
}
