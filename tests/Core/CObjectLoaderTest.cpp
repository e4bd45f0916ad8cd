// Reading compiled descriptions into object trees, run-time templates and their instances.
#include "Support/ObjectTreeFixture.h"

#include "Core/CDescriptionCursor.h"
#include "Core/CDescriptionStringTable.h"

#include <cstdio>
#include <fstream>

namespace tarn::test {
namespace {

using Names = std::vector<std::string>;

// Builds one element of a test description. Attributes and children default to empty.
TestElement element(const char *tag, const char *name, std::vector<std::pair<std::string, std::string>> attrs = {},
                    std::vector<TestElement> children = {}) {
    TestElement e;
    e.tag = tag;
    e.name = name;
    e.attrs = std::move(attrs);
    e.children = std::move(children);
    return e;
}

// Wraps one root element in a "template" element with a name and a type, which compileDescription
// turns into a run-time template.
TestElement runtimeTemplate(const char *name, const char *type, TestElement rootElement) {
    TestElement e;
    e.tag = "template";
    e.name = name;
    e.isTemplate = true;
    e.templateType = type;
    e.children.push_back(std::move(rootElement));
    return e;
}

class CObjectLoader : public ObjectTree {
protected:
    // Reads a description held in memory into an object, as the loader does with an embedded one.
    CError *load(CObject *into, const std::vector<uint8_t> &bytes, bool runInit) {
        // The string table reads the copy stored in m_bytes. When m_bytes grows, the inner vectors
        // are moved and keep their byte buffers, so earlier loads stay readable.
        m_bytes.push_back(bytes);
        const std::vector<uint8_t> &kept = m_bytes.back();
        CDescriptionStringTable *strings = nullptr;
        // If the bytes cannot be turned into a string table, the error is returned before any
        // object is touched.
        if (CError *error = CDescriptionStringTable::create(strings, kept.data(), static_cast<int32_t>(kept.size())))
            return error;
        CDescriptionCursor cursor = strings->rootCursor();
        CError *error = into->readNode(cursor, strings, true, runInit, true, false, false);
        // The table is released right after reading. Templates use the bytes kept in m_bytes, not
        // the table.
        strings->release();
        return error;
    }

