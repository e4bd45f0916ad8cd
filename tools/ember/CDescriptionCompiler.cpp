/*
 * Compiles an XML description source into its binary form. Without libxml2, this build only
 * reports that compiling is unavailable. With libxml2, compile hands the path to a fresh Compiler.
 * Its run parses the file, interns every tag, name and attribute text into a table indexed by u16,
 * and writes the element tree depth first into a memory buffer. writeDescription then emits the
 * text table, the root's type index and that buffer. Templates write their body into a separate
 * buffer so its length can precede it, and errors gain a location entry at each level they pass
 * through.
 */
#include "CDescriptionCompiler.h"

#include "Core/CError.h"
#include "Core/COutputStream.h"
#include "Core/CString.h"

namespace {
// Source unit named in every error record made here.
const char kUnit[] = "tools/ember/CDescriptionCompiler";
}

#ifndef EMBER_WITH_LIBXML2

namespace ember {

// False in builds without EMBER_WITH_LIBXML2, so callers can tell before compile fails.
bool CDescriptionCompiler::isAvailable() { return false; }

// Always fails, naming the source in %1; nothing is written to the stream.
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
// Counts are written as u16, so 65535 is the largest; indexes 0..65535 leave room for 65536
// distinct texts.
constexpr int32_t kMaxCount = 65535;

CError *writeUInt8(COutputStream &out, uint8_t value) { return out.write(&value, 1); }

// Little-endian: 0x1234 is written as the bytes 34 12.
CError *writeUInt16(COutputStream &out, uint16_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return out.write(bytes, 2);
}

// The first message libxml2 reports while it parses: errors decide, warnings only explain a document that
// could not be read at all. Namespace complaints are ignored: prefixes such as "core:" are part of the
// plain names and need no declaration.
struct ParseMessages {
    // Only the first error-level message is kept, with its line; later ones are dropped.
    CString error;
    long errorLine = 0;
    CString warning;

    // Callback for xmlSetStructuredErrorFunc, with the ParseMessages that run passes in as
    // context. XML_ERR_ERROR and XML_ERR_FATAL fill error, while lower levels keep only their
    // first text in warning. Reports without a message are skipped.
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

// Holds the parsed document only while run works, plus the text table that every intern call adds
// to. compile makes one per source, so the table starts empty.
class Compiler {
public:
    // The raw path goes to xmlReadFile; its decoded copy fills %1 in messages.
    explicit Compiler(const char *sourcePath) : m_path(sourcePath) { m_sourcePath.assignUtf8(sourcePath); }

    CError *run(COutputStream &out);

private:
    // Every message gets the source path as %1, the node's line as %2 (0 with no node) and the
    // caller's texts as %3 and %4. The line argument is the line in this file recorded with the
    // error.
    CError *fail(int32_t line, const xmlNode *node, const CString &message, const CString &a3 = emptyString,
                 const CString &a4 = emptyString) const {
        return addError(nullptr, kUnit, line, emptyString, message, m_sourcePath,
                        CString::fromInt(node != nullptr ? static_cast<int32_t>(xmlGetLineNo(node)) : 0), a3, a4);
    }
    // Adds a bare location entry to an error passing up, so each level of a failing nesting is
    // recorded.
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
    CError *writeElement(const xmlNode *node, ElementRole role, COutputStream &out);
    CError *writeTemplate(const xmlNode *node, COutputStream &out);
    CError *writeDescription(const CMemoryWriteBuffer &nodes, COutputStream &out) const;

