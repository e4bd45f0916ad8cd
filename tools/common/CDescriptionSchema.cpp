/*
 * Walks a compiled description from its root, following run-time templates into their bodies, and
 * records every attribute that an element's registered type does not declare. At the same time it
 * records the attribute names that any value's references read. Findings are filtered by those
 * names only after the whole walk, so a reference anywhere in the description, before or after the
 * element, clears the attribute. check drives the walk over a string table it creates and
 * releases, then turns what remains into one error, adding each attribute's source line when the
 * XML text is given.
 */
#include "CDescriptionSchema.h"
#include "ToolText.h"

#include "Core/CClassRegistry.h"
#include "Core/CDescriptionCursor.h"
#include "Core/CDescriptionStringTable.h"
#include "Core/CError.h"
#include "Core/CObjectClass.h"
#include "Core/CString.h"

#include <set>
#include <string>
#include <vector>

using namespace tarn;

namespace ember {

namespace {

// Unit name attached, with a line, to each location that withLocation and addError put on errors
// from this file.
const char kUnit[] = "tools/common/CDescriptionSchema";
// Undeclared attributes listed in one refusal; the count of the others follows them.
constexpr size_t kMaxListed = 40;

// One undeclared attribute: the element's dotted path, its tag or template type, the attribute,
// and the element's own name, which sourceLine looks for as name="...".
struct Finding {
    std::string path;
    std::string type;
    std::string attribute;
    std::string elementName;
};

// node fills m_findings and m_referenced as it goes, so undeclared gives a full answer only after
// node has returned for the root.
class SchemaWalk {
public:
    SchemaWalk(const CClassRegistry &registry, const CDescriptionStringTable &strings)
        : m_registry(registry), m_strings(strings) {}

    // Reads one node below parentPath. tag is the element's tag (a template's type replaces it), name its
    // name (empty for the root).
    CError *node(CDescriptionCursor &cursor, const std::string &path, const CString &tag, const CString &name) {
        uint8_t kind = 0;
        if (CError *error = cursor.readKind(kind))
            return withLocation(error, kUnit, __LINE__);
        // A nonzero kind marks a run-time template. The template's body is walked with a cursor of
        // its own that starts at the current depth, under the same path and name, with the
        // template's type standing in for the tag.
        if (kind != 0) {
            const CString *type = nullptr;
            const uint8_t *body = nullptr;
            uint32_t length = 0;
            if (CError *error = cursor.readTemplate(m_strings, type, body, length))
                return withLocation(error, kUnit, __LINE__);
            CDescriptionCursor bodyCursor(body, static_cast<int32_t>(length), cursor.depth());
            CError *error = bodyCursor.skipTypeIndex();
            if (error == nullptr)
                error = bodyCursor.enterNode();
            if (error == nullptr)
                error = node(bodyCursor, path, *type, name);
            return withLocation(error, kUnit, __LINE__);
        }

        // An empty tag (the root) or a tag with no creator leaves record null, so its attributes
        // are never findings, though their references still count.
        const CCreatorEntry *entry = tag.isEmpty() ? nullptr : m_registry.findCreator(tag);
        const CObjectClass *record = entry != nullptr ? entry->record : nullptr;
        int32_t count = 0;
        CError *error = cursor.readCount(count);
        for (int32_t i = 0; error == nullptr && i < count; ++i) {
            const CString *attribute = nullptr;
            const CString *value = nullptr;
            error = cursor.readAttribute(m_strings, attribute, value);
            if (error != nullptr)
                break;
            // References are collected before the declaration test, so values on plain elements
            // vouch for names just as values on registered ones do.
            collectReferences(*attribute, *value);
            if (record != nullptr && !record->declaresAttr(*attribute))
                m_findings.push_back({path, utf8(tag), utf8(*attribute), utf8(name)});
        }
        // Children follow the attributes in the bytes, each list led by its own count; any read
        // error ends both loops and is passed up with this location.
        if (error == nullptr)
            error = cursor.readCount(count);
        for (int32_t i = 0; error == nullptr && i < count; ++i) {
            const CString *childTag = nullptr;
            const CString *childName = nullptr;
            error = cursor.readChild(m_strings, childTag, childName);
            if (error != nullptr)
                break;
            // A child without a name shows as its tag in angle brackets.
            std::string segment = utf8(childName->isEmpty() ? *childTag : *childName);
            if (childName->isEmpty()) {
                segment.insert(segment.begin(), '<');
                segment.push_back('>');
            }
            // Example: a root child named panel that holds an unnamed button gives the paths
            // "panel" and "panel.<button>".
            std::string childPath = path.empty() ? segment : path + "." + segment;
            error = cursor.enterNode();
            if (error == nullptr)
                error = node(cursor, childPath, *childTag, *childName);
            // leaveNode runs even when entering the child or walking it failed, so it pairs with
            // each enterNode in this loop.
            cursor.leaveNode();
        }
        return withLocation(error, kUnit, __LINE__);
    }

