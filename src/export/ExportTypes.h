#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <array>
#include <optional>

#include "model/EntryFilterQuestion.h"

class Project;

// The five field flags of the export sheet, one per row of its project or entry check boxes.
using FieldFlags = std::array<bool, 5>;

namespace ProjectField {
enum { Name = 0, Description = 1, TotalDuration = 2, HourlyWage = 3, TotalWages = 4 };
}
namespace EntryField {
enum { Day = 0, Period = 1, Duration = 2, Description = 3, State = 4 };
}

inline constexpr FieldFlags allFields { true, true, true, true, true };

// The format tag shared by the format bar and the workflow.
enum class ExportFormat { PDF = 0, HTML = 1, RTF = 2, CSV = 3, PlainText = 4 };

// The file type the save panel allows ("pdf", "html", "rtf", "csv", "txt"); empty for a tag outside 0-4.
QString fileTypeForFormat(int tag);
// Whether the format writes through a style (PDF, HTML, RTF) rather than with fields (CSV, text).
bool formatUsesStyle(int tag);

// The questions an export asks the project collection: which projects and entries the current
// filter (and search) leave out. The collection implements it, or an adapter wraps it.
class ExportFilterQuestions : public EntryFilterQuestion
{
public:
    virtual bool isProjectFiltered(const Project *project) const = 0;
};

struct ExportCustomer
{
    QString name;
    // Null when the customer has no picture.
    QImage image;
};

// Finds a customer by its id for the HTML report (name and picture).
class ExportCustomerLookup
{
public:
    virtual ~ExportCustomerLookup() = default;
    virtual std::optional<ExportCustomer> customerWithID(int customerID) const = 0;
};

// What a format object reads: the collection's projects in collection order, and who answers the
// filter and customer questions. Without filter questions nothing is filtered; without a customer
// lookup no project has a customer.
struct ExportSource
{
    QList<const Project *> projects;
    const ExportFilterQuestions *filter = nullptr;
    const ExportCustomerLookup *customers = nullptr;
};
