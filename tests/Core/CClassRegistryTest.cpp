// Filling the class registry from registry tables.
#include "Support/ObjectTreeFixture.h"

namespace tarn::test {
namespace {

TEST(CClassRegistry, TheCompiledTablesGiveThePlainTypesRecordsOfTheirOwn) {
    CClassRegistry registry;
    EXPECT_EQ(registry.fill(), nullptr);
    const char *const plainTypes[] = {"core:object", "ui:param-data", "ui:state-data", "ui:textview-p"};
    std::vector<const CObjectClass *> records;
    for (const char *type : plainTypes) {
        const CCreatorEntry *entry = registry.findCreator(type);
        ASSERT_NE(entry, nullptr) << type;
        EXPECT_EQ(entry->creator, &CObject::create);
        EXPECT_EQ(entry->record->attrHandlers.count(), 0);
        ASSERT_EQ(entry->record->eventHandlers.count(), 1);
        const CEventEntry *event = entry->record->findEvent("release-child-bridged");
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->takesParams, 1);
        EXPECT_NE(event->paramHandler, nullptr);
        EXPECT_EQ(event->handler, nullptr);
        for (const CObjectClass *seen : records)
            EXPECT_NE(seen, entry->record);
        records.push_back(entry->record);
    }
    EXPECT_EQ(registry.classCount(), registry.creatorCount());
    EXPECT_EQ(registry.classAt(0), records[0]);
    EXPECT_NE(registry.defaultClass().findEvent("release-child-bridged"), nullptr);
    EXPECT_EQ(registry.defaultClass().attrHandlers.count(), 0);
}

bool refuseEveryRequest(uint64_t) { return false; }

// With no memory for its object a creator gives null: it touches nothing that it did not get.
TEST(CClassRegistry, EveryCreatorGivesNullWhenItsObjectGetsNoMemory) {
    CObjectClass record;
    int32_t tried = 0;
    for (const CRegistryRecord *const *table = CClassRegistry::compiledTables(); *table != nullptr; ++table)
        for (const CRegistryRecord *entry = *table; entry->creator != nullptr; ++entry) {
            setPoolAllocHook(&refuseEveryRequest);
            CObject *made = entry->creator(&record);
            setPoolAllocHook(nullptr);
            EXPECT_EQ(made, nullptr) << entry->typeName;
            ++tried;
        }
    EXPECT_GT(tried, 40);
}

TEST(CClassRegistry, ADuplicateTypeStopsTheFilling) {
    static const CRegistryRecord first[] = {
        {"test:a", CObject::create, CObject::buildAttrTable},
        {"test:b", CObject::create, CObject::buildAttrTable},
        {"", nullptr, nullptr},
    };
    static const CRegistryRecord second[] = {
        {"test:c", CObject::create, CObject::buildAttrTable},
        {"test:a", CObject::create, CObject::buildAttrTable},
        {"test:d", CObject::create, CObject::buildAttrTable},
        {"", nullptr, nullptr},
    };
    const CRegistryRecord *const tables[] = {first, second, nullptr};
    CClassRegistry registry;
    std::vector<std::string> entries = errorEntries(registry.fill(tables));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], "Creator for 'test:a' has already been registered.");
    EXPECT_EQ(entries[1].substr(0, entries[1].find("( ")), "Sources/Core/CObject");
    EXPECT_EQ(entries[2].substr(0, entries[2].find("( ")), "Sources/Core/CApplication");
    EXPECT_NE(registry.findCreator("test:c"), nullptr);
    EXPECT_EQ(registry.findCreator("test:d"), nullptr);
    // The record made for the duplicate stays with the others; the registry keeps the first.
    EXPECT_EQ(registry.classCount(), 4);
    EXPECT_EQ(registry.creatorCount(), 3);
    EXPECT_EQ(registry.findCreator("test:a")->record, registry.classAt(0));
}

