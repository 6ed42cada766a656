/*
 * Drives a dialog that edits one timer entry, either as a day with a duration or as a from-to
 * period. The constructor creates, places and connects the controls once; openForNew or
 * openForEdit then sets the mode, the entry and the control states for each opening. Two states
 * live in the controls themselves: the checked radio button is the mode, and the Start and Stop
 * buttons' visibility tells whether a timer runs. Edits to the period lead to
 * recalculateTotalTime, and its negative result makes the edited time fall back to the other one.
 * On accept the pauses and the period order are checked, and values() builds a separate Entry from
 * the controls; only Stop acts on the edited entry directly, by resuming it if it is paused.
 */
#include "EntrySheet.h"

#include "AlertPresenter.h"
#include "PauseEditorPanel.h"
#include "SheetSupport.h"
#include "SheetTextEdit.h"
#include "TagField.h"
#include "TimeControl.h"

#include "collection/ProjectCollection.h"
#include "model/Entry.h"
#include "model/HelpFunctions.h"
#include "model/Project.h"
#include "platform/Clock.h"
#include "platform/Settings.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

using SheetSupport::setDay;

namespace {

// Stores the hidden state, so it is the opposite of the Pauses button, which is checked while the
// pauses show.
const QString pauseEditorHiddenKey = QStringLiteral("isPauseEditorHidden");

// NoFocus keeps the field out of the Tab chain and out of reach of clicks. The width is measured
// from the field's own font, so seven characters such as 0000:00 fit, with 16 pixels to spare for
// the frame.
QLineEdit *makeReadOnlyField(QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    field->setAlignment(Qt::AlignRight);
    field->setMaximumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000:00")) + 16);
    return field;
}

} // namespace

// The order matters: layout and connections both use the control pointers that buildControls fills
// in.
EntrySheet::EntrySheet(ProjectCollection *collection, QWidget *parent)
    : QDialog(parent)
    , m_collection(collection)
{
    setObjectName(QStringLiteral("newEntrySheet"));
    SheetSupport::prepareSheet(this);
    buildControls();
    layOutControls();
    connectControls();
}

EntrySheet::~EntrySheet() = default;

void EntrySheet::buildControls()
{
    m_durationRadio = new QRadioButton(tr("Duration"), this);
    m_periodRadio = new QRadioButton(tr("Period"), this);
    m_timeRadioButtons = new QButtonGroup(this);
    // The button ids are the Row values, so idClicked can be compared with DurationRow directly.
    m_timeRadioButtons->addButton(m_durationRadio, DurationRow);
    m_timeRadioButtons->addButton(m_periodRadio, PeriodRow);

    m_dayDatePicker = SheetSupport::makeDateField(this);
    m_timeTimeCtrl = new TimeControl(this);
    m_fromDatePicker = SheetSupport::makeDateField(this);
    m_fromTimeCtrl = new TimeControl(this);
    m_fromTimeCtrl->setIsLocalizing(true);
    m_toDatePicker = SheetSupport::makeDateField(this);
    m_toTimeCtrl = new TimeControl(this);
    m_toTimeCtrl->setIsLocalizing(true);

    m_startButton = new QPushButton(tr("Start"), this);
    // Push buttons in a QDialog are auto-default, so Enter would press whichever has the focus.
    // Turning this off here and on the other side buttons leaves Enter to the accept button.
    m_startButton->setAutoDefault(false);
    m_stopButton = new QPushButton(tr("Stop"), this);
    m_stopButton->setAutoDefault(false);

    m_pauseTimeTextField = makeReadOnlyField(this);
    m_totalEntryTimeTextField = makeReadOnlyField(this);
    m_timerPauseEditorButton = new QPushButton(tr("Pauses"), this);
    m_timerPauseEditorButton->setCheckable(true);
    m_timerPauseEditorButton->setAutoDefault(false);
    // Set before the signals are connected, and the later connection listens to clicked, which
    // setChecked does not emit, so reading the setting never writes it back.
    m_timerPauseEditorButton->setChecked(!Settings::boolValue(pauseEditorHiddenKey));

    m_pauseEditorBox = new QWidget(this);
    m_pauseEditorLayout = new QVBoxLayout(m_pauseEditorBox);
    m_pauseEditorLayout->setContentsMargins(0, 0, 0, 0);
    m_conflictImageView = new QLabel(m_pauseEditorBox);
    m_conflictImageView->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    m_conflictImageView->setToolTip(tr("There are overlapping pause entries."));
    m_conflictImageView->hide();
    m_pauseEditorLayout->addWidget(m_conflictImageView, 0, Qt::AlignLeft);
    // Without a pause table there is nothing to open.
    m_pauseEditorBox->hide();
    m_timerPauseEditorButton->hide();

    m_commentTextBox = new SheetTextEdit(this);
    m_timerTokenField = new TagField(this);
    m_timerTokenField->setObjectName(QStringLiteral("timerTokenField"));

    m_entryAcceptButton = new QPushButton(tr("Create"), this);
    m_entryAcceptButton->setDefault(true);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setAutoDefault(false);
}

