#pragma once

#include <QStyledItemDelegate>

// Draws the cells of the project list: text colours (selected, paused, running duration in red,
// faded when filtered out), slanted flat-fee text, the attachment mark of the day column, the
// state column's three-state check box and the action column's three segments.
class ProjectListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ProjectListDelegate(QObject *parent = nullptr);

    // The images of the action column's segments for a row: empty for a row without segments.
    static QStringList segmentImages(const QModelIndex &index);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Check boxes and segments are handled by the view, which sends them to the commands.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    // The text colour of a cell as the rules say, from the palette of the option.
    static QColor textColor(const QStyleOptionViewItem &option, const QModelIndex &index);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    void paintSegments(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintCheckBox(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
};
