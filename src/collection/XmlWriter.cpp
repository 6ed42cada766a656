/*
 * Builds XML text by writing through a raw pointer into one growing byte buffer. A write asks
 * reserve() for room, fills it without further checks and passes the end pointer to commit(),
 * which makes the bytes count. The depth sets the indentation, and a flag remembers that the last
 * output was a start tag whose line is still open. The caller must pair startElement() and
 * endElement() with the same name, as nothing checks it, and finish with take().
 */
#include "XmlWriter.h"

#include <charconv>
#include <cstring>

namespace {

constexpr int IndentWidth = 4;

char *put(char *out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// Characters XML 1.0 allows in element text (the Char production), for one UTF-16 unit outside
// the surrogate range.
bool isXmlChar(char16_t unit)
{
    if (unit < 0x20)
        return unit == '\t' || unit == '\n' || unit == '\r';
    return unit != 0xFFFE && unit != 0xFFFF;
}

} // namespace

XmlWriter::XmlWriter(qsizetype expectedSize)
{
    // The buffer's size is the room available, not the length of the text; used_ holds that until
    // take() trims the buffer.
    buffer_.resize(qMax<qsizetype>(expectedSize, 4096));
}

// Growing may move the buffer, so a pointer from an earlier call must not be used after this one.
// Doubling keeps repeated copying rare: with 4096 bytes full and 10 more wanted, the room becomes
// 8192.
char *XmlWriter::reserve(qsizetype bytes)
{
    if (used_ + bytes > buffer_.size())
        buffer_.resize(qMax(buffer_.size() * 2, used_ + bytes));
    return buffer_.data() + used_;
}

void XmlWriter::writeDeclaration()
{
    constexpr std::string_view declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    commit(put(reserve(declaration.size()), declaration));
}

void XmlWriter::writeComment(std::string_view text)
{
    char *out = reserve(text.size() + 16 + depth_ * IndentWidth);
    // The parent's start tag left its line open; its first content has to end that line.
    if (openElementEmpty_) {
        *out++ = '\n';
        openElementEmpty_ = false;
    }
    std::memset(out, ' ', depth_ * IndentWidth);
    out += depth_ * IndentWidth;
    out = put(out, "<!--");
    out = put(out, text);
    out = put(out, "-->\n");
    commit(out);
}

char *XmlWriter::openLine(char *out, std::string_view name)
{
    if (openElementEmpty_) {
        *out++ = '\n';
        openElementEmpty_ = false;
    }
    std::memset(out, ' ', depth_ * IndentWidth);
    out += depth_ * IndentWidth;
    *out++ = '<';
    out = put(out, name);
    *out++ = '>';
    return out;
}

char *XmlWriter::closeTag(char *out, std::string_view name)
{
    out = put(out, "</");
    out = put(out, name);
    out = put(out, ">\n");
    return out;
}

void XmlWriter::startElement(std::string_view name)
{
    char *out = reserve(name.size() + 4 + depth_ * IndentWidth);
    commit(openLine(out, name));
    // The line break is held back, so that an endElement() coming next can close the element on
    // the same line.
    openElementEmpty_ = true;
    ++depth_;
}

void XmlWriter::endElement(std::string_view name)
{
    // Lowered before indenting, so the end tag lines up with its start tag.
    --depth_;
    char *out = reserve(name.size() + 4 + depth_ * IndentWidth);
    if (!openElementEmpty_) {
        std::memset(out, ' ', depth_ * IndentWidth);
        out += depth_ * IndentWidth;
    }
    openElementEmpty_ = false;
    commit(closeTag(out, name));
}

void XmlWriter::textElement(std::string_view name, QStringView text)
{
    // One UTF-16 unit never needs more than five bytes ("&#13;", "&amp;").
    char *out = reserve(2 * name.size() + 6 + depth_ * IndentWidth + 5 * text.size());
    out = openLine(out, name);
    out = writeEscaped(out, text);
    commit(closeTag(out, name));
}

void XmlWriter::asciiElement(std::string_view name, std::string_view text)
{
    char *out = reserve(2 * name.size() + 6 + depth_ * IndentWidth + text.size());
    out = openLine(out, name);
    out = put(out, text);
    commit(closeTag(out, name));
}

void XmlWriter::intElement(std::string_view name, int value)
{
    char digits[16];
    // to_chars() writes no terminating zero, so the length comes from result.ptr. The longest int,
    // "-2147483648", takes 11 of the 16 characters.
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    asciiElement(name, std::string_view(digits, result.ptr - digits));
}

char *XmlWriter::writeEscaped(char *out, QStringView text)
{
    const char16_t *unit = text.utf16();
    const char16_t *const end = unit + text.size();
    while (unit < end) {
        const char16_t c = *unit++;
        if (c < 0x80) {
            switch (c) {
            case '&':
                out = put(out, "&amp;");
                break;
            case '<':
                out = put(out, "&lt;");
                break;
            case '>':
                out = put(out, "&gt;");
                break;
            case '\r':
                out = put(out, "&#13;");
                break;
            default:
                if (isXmlChar(c))
                    *out++ = char(c);
            }
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A pair becomes one code point of four bytes: D83D DE00 gives 0x10000 + (0x3D << 10)
            // + 0x200 = 0x1F600, written F0 9F 98 80. A lone unit is dropped by itself, so the
            // unit after it is still handled normally.
            if (c <= 0xDBFF && unit < end && *unit >= 0xDC00 && *unit <= 0xDFFF) {
                const char32_t code = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(*unit++) - 0xDC00);
                *out++ = char(0xF0 | (code >> 18));
                *out++ = char(0x80 | ((code >> 12) & 0x3F));
                *out++ = char(0x80 | ((code >> 6) & 0x3F));
                *out++ = char(0x80 | (code & 0x3F));
            }
        } else if (isXmlChar(c)) {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

QByteArray XmlWriter::take()
{
    buffer_.resize(used_);
    // Spare room is given back only above a quarter of the text: for 1000 bytes, a capacity over
    // 1250 is squeezed.
    if (buffer_.capacity() > used_ + used_ / 4)
        buffer_.squeeze();
    used_ = 0;
    return std::move(buffer_);
}
