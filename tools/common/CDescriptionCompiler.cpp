#include "CDescriptionCompiler.h"

#include "Core/CError.h"
#include "Core/COutputStream.h"
#include "Core/CString.h"

namespace {
const char kUnit[] = "tools/common/CDescriptionCompiler";
}

#ifndef EMBER_WITH_LIBXML2

namespace ember {

bool CDescriptionCompiler::isAvailable() { return false; }

tarn::CError *CDescriptionCompiler::compile(const char *sourcePath, tarn::COutputStream &) {
    return tarn::addError(nullptr, kUnit, __LINE__, tarn::emptyString,
                          "@tarnstr_CDescriptionCompiler_compile_NotAvailable Compiling descriptions is not available "
                          "in this build ('%1' not read): it has no XML library.",
                          tarn::CString(sourcePath));
}

} // namespace ember

#else

#include "Core/CArray.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/CStringList.h"
#include "Core/CTreeMap.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ember {

using tarn::addError;
using tarn::CError;
using tarn::CMemoryWriteBuffer;
using tarn::COutputStream;
using tarn::CString;
using tarn::emptyString;

namespace {

// Indexes are u16, counts of attributes and children too.
constexpr int32_t kMaxStrings = 65536;
constexpr int32_t kMaxCount = 65535;

CError *writeUInt8(COutputStream &out, uint8_t value) { return out.write(&value, 1); }

CError *writeUInt16(COutputStream &out, uint16_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return out.write(bytes, 2);
}

// The first message libxml2 reports while it parses: errors decide, warnings only explain a document that
// could not be read at all. Namespace complaints are ignored: prefixes such as "core:" are part of the
// plain names and need no declaration.
struct ParseMessages {
    CString error;
    long errorLine = 0;
    CString warning;

    static void collect(void *context, xmlErrorPtr report) {
        ParseMessages &messages = *static_cast<ParseMessages *>(context);
        if (report == nullptr || report->domain == XML_FROM_NAMESPACE || report->message == nullptr)
            return;
        CString text;
        text.assignUtf8(report->message);
        text = text.trim();
        if (report->level >= XML_ERR_ERROR) {
            if (messages.error.isEmpty()) {
                messages.error = text;
                messages.errorLine = report->line;
            }
        } else if (messages.warning.isEmpty()) {
            messages.warning = text;
        }
    }
};

// What an element's attributes become: the "name" of a child goes to its record, "name" and "type" of a
// run-time template to its record and node.
enum class ElementRole {
    root,         // the document element: every attribute is a pair, "name" is refused
    child,        // "name" is the child's name
    templateHead, // <template name type ...>: both are the template's
    templateBody, // the one element inside <template name>: "name" is refused
};

// The authoring forms the compiler expands, all under the prefix "desc:" (docs/descriptions.md):
// - <desc:defaults tag="T" a="1" b="2"/>: the attributes every later element of type T in the same parent (and
//   below) carries unless it gives its own value, in this order; desc:omit="a b" on an element leaves some out,
//   desc:defaults="off" all of them;
// - <desc:define name="B" p="default">...</desc:define> and <desc:use block="B" p="value"/>: the elements of a
//   block, written where it is used, with "$(p)" in their names and values replaced by the use's values;
// - <desc:attr name="a" join="">text over several lines</desc:attr> inside an element: an attribute too long for
//   one line, its lines trimmed and joined by "join" (a blank unless given), after the element's own attributes.
struct Defaults {
    CString tag;
    std::vector<std::pair<CString, CString>> pairs;
    // The declaration that was in force where this one was made.
    const Defaults *outer = nullptr;
};

// The parameters of the block being written: name -> value.
using BlockParams = std::map<std::string, CString>;

// One child to write: the element, the parameters of the block it came from and the declarations in force.
struct ChildItem {
    const xmlNode *node = nullptr;
    const BlockParams *params = nullptr;
    const Defaults *scope = nullptr;
};

class Compiler {
public:
    explicit Compiler(const char *sourcePath) : m_path(sourcePath) { m_sourcePath.assignUtf8(sourcePath); }

    CError *run(COutputStream &out);

private:
    CError *fail(int32_t line, const xmlNode *node, const CString &message, const CString &a3 = emptyString,
                 const CString &a4 = emptyString) const {
        return addError(nullptr, kUnit, line, emptyString, message, m_sourcePath,
                        CString::fromInt(node != nullptr ? static_cast<int32_t>(xmlGetLineNo(node)) : 0), a3, a4);
    }
    CError *pass(CError *error, int32_t line) const { return addError(error, kUnit, line, emptyString, emptyString); }

