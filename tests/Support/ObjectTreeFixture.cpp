/*
 * Supports the object-tree tests. Recording test objects append "<name>:<what>" entries to one
 * process-wide log, and helpers turn CString, errors and attribute maps into std::string. The test
 * types are registered beside the compiled-in ones, and the fixture builds a shared root and an
 * instance root for each test. Test-built element trees are compiled into description bytes, and
 * both object trees and element trees can be dumped as comparable text. SetUp registers the types
 * before anything is created, then clears the log so each test sees only its own entries.
 */
#include "Support/ObjectTreeFixture.h"

namespace tarn::test {

namespace {
// Unit name given to addError for the errors the recorder raises.
const char *const kUnit = "tests/Support/ObjectTreeFixture";
} // namespace

std::vector<std::string> &objectLog() {
    // One log for the whole process; only SetUp clears it between tests.
    static std::vector<std::string> log;
    return log;
}

std::string str(const CString &text) {
    std::string out;
    for (int32_t i = 0; i < text.length(); ++i)
        out += static_cast<char>(text.charAt(i));
    return out;
}

// Takes ownership: null gives an empty vector, otherwise every entry is copied and then the error
// is deleted, so callers must not touch it afterwards.
std::vector<std::string> errorEntries(CError *error) {
    std::vector<std::string> entries;
    if (error != nullptr) {
        for (int32_t i = 0; i < error->count(); ++i)
            entries.push_back(str(*error->at(i)));
        delete error;
    }
    return entries;
}

std::string errorMessage(CError *error) {
    std::vector<std::string> entries = errorEntries(error);
    // Gives "" both for null and for an error with no entries, so a test can compare the result
    // with "".
    return entries.empty() ? std::string() : entries.front();
}

std::string mapText(const CAttrMap &map) {
    std::string out;
    for (auto &entry : map)
        out += str(entry.key) + "=" + str(entry.value.getText()) + ";";
    return out;
}

// --- CRecorder ---

CRecorder::~CRecorder() { log("delete"); }

void CRecorder::log(const std::string &what) {
    std::string name = str(getName());
    // Unnamed objects are logged as "root", e.g. "root:init"; a child named "x" handling a=1 logs
    // "x:a=1".
    objectLog().push_back((name.empty() ? std::string("root") : name) + ":" + what);
}

CError *CRecorder::init() {
    // Logs only after the base init succeeded, so a failed base init leaves no "init" entry.
    if (CError *error = CObject::init())
        return error;
    log("init");
    return nullptr;
}

CError *CRecorder::initAttrs() {
    // Logs before the base call, so this entry precedes anything logged during the base run.
    log("initAttrs");
    return CObject::initAttrs();
}

CError *CRecorder::initChilds() {
    // Logs after the base call, so entries made while the children were set up come before the
    // parent's "initChilds".
    if (CError *error = CObject::initChilds())
        return error;
    log("initChilds");
    return nullptr;
}

void CRecorder::deinit() {
    log("deinit");
    CObject::deinit();
}

CError *CRecorder::attrA(CAttrValue &value) {
    log("a=" + str(value.getText()));
    return nullptr;
}

CError *CRecorder::attrB(CAttrValue &value) {
    log("b=" + str(value.getText()));
    return nullptr;
}

CError *CRecorder::attrC(CAttrValue &value) {
    log("c=" + str(value.getText()));
    return nullptr;
}

CError *CRecorder::attrFail(CAttrValue &value) {
    log("fail=" + str(value.getText()));
    // Logs the value first, so a test can see that the handler ran as well as the error (code 1,
    // with the object's full name) it returns.
    return addError(nullptr, kUnit, 1, getFullName(), "@test_fail Handler failed.");
}

CError *CRecorder::onPing() {
    log("ping");
    return nullptr;
}

CError *CRecorder::onEcho(CAttrMap &params) {
    // Overwritten on each echo; only the last call's parameters are kept.
    lastParams = mapText(params);
    log("echo");
    return nullptr;
}

// Logs nothing; only the returned error (code 2) shows that it ran.
CError *CRecorder::onBoom() { return addError(nullptr, kUnit, 2, getFullName(), "@test_boom Boom."); }

CObject *CRecorder::create(CObjectClass *record) {
    CRecorder *object = new CRecorder();
    // The object takes its handlers from the record the registry passes in.
    object->setClassRecord(record);
    return object;
}

void CRecorder::buildAttrTable(CObjectClass *record) {
    // The base table is built first, then the recorder's attributes and events are added to it.
    CObject::buildAttrTable(record);
    record->addAttr("a", TARN_ATTR_WRAPPER(CRecorder, attrA, "tests/Core/CRecorder"));
    record->addAttr("b", TARN_ATTR_WRAPPER(CRecorder, attrB, "tests/Core/CRecorder"));
    record->addAttr("c", TARN_ATTR_WRAPPER(CRecorder, attrC, "tests/Core/CRecorder"));
    record->addAttr("fail", TARN_ATTR_WRAPPER(CRecorder, attrFail, "tests/Core/CRecorder"));
    record->addEvent("ping", TARN_EVENT_WRAPPER(CRecorder, onPing, "tests/Core/CRecorder"));
    record->addEvent("echo", TARN_PARAM_EVENT_WRAPPER(CRecorder, onEcho, "tests/Core/CRecorder"));
    record->addEvent("boom", TARN_EVENT_WRAPPER(CRecorder, onBoom, "tests/Core/CRecorder"));
}

CError *CDerivedRecorder::attrADerived(CAttrValue &value) {
    // Uses the raw name, so an unnamed object logs ":derived-a=…" rather than "root:…".
    objectLog().push_back(str(getName()) + ":derived-a=" + str(value.getText()));
    return nullptr;
}

CObject *CDerivedRecorder::create(CObjectClass *record) {
    CDerivedRecorder *object = new CDerivedRecorder();
    object->setClassRecord(record);
    return object;
}

void CDerivedRecorder::buildAttrTable(CObjectClass *record) {
    CRecorder::buildAttrTable(record);
    // Adds "a" again after the recorder's table, so the derived record maps it to attrADerived.
    record->addAttr("a", TARN_ATTR_WRAPPER(CDerivedRecorder, attrADerived, "tests/Core/CDerivedRecorder"));
}

CObject *COtherObject::create(CObjectClass *record) {
    COtherObject *object = new COtherObject();
    object->setClassRecord(record);
    return object;
}

CError *CRecordingBridge::post(const CAttrMap &params) {
    // One-shot failure: the stored error is handed to the caller once, then cleared, and that post
    // is not recorded.
    if (failWith != nullptr) {
        CError *error = failWith;
        failWith = nullptr;
        return error;
    }
    posts.push_back(mapText(params));
    return nullptr;
}

void ensureRegistry() {
    CClassRegistry &registry = CClassRegistry::global();
    // Fills only an empty registry; because it is process-wide, later tests reuse the filled one.
    if (registry.classCount() == 0) {
        EXPECT_EQ(registry.fill(), nullptr);
    }
    // Ended by a record without creator; "test:other" uses CObject's table, so it has none of the
    // recorder's handlers.
    static const CRegistryRecord testTable[] = {
        {"test:recorder", CRecorder::create, CRecorder::buildAttrTable},
        {"test:recorder-derived", CDerivedRecorder::create, CDerivedRecorder::buildAttrTable},
        {"test:other", COtherObject::create, CObject::buildAttrTable},
        {"", nullptr, nullptr},
    };
    registerTestTypes(testTable);
}

void registerTestTypes(const CRegistryRecord *table) {
    for (const CRegistryRecord *record = table; record->creator != nullptr; ++record) {
        // Already registered types are skipped, so each fixture's set-up registers a type only
        // once and allocates no further class record for it.
        if (CClassRegistry::global().findCreator(record->typeName) != nullptr)
            continue;
        // Class records of the test types live for the rest of the process, like the compiled-in ones.
        CObjectClass *classRecord = new CObjectClass();
        record->builder(classRecord);
        EXPECT_EQ(CObject::registerCreator(record->typeName, record->creator, classRecord), nullptr);
    }
}

WithoutClass::WithoutClass(const char *typeName) : m_typeName(typeName) {
    // Saves the entry before removing it; m_removed decides whether the destructor re-registers.
    // The type name pointer is kept, so it must outlive the guard.
    if (const CCreatorEntry *entry = CClassRegistry::global().findCreator(typeName)) {
        m_entry = *entry;
        m_removed = CClassRegistry::global().removeCreator(typeName);
    }
}

WithoutClass::~WithoutClass() {
    if (m_removed) {
        EXPECT_EQ(CClassRegistry::global().registerCreator(m_typeName, m_entry.creator, m_entry.record), nullptr);
    }
}

// --- fixture ---

void ObjectTree::collectLog(void *context, const CString &line) {
    // context is the fixture that SetUp passed to setDebugLogHook.
    static_cast<ObjectTree *>(context)->logLines.push_back(str(line));
}

void ObjectTree::SetUp() {
    ensureRegistry();
    objectLog().clear();
    // The shared root gets no notification server and is made the shared root before the instance
    // root is created.
    shared = new CObject();
    shared->initRoot();
    shared->setNotifyServer(nullptr);
    CObject::setSharedRoot(shared);
    root = new CObject();
    root->initRoot();
    root->setNotifyServer(new CNotifyServer());
    // Hooked last, so lines written while the roots were built are not collected.
    setDebugLogHook(collectLog, this);
}

void ObjectTree::TearDown() {
    // Unhooked first, so lines written during release do not reach the fixture.
    setDebugLogHook(nullptr, nullptr);
    // The instance root is released while the shared root is still set, and the shared root is
    // released last.
    releaseObject(root);
    CObject::setSharedRoot(nullptr);
    releaseObject(shared);
}

CObject *ObjectTree::add(CObject *parent, const char *tag, const char *name) {
    CObject *child = nullptr;
    CError *error = parent->addChild(&child, tag, name, false);
    // errorMessage also deletes the error; on failure child may stay null.
    EXPECT_EQ(errorMessage(error), "");
    return child;
}

std::string ObjectTree::attr(const CObject *object, const char *name) { return str(object->getAttrString(name)); }

} // namespace tarn::test