void EntrySheet::layOutControls()
{
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);

    form->addRow(m_durationRadio);
    auto *dayRow = new QHBoxLayout;
    dayRow->addWidget(m_dayDatePicker);
    dayRow->addSpacing(12);
    auto *durationLabel = new QLabel(tr("Duration:"), this);
    durationLabel->setBuddy(m_timeTimeCtrl);
    dayRow->addWidget(durationLabel);
    dayRow->addWidget(m_timeTimeCtrl);
    dayRow->addStretch(1);
    form->addRow(tr("Day:"), dayRow);

    form->addRow(m_periodRadio);
    auto *fromRow = new QHBoxLayout;
    fromRow->addWidget(m_fromDatePicker);
    fromRow->addWidget(m_fromTimeCtrl);
    fromRow->addStretch(1);
    fromRow->addWidget(m_startButton);
    form->addRow(tr("From:"), fromRow);
    auto *toRow = new QHBoxLayout;
    toRow->addWidget(m_toDatePicker);
    toRow->addWidget(m_toTimeCtrl);
    toRow->addStretch(1);
    toRow->addWidget(m_stopButton);
    form->addRow(tr("To:"), toRow);
    auto *totalsRow = new QHBoxLayout;
    totalsRow->addWidget(m_pauseTimeTextField);
    totalsRow->addSpacing(12);
    auto *totalLabel = new QLabel(tr("Total:"), this);
    totalsRow->addWidget(totalLabel);
    totalsRow->addWidget(m_totalEntryTimeTextField);
    totalsRow->addStretch(1);
    totalsRow->addWidget(m_timerPauseEditorButton);
    form->addRow(tr("Pause:"), totalsRow);
    form->addRow(m_pauseEditorBox);

    form->addRow(tr("Description:"), m_commentTextBox);
    form->addRow(tr("Tags:"), m_timerTokenField);

    auto *layout = SheetSupport::layOutSheet(this, form, m_cancelButton, m_entryAcceptButton);
    // A fixed size constraint keeps the dialog at its size hint, so it grows and shrinks as the
    // pause box is shown or hidden. The user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Each call places the second widget right after the first, so the pairs must form one
    // unbroken chain in this order. Without it Tab would follow the order of creation, where Start
    // comes after the To fields.
    setTabOrder(m_durationRadio, m_dayDatePicker);
    setTabOrder(m_dayDatePicker, m_timeTimeCtrl);
    setTabOrder(m_timeTimeCtrl, m_periodRadio);
    setTabOrder(m_periodRadio, m_fromDatePicker);
    setTabOrder(m_fromDatePicker, m_fromTimeCtrl);
    setTabOrder(m_fromTimeCtrl, m_startButton);
    setTabOrder(m_startButton, m_toDatePicker);
    setTabOrder(m_toDatePicker, m_toTimeCtrl);
    setTabOrder(m_toTimeCtrl, m_stopButton);
    setTabOrder(m_stopButton, m_timerPauseEditorButton);
    setTabOrder(m_timerPauseEditorButton, m_commentTextBox);
    setTabOrder(m_commentTextBox, m_timerTokenField);
    setTabOrder(m_timerTokenField, m_cancelButton);
    setTabOrder(m_cancelButton, m_entryAcceptButton);
}