    static CString qualifiedName(const xmlNs *ns, const xmlChar *name);
    static CString elementName(const xmlNode *node) { return qualifiedName(node->ns, node->name); }
    // The decoded text of a name kept as UTF-8 bytes, for messages.
    static CString readable(const CString &bytes) {
        CString text;
        text.assignUtf8(bytes.text8());
        return text;
    }
    CString attributeValue(const xmlAttr *attribute) const;
    const xmlAttr *findAttribute(const xmlNode *node, const char *name) const;

    CError *intern(const CString &text, const xmlNode *node, uint16_t &index);
    CError *elementChildren(const xmlNode *node, tarn::CArray<const xmlNode *> &children) const;
    // The children an element stands for: its elements with every block used in them written out, each with
    // the declarations in force at its place. Declarations and definitions are taken in on the way.
    CError *collectChildren(const xmlNode *node, const BlockParams *params, const Defaults *scope,
                            std::vector<ChildItem> &items, int32_t depth);
    // The value of a <desc:attr>: its text's lines, trimmed, joined by its "join".
    CError *longAttribute(const xmlNode *node, const BlockParams *params, CString &value) const;
    // An attribute's value (or a name) with the block's parameters put in.
    CError *substitute(const CString &text, const xmlNode *node, const BlockParams *params, CString &out) const;
    // The attribute pairs an element writes: its own, merged with the defaults for its type.
    CError *elementPairs(const xmlNode *node, ElementRole role, const ChildItem &item,
                         std::vector<std::pair<CString, CString>> &pairs) const;
    CError *writeElement(const xmlNode *node, ElementRole role, const ChildItem &item, COutputStream &out);
    CError *writeTemplate(const ChildItem &item, COutputStream &out);
    CError *writeDescription(const CMemoryWriteBuffer &nodes, COutputStream &out) const;
    // Templates as a shorthand for elements (see writeElement): found once among the document element's
    // children; an element's template, and the tag it is written with.
    void findExpansions(const xmlNode *root);
    const xmlNode *expansionOf(const xmlNode *node) const;
    CString writtenTag(const xmlNode *node) const;

