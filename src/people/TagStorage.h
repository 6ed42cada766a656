#pragma once

#include <QObject>
#include <QStringList>

// The set of tags the user has ever entered, shared by all data files and kept in "tags.plist" in
// the support folder. It feeds the completion of the tag fields and the tags editor; it never
// changes a record. Tags are distinct by exact text (case-sensitive, untrimmed), in the order they
// were first added; the empty text can be a tag.
class TagStorage : public QObject
{
    Q_OBJECT

public:
    // The support folder's "tags.plist".
    static QString defaultFilePath();

    // Loads the set from the file at once (a missing or unreadable file gives an empty set).
    explicit TagStorage(const QString &filePath = defaultFilePath(), QObject *parent = nullptr);
    ~TagStorage() override;

    // The instance the application made at start-up (or one made here on first use).
    static TagStorage *sharedTagStorage();
    static void setSharedTagStorage(TagStorage *storage);

    QString filePath() const { return m_filePath; }
    QStringList tags() const { return m_tags; }

    // Each adds the texts not yet in the set, then saves.
    void addTagsFromString(const QString &text);
    void addTagsFromArray(const QStringList &tags);
    // Replaces the whole set (the tags editor's text).
    void setTagsFromString(const QString &text);

    // The tags that begin with the typed text, case-sensitively, in set order.
    QStringList completionsForSubstring(const QString &substring) const;

    // The tag fields whose end of editing teaches the set, in the order the panels are looked at.
    enum class Field { ProjectSheet, EntrySheet, FlatFeeSheet, TagsEditor, None };
    // The first visible field's text: the sheets add their tags, the editor replaces the set.
    void learnFromField(Field visibleField, const QString &text);

    // The tags editor's text: every tag joined by ",".
    QString editorText() const { return joinTags(m_tags); }

    static QStringList splitTags(const QString &text);
    static QString joinTags(const QStringList &tags);

    bool loadTags();
    bool saveTags();

signals:
    // The set changed: the tags editor refreshes its field.
    void tagsChanged();

private:
    QString m_filePath;
    QStringList m_tags;
};