    // Bytes that templates refer to in place live as long as the test.
    std::vector<std::vector<uint8_t>> m_bytes;
};

// Holds a plain object with a plain child and a content child, a recorder with a recorder child,
// the template "plugin", and an element whose "label" references another element's text.
TestElement sampleDescription() {
    TestElement root;
    root.children.push_back(element("core:object", "whatsnew", {{"text", "hello"}, {"count", "3"}},
                                    {element("core:object", "first"), element("content", "second")}));
    root.children.push_back(element("test:recorder", "rec", {{"a", "1"}, {"b", "2"}, {"plain", "x y"}},
                                    {element("test:recorder", "kid", {{"c", "3"}})}));
    root.children.push_back(runtimeTemplate(
        "plugin", "test:recorder",
        element("test:recorder", "", {{"a", "from-template"}, {"b", "tb"}},
                {element("test:recorder", "inner", {{"c", "ic"}}), element("core:object", "leaf", {{"v", "1"}})})));
    root.children.push_back(element("ui:param-data", "data", {{"label", "{/whatsnew text} world"}}));
    return root;
}

TEST_F(CObjectLoader, ALoadedTreeMatchesItsDescription) {
    TestElement description = sampleDescription();
    EXPECT_EQ(errorMessage(load(root, compileDescription(description), false)), "");
    // The loader expands "{/whatsnew text} world" to "hello world", so the expected dump must hold
    // the expanded text.
    description.children[3].attrs[0].second = "hello world";
    EXPECT_EQ(dumpTree(root), dumpElement(description));
    CObject *kid = root->findObject("rec.kid");
    ASSERT_NE(kid, nullptr);
    EXPECT_EQ(kid->getState(), CObject::kLoaded);
    CObject *holder = root->findObject("plugin");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->getState(), CObject::kLoaded);
    EXPECT_TRUE(root->hasTemplate("plugin"));
    // The template added at root is also found from the descendant rec.kid.
    EXPECT_TRUE(kid->hasTemplate("plugin"));
    // Without run-init the root keeps its state.
    EXPECT_EQ(root->getState(), CObject::kCreated);
}

// With run-init, each recorder logs init, then initAttrs, then one line per handled attribute (b
// before a). Its children follow, and its own initChilds comes last. "plain" has no handler, and
// plain objects log nothing.
TEST_F(CObjectLoader, ElementsPassTheirLifecycleInOrder) {
    EXPECT_EQ(errorMessage(load(root, compileDescription(sampleDescription()), true)), "");
    EXPECT_EQ(objectLog(), (Names{"rec:init", "rec:initAttrs", "rec:b=2", "rec:a=1", "kid:init", "kid:initAttrs",
                                  "kid:c=3", "kid:initChilds", "rec:initChilds"}));
    EXPECT_EQ(root->getState(), CObject::kLoaded);
}

// Checks that "false" and "" overwrite attributes that already exist but create none that are
// missing.
TEST_F(CObjectLoader, EmptyAndFalseValuesOnlyReachAttributesThatExist) {
    CObject *holder = add(root, "core:object", "holder");
    EXPECT_EQ(holder->setAttr("flag", "true", true), nullptr);
    EXPECT_EQ(holder->setAttr("title", "old", true), nullptr);
    TestElement description;
    description.attrs = {{"flag", "false"}, {"title", ""}, {"absent", "false"}, {"gone", ""}, {"shout", "FALSE"}};
    EXPECT_EQ(errorMessage(load(holder, compileDescription(description), false)), "");
    EXPECT_FALSE(holder->getAttrBool("flag"));
    EXPECT_TRUE(holder->hasAttr("flag"));
    EXPECT_EQ(attr(holder, "title"), "");
    EXPECT_FALSE(holder->hasAttr("absent"));
    EXPECT_FALSE(holder->hasAttr("gone"));
    // "FALSE" is not the boolean text, so it is stored like any other value.
    EXPECT_EQ(attr(holder, "shout"), "FALSE");
}

// Both holders stay children, and the template map points at the later one.
TEST_F(CObjectLoader, TemplatesOfOneNameKeepTheLaterOne) {
    TestElement description;
    description.children.push_back(runtimeTemplate("t", "core:object", element("core:object", "", {{"v", "1"}})));
    description.children.push_back(runtimeTemplate("t", "core:object", element("core:object", "", {{"v", "2"}})));
    EXPECT_EQ(errorMessage(load(root, compileDescription(description), false)), "");
    EXPECT_EQ(root->getChildCount(), 2);
    EXPECT_EQ(root->findTemplate("t"), root->getChild(1));
    CObject *made = nullptr;
    EXPECT_EQ(root->createChild(&made, "t", "made", true, nullptr, nullptr), nullptr);
    EXPECT_EQ(attr(made, "v"), "2");
    // Releasing the earlier holder leaves the later one in the template map.
    releaseObject(root->getChild(0));
    // After the release, the later holder has moved to index 0 and is still the registered "t".
    EXPECT_EQ(root->findTemplate("t"), root->getChild(0));
}

// Checks what an instance built from a template holds: b comes from the creation map over the
// template's "tb", c only from the attribute map, and a keeps the template's value although the
// map gives "from-map".
TEST_F(CObjectLoader, CreateChildAppliesTemplateThenCreationAttributes) {
    EXPECT_EQ(errorMessage(load(root, compileDescription(sampleDescription()), true)), "");
    objectLog().clear();
    CAttrMap creation;
    creation.findOrInsert("b")->value.setFromText("creation");
    CAttrMap attrs;
    attrs.findOrInsert("a")->value.setFromText("from-map");
    attrs.findOrInsert("c")->value.setFromText("cm");
    CRecorder *made = nullptr;
    EXPECT_EQ(errorMessage(root->createChild(&made, "plugin", "plugin", true, &creation, &attrs)), "");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(str(made->getTag()), "test:recorder");
    // Asked for "plugin", the instance is named "plugin#1" while the holder keeps "plugin".
    EXPECT_EQ(str(made->getFullName()), "plugin#1");
    EXPECT_EQ(made->getSourceTemplate(), root->findTemplate("plugin"));
    EXPECT_EQ(objectLog(), (Names{"plugin#1:init", "plugin#1:initAttrs", "plugin#1:b=creation", "plugin#1:c=cm",
                                  "plugin#1:a=from-template", "inner:init", "inner:initAttrs", "inner:c=ic",
                                  "inner:initChilds", "plugin#1:initChilds"}));
    // A created child ends at kChildrenInitialised, not at kLoaded as loaded elements do.
    EXPECT_EQ(made->getState(), CObject::kChildrenInitialised);
    EXPECT_EQ(dumpTree(made), "test:recorder plugin#1 a=from-template b=creation c=cm\n"
                              "  test:recorder inner c=ic\n"
                              "  core:object leaf v=1\n");

    // Every instance reads the template again.
    CObject *second = nullptr;
    EXPECT_EQ(root->createChild(&second, "plugin", "other", true, nullptr, nullptr), nullptr);
    // With no maps, the second instance takes every value, b=tb included, from the template.
    EXPECT_EQ(dumpTree(second), "test:recorder other a=from-template b=tb\n"
                                "  test:recorder inner c=ic\n"
                                "  core:object leaf v=1\n");
}

TEST_F(CObjectLoader, CreateChildReportsMissingTemplatesAndWrongClasses) {
    EXPECT_EQ(errorMessage(load(root, compileDescription(sampleDescription()), true)), "");
    CObject *untouched = root;
    std::vector<std::string> entries = errorEntries(root->createChild(&untouched, "nope", "x", true, nullptr, nullptr));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], "Run-time template 'nope' does not exist.");
    EXPECT_EQ(entries[1].substr(0, entries[1].find("( ")), "Sources/Core/CObject");
    // On this error the output pointer keeps its earlier value, here root.
    EXPECT_EQ(untouched, root);

    // Without the check the name is taken as a tag.
    CObject *plain = nullptr;
    EXPECT_EQ(root->createChild(&plain, "nope", "x", false, nullptr, nullptr), nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(str(plain->getTag()), "nope");

    int32_t before = root->getChildCount();
    COtherObject *wrong = nullptr;
    // The template builds a test:recorder, which is not a COtherObject. The call fails, leaves the
    // output null and removes the child, so the count is unchanged.
    EXPECT_EQ(errorMessage(root->createChild(&wrong, "plugin", "p", true, nullptr, nullptr)),
              "Object of invalid class created (child tag 'plugin', child name 'p').");
    EXPECT_EQ(wrong, nullptr);
    EXPECT_EQ(root->getChildCount(), before);
}

