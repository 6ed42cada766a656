#include "DataFile.h"

#include "DataFileRecords.h"
#include "XmlRecovery.h"
#include "XmlWriter.h"

#include "model/Project.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <unistd.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("DataFile", text);
}

// Comments are kept for the format mark; whitespace-only text is kept only where it is an
// element's whole text (a comment of blanks stays, the indentation between elements goes); an
// element's one text is stored inside the element, which halves the nodes of a large file.
constexpr unsigned StrictOptions
    = pugi::parse_default | pugi::parse_comments | pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata;

bool hasFormatComment(const pugi::xml_document &document)
{
    for (const pugi::xml_node &node : document.children()) {
        if (node.type() == pugi::node_comment && std::strcmp(node.value(), DataFile::FormatVersion) == 0)
            return true;
    }
    return false;
}

DataFileResult failure(const QString &message)
{
    DataFileResult result;
    result.message = message;
    return result;
}

DataFileResult readDocument(pugi::xml_document &document, std::size_t documentBytes)
{
    DataFileResult result;
    const pugi::xml_node root = document.document_element();
    // Any other XML file opened by mistake would otherwise read as an empty collection, and the
    // next save would overwrite that file with it.
    if (std::strcmp(root.name(), "projects") != 0)
        return failure(tr("The root element is \"%1\", not \"projects\".").arg(QString::fromUtf8(root.name())));
    if (!hasFormatComment(document)) {
        DataFileXml::convertXMLDocToCurrentFormat(document);
        result.convertedFromEarlierFormat = true;
    }
    DataFileXml::RecordReader reader(documentBytes);
    int number = 0;
    for (const pugi::xml_node &element : root.children("project")) {
        std::unique_ptr<Project> project = reader.initWithNSXMLElement(element, ++number);
        if (!project)
            return failure(reader.error());
        result.projects.push_back(std::move(project));
    }
    result.ok = true;
    return result;
}

// Parses the buffer in place; when it is not well-formed, the tolerant parser reads the untouched
// bytes that `original` gives (the in-place parse has changed the buffer by then).
template<typename Original> DataFileResult parseBuffer(QByteArray &buffer, Original original)
{
    pugi::xml_document document;
    const pugi::xml_parse_result strict
        = document.load_buffer_inplace(buffer.data(), std::size_t(buffer.size()), StrictOptions);
    if (strict)
        return readDocument(document, std::size_t(buffer.size()));

    const QString strictError = tr("%1 at byte %2").arg(QString::fromUtf8(strict.description())).arg(strict.offset);
    document.reset();
    buffer = QByteArray();
    const QByteArray bytes = original();
    if (!recoverXmlDocument(bytes.constData(), std::size_t(bytes.size()), document))
        return failure(tr("The file is not readable XML (%1).").arg(strictError));
    DataFileResult result = readDocument(document, std::size_t(bytes.size()));
    result.recovered = true;
    return result;
}

QByteArray readWholeFile(QFile &file, QString *error)
{
    QByteArray bytes;
    const qint64 size = file.size();
    bytes.resize(size);
    qint64 done = 0;
    while (done < size) {
        const qint64 read = file.read(bytes.data() + done, size - done);
        if (read < 0) {
            *error = file.errorString();
            return {};
        }
        if (read == 0)
            break;
        done += read;
    }
    bytes.resize(done);
    return bytes;
}

// The parsed document of a large file is freed in many small pieces between the records just
// built, which the allocator keeps for itself; handing those pages back makes the memory of an open
// file about the size of its records rather than of its document.
void releaseFreedMemory(qsizetype documentSize)
{
#ifdef __GLIBC__
    constexpr qsizetype worthIt = 4 * 1024 * 1024;
    if (documentSize >= worthIt)
        malloc_trim(0);
#else
    Q_UNUSED(documentSize);
#endif
}

bool syncDirectory(const QString &path)
{
    // QSaveFile replaces the target of a symbolic link, so that target's folder holds the rename.
    const QFileInfo info(path);
    const QString target = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const QByteArray directory = QFile::encodeName(QFileInfo(target).absolutePath());
    const int fd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

DataFileResult DataFile::load(const QString &path)
{
    const QFileInfo info(path);
    // A device or a pipe could feed the reader without end.
    if (!info.isFile())
        return failure(tr("\"%1\" is not a file.").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(file.errorString());
    QString error;
    QByteArray buffer = readWholeFile(file, &error);
    if (!error.isEmpty())
        return failure(error);
    const qsizetype size = buffer.size();
    DataFileResult result = parseBuffer(buffer, [&file, &error] {
        file.seek(0);
        return readWholeFile(file, &error);
    });
    buffer = QByteArray();
    releaseFreedMemory(size);
    return result;
}

DataFileResult DataFile::parse(const QByteArray &bytes)
{
    QByteArray buffer(bytes.constData(), bytes.size());
    DataFileResult result = parseBuffer(buffer, [&bytes] { return bytes; });
    buffer = QByteArray();
    releaseFreedMemory(bytes.size());
    return result;
}

QByteArray DataFile::serialize(std::span<const Project *const> projects)
{
    // Roughly what an entry takes on disk, so the buffer grows once or not at all.
    qsizetype expected = 256;
    for (const Project *project : projects)
        expected += 1024 + qsizetype(project->entries().size()) * 560;
    XmlWriter out(expected);
    out.writeDeclaration();
    out.writeComment(FormatVersion);
    out.startElement("projects");
    for (const Project *project : projects)
        DataFileXml::makeXML(out, *project);
    out.endElement("projects");
    return out.take();
}

QByteArray DataFile::serialize(const std::vector<std::unique_ptr<Project>> &projects)
{
    std::vector<const Project *> list;
    list.reserve(projects.size());
    for (const auto &project : projects)
        list.push_back(project.get());
    return serialize(std::span<const Project *const>(list));
}

bool DataFile::save(const QString &path, const std::vector<std::unique_ptr<Project>> &projects, QString *errorMessage)
{
    return writeAtomically(path, serialize(projects), errorMessage);
}

bool DataFile::writeAtomically(const QString &path, const QByteArray &bytes, QString *errorMessage)
{
    const auto fail = [errorMessage](const QString &reason) {
        if (errorMessage)
            *errorMessage = tr("The file could not be written: %1").arg(reason);
        return false;
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(reason);
    }
    // The rename must not reach the disk before the data does, or a power loss could leave an
    // empty or partial file under the old name; QSaveFile itself does not sync.
    if (::fsync(file.handle()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        return fail(reason);
    }
    if (!file.commit())
        return fail(file.errorString());
    // The new name is in place; syncing the folder makes the rename itself durable. Some file
    // systems cannot sync a folder, which does not undo the write.
    syncDirectory(path);
    return true;
}
