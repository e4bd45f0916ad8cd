#pragma once
// Object trees for the tests of the object tree: the process-wide registry filled once, a few recording
// classes registered beside the compiled-in types, and per test a shared root and an instance root with a
// notification server.
#include "Core/CClassRegistry.h"
#include "Core/CError.h"
#include "Core/CNotifyServer.h"
#include "Core/CObject.h"
#include "Core/CObjectEventBridge.h"
#include "Core/DebugLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::test {

// What the recording objects did, in order: "<name>:<what>".
std::vector<std::string> &objectLog();

std::string str(const CString &text);

// The entries of an error as texts; deletes the error.
std::vector<std::string> errorEntries(CError *error);
// The first entry (the message) of an error, or "" for null; deletes the error.
std::string errorMessage(CError *error);

// Records its lifecycle, its attribute handlers "a", "b" and "c" (with the value), and its events "ping"
// (no parameters) and "echo" (parameters). The attribute "fail" has a handler that fails; so does the
// event "boom". Registry type "test:recorder".
class CRecorder : public CObject {
public:
    ~CRecorder() override;
    CError *init() override;
    CError *initAttrs() override;
    CError *initChilds() override;
    void deinit() override;

    virtual CError *attrA(CAttrValue &value);
    virtual CError *attrB(CAttrValue &value);
    virtual CError *attrC(CAttrValue &value);
    virtual CError *attrFail(CAttrValue &value);
    virtual CError *onPing();
    virtual CError *onEcho(CAttrMap &params);
    virtual CError *onBoom();

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    // Parameters the last "echo" received: key=value pairs in key order.
    std::string lastParams;

private:
    void log(const std::string &what);
};

// A recorder whose class replaces the handler of "a" ("test:recorder-derived").
class CDerivedRecorder : public CRecorder {
public:
    virtual CError *attrADerived(CAttrValue &value);
    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);
};

// An unrelated class ("test:other").
class COtherObject : public CObject {
public:
    static CObject *create(CObjectClass *record);
};

// Keeps every posted parameter map, as texts.
class CRecordingBridge : public CObjectEventBridge {
public:
    CError *post(const CAttrMap &params) override;
    std::vector<std::string> posts;
    CError *failWith = nullptr;
};

// Fills the process-wide registry once and registers the test classes.
void ensureRegistry();

// Registers the types of a table ended by a record without creator; a type already registered is skipped,
// so that every fixture may call it in its set-up.
void registerTestTypes(const CRegistryRecord *table);

// Takes a type's class out of the global registry for the lifetime of the guard, as in a build without that class;
// the type stays in the registry's vocabulary. Puts the class back on destruction.
class WithoutClass {
public:
    explicit WithoutClass(const char *typeName);
    ~WithoutClass();
    WithoutClass(const WithoutClass &) = delete;
    WithoutClass &operator=(const WithoutClass &) = delete;

private:
    const char *m_typeName;
    CCreatorEntry m_entry{};
    bool m_removed = false;
};

// A map as "k=v;k=v;" in key order.
std::string mapText(const CAttrMap &map);

class ObjectTree : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A child made with addChild that must succeed.
    CObject *add(CObject *parent, const char *tag, const char *name);
    // The value of an attribute as a string.
    std::string attr(const CObject *object, const char *name);

    CObject *shared = nullptr;
    CObject *root = nullptr;
    std::vector<std::string> logLines;

    static void collectLog(void *context, const CString &line);
};

} // namespace tarn::test

namespace tarn::test {

// An element of a description built in a test. As a run-time template (isTemplate) its only child is the
// template's root element and templateType its registry type.
struct TestElement {
    std::string tag;
    std::string name;
    std::vector<std::pair<std::string, std::string>> attrs;
    std::vector<TestElement> children;
    bool isTemplate = false;
    std::string templateType;
};

// The compiled bytes of a description whose root element is root (its tag and name are not stored).
std::vector<uint8_t> compileDescription(const TestElement &root);

// A tree as text, one line per object: indentation, tag, name, then its description attributes ("name" and
// "full-name" left out) in name order; a template holder shows "template <type>".
std::string dumpTree(const CObject *object);
// The same for a description built in a test.
std::string dumpElement(const TestElement &element);

} // namespace tarn::test
