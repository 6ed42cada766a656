/*
 * Converts a rich-text document into RTF made of plain ASCII bytes. Writer walks from the root
 * frame down through tables, blocks and fragments and appends to one body buffer. Fonts and
 * colours are entered in lists when first met, and the body refers to them by position, so entries
 * must keep their places. The header with both tables can be put together only after the walk,
 * when the lists are complete. Document lengths are in pixels and leave as twips, while font sizes
 * leave as half-points.
 */
#include "RtfWriter.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <cmath>

namespace {

// At 96 dots per inch one CSS pixel is 15 twips.
constexpr int twipsPerPixel = 15;
// The text width of a letter page with one-inch margins; tables without fixed widths share it.
constexpr int textWidthTwips = 9360;

// The Windows-1252 byte for a character, or 0 when it has none.
unsigned char cp1252Byte(char16_t c)
{
    // In these two ranges the code page agrees with Unicode, so the character's number is the
    // byte.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    // Entry i belongs to byte 0x80 + i: U+2019 stands at index 18 and gives 0x92. A 0 marks a byte
    // without a character; it cannot match, since a zero character has already returned above.
    static constexpr char16_t high[32] = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
        0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
        0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };
    for (int i = 0; i < 32; ++i) {
        if (high[i] == c)
            return static_cast<unsigned char>(0x80 + i);
    }
    return 0;
}

// Makes text fit for any place in the RTF: body, font names and link addresses all pass through
// here. It works on UTF-16 units, not whole characters.
QByteArray escapeText(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() + 16);
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        switch (c) {
        case u'\\':
            out += "\\\\";
            continue;
        case u'{':
            out += "\\{";
            continue;
        case u'}':
            out += "\\}";
            continue;
        case u'\t':
            // The space ends the control word and is swallowed by the reader; without it "\tab"
            // before "le" would read as the unknown word "\table".
            out += "\\tab ";
            continue;
        case QChar::LineSeparator:
        case u'\n':
            out += "\\line ";
            continue;
        case QChar::Nbsp:
            out += "\\~";
            continue;
        // The placeholder that stands for a picture in the text; writeImage() writes the pictures
        // themselves.
        case QChar::ObjectReplacementCharacter:
            continue;
        default:
            break;
        }
        if (c >= 0x20 && c < 0x80) {
            out += char(c);
            continue;
        }
        // Other control characters have no place in RTF text and are dropped.
        if (c < 0x20)
            continue;
        // RTF reads \u as a signed 16-bit number; surrogate halves are written one by one.
        out += "\\u" + QByteArray::number(int(static_cast<int16_t>(c)));
        const unsigned char fallback = cp1252Byte(c);
        if (fallback >= 0x80)
            out += "\\'" + QByteArray::number(fallback, 16).rightJustified(2, '0');
        else
            out += fallback ? char(fallback) : '?';
    }
    return out;
}

class Writer
{
public:
    explicit Writer(const QTextDocument &document)
        : m_document(document)
    {
        m_colors.append(QColor()); // index 0: the reader's automatic colour
        // pointSizeF() is negative for a font set in pixels; 12 points serve then.
        m_defaultPointSize = document.defaultFont().pointSizeF() > 0 ? document.defaultFont().pointSizeF() : 12.0;
        // Registered before anything else so that the document's font gets index 0, the one \deff0
        // names.
        fontIndex(document.defaultFont().family());
    }

    QByteArray run()
    {
        // Has to run before the header is built, because the walk fills the font and colour lists.
        writeFrame(m_document.rootFrame());
        QByteArray head = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\n{\\fonttbl";
        for (qsizetype i = 0; i < m_fonts.size(); ++i)
            head += "{\\f" + QByteArray::number(i) + "\\fnil " + escapeText(m_fonts.at(i)) + ";}";
        head += "}\n{\\colortbl;";
        // Starts at 1 because the lone ";" after \colortbl already is entry 0.
        for (qsizetype i = 1; i < m_colors.size(); ++i) {
            const QColor &c = m_colors.at(i);
            head += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue"
                + QByteArray::number(c.blue()) + ";";
        }
        head += "}\n";
        return head + m_body + "}\n";
    }

private:
    int fontIndex(const QString &family)
    {
        // An empty name would leave a font table entry without a font.
        const QString name = family.isEmpty() ? QStringLiteral("Helvetica") : family;
        const qsizetype index = m_fonts.indexOf(name);
        if (index >= 0)
            return int(index);
        m_fonts.append(name);
        return int(m_fonts.size() - 1);
    }

    int colorIndex(const QColor &color)
    {
        const QColor opaque = color.toRgb();
        // Skips entry 0: an invalid QColor has the rgb() of black, so black text would otherwise
        // get the automatic colour. rgb() leaves out transparency, so colours differing only in
        // that share an entry.
        for (qsizetype i = 1; i < m_colors.size(); ++i) {
            if (m_colors.at(i).rgb() == opaque.rgb())
                return int(i);
        }
        m_colors.append(opaque);
        return int(m_colors.size() - 1);
    }

    // Tables get their own layout; other child frames are walked as if their blocks stood in the
    // parent, without borders or margins of the frame.
    void writeFrame(const QTextFrame *frame)
    {
        for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
            if (const QTextFrame *child = it.currentFrame()) {
                if (const auto *table = qobject_cast<const QTextTable *>(child))
                    writeTable(table);
                else
                    writeFrame(child);
            } else {
                writeBlock(it.currentBlock(), false);
                // The paragraph is closed here and not in writeBlock(), because inside a table
                // cell the last one must end with \cell instead.
                m_body += "\\par\n";
            }
        }
    }

