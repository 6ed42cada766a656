/*
 * A tree view that paints its own row backgrounds and grid, and turns mouse, menu and clipboard
 * input into selection changes, signals and calls on the model. The commands work on the selected
 * row, so a press on a control or a context menu selects its row first. A click on a control spans
 * two events: the press remembers the cell and the release emits the signal if it is still over
 * that cell. Special columns are found by identifier, which keeps the code independent of their
 * numbers.
 */
#include "MyOutlineView.h"

#include "ActionSegments.h"
#include "ProjectListDelegate.h"
#include "collection/ProjectListModel.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace {

// How much darker the bottom of a coloured row is than its top.
constexpr qreal shadowLevel = 0.175;

// Gives null when there is no model or it is of another class, so callers have to check the
// result.
ProjectListModel *listModel(const QAbstractItemModel *model)
{
    return qobject_cast<ProjectListModel *>(const_cast<QAbstractItemModel *>(model));
}

} // namespace

MyOutlineView::MyOutlineView(QWidget *parent)
    : QTreeView(parent)
{
    setItemDelegate(new ProjectListDelegate(this));
    // The view measures one row and applies its height to all, which holds as long as the delegate
    // gives every row the same height.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setAnimated(false);
    // A double click opens the row's sheet; the arrow expands a project.
    setExpandsOnDoubleClick(false);
    setIndentation(18);
    header()->setSectionsMovable(true);
    header()->setStretchLastSection(true);
    header()->setSectionsClickable(true);
    header()->setHighlightSections(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(header(), &QHeaderView::sectionMoved, this, &MyOutlineView::keepDayColumnFirst);
}

// The base class goes first, since the header has no sections to size until it knows the model.
void MyOutlineView::setModel(QAbstractItemModel *model)
{
    QTreeView::setModel(model);
    if (!model)
        return;
    // This call sets the mode of every section, so it has to come before the two fixed columns are
    // set.
    header()->setSectionResizeMode(QHeaderView::Interactive);
    const int action = columnOf(QStringLiteral("Action_Col"));
    const int state = columnOf(QStringLiteral("State_Col"));
    if (action >= 0) {
        header()->setSectionResizeMode(action, QHeaderView::Fixed);
        // Three segments of 30 pixels plus 6 make 96, enough for the whole control.
        header()->resizeSection(action, ActionSegments::cellWidth);
    }
    if (state >= 0) {
        header()->setSectionResizeMode(state, QHeaderView::Fixed);
        header()->resizeSection(state, 50);
    }
}

// The model is told as well because rowBackground takes row colours from the model, not from this
// field. A model set later does not receive the colour from here.
void MyOutlineView::setProjectColor(const QColor &color)
{
    projectColor_ = color;
    if (ProjectListModel *m = listModel(model()))
        m->setProjectColor(color);
    viewport()->update();
}

void MyOutlineView::setUnfinishedEntryColor(const QColor &color)
{
    unfinishedEntryColor_ = color;
    if (ProjectListModel *m = listModel(model()))
        m->setUnfinishedEntryColor(color);
    viewport()->update();
}

void MyOutlineView::setGridLines(bool on)
{
    gridLines_ = on;
    viewport()->update();
}

// Only the pointers are stored, so the menus must stay alive while the view can show them. Null is
// allowed and means that no menu opens.
void MyOutlineView::setContextMenus(QMenu *projectMenu, QMenu *entryMenu, QMenu *defaultMenu)
{
    projectMenu_ = projectMenu;
    entryMenu_ = entryMenu;
    defaultMenu_ = defaultMenu;
}

int MyOutlineView::columnOf(const QString &identifier) const
{
    const QAbstractItemModel *m = model();
    if (!m)
        return -1;
    for (int column = 0; column < m->columnCount(); ++column) {
        if (m->headerData(column, Qt::Horizontal, ProjectListModel::ColumnIdentifierRole).toString() == identifier)
            return column;
    }
    return -1;
}

QModelIndex MyOutlineView::selectedRow() const
{
    if (!selectionModel())
        return {};
    const QModelIndexList rows = selectionModel()->selectedRows(0);
    // Single selection mode allows one row at most, so the first is the only one.
    return rows.isEmpty() ? QModelIndex() : rows.first();
}

void MyOutlineView::selectRow(const QModelIndex &index)
{
    if (!selectionModel())
        return;
    if (!index.isValid()) {
        selectionModel()->clearSelection();
        return;
    }
    // Column 0 is used whichever cell was given, matching what selectedRow returns. The current
    // index moves along with the selection, so keyboard navigation continues from this row.
    const QModelIndex first = index.siblingAtColumn(0);
    selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(first);
}

// ---- Drawing ----

void MyOutlineView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // The tree view finds the rectangle of a changed row by a linear search of the shown rows, and
    // for a range it does so row by row: after a command that touches every entry of an expanded
    // project with years of entries, that takes seconds. The cells are not edited in place and all
    // rows have the same height, so redrawing what is shown (once per turn of the event loop) is
    // all that changed values need. Assistive technology still hears of every change.
    if (QAccessible::isActive()) {
        QTreeView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    viewport()->update();
}

// Each colour channel falls to 1 - 0.175 = 0.825 of its value at the bottom, so a red of 200 ends
// at 165. Alpha is unchanged, which keeps a translucent colour equally translucent all the way
// down.
void MyOutlineView::paintRowGradient(QPainter *painter, const QRect &rect, const QColor &color)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, color);
    QColor shadow = color;
    shadow.setRgbF(color.redF() * (1 - shadowLevel), color.greenF() * (1 - shadowLevel),
        color.blueF() * (1 - shadowLevel), color.alphaF());
    gradient.setColorAt(1, shadow);
    painter->fillRect(rect, gradient);
}

