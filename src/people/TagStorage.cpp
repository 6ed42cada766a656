/*
 * Keeps distinct tag texts in memory and mirrors them to a file. Text from a field is split at
 * commas and merged into m_tags; the editor's path clears the list first, and both paths end in
 * addTagsFromArray, which saves and then signals. The constructor loads the file, applying the
 * same distinctness rule.
 */
#include "TagStorage.h"

#include "platform/KeyedArchive.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

namespace {

// The QPointer turns null when the storage is destroyed, so sharedTagStorage() makes a new one
// instead of returning a dangling pointer.
QPointer<TagStorage> &sharedInstance()
{
    static QPointer<TagStorage> instance;
    return instance;
}

} // namespace

QString TagStorage::defaultFilePath()
{
    return Paths::supportFolder() + QStringLiteral("/tags.plist");
}

TagStorage::TagStorage(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath)
{
    loadTags();
}

TagStorage::~TagStorage() = default;

TagStorage *TagStorage::sharedTagStorage()
{
    // The application object becomes the parent and deletes the storage made here; one passed to
    // setSharedTagStorage keeps its own owner.
    if (!sharedInstance())
        sharedInstance() = new TagStorage(defaultFilePath(), QCoreApplication::instance());
    return sharedInstance();
}

void TagStorage::setSharedTagStorage(TagStorage *storage)
{
    sharedInstance() = storage;
}

void TagStorage::addTagsFromString(const QString &text)
{
    addTagsFromArray(splitTags(text));
}

void TagStorage::addTagsFromArray(const QStringList &tags)
{
    // Appended tags count at once for the following ones, so "a,b,a" adds "a" and "b" to an empty
    // set.
    for (const QString &tag : tags)
        if (!m_tags.contains(tag))
            m_tags.append(tag);
    // Runs even when no text was new.
    saveTags();
    emit tagsChanged();
}

void TagStorage::setTagsFromString(const QString &text)
{
    // Nothing is saved here; the add below writes the new set. Empty text leaves one empty tag,
    // not an empty set.
    m_tags.clear();
    addTagsFromString(text);
}

QStringList TagStorage::completionsForSubstring(const QString &substring) const
{
    QStringList completions;
    for (const QString &tag : m_tags)
        if (tag.startsWith(substring, Qt::CaseSensitive))
            completions.append(tag);
    return completions;
}

void TagStorage::learnFromField(Field visibleField, const QString &text)
{
    switch (visibleField) {
    case Field::ProjectSheet:
    case Field::EntrySheet:
    case Field::FlatFeeSheet:
        addTagsFromString(text);
        break;
    case Field::TagsEditor:
        setTagsFromString(text);
        break;
    case Field::None:
        // Empty text splits into one empty part, so this adds the empty tag if it is absent, and
        // saves.
        addTagsFromString(QString());
        break;
    }
}

QStringList TagStorage::splitTags(const QString &text)
{
    return text.split(QLatin1Char(','));
}

QString TagStorage::joinTags(const QStringList &tags)
{
    return tags.join(QLatin1Char(','));
}

bool TagStorage::loadTags()
{
    // Cleared before the checks, so that both failure returns leave an empty set.
    m_tags.clear();
    if (!QFileInfo::exists(m_filePath))
        return false;
    QString error;
    const std::optional<QVariant> root = KeyedArchive::readFile(m_filePath, &error);
    if (!root) {
        qWarning("Failed to load tags from %s: %s", qPrintable(m_filePath), qPrintable(error));
        return false;
    }
    // Gives a quick duplicate test, while m_tags keeps the file's order.
    QSet<QString> seen;
    for (const QVariant &item : KeyedArchive::toList(*root)) {
        if (item.typeId() != QMetaType::QString)
            continue;
        const QString tag = item.toString();
        if (!seen.contains(tag)) {
            seen.insert(tag);
            m_tags.append(tag);
        }
    }
    emit tagsChanged();
    return true;
}

bool TagStorage::saveTags()
{
    QVariantList list;
    list.reserve(m_tags.size());
    for (const QString &tag : std::as_const(m_tags))
        list.append(tag);
    // A failed write is not reported to the user; the set in memory stays.
    return QDir().mkpath(QFileInfo(m_filePath).absolutePath()) && KeyedArchive::writeFile(m_filePath, list);
}
