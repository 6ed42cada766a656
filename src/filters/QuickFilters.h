#pragma once

#include "FiltersFile.h"

// The built-in quick filters: today, this month, this year, this week, in that order (the order of
// the resource file, which the quick-filter buttons index). Each restricts only entries, by the
// period of their start ("From").
namespace QuickFilters {

// The four filters as the resource file holds them; the resource is generated from these.
FilterList builtIn();

// "quickfilters.plist" among the program's resources.
QString resourcePath();
// The filters of the resource file; empty when it is missing or unreadable.
FilterList load(const QString &path = resourcePath());

} // namespace QuickFilters