    const char *m_path;
    // The path as shown in messages.
    CString m_sourcePath;
    xmlDoc *m_document = nullptr;
    // Texts are kept as their UTF-8 bytes, one 8-bit unit per byte, so that they are written back unchanged.
    tarn::CTreeMap<CString, int32_t> m_indexes;
    tarn::CStringList m_texts;
    // Every declaration made, kept for the whole run (scopes point into it), and the blocks by name.
    std::vector<std::unique_ptr<Defaults>> m_defaults;
    std::map<std::string, const xmlNode *> m_blocks;
    // The parameter sets of the blocks written out, kept for the whole run.
    std::vector<std::unique_ptr<BlockParams>> m_params;
    // Run-time templates of the document element whose type is another name than their own ("ui:button" of
    // type "ui:button-base"), by name, and how deep the element being written expands them.
    std::map<std::string, const xmlNode *> m_expansions;
    // The declarations in force where each expanding template stands: its children are written with them
    // wherever an element expands it.
    std::map<const xmlNode *, const Defaults *> m_expansionScopes;
    int32_t m_expansionDepth = 0;
};

constexpr char kDirectivePrefix[] = "desc:";
// How deep blocks may use blocks: deeper is taken for a block that uses itself.
constexpr int32_t kMaxBlockDepth = 32;
// How deep templates may expand inside templates: deeper is taken for a template that holds its own name.
constexpr int32_t kMaxExpansionDepth = 16;

bool isDirective(const CString &name) { return name.startsWith(CString(kDirectivePrefix)); }

CString Compiler::qualifiedName(const xmlNs *ns, const xmlChar *name) {
    CString text;
    if (ns != nullptr && ns->prefix != nullptr) {
        text = reinterpret_cast<const char *>(ns->prefix);
        text += ":";
    }
    text += reinterpret_cast<const char *>(name);
    return text;
}

CString Compiler::attributeValue(const xmlAttr *attribute) const {
    xmlChar *value = xmlNodeListGetString(m_document, attribute->children, 1);
    CString text(reinterpret_cast<const char *>(value));
    xmlFree(value);
    return text;
}

const xmlAttr *Compiler::findAttribute(const xmlNode *node, const char *name) const {
    for (const xmlAttr *attribute = node->properties; attribute != nullptr; attribute = attribute->next)
        if (attribute->ns == nullptr && std::strcmp(reinterpret_cast<const char *>(attribute->name), name) == 0)
            return attribute;
    return nullptr;
}

CError *Compiler::intern(const CString &text, const xmlNode *node, uint16_t &index) {
    // A character above U+FFFF has a four-byte sequence; the run-time strings hold 16-bit units only.
    for (int32_t i = 0; i < text.length(); ++i) {
        uint32_t lead = text.charAt(i);
        if (lead >= 0xF0 && i + 3 < text.length()) {
            uint32_t code = (lead & 0x07) << 18 | (text.charAt(i + 1) & 0x3F) << 12 | (text.charAt(i + 2) & 0x3F) << 6 |
                            (text.charAt(i + 3) & 0x3F);
            return fail(__LINE__, node,
                        "@tarnstr_CDescriptionCompiler_intern_Character Character U+%3 in '%1' at line %2 lies above "
                        "U+FFFF and cannot be stored.",
                        CString::fromInt(static_cast<int32_t>(code), 4, 16));
        }
    }
    bool inserted = false;
    auto *entry = m_indexes.findOrInsert(text, &inserted);
    if (inserted) {
        if (m_texts.count() == kMaxStrings) {
            m_indexes.removeNode(entry);
            return fail(__LINE__, node,
                        "@tarnstr_CDescriptionCompiler_intern_TooManyStrings '%1' uses more than %3 different texts "
                        "(at line %2).",
                        CString::fromInt(kMaxStrings));
        }
        entry->value = m_texts.count();
        m_texts.add(text);
    }
    index = static_cast<uint16_t>(entry->value);
    return nullptr;
}

CError *Compiler::elementChildren(const xmlNode *node, tarn::CArray<const xmlNode *> &children) const {
    for (const xmlNode *child = node->children; child != nullptr; child = child->next) {
        switch (child->type) {
        case XML_ELEMENT_NODE:
            children.append(child);
            break;
        case XML_COMMENT_NODE:
            break;
        case XML_TEXT_NODE:
            if (xmlIsBlankNode(const_cast<xmlNode *>(child)))
                break;
            [[fallthrough]];
        case XML_CDATA_SECTION_NODE:
        case XML_ENTITY_REF_NODE:
            return fail(__LINE__, child,
                        "@tarnstr_CDescriptionCompiler_write_Text Text inside element '%3' in '%1' at line %2: "
                        "descriptions carry their values in attributes only.",
                        readable(elementName(node)));
        default:
            return fail(__LINE__, child,
                        "@tarnstr_CDescriptionCompiler_write_Node Unexpected XML node (type %3) inside element '%4' in "
                        "'%1' at line %2.",
                        CString::fromInt(child->type), readable(elementName(node)));
        }
    }
    if (children.count() > kMaxCount)
        return fail(__LINE__, node,
                    "@tarnstr_CDescriptionCompiler_write_TooManyChildren Element '%3' in '%1' at line %2 has more than "
                    "%4 children.",
                    readable(elementName(node)), CString::fromInt(kMaxCount));
    return nullptr;
}

CError *Compiler::substitute(const CString &text, const xmlNode *node, const BlockParams *params, CString &out) const {
    if (params == nullptr || text.findString("$(", 2) < 0) {
        out = text;
        return nullptr;
    }
    const std::string in(text.text8(), static_cast<size_t>(text.length()));
    std::string result;
    size_t at = 0;
    while (at < in.size()) {
        const size_t open = in.find("$(", at);
        if (open == std::string::npos) {
            result.append(in, at, std::string::npos);
            break;
        }
        const size_t close = in.find(')', open + 2);
        if (close == std::string::npos)
            return fail(__LINE__, node,
                        "@tarnstr_CDescriptionCompiler_substitute_Open A block parameter in '%1' at line %2 is not "
                        "closed: '%3'.",
                        readable(text));
        const std::string name = in.substr(open + 2, close - open - 2);
        const auto found = params->find(name);
        if (found == params->end())
            return fail(__LINE__, node,
                        "@tarnstr_CDescriptionCompiler_substitute_Unknown The block written out in '%1' at line %2 "
                        "has no parameter '%3'.",
                        readable(CString(name.c_str())));
        result.append(in, at, open - at);
        result.append(found->second.text8(), static_cast<size_t>(found->second.length()));
        at = close + 1;
    }
    out = CString(result.c_str());
    return nullptr;
}

CError *Compiler::collectChildren(const xmlNode *node, const BlockParams *params, const Defaults *scope,
                                  std::vector<ChildItem> &items, int32_t depth) {
    tarn::CArray<const xmlNode *> children;
    if (CError *error = elementChildren(node, children))
        return error;
    for (int32_t i = 0; i < children.count(); ++i) {
        const xmlNode *child = children[i];
        const CString tag = elementName(child);
        if (!isDirective(tag)) {
            if (tag.equals("template"))
                m_expansionScopes[child] = scope;
            items.push_back(ChildItem{child, params, scope});
            continue;
        }
        if (tag.equals("desc:attr"))
            continue;
        if (tag.equals("desc:defaults")) {
            auto made = std::make_unique<Defaults>();
            made->outer = scope;
            for (const xmlAttr *attribute = child->properties; attribute != nullptr; attribute = attribute->next) {
                CString value;
                if (CError *error = substitute(attributeValue(attribute), child, params, value))
                    return error;
                const CString name = qualifiedName(attribute->ns, attribute->name);
                if (name.equals("tag"))
                    made->tag = value;
                else
                    made->pairs.emplace_back(name, value);
            }
            if (made->tag.isEmpty())
                return fail(__LINE__, child,
                            "@tarnstr_CDescriptionCompiler_collect_DefaultsTag Defaults in '%1' at line %2 name no "
                            "\"tag\".");
            scope = made.get();
            m_defaults.push_back(std::move(made));
        } else if (tag.equals("desc:define")) {
            const xmlAttr *nameAttribute = findAttribute(child, "name");
            const CString name = nameAttribute != nullptr ? attributeValue(nameAttribute) : CString();
            if (name.isEmpty() || !m_blocks.emplace(std::string(name.text8()), child).second)
                return fail(__LINE__, child,
                            "@tarnstr_CDescriptionCompiler_collect_DefineName A block defined in '%1' at line %2 needs "
                            "a \"name\" that no other block has.");
        } else if (tag.equals("desc:use")) {
            const xmlAttr *blockAttribute = findAttribute(child, "block");
            const CString blockName = blockAttribute != nullptr ? attributeValue(blockAttribute) : CString();
            const auto block = m_blocks.find(std::string(blockName.text8()));
            if (block == m_blocks.end())
                return fail(__LINE__, child,
                            "@tarnstr_CDescriptionCompiler_collect_UseBlock The block '%3' used in '%1' at line %2 is "
                            "not defined before it.",
                            readable(blockName));
            if (depth >= kMaxBlockDepth)
                return fail(__LINE__, child,
                            "@tarnstr_CDescriptionCompiler_collect_UseDepth Blocks used in '%1' at line %2 nest more "
                            "than %3 deep (a block that uses itself?).",
                            CString::fromInt(kMaxBlockDepth));
            // The block's parameters with their defaults, then the values of the use.
            auto made = std::make_unique<BlockParams>();
            for (const xmlAttr *attribute = block->second->properties; attribute != nullptr;
                 attribute = attribute->next) {
                const CString name = qualifiedName(attribute->ns, attribute->name);
                if (!name.equals("name"))
                    (*made)[std::string(name.text8())] = attributeValue(attribute);
            }
            for (const xmlAttr *attribute = child->properties; attribute != nullptr; attribute = attribute->next) {
                const CString name = qualifiedName(attribute->ns, attribute->name);
                if (name.equals("block"))
                    continue;
                const auto slot = made->find(std::string(name.text8()));
                if (slot == made->end())
                    return fail(__LINE__, child,
                                "@tarnstr_CDescriptionCompiler_collect_UseParam The block '%3' used in '%1' at line %2 "
                                "has no parameter '%4'.",
                                readable(blockName), readable(name));
                if (CError *error = substitute(attributeValue(attribute), child, params, slot->second))
                    return error;
            }
            const BlockParams *blockParams = made.get();
            m_params.push_back(std::move(made));
            if (CError *error = collectChildren(block->second, blockParams, scope, items, depth + 1))
                return error;
        } else {
            return fail(__LINE__, child,
                        "@tarnstr_CDescriptionCompiler_collect_Directive Unknown element '%3' in '%1' at line %2 (the "
                        "compiler's own are desc:defaults, desc:define, desc:use and desc:attr).",
                        readable(tag));
        }
    }
    if (items.size() > static_cast<size_t>(kMaxCount))
        return fail(__LINE__, node,
                    "@tarnstr_CDescriptionCompiler_write_TooManyChildren Element '%3' in '%1' at line %2 has more than "
                    "%4 children.",
                    readable(elementName(node)), CString::fromInt(kMaxCount));
    return nullptr;
}

CError *Compiler::longAttribute(const xmlNode *node, const BlockParams *params, CString &value) const {
    std::string joint = " ";
    if (const xmlAttr *join = findAttribute(node, "join")) {
        const CString text = attributeValue(join);
        joint.assign(text.text8(), static_cast<size_t>(text.length()));
    }
    std::string text;
    for (const xmlNode *child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_COMMENT_NODE)
            continue;
        if (child->type != XML_TEXT_NODE)
            return fail(__LINE__, node,
                        "@tarnstr_CDescriptionCompiler_longAttribute_Content A long attribute in '%1' at line %2 "
                        "holds only text.");
        text += reinterpret_cast<const char *>(child->content);
    }
    std::string joined;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        size_t first = text.find_first_not_of(" \t\r", at);
        size_t last = text.find_last_not_of(" \t\r", end == 0 ? 0 : end - 1);
        if (first != std::string::npos && first < end && last != std::string::npos && last >= first) {
            if (!joined.empty())
                joined += joint;
            joined.append(text, first, last - first + 1);
        }
        at = end + 1;
    }
    return substitute(CString(joined.c_str()), node, params, value);
}

