#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class EntryBase;
class Project;
class ProjectCollection;

// The totals under the project list: the duration and the wages of the visible projects, as far
// as the filter leaves their entries. Each project's totals are kept until that project changes;
// a changed project is added up again in slices between other events, so an edit in a project
// with years of entries never holds up the window. Until then its last totals stand in.
class StatusLine : public QObject
{
    Q_OBJECT

public:
    explicit StatusLine(ProjectCollection *collection, QObject *parent = nullptr);

    // "Total duration: hh:mm<tab>Total wages: <money>".
    QString text() const;
    // Whether every project's totals are up to date.
    bool isComplete() const { return dirty_.isEmpty() && !current_.project; }
    // Adds up everything still pending at once.
    void complete();

signals:
    // Totals were brought up to date; text() says more now than before.
    void changed();

private:
    struct Totals
    {
        int minutes = 0;
        float wages = 0.0f;
    };
    struct Pass
    {
        const Project *project = nullptr;
        std::size_t next = 0;
        Totals totals;
    };

    void forget(const Project *project);
    void forgetEntry(const EntryBase *entry);
    void forgetAll();
    void schedule();
    // Adds up entries until the time budget is spent (or, with no budget, to the end).
    void work(qint64 budgetMs);
    bool step(Pass &pass, qint64 budgetMs, qint64 startedMs) const;

    ProjectCollection *collection_;
    QHash<const Project *, Totals> totals_;
    QList<const Project *> dirty_;
    Pass current_;
    QTimer slice_;
    bool anyNamedChange_ = false;
    bool wasFiltering_ = false;
};