    // The findings whose attribute no reference of the description reads.
    std::vector<Finding> undeclared() const {
        std::vector<Finding> result;
        for (const Finding &finding : m_findings) {
            // Example: a finding for width on a panel is dropped if any value anywhere reads
            // {width} or {@width}.
            if (m_referenced.count(finding.attribute) == 0)
                result.push_back(finding);
        }
        return result;
    }

private:
    // Notes the attribute names that the references of one value read (the forms CObject::expandRefs takes).
    void collectReferences(const CString &attribute, const CString &value) {
        const std::string text = utf8(value);
        // Each '{' starts a candidate whose body runs to the first '}' after it. A body still
        // holding '{' is skipped, and the inner brace gets its own turn on a later iteration. An
        // unclosed '{' ends the scan.
        for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
            const size_t close = text.find('}', open + 1);
            if (close == std::string::npos)
                break;
            std::string body = text.substr(open + 1, close - open - 1);
            if (body.find('{') != std::string::npos)
                continue;
            // Anything from '?' on is dropped. Example: "{/root/panel width?0}" leaves
            // "/root/panel width", and the text after its first blank gives width; "{@size}" gives
            // size; "{count}" gives count.
            body = body.substr(0, body.find('?'));
            // A reference to the attribute's own name ("{}", "{/path}") reads it from another object whose
            // type must declare it itself: it vouches for no name.
            std::string name;
            if (body.empty()) {
                continue;
            } else if (body[0] == '@') {
                name = body.substr(1);
            } else if (body[0] == '*' || body[0] == '/') {
                const size_t blank = body.find(' ');
                if (blank == std::string::npos)
                    continue;
                name = body.substr(blank + 1);
            } else {
                name = body;
            }
            if (!name.empty())
                m_referenced.insert(name);
        }
    }

    const CClassRegistry &m_registry;
    const CDescriptionStringTable &m_strings;
    std::vector<Finding> m_findings;
    std::set<std::string> m_referenced;
};

// The source line (from 1) that gives an attribute of an element: the first line giving the attribute (as
// "name=" or as a long-value element) at or after the first line that names the element, or the first one in
// the source when the element has no name there. 0 when no line gives it.
int32_t sourceLine(const std::string &source, const Finding &finding) {
    std::vector<std::string> lines;
    // The <= test keeps a final empty line after a trailing line end, and an empty source still
    // yields one empty line.
    for (size_t start = 0; start <= source.size();) {
        size_t end = source.find('\n', start);
        if (end == std::string::npos)
            end = source.size();
        lines.push_back(source.substr(start, end - start));
        start = end + 1;
    }
    auto givesAttribute = [&finding](const std::string &line) {
        const std::string assignment = finding.attribute + "=";
        for (size_t at = line.find(assignment); at != std::string::npos; at = line.find(assignment, at + 1)) {
            // The name must follow a blank or tab, so width= inside maxwidth=, or at the very
            // start of a line, does not count.
            if (at > 0 && (line[at - 1] == ' ' || line[at - 1] == '\t'))
                return true;
        }
        return line.find("<desc:attr name=\"" + finding.attribute + "\"") != std::string::npos;
    };
    size_t from = 0;
    if (!finding.elementName.empty()) {
        const std::string naming = "name=\"" + finding.elementName + "\"";
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].find(naming) != std::string::npos) {
                from = i;
                break;
            }
        }
    }
    for (size_t pass = 0; pass < 2; ++pass) {
        for (size_t i = pass == 0 ? from : 0; i < lines.size(); ++i) {
            if (givesAttribute(lines[i]))
                return static_cast<int32_t>(i + 1);
        }
    }
    return 0;
}

} // namespace

CError *CDescriptionSchema::check(const uint8_t *bytes, int32_t size, const CClassRegistry &registry,
                                  const std::string &sourceText) {
    CDescriptionStringTable *strings = nullptr;
    if (CError *error = CDescriptionStringTable::create(strings, bytes, size))
        return withLocation(error, kUnit, __LINE__);
    CDescriptionCursor cursor = strings->rootCursor();
    SchemaWalk walk(registry, *strings);
    CError *error = cursor.skipTypeIndex();
    if (error == nullptr)
        error = walk.node(cursor, std::string(), CString(), CString());
    // The table is released before the error test, so it is freed on both paths; findings hold
    // std::string copies, not pointers into the table.
    strings->release();
    if (error != nullptr)
        return withLocation(error, kUnit, __LINE__);

    const std::vector<Finding> undeclared = walk.undeclared();
    if (undeclared.empty())
        return nullptr;
    std::string list;
    // At most kMaxListed entries are written, in walk order, each as "'attr' on 'path' (type, line
    // N)". The line part is left out when sourceText is empty or no line gives the attribute.
    for (size_t i = 0; i < undeclared.size() && i < kMaxListed; ++i) {
        const Finding &finding = undeclared[i];
        list += "\n  '" + finding.attribute + "' on '" + (finding.path.empty() ? "(root)" : finding.path) + "' (" +
                finding.type;
        if (int32_t line = sourceText.empty() ? 0 : sourceLine(sourceText, finding))
            list += ", line " + std::to_string(line);
        list += ")";
    }
    if (undeclared.size() > kMaxListed)
        list += "\n  and " + std::to_string(undeclared.size() - kMaxListed) + " more";
    CString text;
    text.assignUtf8(list.c_str());
    // %1 takes the total count, not just the listed entries, and %2 takes the list with its
    // leading line ends.
    return addError(nullptr, kUnit, __LINE__, emptyString,
                    "@tarnstr_CDescriptionSchema_Undeclared %1 attribute(s) that their element's type does not "
                    "declare:%2",
                    CString::fromInt(static_cast<int32_t>(undeclared.size())), text);
}

} // namespace ember