// An element's own pairs keep their order; each default it does not give goes right after the last pair
// whose place in the declaration comes before the default's own (at the front when there is none).
CError *Compiler::elementPairs(const xmlNode *node, ElementRole role, const ChildItem &item,
                               std::vector<std::pair<CString, CString>> &pairs) const {
    CString omitted;
    bool useDefaults = role != ElementRole::templateHead;
    for (const xmlAttr *attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
        const CString name = qualifiedName(attribute->ns, attribute->name);
        const bool isName = name.equals("name");
        if (isName && (role == ElementRole::root || role == ElementRole::templateBody))
            return fail(__LINE__, node,
                        "@tarnstr_CDescriptionCompiler_write_NameRefused Element '%3' in '%1' at line %2 cannot have "
                        "a \"name\": %4.",
                        readable(elementName(node)),
                        role == ElementRole::root ? CString("the document element stands for the object the "
                                                            "description is loaded into")
                                                  : CString("a template's instances are named when they are made"));
        if ((isName && role != ElementRole::root) || (name.equals("type") && role == ElementRole::templateHead))
            continue;
        if (isDirective(name)) {
            if (name.equals("desc:omit")) {
                omitted = CString(" ") + attributeValue(attribute) + CString(" ");
            } else if (name.equals("desc:defaults") && attributeValue(attribute).equals("off")) {
                useDefaults = false;
            } else {
                return fail(__LINE__, node,
                            "@tarnstr_CDescriptionCompiler_write_Directive Unknown attribute '%3' on element '%4' in "
                            "'%1' at line %2 (the compiler's own are desc:omit and desc:defaults=\"off\").",
                            readable(name), readable(elementName(node)));
            }
            continue;
        }
        CString value;
        if (CError *error = substitute(attributeValue(attribute), node, item.params, value))
            return error;
        pairs.emplace_back(name, value);
    }
    for (const xmlNode *child = node->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || !elementName(child).equals("desc:attr"))
            continue;
        CString value;
        if (CError *error = longAttribute(child, item.params, value))
            return error;
        const xmlAttr *nameAttribute = findAttribute(child, "name");
        const CString name = nameAttribute != nullptr ? attributeValue(nameAttribute) : CString();
        bool taken = name.isEmpty() || isDirective(name);
        for (const auto &own : pairs)
            taken = taken || own.first == name;
        if (taken)
            return fail(__LINE__, child,
                        "@tarnstr_CDescriptionCompiler_write_AttrName A long attribute in '%1' at line %2 needs a "
                        "\"name\" that its element does not give otherwise.");
        pairs.emplace_back(name, value);
    }
    const CString tag = elementName(node);
    const Defaults *declaration = item.scope;
    while (useDefaults && declaration != nullptr && !declaration->tag.equals(tag.text8()))
        declaration = declaration->outer;
    if (!useDefaults || declaration == nullptr)
        return nullptr;
    const auto placeOf = [declaration](const CString &name) -> int32_t {
        for (size_t i = 0; i < declaration->pairs.size(); ++i)
            if (declaration->pairs[i].first == name)
                return static_cast<int32_t>(i);
        return -1;
    };
    for (size_t d = 0; d < declaration->pairs.size(); ++d) {
        const auto &pair = declaration->pairs[d];
        bool given = false;
        for (const auto &own : pairs)
            given = given || own.first == pair.first;
        if (given ||
            omitted.findString((CString(" ") + pair.first + CString(" ")).text8(), pair.first.length() + 2) >= 0)
            continue;
        size_t at = 0;
        for (size_t i = 0; i < pairs.size(); ++i) {
            const int32_t place = placeOf(pairs[i].first);
            if (place >= 0 && place < static_cast<int32_t>(d))
                at = i + 1;
        }
        pairs.insert(pairs.begin() + static_cast<std::ptrdiff_t>(at), pair);
    }
    return nullptr;
}

