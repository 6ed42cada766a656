#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <span>
#include <vector>

class Project;

// The outcome of reading a data file: every project with its entries, or why there are none.
struct DataFileResult
{
    bool ok = false;
    std::vector<std::unique_ptr<Project>> projects;
    // Why the file could not be read (empty on success); for the log or an alert's details. The
    // alert itself says "Load failed." / "The file could not be read.".
    QString message;
    // The file had the earlier format (no "1.5" comment) and was converted while reading; it
    // changes on disk only when it is saved again.
    bool convertedFromEarlierFormat = false;
    // The file was not well-formed XML and was read by the tolerant parser, which keeps what it
    // can recover; parts of the data may be missing.
    bool recovered = false;
};

// The data file: one XML document holding all projects of a collection with their entries,
// pauses and attachment paths. No window system is needed, so the collection, the command-line
// companion and the tests share it.
//
// Reading first parses strictly; a file that is not well-formed is parsed again by a tolerant
// parser that repairs what it can. Neither parser fetches or expands anything outside the file
// (no DTD, no external entities, no network). Writing replaces the file as a whole and durably:
// after a crash, a kill or a full disk at any moment the path holds either the old file or the
// new one.
class DataFile
{
public:
    static DataFileResult load(const QString &path);
    // The same for a document already in memory.
    static DataFileResult parse(const QByteArray &bytes);

    // The whole document, with the "1.5" format comment, as it is written to disk.
    static QByteArray serialize(std::span<const Project *const> projects);
    static QByteArray serialize(const std::vector<std::unique_ptr<Project>> &projects);

    // serialize() then writeAtomically(). On failure the old file stays and errorMessage (when
    // given) says why.
    static bool save(
        const QString &path, const std::vector<std::unique_ptr<Project>> &projects, QString *errorMessage = nullptr);
    // Writes to a temporary file beside the path, flushes it to the disk and renames it over
    // the path; the rename itself is flushed too, so a successful return survives a power loss.
    static bool writeAtomically(const QString &path, const QByteArray &bytes, QString *errorMessage = nullptr);

    // The text of the comment that marks the current format.
    static constexpr const char *FormatVersion = "1.5";
};