void EntrySheet::connectControls()
{
    // idClicked reports only the user's clicks, not setChecked, so setRow can change the mode from
    // code without running selectedTime or selectedPeriod again.
    connect(m_timeRadioButtons, &QButtonGroup::idClicked, this, [this](int row) {
        if (row == DurationRow)
            selectedTime();
        else
            selectedPeriod();
    });
    connect(m_startButton, &QPushButton::clicked, this, &EntrySheet::pressedStart);
    connect(m_stopButton, &QPushButton::clicked, this, &EntrySheet::pressedStop);
    connect(m_timerPauseEditorButton, &QPushButton::clicked, this, [this](bool on) { toggleTimerPauseEditor(on); });

    connect(m_fromTimeCtrl, &TimeControl::stepperClicked, this, &EntrySheet::changedFrom);
    connect(m_toTimeCtrl, &TimeControl::stepperClicked, this, &EntrySheet::changedTo);
    connect(m_fromTimeCtrl, &TimeControl::editingFinished, this, [this] { changedAnyTimeControl(m_fromTimeCtrl); });
    connect(m_toTimeCtrl, &TimeControl::editingFinished, this, [this] { changedAnyTimeControl(m_toTimeCtrl); });
    // From the first reported change on, the field counts again and values() no longer returns the
    // kept duration.
    connect(m_timeTimeCtrl, &TimeControl::timeChanged, this, [this] { m_unshownDuration.reset(); });
    connect(m_fromDatePicker, &QDateEdit::dateChanged, this, &EntrySheet::changedPeriodFromDate);
    connect(m_toDatePicker, &QDateEdit::dateChanged, this, &EntrySheet::changedPeriodToDate);
}

// ---- Opening ----

void EntrySheet::openForNew(Project *project)
{
    // All state of an earlier opening is replaced here. An entry left in m_entry would still be
    // reachable through editedEntry(), and a kept duration would override the field in values().
    m_mode = Mode::New;
    m_project = project;
    m_entry = nullptr;
    m_stoppedEntry = false;
    m_unshownDuration.reset();

    const QDate today = Clock::currentDate();
    setDay(m_dayDatePicker, today);
    m_timeTimeCtrl->setHourAndMinute(Settings::timeValue(QStringLiteral("defaultTime")));
    m_commentTextBox->clear();
    m_timerTokenField->setTags(QString());
    m_entryAcceptButton->setText(tr("Create"));
    setWindowTitle(tr("new entry"));

    // Filled in even when the sheet opens in duration mode, so a switch to period mode starts from
    // a working day of 9:00 to 17:00 today.
    m_fromTimeCtrl->setHourAndMinute(9, 0);
    setDay(m_fromDatePicker, today);
    m_toTimeCtrl->setHourAndMinute(17, 0);
    setDay(m_toDatePicker, today);

    m_pauseTimeTextField->clear();
    m_totalEntryTimeTextField->clear();
    m_conflictImageView->hide();
    if (m_pauseEditor)
        m_pauseEditor->setCurrentEntry(nullptr);

    // Any stored value other than PeriodRow (1) opens the sheet in duration mode.
    const bool period = Settings::intValue(QStringLiteral("defaultEntryMode")) == PeriodRow;
    setRow(period ? PeriodRow : DurationRow);
    setDurationEnabled(!period);
    setPeriodEnabled(period, period);
    // Start is shown in both modes but can be pressed only in period mode, because it fills the
    // From and To fields.
    setTimerButtons(true, period, false);
    m_pauseTimeTextField->setEnabled(period);
    m_totalEntryTimeTextField->setEnabled(period);
    setPauseButton(period);

    applyRounding();
    (period ? m_fromTimeCtrl : m_timeTimeCtrl)->setFocus();
    // open() returns at once; the outcome arrives later through the dialog's signals, so nothing
    // after this call may expect a result.
    open();
}

