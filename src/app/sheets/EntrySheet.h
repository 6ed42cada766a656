#pragma once

#include <QDialog>

#include <memory>
#include <optional>

class Entry;
class PauseEditorPanel;
class Project;
class ProjectCollection;
class QButtonGroup;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class SheetTextEdit;
class TagField;
class TimeControl;

// The sheet that creates and edits timer entries, in duration mode (a day and a duration) or in
// period mode (from and to, each a day and a time, with the entry's pauses). Its Start button
// turns the new period into a running timer, its Stop button ends a running one at now.
//
// The sheet keeps the period consistent while the user edits it and checks it on accept; the
// values it gives back are applied by whoever opened it (SheetController).
class EntrySheet : public QDialog
{
    Q_OBJECT

public:
    enum class Mode { New, Edit };
    enum Row { DurationRow = 0, PeriodRow = 1 };

    EntrySheet(ProjectCollection *collection, QWidget *parent = nullptr);
    ~EntrySheet() override;

    // Fills the sheet and opens it, window-modal. A new entry goes into the project; an edited
    // entry is edited in place when the sheet is accepted.
    void openForNew(Project *project);
    void openForEdit(Entry *entry);

    Mode mode() const { return m_mode; }
    Project *project() const { return m_project; }
    Entry *editedEntry() const { return m_entry; }
    // Set by Stop while an existing entry is edited: the edit finishes the timer.
    bool stoppedEntry() const { return m_stoppedEntry; }

    // The entry the controls describe; nullptr when the period ends before it starts.
    std::unique_ptr<Entry> values() const;

    // Net minutes of the period (pauses taken off, the project's duration rounding applied); also
    // shown in the total field. 0 in duration mode.
    int recalculateTotalTime();

    // The pause table; the sheet takes it into its pause box (and owns it from then on).
    void setPauseEditorPanel(PauseEditorPanel *panel);
    PauseEditorPanel *pauseEditorPanel() const { return m_pauseEditor; }

    // The user's actions, public so the controller can press Stop and tests can drive the sheet.
    void selectedTime();
    void selectedPeriod();
    void pressedStart();
    void pressedStop();
    void toggleTimerPauseEditor(bool on);
    void hidePauseEditor();

    void accept() override;
    void reject() override;

    // The controls, by the names the rest of the program knows them.
    QRadioButton *durationRadio() const { return m_durationRadio; }
    QRadioButton *periodRadio() const { return m_periodRadio; }
    QDateEdit *dayDatePicker() const { return m_dayDatePicker; }
    TimeControl *timeTimeCtrl() const { return m_timeTimeCtrl; }
    QDateEdit *fromDatePicker() const { return m_fromDatePicker; }
    TimeControl *fromTimeCtrl() const { return m_fromTimeCtrl; }
    QDateEdit *toDatePicker() const { return m_toDatePicker; }
    TimeControl *toTimeCtrl() const { return m_toTimeCtrl; }
    QPushButton *startButton() const { return m_startButton; }
    QPushButton *stopButton() const { return m_stopButton; }
    QLineEdit *pauseTimeTextField() const { return m_pauseTimeTextField; }
    QLineEdit *totalEntryTimeTextField() const { return m_totalEntryTimeTextField; }
    QPushButton *timerPauseEditorButton() const { return m_timerPauseEditorButton; }
    QWidget *pauseEditorBox() const { return m_pauseEditorBox; }
    QLabel *conflictImageView() const { return m_conflictImageView; }
    SheetTextEdit *commentTextBox() const { return m_commentTextBox; }
    TagField *timerTokenField() const { return m_timerTokenField; }
    QPushButton *entryAcceptButton() const { return m_entryAcceptButton; }

private:
    void buildControls();
    void layOutControls();
    void connectControls();
    void applyRounding();
    bool isPeriodMode() const;
    bool isRunningTimer() const;
    void setRow(Row row);
    void setTimerButtons(bool startShown, bool startEnabled, bool stopShown);
    void setPeriodEnabled(bool fromEnabled, bool toEnabled);
    void setDurationEnabled(bool enabled);
    void setToNow(QDateEdit *day, TimeControl *time);
    void roundWithDay(TimeControl *time, QDateEdit *day);
    void setPauseButton(bool enabled);
    QDateTime fromMoment() const;
    QDateTime toMoment() const;

    // Keeping the period consistent.
    void changedFrom();
    void changedTo();
    void changedAnyTimeControl(TimeControl *control);
    void changedPeriodFromDate();
    void changedPeriodToDate();
    void takeOtherTimeWhenNegative(TimeControl *changed, const TimeControl *other);

    ProjectCollection *m_collection;
    Mode m_mode = Mode::New;
    Project *m_project = nullptr;
    Entry *m_entry = nullptr;
    bool m_stoppedEntry = false;
    // A stored duration the duration field cannot show (a day or more, or negative): kept as it is
    // unless the user changes the field.
    std::optional<int> m_unshownDuration;

    QRadioButton *m_durationRadio = nullptr;
    QRadioButton *m_periodRadio = nullptr;
    QButtonGroup *m_timeRadioButtons = nullptr;
    QDateEdit *m_dayDatePicker = nullptr;
    TimeControl *m_timeTimeCtrl = nullptr;
    QDateEdit *m_fromDatePicker = nullptr;
    TimeControl *m_fromTimeCtrl = nullptr;
    QDateEdit *m_toDatePicker = nullptr;
    TimeControl *m_toTimeCtrl = nullptr;
    QPushButton *m_startButton = nullptr;
    QPushButton *m_stopButton = nullptr;
    QLineEdit *m_pauseTimeTextField = nullptr;
    QLineEdit *m_totalEntryTimeTextField = nullptr;
    QPushButton *m_timerPauseEditorButton = nullptr;
    QWidget *m_pauseEditorBox = nullptr;
    QVBoxLayout *m_pauseEditorLayout = nullptr;
    QLabel *m_conflictImageView = nullptr;
    PauseEditorPanel *m_pauseEditor = nullptr;
    SheetTextEdit *m_commentTextBox = nullptr;
    TagField *m_timerTokenField = nullptr;
    QPushButton *m_entryAcceptButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
