#pragma once

#include "ExportTypes.h"

#include <memory>

class Exporter;

// The format object for a format tag: a style path for PDF, HTML and RTF; the CSV format with its
// default delimiters. nullptr for a tag outside 0-4.
std::unique_ptr<Exporter> createExporter(int formatTag, const QString &stylePath = {});
