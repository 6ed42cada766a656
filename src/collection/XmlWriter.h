#pragma once

#include <QByteArray>
#include <QStringView>

#include <string_view>

// Writes an indented XML document (four spaces per level, one element per line) straight into one
// buffer, without building a tree first: the data file is written on every change, so writing
// must cost little more than copying the bytes.
//
// Element text is escaped as XML requires: "&", "<" and ">" become entities, a carriage return a
// character reference (a parser would turn a raw one into a line feed). Characters that XML 1.0
// cannot carry in any form (C0 controls other than tab and line feed, U+FFFE, U+FFFF, unpaired
// surrogates) are left out, so the file always stays readable by any XML parser.
class XmlWriter
{
public:
    explicit XmlWriter(qsizetype expectedSize = 0);

    // <?xml version="1.0" encoding="UTF-8"?>
    void writeDeclaration();
    // The text must not contain "--".
    void writeComment(std::string_view text);

    // An element that holds other elements. An element closed without children is written as
    // "<name></name>" on one line.
    void startElement(std::string_view name);
    void endElement(std::string_view name);

    void textElement(std::string_view name, QStringView text);
    // For texts the program makes itself (numbers, flags, fixed-form moments): written unescaped.
    void asciiElement(std::string_view name, std::string_view text);
    void intElement(std::string_view name, int value);

    QByteArray take();

private:
    char *reserve(qsizetype bytes);
    void commit(char *end) { used_ = end - buffer_.data(); }
    char *openLine(char *out, std::string_view name);
    static char *closeTag(char *out, std::string_view name);
    static char *writeEscaped(char *out, QStringView text);

    QByteArray buffer_;
    qsizetype used_ = 0;
    int depth_ = 0;
    bool openElementEmpty_ = false;
};
