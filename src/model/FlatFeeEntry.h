#pragma once

#include "EntryBase.h"

#include <QStringList>

#include <memory>

// A fixed amount billed on a day. Answers the timer questions with fixed values so that lists,
// filters and totals treat both kinds of entry alike.
class FlatFeeEntry final : public EntryBase
{
public:
    FlatFeeEntry();
    ~FlatFeeEntry() override;

    bool isFlatFee() const override { return true; }

    float amount() const { return amount_; }
    void setAmount(float amount) { amount_ = amount; }

    int time() const override { return 0; }
    int pauseTime() const override { return 0; }
    int effectiveDuration() const override { return 0; }
    bool isWorking() const override { return false; }
    bool isFinished() const override { return true; }
    bool isPaused() const override { return false; }
    bool hasPeriod() const override { return false; }
    // Both are the day at 00:00; null when the day does not parse.
    QDateTime fromDateAsDate() const override;
    QDateTime toDateAsDate() const override;
    QDate startDay() const override { return dayOfDate(); }

    // A new flat fee with the day, amount, comment and tags; check mark, attachments and parent
    // are those of a new entry.
    std::unique_ptr<FlatFeeEntry> copy() const;
    std::unique_ptr<EntryBase> copyEntry() const override;
    // "date", "amount", "comment", "tags".
    static const QStringList &copyKeys();
    QVariantMap dictionaryRepresentation() const override;
    void setValuesForKeys(const QVariantMap &values) override;
    // "day;amount;comment;tags" with the amount printed with six decimals (150.500000).
    QString stringDescription() const override;

    // The common keys plus "amount".
    QVariant valueForKey(const QString &key) const override;

private:
    float amount_ = 0.0f;
};
