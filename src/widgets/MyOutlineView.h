#pragma once

#include <QColor>
#include <QTreeView>

class QMenu;

// The project list: projects at the top level, their entries below. It draws the row backgrounds
// (project and unfinished-entry colours as gradients), keeps the day column first, turns clicks on
// the action and state columns into commands, chooses the context menu and offers the clipboard
// commands of the selected entry.
class MyOutlineView : public QTreeView
{
    Q_OBJECT

public:
    explicit MyOutlineView(QWidget *parent = nullptr);

    QColor projectColor() const { return projectColor_; }
    void setProjectColor(const QColor &color);
    QColor unfinishedEntryColor() const { return unfinishedEntryColor_; }
    void setUnfinishedEntryColor(const QColor &color);
    bool gridLines() const { return gridLines_; }
    void setGridLines(bool on);

    void setContextMenus(QMenu *projectMenu, QMenu *entryMenu, QMenu *defaultMenu);

    // The column with that identifier ("Day_Col", "Action_Col", ...), -1 when the model has none.
    int columnOf(const QString &identifier) const;
    // The index of the selected row in column 0; invalid when no row is selected.
    QModelIndex selectedRow() const;
    void selectRow(const QModelIndex &index);

    // The gradient every coloured row is painted with: the colour at the top, darkened below.
    static void paintRowGradient(QPainter *painter, const QRect &rect, const QColor &color);

    void setModel(QAbstractItemModel *model) override;

signals:
    // A click on a segment (0, 1 or 2; -1 outside them) of the action column of a row, which is
    // selected first.
    void actionSegmentClicked(const QModelIndex &row, int segment);
    // A click on the check box of the state column.
    void stateClicked(const QModelIndex &row);

public slots:
    void cut();
    void copy();
    void paste();

protected:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void keepDayColumnFirst(int logicalIndex, int oldVisualIndex, int newVisualIndex);
    QColor rowBackground(const QModelIndex &index, bool selected) const;

    QColor projectColor_;
    QColor unfinishedEntryColor_;
    bool gridLines_ = true;
    QMenu *projectMenu_ = nullptr;
    QMenu *entryMenu_ = nullptr;
    QMenu *defaultMenu_ = nullptr;
    QPersistentModelIndex pressedIndex_;
    bool pressedOnControl_ = false;
};
