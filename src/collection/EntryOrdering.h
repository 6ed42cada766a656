#pragma once

#include "model/Project.h"

#include <QString>
#include <QStringView>

class EntryBase;

// The orders of a project's entries by list column: "Day_Col", "Description_Col", "Action_Col" and
// "Duration_Col". Comparisons answer -1, 0 or 1 for the ascending order; sorting is stable, so
// entries that compare equal keep their order in both directions.
namespace EntryOrdering {

bool isSortableColumn(const QString &columnIdentifier);
int compare(const QString &columnIdentifier, const EntryBase &a, const EntryBase &b);
// nullptr-free: an unknown column gives an order under which every pair is equal.
Project::EntryOrder orderFor(const QString &columnIdentifier, bool ascending);

// Sorts the project's entries by the column (stable); an unknown column leaves them as they are.
// The same order as orderFor(), faster for the day column, which every load sorts by.
void sortProject(Project &project, const QString &columnIdentifier, bool ascending);

int compareDay(const EntryBase &a, const EntryBase &b);
int compareDescription(const EntryBase &a, const EntryBase &b);
int compareAction(const EntryBase &a, const EntryBase &b);
int compareDuration(const EntryBase &a, const EntryBase &b);

// Code unit by code unit, case-sensitive, except that runs of digits compare by their value
// ("item 9" before "item 10"); equal values with more leading zeros come later.
int compareNumericLiteral(QStringView a, QStringView b);

} // namespace EntryOrdering