void Compiler::findExpansions(const xmlNode *root) {
    for (const xmlNode *child = root->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || !elementName(child).equals("template"))
            continue;
        const xmlAttr *name = findAttribute(child, "name");
        const xmlAttr *type = findAttribute(child, "type");
        if (name == nullptr || type == nullptr)
            continue;
        const CString text = attributeValue(name);
        const CString typeText = attributeValue(type);
        if (!text.isEmpty() && !typeText.isEmpty() && !(text == typeText))
            m_expansions[std::string(text.text8())] = child;
    }
}

const xmlNode *Compiler::expansionOf(const xmlNode *node) const {
    const auto found = m_expansions.find(std::string(elementName(node).text8()));
    return found != m_expansions.end() ? found->second : nullptr;
}

CString Compiler::writtenTag(const xmlNode *node) const {
    const xmlNode *base = expansionOf(node);
    return base != nullptr ? attributeValue(findAttribute(base, "type")) : elementName(node);
}

// Element node: kind 0, u16 A, A pairs of u16 name and value index, u16 K, K times u16 tag, u16 name and the
// child's node.
//
// An element whose tag names an expanding template is written as that template's type: the template's
// attributes (but "name" and "type") come first, the element's own replace those of the same name or follow
// them; the template's children come first, less those whose "name" an own child has, then the own children.
// So every button of the editor is one "ui:button" that states only what differs.
CError *Compiler::writeElement(const xmlNode *node, ElementRole role, const ChildItem &item, COutputStream &out) {
    const xmlNode *base = role == ElementRole::templateHead ? nullptr : expansionOf(node);
    if (base != nullptr && m_expansionDepth >= kMaxExpansionDepth)
        return fail(__LINE__, node,
                    "@tarnstr_CDescriptionCompiler_write_ExpansionDepth Element '%3' in '%1' at line %2 expands "
                    "templates more than %4 levels deep (a template that holds its own name?).",
                    readable(elementName(node)), CString::fromInt(kMaxExpansionDepth));
    std::vector<std::pair<CString, CString>> pairs;
    if (base != nullptr) {
        if (CError *error = elementPairs(base, ElementRole::templateHead, ChildItem{base, nullptr, nullptr}, pairs))
            return error;
    }
    std::vector<std::pair<CString, CString>> own;
    if (CError *error = elementPairs(node, role, item, own))
        return error;
    for (auto &pair : own) {
        bool replaced = false;
        for (auto &inherited : pairs) {
            if (!replaced && inherited.first == pair.first) {
                inherited.second = pair.second;
                replaced = true;
            }
        }
        if (!replaced)
            pairs.push_back(std::move(pair));
    }
    if (pairs.size() > static_cast<size_t>(kMaxCount))
        return fail(__LINE__, node,
                    "@tarnstr_CDescriptionCompiler_write_TooManyAttributes Element '%3' in '%1' at line %2 has more "
                    "than %4 attributes.",
                    readable(elementName(node)), CString::fromInt(kMaxCount));
    std::vector<ChildItem> children;
    if (base != nullptr) {
        std::vector<ChildItem> inherited;
        std::vector<ChildItem> ownChildren;
        const auto found = m_expansionScopes.find(base);
        const Defaults *baseScope = found != m_expansionScopes.end() ? found->second : nullptr;
        if (CError *error = collectChildren(base, nullptr, baseScope, inherited, 0))
            return error;
        if (CError *error = collectChildren(node, item.params, item.scope, ownChildren, 0))
            return error;
        for (const ChildItem &child : inherited) {
            const xmlAttr *name = findAttribute(child.node, "name");
            bool replaced = false;
            for (size_t i = 0; name != nullptr && !replaced && i < ownChildren.size(); ++i) {
                const xmlAttr *ownName = findAttribute(ownChildren[i].node, "name");
                CString ownText;
                if (ownName != nullptr) {
                    if (CError *error =
                            substitute(attributeValue(ownName), ownChildren[i].node, ownChildren[i].params, ownText))
                        return error;
                }
                replaced = ownName != nullptr && ownText == attributeValue(name);
            }
            if (!replaced)
                children.push_back(child);
        }
        children.insert(children.end(), ownChildren.begin(), ownChildren.end());
        if (children.size() > static_cast<size_t>(kMaxCount))
            return fail(__LINE__, node,
                        "@tarnstr_CDescriptionCompiler_write_TooManyChildren Element '%3' in '%1' at line %2 has more "
                        "than %4 children.",
                        readable(elementName(node)), CString::fromInt(kMaxCount));
    } else if (CError *error = collectChildren(node, item.params, item.scope, children, 0)) {
        return error;
    }

    CError *error = writeUInt8(out, 0);
    if (error == nullptr)
        error = writeUInt16(out, static_cast<uint16_t>(pairs.size()));
    for (size_t i = 0; error == nullptr && i < pairs.size(); ++i) {
        uint16_t name = 0;
        uint16_t value = 0;
        error = intern(pairs[i].first, node, name);
        if (error == nullptr)
            error = intern(pairs[i].second, node, value);
        if (error == nullptr)
            error = writeUInt16(out, name);
        if (error == nullptr)
            error = writeUInt16(out, value);
    }
    if (error == nullptr)
        error = writeUInt16(out, static_cast<uint16_t>(children.size()));
    for (size_t i = 0; error == nullptr && i < children.size(); ++i) {
        const xmlNode *child = children[i].node;
        CString tag = writtenTag(child);
        bool isTemplate = tag.equals("template");
        const xmlAttr *nameAttribute = findAttribute(child, "name");
        if (isTemplate && nameAttribute == nullptr)
            return fail(__LINE__, child,
                        "@tarnstr_CDescriptionCompiler_write_TemplateName Run-time template in '%1' at line %2 has no "
                        "\"name\".");
        CString childName;
        if (nameAttribute != nullptr)
            error = substitute(attributeValue(nameAttribute), child, children[i].params, childName);
        uint16_t tagIndex = 0;
        uint16_t nameIndex = 0;
        if (error == nullptr)
            error = intern(tag, child, tagIndex);
        if (error == nullptr)
            error = intern(childName, child, nameIndex);
        if (error == nullptr)
            error = writeUInt16(out, tagIndex);
        if (error == nullptr)
            error = writeUInt16(out, nameIndex);
        if (error == nullptr && isTemplate) {
            error = writeTemplate(children[i], out);
        } else if (error == nullptr) {
            const int32_t step = expansionOf(child) != nullptr ? 1 : 0;
            m_expansionDepth += step;
            error = writeElement(child, ElementRole::child, children[i], out);
            m_expansionDepth -= step;
        }
    }
    return error != nullptr ? pass(error, __LINE__) : nullptr;
}

