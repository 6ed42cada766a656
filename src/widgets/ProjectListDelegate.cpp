/*
 * Decides how the cells of the project list look and how large they are. paint() draws the action
 * and state columns itself and leaves the others to the base class, which picks up fonts, colours
 * and icons from initStyleOption. Everything is derived from the model's roles on each call, so
 * the delegate holds no state to keep in step with the model. Backgrounds and clicks belong to the
 * view: the highlight is made transparent here and editorEvent declines all events.
 */
#include "ProjectListDelegate.h"

#include "ActionSegments.h"
#include "Icons.h"
#include "collection/ProjectListModel.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace {

// Factor for the text of filtered-out rows; their check box uses twice this value.
constexpr qreal fadedOpacity = 0.2;
constexpr int iconSize = 16;
constexpr int minimumRowHeight = 24;

int modelColumn(const QModelIndex &index)
{
    return index.column();
}

} // namespace

ProjectListDelegate::ProjectListDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

// The images are listed from left to right, and their positions are the segment numbers that the
// view reports for clicks. The list holds either three names or none, and none means that the cell
// stays empty.
QStringList ProjectListDelegate::segmentImages(const QModelIndex &index)
{
    const int kind = index.data(ProjectListModel::ItemKindRole).toInt();
    if (kind == ProjectListModel::ProjectItem)
        return { QStringLiteral("btn_clock"), QStringLiteral("btn_play"), QStringLiteral("btn_pause") };
    // Only a timer entry being worked on has buttons. While paused, its pause image is the "_dis"
    // one; otherwise its play image is.
    if (kind == ProjectListModel::TimerEntryItem && index.data(ProjectListModel::WorkingRole).toBool()) {
        if (index.data(ProjectListModel::PausedRole).toBool())
            return { QStringLiteral("btn_play"), QStringLiteral("btn_pause_dis"), QStringLiteral("btn_stop") };
        return { QStringLiteral("btn_play_dis"), QStringLiteral("btn_pause"), QStringLiteral("btn_stop") };
    }
    return {};
}

QColor ProjectListDelegate::textColor(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const bool selected = option.state & QStyle::State_Selected;
    QColor color = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    if (index.data(ProjectListModel::PausedRole).toBool())
        color = option.palette.color(QPalette::Disabled, QPalette::Text);
    // A lighter red on the selection colour, where plain red would hardly read.
    if (modelColumn(index) == ProjectListModel::DurationColumn && index.data(ProjectListModel::RunningRole).toBool())
        color = selected ? QColor(255, 168, 168) : QColor(Qt::red);
    if (index.data(ProjectListModel::FilteredOutRole).toBool())
        color.setAlphaF(color.alphaF() * fadedOpacity);
    return color;
}

void ProjectListDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The colours follow the rules here, from the view's palette, not from the model's foreground.
    const QColor color = textColor(*option, index);
    // Must follow textColor, because the base class can write the model's foreground into the
    // palette that textColor reads.
    QStyledItemDelegate::initStyleOption(option, index);
    // The view paints the row backgrounds and the selection itself.
    option->backgroundBrush = Qt::NoBrush;
    option->palette.setBrush(QPalette::Highlight, Qt::transparent);
    option->palette.setColor(QPalette::Text, color);
    // Both text roles get the same colour, so it makes no difference which one the style picks for
    // a selected cell.
    option->palette.setColor(QPalette::HighlightedText, color);
    if (index.data(ProjectListModel::FlatFeeRole).toBool()) {
        option->font.setStyle(QFont::StyleOblique);
        // The metrics do not follow the font by themselves, and sizeHint takes the row height from
        // them.
        option->fontMetrics = QFontMetrics(option->font);
    }
    // Every row is one line high; a description of several lines is shown joined. (The base class
    // has turned the line breaks into line separators already.)
    if (option->text.contains(QChar::LineSeparator) || option->text.contains(QLatin1Char('\n')))
        option->text = option->text.simplified();
    if (modelColumn(index) == ProjectListModel::DurationColumn)
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    if (modelColumn(index) == ProjectListModel::DayColumn) {
        // Every row keeps room for the attachment mark, so the texts line up.
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = { iconSize, iconSize };
        option->icon = index.data(ProjectListModel::HasAttachmentsRole).toBool()
            ? Icons::themed(QStringLiteral("mail-attachment"), QStringLiteral("clip"))
            : QIcon();
        // Covers rows without attachments as well as an icon found neither in the theme nor in the
        // resources.
        if (option->icon.isNull()) {
            QPixmap blank(iconSize, iconSize);
            blank.fill(Qt::transparent);
            option->icon = QIcon(blank);
        }
    }
}

void ProjectListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The first two cases bypass the base class, so no text or style background is drawn in those
    // columns.
    switch (modelColumn(index)) {
    case ProjectListModel::ActionColumn:
        paintSegments(painter, option, index);
        return;
    case ProjectListModel::StateColumn:
        paintCheckBox(painter, option, index);
        return;
    default:
        QStyledItemDelegate::paint(painter, option, index);
    }
}

void ProjectListDelegate::paintSegments(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QStringList images = segmentImages(index);
    if (images.isEmpty())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect cell = option.rect;
    // The half-pixel offsets put the one-pixel outline on pixel centres, which keeps it sharp
    // under antialiasing. For a cell at 0, 0 with height 24 the frame runs from 0.5 to 89.5 across
    // and from 3.5 to 20.5 down.
    const QRectF frame(cell.left() + 0.5, cell.top() + 3.5, ActionSegments::count * ActionSegments::segmentWidth - 1.0,
        cell.height() - 7.0);
    QLinearGradient fill(frame.topLeft(), frame.bottomLeft());
    const QColor base = option.palette.color(QPalette::Button);
    fill.setColorAt(0, base.lighter(108));
    fill.setColorAt(1, base.darker(104));
    QPainterPath outline;
    outline.addRoundedRect(frame, 4, 4);
    painter->fillPath(outline, fill);
    const QColor line = option.palette.color(QPalette::Mid);
    painter->setPen(QPen(line, 1));
    painter->drawPath(outline);
    for (int segment = 1; segment < ActionSegments::count; ++segment) {
        // For a cell starting at 0 the first line is at 0.5 + 30 - 0.5 = 30, exactly where
        // segmentRect begins the second segment.
        const qreal x = frame.left() + segment * ActionSegments::segmentWidth - 0.5;
        painter->drawLine(QPointF(x, frame.top() + 1), QPointF(x, frame.bottom() - 1));
    }
    for (int segment = 0; segment < images.size(); ++segment) {
        const QRect rect = ActionSegments::segmentRect(cell, segment);
        // QRect::center() rounds down for even sizes, which the + 1 makes up for: a segment from 0
        // to 29 has its centre at 14, so the icon covers 7 to 22 with 7 pixels free on both sides.
        const QRect iconRect(
            rect.center().x() - iconSize / 2 + 1, rect.center().y() - iconSize / 2 + 1, iconSize, iconSize);
        Icons::named(images.at(segment)).paint(painter, iconRect);
    }
    painter->restore();
}

void ProjectListDelegate::paintCheckBox(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Rows without a check state show no box, and the view's mouseReleaseEvent ignores clicks on
    // them by the same test.
    const QVariant state = index.data(Qt::CheckStateRole);
    if (!state.isValid())
        return;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    QStyleOptionButton box;
    box.initFrom(widget);
    // Replaces the state taken over from the widget, so focus or hovering on the whole view does
    // not show in each box.
    box.state = QStyle::State_Enabled;
    switch (state.value<Qt::CheckState>()) {
    case Qt::Checked:
        box.state |= QStyle::State_On;
        break;
    case Qt::PartiallyChecked:
        box.state |= QStyle::State_NoChange;
        break;
    default:
        box.state |= QStyle::State_Off;
    }
    const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth, &box, widget),
        style->pixelMetric(QStyle::PM_IndicatorHeight, &box, widget));
    box.rect = QStyle::alignedRect(option.direction, Qt::AlignCenter, size, option.rect);
    painter->save();
    // 0.2 * 2 = 0.4, so the box fades less than the text.
    if (index.data(ProjectListModel::FilteredOutRole).toBool())
        painter->setOpacity(fadedOpacity * 2);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
    painter->restore();
}

QSize ProjectListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    // The option is completed first so that the metrics are those of the font really drawn,
    // including the oblique one.
    initStyleOption(&opt, index);
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The height depends on the font alone, never on the text: a font 15 high gives 23, raised to
    // 24, and one 20 high gives 28.
    size.setHeight(qMax(opt.fontMetrics.height() + 8, minimumRowHeight));
    if (modelColumn(index) == ProjectListModel::ActionColumn)
        size.setWidth(ActionSegments::cellWidth);
    return size;
}

// Keeps the base class from toggling the check state in the model on a click; the view emits
// stateClicked instead.
bool ProjectListDelegate::editorEvent(QEvent *, QAbstractItemModel *, const QStyleOptionViewItem &, const QModelIndex &)
{
    return false;
}
