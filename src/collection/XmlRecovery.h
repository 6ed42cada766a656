#pragma once

#include <pugixml.hpp>

#include <cstddef>

// The tolerant second reading of a data file that is not well-formed: libxml2 in its recovery
// mode repairs what it can (an unescaped "&", a missing end tag, a cut-off file), and the
// recovered tree is copied into `document` so that one reader serves both parsers.
//
// Nothing outside the bytes is ever read: no network, no external DTD, no external entities, and
// no entity is expanded (a reference stays as its literal "&name;" text). libxml2's limits on
// depth and entity amplification stay on. Answers false when nothing with a root element could be
// recovered.
bool recoverXmlDocument(const char *data, std::size_t size, pugi::xml_document &document);