// Run-time template node: kind 1, u16 type index, u32 body length, body: u32 type index and the root element.
// <template name="N" type="T" ...> is itself the root element (type T, the other attributes, its children);
// <template name="N"> with exactly one element inside makes that element the root.
CError *Compiler::writeTemplate(const ChildItem &item, COutputStream &out) {
    const xmlNode *node = item.node;
    ChildItem rootItem = item;
    ElementRole role = ElementRole::templateHead;
    CString type;
    if (const xmlAttr *typeAttribute = findAttribute(node, "type")) {
        if (CError *error = substitute(attributeValue(typeAttribute), node, item.params, type))
            return error;
    } else {
        std::vector<ChildItem> children;
        if (CError *error = collectChildren(node, item.params, item.scope, children, 0))
            return error;
        bool onlyName = node->properties != nullptr && node->properties->next == nullptr;
        if (children.size() != 1 || !onlyName)
            return fail(__LINE__, node,
                        "@tarnstr_CDescriptionCompiler_writeTemplate_Type Run-time template in '%1' at line %2 needs a "
                        "\"type\", or else only a \"name\" and exactly one element inside.");
        rootItem = children[0];
        role = ElementRole::templateBody;
        type = writtenTag(rootItem.node);
    }
    if (type.isEmpty())
        return fail(__LINE__, node,
                    "@tarnstr_CDescriptionCompiler_writeTemplate_EmptyType Run-time template in '%1' at line %2 has "
                    "an empty type.");

    uint16_t typeIndex = 0;
    CMemoryWriteBuffer body;
    CError *error = intern(type, node, typeIndex);
    if (error == nullptr)
        error = writeUInt8(out, 1);
    if (error == nullptr)
        error = writeUInt16(out, typeIndex);
    if (error == nullptr)
        error = body.writeUInt32(typeIndex);
    if (error == nullptr)
        error = writeElement(rootItem.node, role, rootItem, body);
    if (error == nullptr)
        error = out.writeUInt32(static_cast<uint32_t>(body.size()));
    if (error == nullptr)
        error = body.writeToStream(out);
    return error != nullptr ? pass(error, __LINE__) : nullptr;
}

