#pragma once

#include <QRect>

// The action column's cell: three equal segments side by side from the cell's left edge. A click
// is assigned to a segment by its distance from that edge; anything past the third segment, or
// left of the cell, is no segment at all (-1).
class ActionSegments
{
public:
    static constexpr int count = 3;
    static constexpr int segmentWidth = 30;
    static constexpr int cellWidth = count * segmentWidth + 6;

    static int segmentAt(const QRect &cell, int x)
    {
        if (x < cell.left())
            return -1;
        const int segment = (x - cell.left()) / segmentWidth;
        return segment < count ? segment : -1;
    }

    static QRect segmentRect(const QRect &cell, int segment)
    {
        return { cell.left() + segment * segmentWidth, cell.top(), segmentWidth, cell.height() };
    }
};