void EntrySheet::openForEdit(Entry *entry)
{
    // The entry must not be null, and since only the pointer is kept, it must outlive the editing.
    m_mode = Mode::Edit;
    m_entry = entry;
    m_project = entry->parent();
    m_stoppedEntry = false;
    m_unshownDuration.reset();

    // Defaults for a duration entry that the user switches to period mode; an entry with a period
    // overwrites them below.
    m_fromTimeCtrl->setHourAndMinute(9, 0);
    m_toTimeCtrl->setHourAndMinute(17, 0);
    m_pauseTimeTextField->clear();
    m_totalEntryTimeTextField->clear();
    m_pauseTimeTextField->setEnabled(true);
    m_totalEntryTimeTextField->setEnabled(true);
    if (m_pauseEditor)
        m_pauseEditor->setCurrentEntry(entry);
    // The saved choice wins over a button still checked. hidePauseEditor only changes the display,
    // so the setting stays as it is.
    if (Settings::boolValue(pauseEditorHiddenKey) && m_timerPauseEditorButton->isChecked())
        hidePauseEditor();

    // Three cases follow. A running entry shows now as its end, locks the To fields and offers
    // Stop. A finished period can be edited on both sides and has neither button. A duration entry
    // locks the period fields and shows Start disabled.
    if (entry->hasPeriod()) {
        setPauseButton(true);
        setRow(PeriodRow);
        setDay(m_fromDatePicker, HelpFunctions::dateFromDayString(entry->fromDate()));
        m_fromTimeCtrl->setHourAndMinute(HelpFunctions::timeFromTimeString(entry->fromTime()));
        setDurationEnabled(false);
        setDay(m_dayDatePicker, Clock::currentDate());
        if (entry->isWorking()) {
            setToNow(m_toDatePicker, m_toTimeCtrl);
            setPeriodEnabled(true, false);
            setTimerButtons(false, false, true);
        } else {
            setDay(m_toDatePicker, HelpFunctions::dateFromDayString(entry->toDate()));
            m_toTimeCtrl->setHourAndMinute(HelpFunctions::timeFromTimeString(entry->toTime()));
            setPeriodEnabled(true, true);
            setTimerButtons(false, false, false);
        }
    } else {
        setPauseButton(false);
        setRow(DurationRow);
        setDay(m_dayDatePicker, HelpFunctions::dateFromDayString(entry->date()));
        const int minutes = entry->time();
        // The field covers 0:00 to 23:59, that is 0 to 1439 minutes. At 1439 nothing is kept
        // aside; at 1440 or -5 the entry's minutes go into m_unshownDuration, so accepting the
        // sheet untouched does not replace them with what the field happens to show.
        if (minutes < 0 || minutes >= 24 * 60)
            m_unshownDuration = entry->minutes();
        const QTime shown = HelpFunctions::timeFromTimeString(entry->formattedTime());
        {
            // Filling the field would otherwise emit timeChanged, whose handler drops the duration
            // kept just above. Text that gives no valid time is shown as 0:00.
            const QSignalBlocker blocker(m_timeTimeCtrl);
            m_timeTimeCtrl->setHourAndMinute(shown.isValid() ? shown : QTime(0, 0));
        }
        setPeriodEnabled(false, false);
        setDurationEnabled(true);
        setTimerButtons(true, false, false);
    }

    m_commentTextBox->setPlainText(entry->comment());
    m_timerTokenField->setTags(entry->tags());
    applyRounding();
    m_entryAcceptButton->setText(tr("Accept"));
    setWindowTitle(tr("edit entry"));
    // Does nothing in duration mode, where the two total fields stay empty as cleared above.
    recalculateTotalTime();
    open();
}