    const char *m_path;
    // The path as shown in messages.
    CString m_sourcePath;
    xmlDoc *m_document = nullptr;
    // Texts are kept as their UTF-8 bytes, one 8-bit unit per byte, so that they are written back unchanged.
    tarn::CTreeMap<CString, int32_t> m_indexes;
    tarn::CStringList m_texts;
};

// Builds the prefix:name form as raw UTF-8 bytes: prefix "core" and name "label" give
// "core:label". With no namespace or no prefix, the name stands alone.
CString Compiler::qualifiedName(const xmlNs *ns, const xmlChar *name) {
    CString text;
    if (ns != nullptr && ns->prefix != nullptr) {
        text = reinterpret_cast<const char *>(ns->prefix);
        text += ":";
    }
    text += reinterpret_cast<const char *>(name);
    return text;
}

// xmlNodeListGetString with inLine 1 joins the attribute's text and entity children into one
// string with entities replaced. The bytes are copied as they are, and the libxml2 copy is freed.
CString Compiler::attributeValue(const xmlAttr *attribute) const {
    xmlChar *value = xmlNodeListGetString(m_document, attribute->children, 1);
    CString text(reinterpret_cast<const char *>(value));
    xmlFree(value);
    return text;
}

// Only attributes without a namespace match, so a prefixed x:name is not taken for name; the first
// match wins.
const xmlAttr *Compiler::findAttribute(const xmlNode *node, const char *name) const {
    for (const xmlAttr *attribute = node->properties; attribute != nullptr; attribute = attribute->next)
        if (attribute->ns == nullptr && std::strcmp(reinterpret_cast<const char *>(attribute->name), name) == 0)
            return attribute;
    return nullptr;
}

// Returns the text's index in the table, adding the text on first use; the same text always gets
// the same index.
CError *Compiler::intern(const CString &text, const xmlNode *node, uint16_t &index) {
    // A character above U+FFFF has a four-byte sequence; the run-time strings hold 16-bit units only.
    for (int32_t i = 0; i < text.length(); ++i) {
        uint32_t lead = text.charAt(i);
        // Texts hold one unit per UTF-8 byte, so a byte of 0xF0 or above leads a four-byte
        // sequence. For bytes F0 9F 98 80 the code is 0x1F<<12 | 0x18<<6 | 0x00 = 0x1F600, which
        // is refused.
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
    // A new map entry gets the next list position as its index, keeping map and list in step. When
    // the table is full, the entry just inserted is removed again before failing.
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
    // There are at most 65536 texts, so every index fits in 16 bits.
    index = static_cast<uint16_t>(entry->value);
    return nullptr;
}

// Appends the element children in document order to the caller's array. Comments and
// whitespace-only text are skipped. Any other text, CDATA or entity reference is refused, as is
// every other node type, which is named by its libxml2 type number.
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
    // The count is written as u16 by writeElement.
    if (children.count() > kMaxCount)
        return fail(__LINE__, node,
                    "@tarnstr_CDescriptionCompiler_write_TooManyChildren Element '%3' in '%1' at line %2 has more than "
                    "%4 children.",
                    readable(elementName(node)), CString::fromInt(kMaxCount));
    return nullptr;
}

// Element node: kind 0, u16 A, A pairs of u16 name and value index, u16 K, K times u16 tag, u16 name and the
// child's node.
CError *Compiler::writeElement(const xmlNode *node, ElementRole role, COutputStream &out) {
    // Sorts the attributes by role. Root and template bodies refuse name. A child's name, and a
    // template head's name and type, are left out because the parent's record or the template node
    // carries them. Everything else, including a root's type and any prefixed attribute, becomes a
    // pair.
    tarn::CArray<const xmlAttr *> pairs;
    for (const xmlAttr *attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
        bool plain = attribute->ns == nullptr;
        bool isName = plain && std::strcmp(reinterpret_cast<const char *>(attribute->name), "name") == 0;
        bool isType = plain && std::strcmp(reinterpret_cast<const char *>(attribute->name), "type") == 0;
        if (isName && (role == ElementRole::root || role == ElementRole::templateBody))
            return fail(__LINE__, node,
                        "@tarnstr_CDescriptionCompiler_write_NameRefused Element '%3' in '%1' at line %2 cannot have "
                        "a \"name\": %4.",
                        readable(elementName(node)),
                        role == ElementRole::root ? CString("the document element stands for the object the "
                                                            "description is loaded into")
                                                  : CString("a template's instances are named when they are made"));
        if ((isName && role != ElementRole::root) || (isType && role == ElementRole::templateHead))
            continue;
        pairs.append(attribute);
    }
    if (pairs.count() > kMaxCount)
        return fail(__LINE__, node,
                    "@tarnstr_CDescriptionCompiler_write_TooManyAttributes Element '%3' in '%1' at line %2 has more "
                    "than %4 attributes.",
                    readable(elementName(node)), CString::fromInt(kMaxCount));
    // Children are gathered and checked before any byte of this node is written.
    tarn::CArray<const xmlNode *> children;
    if (CError *error = elementChildren(node, children))
        return error;

    // Each write runs only while error is null. For <root x="y"><item name="n"/></root> this
    // writes 00, 01 00, the x and y indexes, 01 00, the item and n indexes, then item's node 00 00
    // 00 00 00.
    CError *error = writeUInt8(out, 0);
    if (error == nullptr)
        error = writeUInt16(out, static_cast<uint16_t>(pairs.count()));
    for (int32_t i = 0; error == nullptr && i < pairs.count(); ++i) {
        uint16_t name = 0;
        uint16_t value = 0;
        // Names are interned in prefix:name form, values as their raw bytes.
        error = intern(qualifiedName(pairs[i]->ns, pairs[i]->name), node, name);
        if (error == nullptr)
            error = intern(attributeValue(pairs[i]), node, value);
        if (error == nullptr)
            error = writeUInt16(out, name);
        if (error == nullptr)
            error = writeUInt16(out, value);
    }
    if (error == nullptr)
        error = writeUInt16(out, static_cast<uint16_t>(children.count()));
    for (int32_t i = 0; error == nullptr && i < children.count(); ++i) {
        const xmlNode *child = children[i];
        CString tag = elementName(child);
        bool isTemplate = tag.equals("template");
        // An unnamed ordinary child gets the empty text's index, 0, which run interned first.
        const xmlAttr *nameAttribute = findAttribute(child, "name");
        // A template's name is required, and it counts only as an unprefixed attribute.
        if (isTemplate && nameAttribute == nullptr)
            return fail(__LINE__, child,
                        "@tarnstr_CDescriptionCompiler_write_TemplateName Run-time template in '%1' at line %2 has no "
                        "\"name\".");
        uint16_t tagIndex = 0;
        uint16_t nameIndex = 0;
        error = intern(tag, child, tagIndex);
        if (error == nullptr)
            error = intern(nameAttribute != nullptr ? attributeValue(nameAttribute) : CString(), child, nameIndex);
        if (error == nullptr)
            error = writeUInt16(out, tagIndex);
        if (error == nullptr)
            error = writeUInt16(out, nameIndex);
        if (error == nullptr)
            error = isTemplate ? writeTemplate(child, out) : writeElement(child, ElementRole::child, out);
    }
    return error != nullptr ? pass(error, __LINE__) : nullptr;
}

// Run-time template node: kind 1, u16 type index, u32 body length, body: u32 type index and the root element.
// <template name="N" type="T" ...> is itself the root element (type T, the other attributes, its children);
// <template name="N"> with exactly one element inside makes that element the root.
CError *Compiler::writeTemplate(const xmlNode *node, COutputStream &out) {
    const xmlNode *root = node;
    ElementRole role = ElementRole::templateHead;
    CString type;
    if (const xmlAttr *typeAttribute = findAttribute(node, "type")) {
        type = attributeValue(typeAttribute);
    } else {
        tarn::CArray<const xmlNode *> children;
        if (CError *error = elementChildren(node, children))
            return error;
        // This counts attributes, not names: the parent already required name, so a single
        // attribute can only be it.
        bool onlyName = node->properties != nullptr && node->properties->next == nullptr;
        if (children.count() != 1 || !onlyName)
            return fail(__LINE__, node,
                        "@tarnstr_CDescriptionCompiler_writeTemplate_Type Run-time template in '%1' at line %2 needs a "
                        "\"type\", or else only a \"name\" and exactly one element inside.");
        root = children[0];
        role = ElementRole::templateBody;
        type = elementName(root);
    }
    // An explicit type="" reaches this check and is refused.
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
        error = writeElement(root, role, body);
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
    // Computed in int64_t so the sum cannot wrap; 12 covers N, S and the root type index.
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

// The handler points at a local object, so it is removed straight after parsing. XML_PARSE_NONET
// forbids network fetches, and XML_PARSE_BIG_LINES keeps line numbers above 65535. A document with
// any error-level message is discarded even though libxml2 returned it; with no document and no
// error, the first warning explains the failure.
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
    // Interned first so it gets index 0, which the root type written by writeDescription and
    // unnamed children rely on.
    CError *error = intern(CString(), root, empty);
    // Compared on the prefixed form, so only an unprefixed template is refused.
    if (error == nullptr && elementName(root).equals("template"))
        error = fail(__LINE__, root,
                     "@tarnstr_CDescriptionCompiler_compile_RootTemplate The document element of '%1' (line %2) "
                     "cannot be a run-time template.");
    CMemoryWriteBuffer nodes;
    if (error == nullptr)
        error = writeElement(root, ElementRole::root, nodes);
    if (error == nullptr)
        error = writeDescription(nodes, out);
    // Freed on every path once parsing succeeded.
    xmlFreeDoc(m_document);
    m_document = nullptr;
    return error != nullptr ? pass(error, __LINE__) : nullptr;
}

} // namespace

bool CDescriptionCompiler::isAvailable() { return true; }

// A fresh Compiler per call, so texts never carry over between sources.
CError *CDescriptionCompiler::compile(const char *sourcePath, COutputStream &out) {
    Compiler compiler(sourcePath);
    return compiler.run(out);
}

} // namespace ember

#endif