    void writeParagraphFormat(const QTextBlockFormat &format, bool inTable)
    {
        // Resets paragraph and character settings, so nothing carries over from the paragraph
        // before and zero values below can be left out.
        m_body += "\\pard\\plain";
        if (inTable)
            m_body += "\\intbl";
        const Qt::Alignment horizontal = format.alignment() & Qt::AlignHorizontal_Mask;
        if (horizontal & Qt::AlignHCenter)
            m_body += "\\qc";
        else if (horizontal & Qt::AlignRight)
            m_body += "\\qr";
        else if (horizontal & Qt::AlignJustify)
            m_body += "\\qj";
        const auto twips = [](qreal pixels) { return QByteArray::number(qRound(pixels * twipsPerPixel)); };
        // One indent level counts as 40 pixels: a list item at level 1 without a margin gets 40 *
        // 15 = 600 twips.
        const qreal left = format.leftMargin() + format.indent() * 40.0;
        if (left > 0)
            m_body += "\\li" + twips(left);
        if (format.rightMargin() > 0)
            m_body += "\\ri" + twips(format.rightMargin());
        // Unlike the margins this may be negative, which gives a hanging first line.
        if (format.textIndent() != 0)
            m_body += "\\fi" + twips(format.textIndent());
        if (format.topMargin() > 0)
            m_body += "\\sb" + twips(format.topMargin());
        if (format.bottomMargin() > 0)
            m_body += "\\sa" + twips(format.bottomMargin());
        // Ends the last control word, so the text after it is not read as part of it.
        m_body += ' ';
    }

    // An explicit point size wins, then a pixel size at 72/96 points per pixel (16 pixels give 12
    // points), then the default size with its step.
    qreal pointSize(const QTextCharFormat &format) const
    {
        if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
            return format.fontPointSize();
        if (format.hasProperty(QTextFormat::FontPixelSize) && format.intProperty(QTextFormat::FontPixelSize) > 0)
            return format.intProperty(QTextFormat::FontPixelSize) * 0.75;
        // Headings and <small>/<big> arrive as steps of 1.2 around the default size.
        const int adjustment = format.intProperty(QTextFormat::FontSizeAdjustment);
        // Without the property the step is 0 and the factor 1. Step 2 on 12 points gives 17.28,
        // which characterFormat() writes as \fs35.
        return m_defaultPointSize * std::pow(1.2, adjustment);
    }

    QByteArray characterFormat(const QTextCharFormat &format)
    {
        QByteArray out = "\\plain";
        // RTF takes one font per run, so only the first family of a fallback list is used.
        const QStringList families = format.fontFamilies().toStringList();
        const QString family = families.isEmpty() ? m_document.defaultFont().family() : families.first();
        out += "\\f" + QByteArray::number(fontIndex(family));
        // \fs counts half-points, hence the doubling: 10.5 points become \fs21.
        out += "\\fs" + QByteArray::number(qRound(pointSize(format) * 2));
        if (format.fontWeight() >= QFont::DemiBold)
            out += "\\b";
        if (format.fontItalic())
            out += "\\i";
        if (format.fontUnderline())
            out += "\\ul";
        if (format.fontStrikeOut())
            out += "\\strike";
        if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            out += "\\super";
        else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
            out += "\\sub";
        // Without a brush no \cf is written, and the text keeps the reader's automatic colour.
        if (format.foreground().style() != Qt::NoBrush)
            out += "\\cf" + QByteArray::number(colorIndex(format.foreground().color()));
        if (format.background().style() != Qt::NoBrush)
            out += "\\chcbpat" + QByteArray::number(colorIndex(format.background().color()));
        return out + ' ';
    }