TEST(CClassRegistry, RegisterCreatorRefusesAPresentType) {
    CClassRegistry registry;
    CObjectClass record;
    EXPECT_EQ(registry.registerCreator("test:x", CObject::create, &record), nullptr);
    CObjectClass other;
    EXPECT_EQ(errorMessage(registry.registerCreator("test:x", CRecorder::create, &other)),
              "Creator for 'test:x' has already been registered.");
    EXPECT_EQ(registry.findCreator("test:x")->record, &record);
}

TEST(CClassRegistry, DerivedBuildersReplaceHandlersInTheirOwnRecord) {
    CObjectClass base;
    CObjectClass derived;
    CRecorder::buildAttrTable(&base);
    CDerivedRecorder::buildAttrTable(&derived);
    EXPECT_EQ(base.attrHandlers.count(), derived.attrHandlers.count());
    EXPECT_NE(base.findAttrHandler("a"), derived.findAttrHandler("a"));
    EXPECT_EQ(base.findAttrHandler("b") != nullptr, derived.findAttrHandler("b") != nullptr);
    EXPECT_EQ(derived.findAttrHandler("missing"), nullptr);
    EXPECT_NE(derived.findEvent("release-child-bridged"), nullptr);
    EXPECT_EQ(derived.findEvent("ping")->takesParams, 0);
    EXPECT_EQ(derived.findEvent("echo")->takesParams, 1);
}

TEST(CClassRegistry, FillingUsesTheTablesThatWereHandedOver) {
    static const CRegistryRecord first[] = {
        {"test:a", CObject::create, CObject::buildAttrTable},
        {"", nullptr, nullptr},
    };
    static const CRegistryRecord second[] = {
        {"test:b", CRecorder::create, CRecorder::buildAttrTable},
        {"", nullptr, nullptr},
    };
    static const CRegistryRecord *const tables[] = {first, second, nullptr};
    const CRegistryRecord *const *composed = CClassRegistry::compiledTables();
    CClassRegistry::setCompiledTables(tables);
    CClassRegistry registry;
    CError *error = registry.fill();
    CClassRegistry::setCompiledTables(composed);

    ASSERT_EQ(error, nullptr);
    EXPECT_EQ(registry.creatorCount(), 2);
    EXPECT_EQ(registry.findCreator("test:a")->record, registry.classAt(0));
    EXPECT_EQ(registry.findCreator("test:b")->creator, &CRecorder::create);
    EXPECT_EQ(registry.findCreator("core:object"), nullptr);
}

TEST(CClassRegistry, TheVocabularyNamesEveryRegistryType) {
    for (const char *type : {"audio:modDedoz", "ui:knob", "core:timer", "font", "palette",
                             "other:param-interface-client-connector-uni", "ui:window-shared-data"})
        EXPECT_TRUE(CClassRegistry::isRegistryType(type)) << type;
    for (const char *type : {"template", "content", "ui:Knob", "core:objec", "", "knob"})
        EXPECT_FALSE(CClassRegistry::isRegistryType(type)) << type;
}

// Every attribute of a handler table is declared as read live; declarations of attributes read by name keep
// their type and default, and one that gains a handler becomes live.
TEST(CObjectClass, HandlerAttributesAreDeclaredLiveAndDeclarationsKeepTypeAndDefault) {
    CObjectClass record;
    record.declareAttr("count", CAttrType::integer);
    record.declareAttr("mode", CAttrType::text, "auto");
    record.declareAttr("on", CAttrType::boolean);
    record.addAttr("fps", [](CObject *, CAttrValue &) -> CError * { return nullptr; });
    record.declareAttr("fps", CAttrType::real, "30");
    record.addAttr("mode", [](CObject *, CAttrValue &) -> CError * { return nullptr; });

    struct Case {
        const char *name;
        CAttrType type;
        CAttrRead read;
        const char *defaultText;
    };
    const Case cases[] = {
        {"count", CAttrType::integer, CAttrRead::once, "0"},
        {"mode", CAttrType::text, CAttrRead::live, "auto"},
        {"on", CAttrType::boolean, CAttrRead::once, "false"},
        {"fps", CAttrType::real, CAttrRead::live, "30"},
    };
    for (const Case &expected : cases) {
        const CAttrDecl *decl = record.findAttrDecl(expected.name);
        ASSERT_NE(decl, nullptr) << expected.name;
        EXPECT_TRUE(record.declaresAttr(expected.name)) << expected.name;
        EXPECT_EQ(decl->type, expected.type) << expected.name;
        EXPECT_EQ(decl->read, expected.read) << expected.name;
        EXPECT_STREQ(decl->defaultText, expected.defaultText) << expected.name;
    }
    EXPECT_FALSE(record.declaresAttr("Count"));
    EXPECT_FALSE(record.declaresAttr(""));
    record.acceptsAnyAttr = true;
    EXPECT_TRUE(record.declaresAttr("anything"));
    EXPECT_EQ(record.findAttrDecl("anything"), nullptr);
}