void EntrySheet::applyRounding()
{
    // A step reaches only the controls the project rounds; the others get 0. With a step of 15 on
    // the duration, the duration field gets 15 and both period times get 0, and the period's total
    // is rounded in recalculateTotalTime instead. Without a project every step is 0.
    const int roundWhat = m_project ? m_project->roundWhat() : HelpFunctions::RoundNothing;
    const int step = m_project ? m_project->roundTo() : 0;
    const int type = m_project ? m_project->roundType() : HelpFunctions::RoundNearest;
    m_timeTimeCtrl->setRoundTo(roundWhat == HelpFunctions::RoundDuration ? step : 0);
    m_fromTimeCtrl->setRoundTo(roundWhat == HelpFunctions::RoundStartAndEnd ? step : 0);
    m_toTimeCtrl->setRoundTo(roundWhat == HelpFunctions::RoundStartAndEnd ? step : 0);
    for (TimeControl *control : { m_timeTimeCtrl, m_fromTimeCtrl, m_toTimeCtrl })
        control->setRoundType(type);
}

void EntrySheet::setPauseEditorPanel(PauseEditorPanel *panel)
{
    // The sheet owns its panel, so a replaced one is deleted once control returns to the event
    // loop. Pass a new panel, or nullptr to remove the pause table along with its button.
    if (m_pauseEditor)
        m_pauseEditor->deleteLater();
    m_pauseEditor = panel;
    if (!panel) {
        m_timerPauseEditorButton->hide();
        m_pauseEditorBox->hide();
        return;
    }
    panel->setParent(m_pauseEditorBox);
    // Index 0 puts the table above the conflict icon, which buildControls already added to this
    // layout.
    m_pauseEditorLayout->insertWidget(0, panel, 1);
    m_timerPauseEditorButton->show();
    m_pauseEditorBox->setVisible(m_timerPauseEditorButton->isChecked() && m_timerPauseEditorButton->isEnabled());
}

// ---- Control states ----

bool EntrySheet::isPeriodMode() const
{
    return m_periodRadio->isChecked();
}

bool EntrySheet::isRunningTimer() const
{
    // isHidden is used rather than isVisible because a child also counts as not visible while its
    // dialog is closed, and the values may be read after closing. A finished entry hides both
    // buttons, so a hidden Start alone does not mean a running timer.
    return m_startButton->isHidden() && !m_stopButton->isHidden();
}

void EntrySheet::setRow(Row row)
{
    (row == PeriodRow ? m_periodRadio : m_durationRadio)->setChecked(true);
}

void EntrySheet::setTimerButtons(bool startShown, bool startEnabled, bool stopShown)
{
    // These flags also set what isRunningTimer reports: only Start hidden with Stop shown counts
    // as running. Changing them therefore changes what accept checks and what values() returns.
    m_startButton->setVisible(startShown);
    m_startButton->setEnabled(startShown && startEnabled);
    m_stopButton->setVisible(stopShown);
    m_stopButton->setEnabled(stopShown);
}

void EntrySheet::setPeriodEnabled(bool fromEnabled, bool toEnabled)
{
    m_fromDatePicker->setEnabled(fromEnabled);
    m_fromTimeCtrl->setEnabled(fromEnabled);
    m_toDatePicker->setEnabled(toEnabled);
    m_toTimeCtrl->setEnabled(toEnabled);
}

void EntrySheet::setDurationEnabled(bool enabled)
{
    m_dayDatePicker->setEnabled(enabled);
    m_timeTimeCtrl->setEnabled(enabled);
}

