#pragma once

#include <QWidget>

class Entry;

// The place of the pause table in the entry sheet. The sheet asks the panel what its accept and
// cancel need to know; the table itself plugs in through EntrySheet::setPauseEditorPanel.
class PauseEditorPanel : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // The entry whose pauses are shown; nullptr for a new entry.
    virtual void setCurrentEntry(Entry *entry) = 0;
    // Shows the current pauses again; reload also re-reads the rows.
    virtual void updateView(bool reload) = 0;
    // Whether a cell is being edited, and whether its text is a valid moment.
    virtual bool isEditing() const = 0;
    virtual bool isEditedDateValid() const = 0;
    virtual void endEditing() = 0;
    // Whether two pauses overlap.
    virtual bool hasConflicts() const = 0;
};