// The class records of the library: handler attributes are declared live everywhere, the attributes that
// classes (or their bases) read at initialisation are declared on the types that read them and on no other,
// and the plain types and the default record take any name.
TEST(CClassRegistry, EveryTypeDeclaresTheAttributesItReads) {
    CClassRegistry registry;
    ASSERT_EQ(registry.fill(), nullptr);
    for (int32_t i = 0; i < registry.classCount(); ++i) {
        const CObjectClass *record = registry.classAt(i);
        for (auto &handler : record->attrHandlers) {
            const CAttrDecl *decl = record->findAttrDecl(handler.key);
            ASSERT_NE(decl, nullptr) << str(handler.key);
            EXPECT_EQ(decl->read, CAttrRead::live) << str(handler.key);
        }
    }

    struct Case {
        const char *type;
        const char *name;
        bool declared;
    };
    const Case cases[] = {
        {"ui:view", "width", true},                     // handler table
        {"ui:view", "is-decorative", true},             // read by a base at initialisation
        {"ui:view", "window-x", true},                  // read from a window's root view by its renderer
        {"ui:view", "opener", true},                    // ... the popup window's opener
        {"ui:window-renderer", "actual-x", true},       // written by the renderer, read by views
        {"ui:view", "no-such-attribute", false},        //
        {"ui:knob", "linked-knob", true},               // read by the knob itself
        {"ui:view", "linked-knob", false},              // ... and by no other view
        {"ui:window-renderer", "is-main-window", true}, //
        {"ui:window-renderer", "cursor-fps", true},     // kept for the description format
        {"ui:view-command", "run-event-target", true},  // read by the view that owns the command
        {"audio:param", "converter", true},             // a type that used the plain builder before
        {"audio:cvt-gain", "decimals", true},           // a converter's own attribute
        {"audio:cvt-enum", "decimals", false},          // ... not its siblings'
        {"audio:cvt-enum", "is-discrete", true},        // the converters' common attribute
        {"audio:modFilterIIR", "xfade-length", true},   // read by the processes made from the definition
        {"core:object", "anything", true},              // plain objects take any name
        {"ui:param-data", "attr", true},                //
        {"ui:view-state", "inner-border", true},        // a state carries what its list gives the view
    };
    for (const Case &expected : cases) {
        const CCreatorEntry *entry = registry.findCreator(expected.type);
        ASSERT_NE(entry, nullptr) << expected.type;
        EXPECT_EQ(entry->record->declaresAttr(expected.name), expected.declared)
            << expected.type << " " << expected.name;
    }
    const CAttrDecl *flag = registry.findCreator("ui:window-renderer")->record->findAttrDecl("is-main-window");
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->type, CAttrType::boolean);
    EXPECT_EQ(flag->read, CAttrRead::once);
    EXPECT_STREQ(flag->defaultText, "false");
    EXPECT_TRUE(registry.defaultClass().declaresAttr("anything"));
}

} // namespace
} // namespace tarn::test
