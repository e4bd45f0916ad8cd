// The composition root: every area's classes reach the class registry through it, in the registry order of
// the areas, the core's first.
#include "Audio/VST/LibraryComposition.h"
#include "Core/CClassRegistry.h"
#include "Core/CObject.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

// Walks every compiled table of the registry: the list of tables ends at a null pointer and each
// table ends at a record whose creator is null, so the result holds each compiled type name, table
// by table and record by record within a table.
std::vector<std::string> compiledTypes() {
    std::vector<std::string> types;
    for (const CRegistryRecord *const *table = CClassRegistry::compiledTables(); *table != nullptr; ++table)
        for (const CRegistryRecord *record = *table; record->creator != nullptr; ++record)
            types.push_back(record->typeName);
    return types;
}

// Gives a type's position in the compiled order. A type that is missing records a failure and
// returns types.size(), which is past every real index, so any order check that uses it fails too.
std::size_t indexOf(const std::vector<std::string> &types, const char *type) {
    for (std::size_t i = 0; i < types.size(); ++i)
        if (types[i] == type)
            return i;
    ADD_FAILURE() << type << " is not compiled in";
    return types.size();
}

// composeLibrary is expected to hand each area's records to the registry. Every compiled name must
// be a registry type and appear once, with the core's object type first and the window's shared
// data last.
TEST(LibraryComposition, EveryAreaBringsItsTypesOnceInRegistryOrder) {
    composeLibrary();
    const std::vector<std::string> types = compiledTypes();
    std::set<std::string> seen;
    for (const std::string &type : types) {
        EXPECT_TRUE(CClassRegistry::isRegistryType(type.c_str())) << type;
        EXPECT_TRUE(seen.insert(type).second) << type << " twice";
    }
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.front(), "core:object");
    EXPECT_EQ(types.back(), "ui:window-shared-data");
    // One of each area, in the order of the areas.
    const char *const order[] = {"core:timer",
                                 "audio:orvel-context",
                                 "audio:fltgen-rbj",
                                 "audio:param",
                                 "audio:param-registry",
                                 "audio:viz-collector",
                                 "audio:interface-base",
                                 "ui:viz-exchange",
                                 "audio:cvt-gain",
                                 "audio:process-def",
                                 "audio:modDedoz",
                                 "audio:modResampler",
                                 "ui:ui-event-bridge",
                                 "brushset",
                                 "palette",
                                 "ui:view"};
    // Compares each adjacent pair of the list: 16 names give 15 comparisons, and together they fix
    // the whole chain of areas.
    for (std::size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(indexOf(types, order[i - 1]), indexOf(types, order[i])) << order[i - 1] << " / " << order[i];
    // The editor's visualisation exchange follows the editor channel's records directly.
    EXPECT_EQ(indexOf(types, "ui:viz-exchange"), indexOf(types, "other:param-interface-client-connector-uni") + 1);

    // A second composition must change nothing. No records are appended again, and the order stays
    // the same.
    composeLibrary();
    EXPECT_EQ(compiledTypes(), types);
}

} // namespace
} // namespace tarn::test
