/*
 * Completes and tidies a line of comma-separated tags. Each edit by the user runs
 * updateCompletions, which matches the piece left of the cursor against the tag source and shows
 * the hits in the popup; choosing one runs insertCompletion. Both setTags and finishEditing write
 * m_reported, and tagsEntered goes out only when the tidy text differs from it.
 */
#include "TagField.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QStringListModel>

TagField::TagField(QWidget *parent)
    : QLineEdit(parent)
    , m_completer(new QCompleter(this))
    , m_completions(new QStringListModel(this))
{
    // The completer gets a ready-made list: the matching rule (prefix, case-sensitive, list order)
    // is ours, so the completer only shows it.
    m_completer->setModel(m_completions);
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setCaseSensitivity(Qt::CaseSensitive);
    m_completer->setWidget(this);
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this, &TagField::insertCompletion);
    connect(this, &QLineEdit::textEdited, this, &TagField::updateCompletions);
    connect(this, &QLineEdit::editingFinished, this, &TagField::finishEditing);
}

void TagField::setTags(const QString &tags)
{
    setText(tags);
    // Tags set by the program count as reported, so leaving the field untouched emits nothing.
    m_reported = normalized(tags);
}

QStringList TagField::completionsForPiece(const QStringList &known, const QString &piece)
{
    QStringList result;
    if (piece.isEmpty())
        return result;
    for (const QString &tag : known) {
        if (tag.startsWith(piece, Qt::CaseSensitive) && !result.contains(tag))
            result.append(tag);
    }
    return result;
}

// " home ,,work," gives "home,work"; order and duplicates stay as typed.
QString TagField::normalized(const QString &text)
{
    QStringList pieces;
    for (const QString &piece : text.split(u',')) {
        const QString tag = piece.trimmed();
        if (!tag.isEmpty())
            pieces.append(tag);
    }
    return pieces.join(u',');
}

void TagField::finishEditing()
{
    if (m_completer->popup()->isVisible())
        m_completer->popup()->hide();
    const QString tags = normalized(text());
    // setText moves the cursor to the end, so text that is already tidy is left alone.
    if (text() != tags)
        setText(tags);
    if (tags == m_reported)
        return;
    // Stored before the signal, so a slot that calls finishEditing again finds nothing new to
    // report.
    m_reported = tags;
    emit tagsEntered(tags);
}

void TagField::keyPressEvent(QKeyEvent *event)
{
    if (m_completer->popup()->isVisible()) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // The popup takes these itself (choose or close); the sheet must not see them.
            event->ignore();
            return;
        default:
            break;
        }
    }
    QLineEdit::keyPressEvent(event);
}

QString TagField::currentPiece() const
{
    const QString before = text().left(cursorPosition());
    // Without a comma lastIndexOf gives -1, and mid(0) takes the whole text before the cursor.
    const qsizetype comma = before.lastIndexOf(u',');
    return before.mid(comma + 1).trimmed();
}

void TagField::updateCompletions()
{
    const QStringList matches = m_source ? completionsForPiece(m_source(), currentPiece()) : QStringList();
    m_completions->setStringList(matches);
    if (matches.isEmpty()) {
        m_completer->popup()->hide();
        return;
    }
    m_completer->setCompletionPrefix(QString());
    m_completer->complete();
}

// Replaces the whole piece around the cursor, up to the next comma. With "home, wo,x" and the
// cursor after "wo", start is 5 and end 8; the space is kept, so "work" gives "home, work,x" and
// the cursor lands at 10. setText does not emit textEdited, so no new completion starts.
void TagField::insertCompletion(const QString &completion)
{
    const QString all = text();
    const int cursor = cursorPosition();
    const qsizetype start = all.left(cursor).lastIndexOf(u',') + 1;
    qsizetype end = all.indexOf(u',', cursor);
    if (end < 0)
        end = all.size();
    const QString leading = all.mid(start, cursor - start).startsWith(u' ') ? QStringLiteral(" ") : QString();
    const QString replaced = all.left(start) + leading + completion + all.mid(end);
    setText(replaced);
    setCursorPosition(int(start + leading.size() + completion.size()));
}
