/*
 * Formats amounts by passing them straight to the platform's locale code.
 */
#include "CurrencyFormatter.h"

#include "platform/Locale.h"

QString LocaleCurrencyFormatter::stringFromNumber(double amount) const
{
    return Locale::formatCurrency(amount);
}