    QImage imageFor(const QTextImageFormat &format) const
    {
        // resource() asks the document's loadResource() for pictures it does not hold yet, so a
        // subclass's limits on files apply here too. The result may be an image, a pixmap or the
        // undecoded bytes.
        const QVariant resource = m_document.resource(QTextDocument::ImageResource, QUrl(format.name()));
        if (resource.canConvert<QImage>()) {
            const QImage image = resource.value<QImage>();
            if (!image.isNull())
                return image;
        }
        if (resource.userType() == QMetaType::QByteArray)
            return QImage::fromData(resource.toByteArray());
        return {};
    }

    void writeImage(const QTextImageFormat &format)
    {
        const QImage image = imageFor(format);
        // A picture that cannot be found or decoded is left out, and the rest of the document is
        // still written.
        if (image.isNull())
            return;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return;
        // A picture with one given side keeps its proportions.
        qreal width = format.width() > 0 ? format.width() : 0;
        qreal height = format.height() > 0 ? format.height() : 0;
        if (width <= 0 && height <= 0) {
            width = image.width();
            height = image.height();
        } else if (height <= 0) {
            height = image.height() * width / image.width();
        } else if (width <= 0) {
            width = image.width() * height / image.height();
        }
        // \picw and \pich give the stored pixels, the goal values the size shown. An image of 200
        // by 100 with height 40 becomes 80 wide, so its goals are 1200 and 600 twips.
        m_body += "{\\pict\\pngblip\\picw" + QByteArray::number(image.width()) + "\\pich"
            + QByteArray::number(image.height()) + "\\picwgoal" + QByteArray::number(qRound(width * twipsPerPixel))
            + "\\pichgoal" + QByteArray::number(qRound(height * twipsPerPixel)) + "\n";
        const QByteArray hex = png.toHex();
        // Breaks the hex digits into lines of 128, which is 64 bytes each; readers skip line ends
        // inside picture data.
        for (qsizetype i = 0; i < hex.size(); i += 128)
            m_body += hex.mid(i, 128) + '\n';
        m_body += "}";
    }

    void writeFragment(const QTextFragment &fragment)
    {
        const QTextCharFormat format = fragment.charFormat();
        if (format.isImageFormat()) {
            writeImage(format.toImageFormat());
            return;
        }
        // The braces confine the character format to this fragment.
        const QByteArray text = "{" + characterFormat(format) + escapeText(fragment.text()) + "}";
        const QString href = format.isAnchor() ? format.anchorHref() : QString();
        // Links within the report stay plain text, since no bookmarks are written that they could
        // lead to.
        if (href.isEmpty() || href.startsWith(QLatin1Char('#'))) {
            m_body += text;
            return;
        }
        QString target = href;
        // The address stands in quotes inside the field instruction, so a quote of its own would
        // end it early.
        target.replace(QLatin1Char('"'), QStringLiteral("%22"));
        // The instruction holds the address and the result the visible, formatted text, which
        // readers without link support can still show.
        m_body += "{\\field{\\*\\fldinst HYPERLINK \"" + escapeText(target) + "\"}{\\fldrslt " + text + "}}";
    }