void EntrySheet::setPauseButton(bool enabled)
{
    m_timerPauseEditorButton->setEnabled(enabled);
    // Unchecks the button without saving, so opening a duration entry does not overwrite the
    // user's choice to see the pauses.
    if (!enabled && m_timerPauseEditorButton->isChecked())
        hidePauseEditor();
    m_pauseEditorBox->setVisible(m_pauseEditor && enabled && m_timerPauseEditorButton->isChecked());
}

void EntrySheet::setToNow(QDateEdit *day, TimeControl *time)
{
    // The clock is read once for both fields. Two readings around midnight could pair the old day
    // with the new time.
    const QDateTime now = Clock::currentDateTime();
    setDay(day, now.date());
    time->setHourAndMinute(now.time().hour(), now.time().minute());
}

void EntrySheet::roundWithDay(TimeControl *time, QDateEdit *day)
{
    // A time rounded past midnight belongs to the next day; the day field follows, so the moment
    // stays where the rounding put it.
    if (const int days = time->roundTime())
        setDay(day, day->date().addDays(days));
}

void EntrySheet::toggleTimerPauseEditor(bool on)
{
    // After a click the button already has the new state; a call from code still has to set it.
    if (m_timerPauseEditorButton->isChecked() != on) {
        const QSignalBlocker blocker(m_timerPauseEditorButton);
        m_timerPauseEditorButton->setChecked(on);
    }
    m_pauseEditorBox->setVisible(m_pauseEditor && on);
    Settings::setValue(pauseEditorHiddenKey, !on);
}

void EntrySheet::hidePauseEditor()
{
    // Unlike toggleTimerPauseEditor, this leaves the saved setting alone.
    const QSignalBlocker blocker(m_timerPauseEditorButton);
    m_timerPauseEditorButton->setChecked(false);
    m_pauseEditorBox->hide();
}

// ---- Mode switches, Start and Stop ----

void EntrySheet::selectedTime()
{
    setRow(DurationRow);
    setPeriodEnabled(false, false);
    // Showing Start again also ends a timer begun with Start in this sheet, as isRunningTimer then
    // reports false.
    setTimerButtons(true, false, false);
    setDurationEnabled(true);
    m_timerPauseEditorButton->setEnabled(false);
    if (m_timerPauseEditorButton->isChecked())
        toggleTimerPauseEditor(false);
    m_pauseTimeTextField->clear();
    m_totalEntryTimeTextField->clear();
}

void EntrySheet::selectedPeriod()
{
    // The row must be set first, because recalculateTotalTime at the end returns without writing
    // the total unless the period radio is checked.
    setRow(PeriodRow);
    setPeriodEnabled(true, true);
    setTimerButtons(true, true, false);
    setDurationEnabled(false);
    m_pauseTimeTextField->setEnabled(true);
    m_totalEntryTimeTextField->setEnabled(true);
    setPauseButton(true);
    if (m_pauseEditor)
        m_pauseEditor->updateView(true);
    recalculateTotalTime();
}

void EntrySheet::pressedStart()
{
    // Swapping the buttons is what makes this a running timer: values() then marks the entry as
    // working, with time 0 and no end. The To fields are locked and show now only so that a total
    // can be displayed.
    setTimerButtons(false, false, true);
    m_toDatePicker->setEnabled(false);
    m_toTimeCtrl->setEnabled(false);
    setToNow(m_fromDatePicker, m_fromTimeCtrl);
    setToNow(m_toDatePicker, m_toTimeCtrl);
    // If 23:55 rounds up to 0:00, roundTime returns 1 and the day moves on by one. Both ends are
    // rounded alike.
    roundWithDay(m_fromTimeCtrl, m_fromDatePicker);
    roundWithDay(m_toTimeCtrl, m_toDatePicker);
    recalculateTotalTime();
}

