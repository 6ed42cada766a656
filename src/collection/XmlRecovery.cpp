#include "XmlRecovery.h"

#include <QtGlobal>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

struct DocumentDeleter
{
    void operator()(xmlDoc *document) const { xmlFreeDoc(document); }
};

const char *text(const xmlChar *value)
{
    return value ? reinterpret_cast<const char *>(value) : "";
}

std::string qualifiedName(const xmlNode *node)
{
    std::string name;
    if (node->ns && node->ns->prefix) {
        name = text(node->ns->prefix);
        name += ':';
    }
    name += text(node->name);
    return name;
}

// Appends the copy of one libxml2 node; answers the new element when the node's children are to
// be copied into it.
pugi::xml_node copyNode(const xmlNode *node, pugi::xml_node parent)
{
    switch (node->type) {
    case XML_ELEMENT_NODE:
        return parent.append_child(qualifiedName(node).c_str());
    case XML_TEXT_NODE:
        parent.append_child(pugi::node_pcdata).set_value(text(node->content));
        break;
    case XML_CDATA_SECTION_NODE:
        parent.append_child(pugi::node_cdata).set_value(text(node->content));
        break;
    case XML_ENTITY_REF_NODE:
        parent.append_child(pugi::node_pcdata).set_value(("&" + std::string(text(node->name)) + ";").c_str());
        break;
    case XML_COMMENT_NODE:
        parent.append_child(pugi::node_comment).set_value(text(node->content));
        break;
    default:
        break;
    }
    return {};
}

// Walks the tree without recursion: a hostile file may nest as deep as the parser lets it.
void copyTree(const xmlNode *first, pugi::xml_node target)
{
    struct Level
    {
        const xmlNode *next;
        pugi::xml_node parent;
    };
    std::vector<Level> stack { { first, target } };
    while (!stack.empty()) {
        Level &level = stack.back();
        const xmlNode *node = level.next;
        if (!node) {
            stack.pop_back();
            continue;
        }
        level.next = node->next;
        const pugi::xml_node copy = copyNode(node, level.parent);
        if (copy && node->children)
            stack.push_back({ node->children, copy });
    }
}

} // namespace

bool recoverXmlDocument(const char *data, std::size_t size, pugi::xml_document &document)
{
    if (size > std::size_t(INT_MAX))
        return false;
    // No XML_PARSE_NOENT (entities stay references), no XML_PARSE_DTDLOAD / DTDATTR / DTDVALID
    // (the external subset is never opened), XML_PARSE_NONET as a second lock, no XML_PARSE_HUGE
    // (keeps the depth and size limits).
    constexpr int options = XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    // libxml2 sets up its global tables on first use; doing it once here keeps that off any race.
    static const bool initialised = [] {
        xmlInitParser();
        return true;
    }();
    Q_UNUSED(initialised);
    const std::unique_ptr<xmlDoc, DocumentDeleter> parsed(xmlReadMemory(data, int(size), nullptr, nullptr, options));
    if (!parsed || !xmlDocGetRootElement(parsed.get()))
        return false;
    document.reset();
    copyTree(parsed->children, document);
    return bool(document.document_element());
}