    // Leaves the paragraph open: the caller adds \par or \cell. An empty block still writes its
    // format and so keeps its blank line.
    void writeBlock(const QTextBlock &block, bool inTable)
    {
        writeParagraphFormat(block.blockFormat(), inTable);
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                writeFragment(fragment);
        }
    }

    // The contents of one cell: its paragraphs, and the text of any table nested in it (RTF nesting is
    // read unevenly, so nested tables become tab-separated lines).
    void writeCellContents(const QTextTableCell &cell)
    {
        bool first = true;
        for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
            // \par goes between paragraphs only; after the last one, writeTable() closes the cell
            // with \cell. A trailing \par would add an empty line to the cell.
            if (!first)
                m_body += "\\par\n";
            first = false;
            if (const QTextFrame *child = it.currentFrame()) {
                writeParagraphFormat(QTextBlockFormat(), true);
                writeFlattened(child);
            } else {
                writeBlock(it.currentBlock(), true);
            }
        }
        // Even an empty cell needs a paragraph marked \intbl before its \cell.
        if (first)
            writeParagraphFormat(QTextBlockFormat(), true);
    }

    void writeFlattened(const QTextFrame *frame)
    {
        // QTextCursor takes a non-const document, but here it only selects and reads.
        QTextCursor cursor(const_cast<QTextDocument *>(&m_document));
        cursor.setPosition(frame->firstPosition());
        cursor.setPosition(frame->lastPosition(), QTextCursor::KeepAnchor);
        QString text = cursor.selectedText();
        // Block ends arrive as U+2029. As tabs they keep the nested contents in one paragraph of
        // the outer cell; formatting and pictures inside are lost.
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\t'));
        m_body += "{" + characterFormat(QTextCharFormat()) + escapeText(text) + "}";
    }

    // Returns the right edge of each column in twips from the table's left side, the form \cellx
    // wants. With a first column of 50% and two open ones, the widths are 4680, 2340 and 2340 and
    // the edges 4680, 7020 and 9360.
    QList<int> columnEdges(const QTextTable *table) const
    {
        const int columns = table->columns();
        const QList<QTextLength> constraints = table->format().columnWidthConstraints();
        QList<qreal> widths(columns, 0.0);
        qreal fixed = 0;
        int open = 0;
        for (int c = 0; c < columns; ++c) {
            // Columns beyond the given constraints count as open.
            const QTextLength length = c < constraints.size() ? constraints.at(c) : QTextLength();
            if (length.type() == QTextLength::PercentageLength)
                widths[c] = textWidthTwips * length.rawValue() / 100.0;
            else if (length.type() == QTextLength::FixedLength)
                widths[c] = length.rawValue() * twipsPerPixel;
            else
                ++open;
            fixed += widths[c];
        }
        // Open columns share what is left but get at least 360 twips each. With 9000 fixed and two
        // open, the table grows to 9720 instead of squeezing them to 180.
        const qreal share = open ? std::max<qreal>(textWidthTwips - fixed, 360.0 * open) / open : 0;
        QList<int> edges;
        qreal edge = 0;
        for (int c = 0; c < columns; ++c) {
            edge += widths[c] > 0 ? widths[c] : share;
            // Rounding the running sum, not each width, keeps rounding errors from adding up
            // across the columns.
            edges.append(qRound(edge));
        }
        return edges;
    }

    // RTF wants all cell definitions of a row before their contents, hence two passes over the
    // columns. Both must skip the same cells, so that each \cellx has its \cell.
    void writeTable(const QTextTable *table)
    {
        const QList<int> edges = columnEdges(table);
        const bool borders = table->format().border() > 0;
        for (int row = 0; row < table->rows(); ++row) {
            m_body += "\\trowd\\trgaph72";
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                // cellAt() returns the spanning cell for every position it covers, so a differing
                // column means it was handled further left.
                if (cell.column() != column)
                    continue; // covered by a cell spanning columns
                // A cell spanning rows appears in each of them: \clvmgf opens the merge in its
                // first row, \clvmrg continues it below.
                if (cell.row() != row)
                    m_body += "\\clvmrg";
                else if (cell.rowSpan() > 1)
                    m_body += "\\clvmgf";
                if (borders)
                    m_body += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs";
                const QBrush background = cell.format().background();
                if (background.style() != Qt::NoBrush)
                    m_body += "\\clcbpat" + QByteArray::number(colorIndex(background.color()));
                // The edge of the last column covered: a cell at column 1 spanning 2 takes
                // edges[2].
                m_body += "\\cellx" + QByteArray::number(edges.at(column + cell.columnSpan() - 1));
            }
            m_body += '\n';
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                if (cell.column() != column)
                    continue;
                // Contents go into the first row of a vertical merge; rows below get an empty
                // paragraph, as their cell still has to be closed.
                if (cell.row() == row)
                    writeCellContents(cell);
                else
                    writeParagraphFormat(QTextBlockFormat(), true);
                m_body += "\\cell\n";
            }
            m_body += "\\row\n";
        }
        // Drops \intbl, so what follows is not taken for another row of the table.
        m_body += "\\pard\\plain\n";
    }

    // Held by reference, so the document has to outlive the Writer.
    const QTextDocument &m_document;
    // An entry's position is its \f number in the body; m_colors works the same way for colours.
    QStringList m_fonts;
    QList<QColor> m_colors;
    qreal m_defaultPointSize = 12.0;
    QByteArray m_body;
};

} // namespace

QByteArray RtfWriter::write(const QTextDocument &document)
{
    // A new Writer for each call, since run() adds to the body and lists and does not clear them.
    return Writer(document).run();
}