void EntrySheet::pressedStop()
{
    // A new entry has no stored timer or pauses to finish, so for it Stop changes only the
    // controls.
    if (m_mode == Mode::Edit && m_entry) {
        m_stoppedEntry = true;
        // The open pause ends now, whatever becomes of the sheet: the pause did end here.
        if (m_entry->isPaused())
            m_collection->resumeEntry(m_entry);
        // Comes after resumeEntry so that the table is refreshed with the pause already ended.
        if (m_pauseEditor)
            m_pauseEditor->updateView(true);
    }
    // With both buttons hidden the period counts as finished: accept checks its order again and
    // values() writes an end. The To fields open up so the user can still correct the stop time.
    setTimerButtons(false, false, false);
    m_toDatePicker->setEnabled(true);
    m_toTimeCtrl->setEnabled(true);
    setToNow(m_toDatePicker, m_toTimeCtrl);
    roundWithDay(m_toTimeCtrl, m_toDatePicker);
    recalculateTotalTime();
}

// ---- Totals and consistency ----

QDateTime EntrySheet::fromMoment() const
{
    return HelpFunctions::makeDate(m_fromDatePicker->date(), m_fromTimeCtrl->hourAndMinute());
}

QDateTime EntrySheet::toMoment() const
{
    return HelpFunctions::makeDate(m_toDatePicker->date(), m_toTimeCtrl->hourAndMinute());
}

int EntrySheet::recalculateTotalTime()
{
    if (!isPeriodMode())
        return 0;
    const QDateTime from = fromMoment();
    const QDateTime to = toMoment();
    // Stays negative when To lies before From, or when the pauses exceed the period; the time
    // handlers rely on that sign.
    int minutes = HelpFunctions::minutesBetween(from, to);
    if (m_mode == Mode::Edit && m_entry)
        minutes -= m_entry->isWorking() ? m_entry->pauseTimeWithPeriod(from, to) : m_entry->pauseTime();
    // Rounding comes after the pauses are taken off. From 9:00 to 17:00 is 480 minutes; less 50
    // minutes of pauses it is 430, and rounding to the nearest 15 gives 435. Rounding first would
    // give 480 - 50 = 430.
    if (m_project && m_project->roundWhat() == HelpFunctions::RoundDuration)
        minutes = HelpFunctions::roundDuration(minutes, m_project->roundType(), m_project->roundTo());
    m_totalEntryTimeTextField->setText(HelpFunctions::makeStringFromMinutes(minutes));
    if (m_mode == Mode::Edit && m_entry)
        m_pauseTimeTextField->setText(m_entry->formattedPauseDuration());
    return minutes;
}

void EntrySheet::takeOtherTimeWhenNegative(TimeControl *changed, const TimeControl *other)
{
    if (recalculateTotalTime() >= 0)
        return;
    SheetSupport::beep();
    // Only the time is copied, not the day. If From is set to 18:00 with To at 17:00 on the same
    // day, the total is -60, so From becomes 17:00 and the total, without pauses, 0.
    changed->setTime(other->time());
    recalculateTotalTime();
}

void EntrySheet::changedFrom()
{
    takeOtherTimeWhenNegative(m_fromTimeCtrl, m_toTimeCtrl);
}

void EntrySheet::changedTo()
{
    takeOtherTimeWhenNegative(m_toTimeCtrl, m_fromTimeCtrl);
}

void EntrySheet::changedAnyTimeControl(TimeControl *control)
{
    if (!isPeriodMode())
        return;
    if (control == m_fromTimeCtrl)
        takeOtherTimeWhenNegative(m_fromTimeCtrl, m_toTimeCtrl);
    else if (control == m_toTimeCtrl)
        takeOtherTimeWhenNegative(m_toTimeCtrl, m_fromTimeCtrl);
}

void EntrySheet::changedPeriodFromDate()
{
    // A From day of the 12th against a To day of the 10th goes back to the 10th and also takes the
    // To time, leaving an empty period. On equal days a later From time is not corrected here; the
    // total turns negative and accept refuses the period.
    if (m_fromDatePicker->date() > m_toDatePicker->date()) {
        SheetSupport::beep();
        setDay(m_fromDatePicker, m_toDatePicker->date());
        m_fromTimeCtrl->setTime(m_toTimeCtrl->time());
    }
    recalculateTotalTime();
}

