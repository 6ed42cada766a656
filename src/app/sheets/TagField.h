#pragma once

#include <QLineEdit>
#include <QStringList>

#include <functional>

class QCompleter;
class QStringListModel;

// The tag field of the sheets: one line of tags separated by ",". The piece being typed completes
// from the known tags (those that begin with it, case-sensitive, in the order they were learned).
// When editing ends, the field tidies its text (pieces trimmed, empty pieces dropped) and reports
// it once, so the tag list can learn the new tags.
class TagField : public QLineEdit
{
    Q_OBJECT

public:
    using TagSource = std::function<QStringList()>;

    explicit TagField(QWidget *parent = nullptr);

    void setTagSource(TagSource source) { m_source = std::move(source); }

    // The tags as the records keep them: "home,work".
    QString tags() const { return normalized(text()); }
    void setTags(const QString &tags);

    // The known tags that begin with the piece (case-sensitive), in list order.
    static QStringList completionsForPiece(const QStringList &known, const QString &piece);
    static QString normalized(const QString &text);

    // Ends editing now (a sheet calls it before it closes): tidies and reports the text when it
    // changed since the last report.
    void finishEditing();

signals:
    void tagsEntered(const QString &tags);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString currentPiece() const;
    void updateCompletions();
    void insertCompletion(const QString &completion);

    TagSource m_source;
    QCompleter *m_completer = nullptr;
    QStringListModel *m_completions = nullptr;
    QString m_reported;
};
