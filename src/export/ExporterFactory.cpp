/*
 * Maps a format tag to a new exporter owned by the caller; only the three styled formats receive
 * the style path.
 */
#include "ExporterFactory.h"

#include "CSVExporter.h"
#include "HTMLExporter.h"
#include "PDFExporter.h"
#include "RTFExporter.h"

std::unique_ptr<Exporter> createExporter(int formatTag, const QString &stylePath)
{
    switch (static_cast<ExportFormat>(formatTag)) {
    case ExportFormat::PDF:
        return std::make_unique<PDFExporter>(stylePath);
    case ExportFormat::HTML:
        return std::make_unique<HTMLExporter>(stylePath);
    case ExportFormat::RTF:
        return std::make_unique<RTFExporter>(stylePath);
    case ExportFormat::CSV:
        return std::make_unique<CSVExporter>();
    case ExportFormat::PlainText:
        return std::make_unique<Exporter>();
    }
    // Reached by a tag that matches no case, such as 7.
    return nullptr;
}