#include "Core/CTemplateRecord.h"

#include <map>

namespace tarn::test {

namespace {

// Output layout: string count, table size, per-string offsets from the table start, NUL-terminated
// strings, a zero 32-bit word, then the root node. For the strings "" and "a": count 2, size
// 4*2+1+2=11, offsets 8 and 9.
class Compiler {
public:
    std::vector<uint8_t> run(const TestElement &root) {
        // Interns "" first, so the empty string always gets index 0.
        index("");
        std::vector<uint8_t> node;
        writeNode(node, root);
        std::vector<uint8_t> out;
        // The table is counted after writeNode, so it holds every string the node refers to.
        uint32_t count = static_cast<uint32_t>(m_strings.size());
        uint32_t textBytes = 0;
        for (const std::string &s : m_strings)
            textBytes += static_cast<uint32_t>(s.size()) + 1;
        put32(out, count);
        put32(out, 4 * count + textBytes);
        uint32_t offset = 4 * count;
        for (const std::string &s : m_strings) {
            put32(out, offset);
            offset += static_cast<uint32_t>(s.size()) + 1;
        }
        for (const std::string &s : m_strings) {
            out.insert(out.end(), s.begin(), s.end());
            out.push_back(0);
        }
        put32(out, 0);
        out.insert(out.end(), node.begin(), node.end());
        return out;
    }

private:
    // Interns each distinct text once; repeated texts share the same 16-bit index.
    uint16_t index(const std::string &text) {
        auto found = m_index.find(text);
        if (found != m_index.end())
            return found->second;
        uint16_t i = static_cast<uint16_t>(m_strings.size());
        m_strings.push_back(text);
        m_index[text] = i;
        return i;
    }
    static void put16(std::vector<uint8_t> &out, uint32_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    // Little-endian: the low half is written first, each half low byte first.
    static void put32(std::vector<uint8_t> &out, uint32_t v) {
        put16(out, v & 0xFFFF);
        put16(out, v >> 16);
    }
    void writeNode(std::vector<uint8_t> &out, const TestElement &e) {
        // Template: marker 1, a 16-bit type index, a 32-bit body length, then the body (the type
        // index again as 32 bits, then the template root). children.at(0) throws if there is no
        // child.
        if (e.isTemplate) {
            out.push_back(1);
            uint16_t type = index(e.templateType);
            put16(out, type);
            std::vector<uint8_t> body;
            put32(body, type);
            writeNode(body, e.children.at(0));
            put32(out, static_cast<uint32_t>(body.size()));
            out.insert(out.end(), body.begin(), body.end());
            return;
        }
        // Plain element: marker 0, attribute count and index pairs, child count, then each child's
        // tag and name indices followed by its node.
        out.push_back(0);
        put16(out, static_cast<uint32_t>(e.attrs.size()));
        for (auto &a : e.attrs) {
            put16(out, index(a.first));
            put16(out, index(a.second));
        }
        put16(out, static_cast<uint32_t>(e.children.size()));
        for (const TestElement &c : e.children) {
            put16(out, index(c.tag));
            put16(out, index(c.name));
            writeNode(out, c);
        }
    }

    std::vector<std::string> m_strings;
    std::map<std::string, uint16_t> m_index;
};

void dumpObject(const CObject *object, int depth, std::string &out) {
    out += std::string(2 * depth, ' ') + str(object->getTag()) + " " + str(object->getName());
    // A template holder ends at its line; its children are not dumped.
    if (object->getTemplateData() != nullptr) {
        out += " template " + str(object->getTemplateData()->typeName()) + "\n";
        return;
    }
    for (auto &entry : object->getAttrs()) {
        std::string key = str(entry.key);
        if (key == "name" || key == "full-name")
            continue;
        out += " " + key + "=" + str(entry.value.getText());
    }
    out += "\n";
    for (CObject *child : object->getChildren())
        dumpObject(child, depth + 1, out);
}

void dumpTestElement(const TestElement &e, int depth, std::string &out) {
    out += std::string(2 * depth, ' ') + e.tag + " " + e.name;
    if (e.isTemplate) {
        out += " template " + e.templateType + "\n";
        return;
    }
    std::map<std::string, std::string> attrs;
    for (auto &a : e.attrs) {
        // Empty and "false" values are left out and a map sorts by name (the last duplicate wins),
        // so the result is directly comparable with dumpTree's text.
        if (!a.second.empty() && a.second != "false")
            attrs[a.first] = a.second;
    }
    for (auto &a : attrs)
        out += " " + a.first + "=" + a.second;
    out += "\n";
    for (const TestElement &c : e.children)
        dumpTestElement(c, depth + 1, out);
}

} // namespace

// A fresh Compiler per call, so string indices restart at 0 for each description.
std::vector<uint8_t> compileDescription(const TestElement &root) { return Compiler().run(root); }

std::string dumpTree(const CObject *object) {
    std::string out;
    dumpObject(object, 0, out);
    return out;
}

std::string dumpElement(const TestElement &element) {
    std::string out;
    dumpTestElement(element, 0, out);
    return out;
}

} // namespace tarn::test