// u32 N, u32 S, N offsets, the texts with their NULs, the root's type index (the empty text) and the nodes.
CError *Compiler::writeDescription(const CMemoryWriteBuffer &nodes, COutputStream &out) const {
    const int64_t count = m_texts.count();
    int64_t blockSize = 4 * count;
    for (const CString *text : m_texts)
        blockSize += text->length() + 1;
    if (blockSize + 12 + nodes.size() > INT32_MAX)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CDescriptionCompiler_write_TooLarge The compiled form of '%1' would exceed 2 GB.",
                        m_sourcePath);
    CError *error = out.writeUInt32(static_cast<uint32_t>(count));
    if (error == nullptr)
        error = out.writeUInt32(static_cast<uint32_t>(blockSize));
    uint32_t offset = static_cast<uint32_t>(4 * count);
    for (int32_t i = 0; error == nullptr && i < m_texts.count(); ++i) {
        error = out.writeUInt32(offset);
        offset += static_cast<uint32_t>(m_texts[i]->length() + 1);
    }
    for (int32_t i = 0; error == nullptr && i < m_texts.count(); ++i)
        error = out.write(m_texts[i]->text8(), m_texts[i]->length() + 1);
    if (error == nullptr)
        error = out.writeUInt32(0);
    if (error == nullptr)
        error = nodes.writeToStream(out);
    return error != nullptr ? pass(error, __LINE__) : nullptr;
}