TEST_F(CObjectLoader, AFailingInstanceStaysInTheTree) {
    TestElement description;
    description.children.push_back(
        runtimeTemplate("bad", "test:recorder", element("test:recorder", "", {{"fail", "yes"}})));
    EXPECT_EQ(errorMessage(load(root, compileDescription(description), true)), "");
    CObject *made = nullptr;
    EXPECT_EQ(errorMessage(root->createChild(&made, "bad", "b", true, nullptr, nullptr)), "Handler failed.");
    ASSERT_NE(made, nullptr);
    // Even though the "fail" handler fails, the instance stays attached to root.
    EXPECT_EQ(made->getParent(), root);
}

// Lookup goes from deep up through panel to root, so root's "t" wins over shared's. A name found
// only under shared still resolves.
TEST_F(CObjectLoader, TemplatesResolveInTheParentBeforeTheSharedRoot) {
    TestElement sharedDescription;
    sharedDescription.children.push_back(
        runtimeTemplate("t", "core:object", element("core:object", "", {{"from", "shared"}})));
    sharedDescription.children.push_back(
        runtimeTemplate("only-shared", "core:object", element("core:object", "", {{"from", "shared"}})));
    EXPECT_EQ(errorMessage(load(shared, compileDescription(sharedDescription), true)), "");
    TestElement local;
    local.children.push_back(runtimeTemplate("t", "core:object", element("core:object", "", {{"from", "root"}})));
    local.children.push_back(element("core:object", "panel", {}, {element("core:object", "deep")}));
    EXPECT_EQ(errorMessage(load(root, compileDescription(local), true)), "");

    CObject *deep = root->findObject("panel.deep");
    ASSERT_NE(deep, nullptr);
    CObject *made = nullptr;
    EXPECT_EQ(deep->createChild(&made, "t", "m", true, nullptr, nullptr), nullptr);
    EXPECT_EQ(attr(made, "from"), "root");
    EXPECT_EQ(deep->createChild(&made, "only-shared", "n", true, nullptr, nullptr), nullptr);
    EXPECT_EQ(attr(made, "from"), "shared");
}

TEST_F(CObjectLoader, ReplaceByTemplateChecksTheTemplateBeforeReleasing) {
    TestElement description;
    description.children.push_back(runtimeTemplate("on", "core:object", element("core:object", "", {{"v", "on"}})));
    description.children.push_back(element("core:object", "panel", {}, {element("core:object", "slot")}));
    EXPECT_EQ(errorMessage(load(root, compileDescription(description), true)), "");
    CObject *slot = root->findObject("panel.slot");
    ASSERT_NE(slot, nullptr);

    CObject *replacement = root;
    EXPECT_EQ(errorMessage(CObject::replaceByTemplate(slot, "missing", &replacement)),
              "Run-time template 'missing' does not exist.");
    // A missing template nulls the output and leaves "panel.slot" in place.
    EXPECT_EQ(replacement, nullptr);
    EXPECT_EQ(root->findObject("panel.slot"), slot);

    EXPECT_EQ(CObject::replaceByTemplate(slot, "on", &replacement), nullptr);
    ASSERT_NE(replacement, nullptr);
    // On success the new object takes the slot's full name, and panel still has one child.
    EXPECT_EQ(root->findObject("panel.slot"), replacement);
    EXPECT_EQ(attr(replacement, "v"), "on");
    EXPECT_EQ(root->findObject("panel")->getChildCount(), 1);
}

