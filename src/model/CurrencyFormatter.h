#pragma once

#include <QString>

// Turns an amount of money into the text the user sees. The application owns one for the user's
// locale; records and exports only hold a pointer to it.
class CurrencyFormatter
{
public:
    virtual ~CurrencyFormatter() = default;
    virtual QString stringFromNumber(double amount) const = 0;
};

// The formatter of the user's locale (platform/Locale.h).
class LocaleCurrencyFormatter final : public CurrencyFormatter
{
public:
    QString stringFromNumber(double amount) const override;
};
