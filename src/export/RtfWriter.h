#pragma once

#include <QByteArray>

class QTextDocument;

// Writes a rich-text document as RTF: paragraphs with alignment and indents, bold, italic, underline,
// font families and sizes, text and cell colours, links, tables as RTF rows and PNG pictures. Text
// outside ASCII is written as \uN with a Windows-1252 fallback character for readers without Unicode.
//
// Qt reads RTF nowhere, so this writer only has to produce what word processors read; it keeps no
// state between documents.
class RtfWriter
{
public:
    static QByteArray write(const QTextDocument &document);
};