TEST_F(CObjectLoader, ElementsOfTypesWithoutAClassStopTheLoad) {
    // For this object's lifetime, the tag "ui:preset-manager" has no class.
    const WithoutClass missing("ui:preset-manager");
    TestElement description;
    description.children.push_back(element("core:object", "ok"));
    description.children.push_back(element("core:object", "panel", {}, {element("ui:preset-manager", "gain")}));
    description.children.push_back(element("core:object", "after"));
    std::vector<std::string> entries = errorEntries(load(root, compileDescription(description), true));
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0], "Registry type 'ui:preset-manager' of object 'gain' has no class.");
    EXPECT_NE(entries[1].find(" ) // panel"), std::string::npos);
    EXPECT_NE(root->findObject("ok"), nullptr);
    // "ok" was read before the failure and stays. The element holding the bad child is dropped,
    // and "after" is never read.
    EXPECT_EQ(root->findObject("panel"), nullptr);
    EXPECT_EQ(root->findObject("after"), nullptr);
}

TEST_F(CObjectLoader, DamagedDescriptionsFailWithoutReadingOutsideTheirBytes) {
    std::vector<uint8_t> bytes = compileDescription(sampleDescription());
    // Every cut short of the whole fails.
    for (size_t length = 0; length < bytes.size(); ++length) {
        // Each attempt loads into a fresh object that is released afterwards, so a partial tree
        // from one cut cannot affect the next.
        CObject *into = add(root, "core:object", "into");
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        CError *error = load(into, cut, true);
        EXPECT_NE(error, nullptr) << "length " << length;
        delete error;
        releaseObject(into);
    }
    // Any one byte changed either loads or fails; it never reads outside the bytes.
    for (size_t position = 0; position < bytes.size(); ++position) {
        // Four values per position. Any error is deleted unread. Where the template survived, an
        // instance is built as well, so its bytes are read too.
        for (uint8_t value : {uint8_t(0x00), uint8_t(0x01), uint8_t(0x7F), uint8_t(0xFF)}) {
            std::vector<uint8_t> changed = bytes;
            changed[position] = value;
            CObject *into = add(root, "core:object", "into");
            delete load(into, changed, true);
            CObject *instance = nullptr;
            if (into->hasTemplate("plugin"))
                delete into->createChild(&instance, "plugin", "i", false, nullptr, nullptr);
            releaseObject(into);
        }
    }
}

TEST_F(CObjectLoader, DeepNestingIsRefused) {
    TestElement description;
    TestElement *at = &description;
    // Chains 400 elements, each the only child of the one before.
    for (int i = 0; i < 400; ++i) {
        at->children.push_back(element("core:object", "n"));
        at = &at->children.back();
    }
    std::vector<std::string> entries = errorEntries(load(root, compileDescription(description), true));
    ASSERT_FALSE(entries.empty());
    // The refused load adds nothing to root.
    EXPECT_EQ(root->getChildCount(), 0);
}

TEST_F(CObjectLoader, LoadDescriptionReadsAFile) {
    TestElement description = sampleDescription();
    std::vector<uint8_t> bytes = compileDescription(description);
    std::string path = ::testing::TempDir() + "object-loader-test.desc";
    {
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ASSERT_EQ(errorMessage(root->loadDescription(path.c_str(), true)), "");
    description.children[3].attrs[0].second = "hello world";
    EXPECT_EQ(dumpTree(root), dumpElement(description));
    std::remove(path.c_str());

    // The templates copied their bodies: instances still work with the file's bytes gone.
    CObject *made = nullptr;
    ASSERT_EQ(root->createChild(&made, "plugin", "p", true, nullptr, nullptr), nullptr);
    EXPECT_EQ(attr(made, "a"), "from-template");

    std::vector<std::string> entries = errorEntries(root->loadDescription("no/such/description.xml", true));
    ASSERT_FALSE(entries.empty());
    // A path that does not exist returns an error whose last entry holds the CObject location.
    EXPECT_NE(entries.back().find("Sources/Core/CObject( "), std::string::npos);
}

} // namespace
} // namespace tarn::test