CError *Compiler::run(COutputStream &out) {
    ParseMessages messages;
    xmlSetStructuredErrorFunc(&messages, &ParseMessages::collect);
    m_document = xmlReadFile(m_path, nullptr, XML_PARSE_NONET | XML_PARSE_BIG_LINES);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (m_document == nullptr || !messages.error.isEmpty()) {
        if (m_document != nullptr)
            xmlFreeDoc(m_document);
        m_document = nullptr;
        if (!messages.error.isEmpty())
            return addError(nullptr, kUnit, __LINE__, emptyString,
                            "@tarnstr_CDescriptionCompiler_compile_Parse Description source '%1' is not well-formed "
                            "XML (line %2): %3",
                            m_sourcePath, CString::fromInt(static_cast<int32_t>(messages.errorLine)), messages.error);
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CDescriptionCompiler_compile_Read Unable to read the description source '%1': %2",
                        m_sourcePath, messages.warning);
    }

    // Index 0 is the empty text, which is also the root's type index.
    uint16_t empty = 0;
    const xmlNode *root = xmlDocGetRootElement(m_document);
    CError *error = intern(CString(), root, empty);
    if (error == nullptr && elementName(root).equals("template"))
        error = fail(__LINE__, root,
                     "@tarnstr_CDescriptionCompiler_compile_RootTemplate The document element of '%1' (line %2) "
                     "cannot be a run-time template.");
    findExpansions(root);
    CMemoryWriteBuffer nodes;
    if (error == nullptr)
        error = writeElement(root, ElementRole::root, ChildItem{root, nullptr, nullptr}, nodes);
    if (error == nullptr)
        error = writeDescription(nodes, out);
    xmlFreeDoc(m_document);
    m_document = nullptr;
    return error != nullptr ? pass(error, __LINE__) : nullptr;
}

} // namespace

bool CDescriptionCompiler::isAvailable() { return true; }

CError *CDescriptionCompiler::compile(const char *sourcePath, COutputStream &out) {
    Compiler compiler(sourcePath);
    return compiler.run(out);
}

} // namespace ember

#endif