void EntrySheet::changedPeriodToDate()
{
    if (m_toDatePicker->date() < m_fromDatePicker->date()) {
        SheetSupport::beep();
        setDay(m_toDatePicker, m_fromDatePicker->date());
        m_toTimeCtrl->setTime(m_fromTimeCtrl->time());
    }
    recalculateTotalTime();
}

// ---- Accept, cancel and the values ----

void EntrySheet::accept()
{
    // An invalid pause date keeps the sheet open with the cell still in editing, so the user can
    // correct it. This has to be asked before endEditing closes the cell.
    if (m_pauseEditor && m_pauseEditor->isEditing() && !m_pauseEditor->isEditedDateValid()) {
        SheetSupport::beep();
        return;
    }
    if (m_pauseEditor)
        m_pauseEditor->endEditing();
    // Checked after endEditing, so no pause edit is still open when overlaps are looked for.
    if (m_pauseEditor && m_pauseEditor->hasConflicts()) {
        AlertPresenter::critical(this, tr("Conflicts in pause entries."), tr("There are overlapping pause entries."));
        return;
    }
    // Checked here rather than after the sheet closed, so the typed period is not thrown away.
    if (isPeriodMode() && !isRunningTimer() && toMoment() < fromMoment()) {
        // Equal times pass, giving a period of 0 minutes. A running timer skips the check because
        // its To fields are not an end the user entered.
        AlertPresenter::critical(this, tr("Date range error."), tr("The 'to' time must be after the 'from' time."));
        return;
    }
    // Finishes the tag field before the dialog closes, since values() takes the tags from it.
    m_timerTokenField->finishEditing();
    m_commentTextBox->setFocus();
    QDialog::accept();
}

void EntrySheet::reject()
{
    // Escape in a QDialog calls reject, so the first Escape only leaves the pause cell being
    // edited and a second one closes the sheet.
    if (m_pauseEditor && m_pauseEditor->isEditing()) {
        m_pauseEditor->endEditing();
        m_pauseEditor->updateView(true);
        m_pauseEditor->setFocus();
        return;
    }
    QDialog::reject();
}

std::unique_ptr<Entry> EntrySheet::values() const
{
    // A free-standing entry owned by the caller; the edited entry and the project are not changed.
    auto values = std::make_unique<Entry>();
    if (!isPeriodMode()) {
        values->setHasPeriod(false);
        // A kept duration wins over the field, so an entry of 1500 minutes that was never changed
        // comes back as 1500.
        values->setTime(
            m_unshownDuration.value_or(HelpFunctions::calculateDurationFromTime(m_timeTimeCtrl->hourAndMinute())));
        values->setDate(HelpFunctions::makeDayString(m_dayDatePicker->date()));
    } else {
        values->setHasPeriod(true);
        values->setFromTime(HelpFunctions::makeTimeString(m_fromTimeCtrl->time()));
        values->setFromDate(HelpFunctions::makeDayString(m_fromDatePicker->date()));
        if (isRunningTimer()) {
            // A running entry gets no end time or day.
            values->setIsWorking(true);
            values->setTime(0);
        } else {
            const QDateTime from = fromMoment();
            const QDateTime to = toMoment();
            if (to < from)
                return nullptr;
            values->setIsWorking(false);
            // This is the full length without pauses or duration rounding, unlike the total field:
            // 9:00 to 17:00 is stored as 480 even when pauses make the displayed total smaller.
            values->setTime(HelpFunctions::minutesBetween(from, to));
            values->setToTime(HelpFunctions::makeTimeString(m_toTimeCtrl->time()));
            values->setToDate(HelpFunctions::makeDayString(m_toDatePicker->date()));
        }
    }
    values->setComment(m_commentTextBox->toPlainText());
    values->setTags(m_timerTokenField->tags());
    return values;
}