// The selection colour takes precedence over the row's own. A model without a colour for the row
// leads to an invalid QColor, for which drawRow paints no gradient.
QColor MyOutlineView::rowBackground(const QModelIndex &index, bool selected) const
{
    if (selected)
        return palette().color(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
    return index.data(ProjectListModel::RowColorRole).value<QColor>();
}

void MyOutlineView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    const QColor color = rowBackground(index, selected);
    QStyleOptionViewItem opt = option;
    // Spans the viewport rather than the columns, so the background also covers the indentation
    // and does not shift when the view is scrolled sideways.
    const QRect row(0, option.rect.top(), viewport()->width(), option.rect.height());
    if (color.isValid() && color.alpha() > 0) {
        paintRowGradient(painter, row, color);
        // The style must not cover the gradient with its own row colours.
        opt.palette.setBrush(QPalette::AlternateBase, Qt::transparent);
        opt.palette.setBrush(QPalette::Base, Qt::transparent);
    }
    // Done for uncoloured rows too: the selection is already part of the gradient, and the style
    // would otherwise paint its highlight over it.
    opt.palette.setBrush(QPalette::Highlight, Qt::transparent);
    QTreeView::drawRow(painter, opt, index);

    // The grid comes after the base class has drawn the cells, so that its lines lie on top of
    // them.
    if (!gridLines_)
        return;
    painter->save();
    QColor line = palette().color(QPalette::Mid);
    line.setAlpha(90);
    painter->setPen(line);
    painter->drawLine(row.left(), row.bottom(), row.right(), row.bottom());
    const QHeaderView *h = header();
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        if (h->isSectionHidden(logical))
            continue;
        // The last pixel inside the section: one that starts at 100 and is 50 wide gets its line
        // at 149.
        const int x = h->sectionViewportPosition(logical) + h->sectionSize(logical) - 1;
        painter->drawLine(x, row.top(), x, row.bottom());
    }
    painter->restore();
}

// ---- Columns ----

void MyOutlineView::keepDayColumnFirst(int, int, int)
{
    const int day = columnOf(QStringLiteral("Day_Col"));
    if (day < 0)
        return;
    const int visual = header()->visualIndex(day);
    // The correcting move emits sectionMoved again, but then the column is at 0 and the chain ends
    // here.
    if (visual != 0) {
        // Moving back from inside the moved signal is safe: the header has finished its own move.
        QMetaObject::invokeMethod(
            this,
            [this, day] {
                // The position is read again because the header may have changed before this
                // queued call runs. It is -1 if the section no longer exists, which the test below
                // also excludes.
                const int now = header()->visualIndex(day);
                if (now > 0)
                    header()->moveSection(now, 0);
            },
            Qt::QueuedConnection);
    }
}

// ---- Mouse ----

void MyOutlineView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Reset on each press, so a control press whose release never arrived cannot turn a later
    // release into a click.
    pressedOnControl_ = false;
    if (event->button() == Qt::LeftButton && index.isValid()) {
        const int column = index.column();
        if (column == columnOf(QStringLiteral("Action_Col")) || column == columnOf(QStringLiteral("State_Col"))) {
            // The controls act on the row they belong to, which becomes the selected row.
            selectRow(index);
            // The index is persistent and follows its row if the model moves rows before the
            // button is released. The base class sees neither this press nor its release.
            pressedIndex_ = index;
            pressedOnControl_ = true;
            event->accept();
            return;
        }
    }
    QTreeView::mousePressEvent(event);
}

void MyOutlineView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!pressedOnControl_) {
        QTreeView::mouseReleaseEvent(event);
        return;
    }
    pressedOnControl_ = false;
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // The comparison includes the column, so pressing one control and releasing over another, or
    // over another row, cancels the click.
    if (!index.isValid() || index != pressedIndex_)
        return;
    if (index.column() == columnOf(QStringLiteral("Action_Col"))) {
        // With the cell's left edge at 10, a release at x = 65 gives (65 - 10) / 30 = 1, the
        // middle segment. The 6 spare pixels at the right give -1, which receivers have to expect.
        emit actionSegmentClicked(index.siblingAtColumn(0), ActionSegments::segmentAt(visualRect(index), pos.x()));
    } else if (index.data(Qt::CheckStateRole).isValid()) {
        emit stateClicked(index.siblingAtColumn(0));
    }
    event->accept();
}

void MyOutlineView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    QMenu *menu = defaultMenu_;
    if (!index.isValid()) {
        if (selectionModel())
            selectionModel()->clearSelection();
    } else {
        // Selecting before the menu opens makes its commands apply to the row under the pointer.
        selectRow(index);
        const bool project = index.data(ProjectListModel::ItemKindRole).toInt() == ProjectListModel::ProjectItem;
        menu = project ? projectMenu_ : entryMenu_;
    }
    if (menu)
        menu->popup(event->globalPos());
    event->accept();
}

// ---- Clipboard ----

void MyOutlineView::copy()
{
    ProjectListModel *m = listModel(model());
    std::unique_ptr<QMimeData> data = m ? m->copy(selectedRow()) : nullptr;
    if (!data) {
        QApplication::beep();
        return;
    }
    // The clipboard takes ownership of the data, hence the release.
    QGuiApplication::clipboard()->setMimeData(data.release());
}

void MyOutlineView::cut()
{
    ProjectListModel *m = listModel(model());
    const QModelIndex selected = selectedRow();
    if (!m || !selected.isValid()) {
        QApplication::beep();
        return;
    }
    // Row and parent are noted before the cut, because the selected index is no longer valid once
    // its row is removed.
    const int row = selected.row();
    const QPersistentModelIndex parent = selected.parent();
    std::unique_ptr<QMimeData> data = m->cut(selected);
    if (!data) {
        QApplication::beep();
        return;
    }
    QGuiApplication::clipboard()->setMimeData(data.release());
    // The row that took the cut entry's place is selected, so repeated cuts work down the list.
    const int rows = m->rowCount(parent);
    // After cutting row 4 of five, four remain and min(4, 3) selects row 3, the new last one. When
    // nothing is left, the parent is selected.
    if (rows > 0)
        selectRow(m->index(qMin(row, rows - 1), 0, parent));
    else
        selectRow(parent);
}

void MyOutlineView::paste()
{
    ProjectListModel *m = listModel(model());
    const QModelIndex selected = selectedRow();
    if (!m || !selected.isValid())
        return;
    // Pasting may insert rows above the selected one; the persistent index moves with it, so the
    // same row is selected afterwards.
    const QPersistentModelIndex keep(selected);
    m->paste(selected, QGuiApplication::clipboard()->mimeData());
    if (keep.isValid())
        selectRow(keep);
}
