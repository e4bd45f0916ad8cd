// The parameter filters a process makes from its definition: the names made full against the process's name,
// the destinations computed at once and after every change of a source, filters that are refused, and the
// filters' end with their process.
#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamFilter.h"
#include "Audio/CAudioParamLock.h"
#include "Audio/CAudioProcessBase.h"
#include "Support/ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

TestElement mult(const char *name, const char *src, const char *dst) {
    return element("audio:param-filter-mult", name, {{"src", src}, {"dst", dst}});
}

class ProcessFilters : public ProcessTree {
protected:
    // Group 0, element 0 of a parameter; NaN when the collector has none of that name or it holds no value.
    double valueOf(const char *fullName) {
        CAudioParam *param = collector->findParam(CString(fullName));
        if (param == nullptr)
            return std::nan("");
        CAudioParamLock lock(*param, nullptr);
        const CAudioParamStorage &values = param->valueSnapshot;
        if (values.getGroupCount() < 1 || values.getElementCount(0) < 1)
            return std::nan("");
        return values.getValues(0)[0];
    }
    // The process of the definition in the fixture's slot, as "plugin.<name>".
    std::string make(const char *path, const char *name = "modMain", bool isInstance = false) {
        processName = CString("plugin.") + CString(name);
        return errorMessage(
            definition(path)->createProcess(&process, &processName, owner, 0.0, 0, 0, isInstance, false, false));
    }
    // Ends the fixture's process as a container would.
    void drop() {
        process->disconnect();
        delete process;
        process = nullptr;
    }
};

TEST_F(ProcessFilters, NamesAreMadeFullAgainstTheProcessAndTheDestinationFollowsItsSources) {
    struct Case {
        const char *definition;
        const char *a;
        const char *b;
        const char *product;
    } cases[] = {
        {"g0", "plugin.modMain.a", "plugin.modMain.b", "plugin.modMain.c"},
        {"g1", "plugin.a", "global.b", "plugin.c"},
    };
    ASSERT_EQ(load({element("test:mod-gain", "g0", {}, {mult("f", "a,b", "c")}),
                    element("test:mod-gain", "g1", {}, {mult("f", "^a,/global.b", "^c")})}),
              "");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.definition);
        collector->acquireParam(CString(c.product)); // created before its definition, as the host may do
        parameter(c.a, {{2.0}});
        parameter(c.b, {{3.0}});
        parameter(c.product, {{0.0}});
        ASSERT_EQ(make(c.definition), "");
        ASSERT_NE(process, nullptr);
        EXPECT_EQ(process->paramFilterCount(), 1);
        EXPECT_EQ(valueOf(c.product), 6.0); // computed when the filter is made
        write(c.a, {5.0});
        EXPECT_EQ(valueOf(c.product), 15.0);

        // The filter goes with the process: the sources no longer reach the destination.
        drop();
        EXPECT_TRUE(collector->findParam(CString(c.a))->filters.isEmpty());
        write(c.b, {7.0});
        EXPECT_EQ(valueOf(c.product), 15.0);
    }
}

TEST_F(ProcessFilters, InstancesShareTheFiltersOfTheirOwner) {
    parameter("plugin.modMain.a", {{2.0}});
    parameter("plugin.modMain.b", {{3.0}});
    parameter("plugin.modMain.c", {{0.0}});
    ASSERT_EQ(load({element("test:mod-gain", "g", {}, {mult("f", "a,b", "c")})}), "");
    ASSERT_EQ(make("g", "modMain", true), "");
    EXPECT_EQ(process->paramFilterCount(), 0);
    EXPECT_EQ(valueOf("plugin.modMain.c"), 0.0);
}

TEST_F(ProcessFilters, ARefusedFilterDeletesTheNewProcessAndTheSlotKeepsWhatItHeld) {
    struct Case {
        const char *definition;
        const char *message;
    } cases[] = {
        {"few", "Not enough source parameters 1 defined in the param filter (required 2)."},
        {"cycle", "Parameter 'plugin.modMain.c' would be computed from itself through parameter filters."},
        {"second", "Not enough source parameters 1 defined in the param filter (required 2)."},
    };
    ASSERT_EQ(load({element("test:mod-gain", "plain"), element("test:mod-gain", "few", {}, {mult("f", "a", "c")}),
                    element("test:mod-gain", "cycle", {}, {mult("f", "a,c", "c")}),
                    element("test:mod-gain", "second", {}, {mult("f", "a,b", "c"), mult("h", "b", "d")})}),
              "");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.definition);
        for (const char *name : {"plugin.modMain.a", "plugin.modMain.b", "plugin.modMain.c", "plugin.modMain.d"})
            write(name, {1.0});
        ASSERT_EQ(make("plain"), "");
        CAudioProcessBase *before = process;

        std::vector<std::string> entries = errorEntries(
            definition(c.definition)->createProcess(&process, &processName, owner, 0.0, 0, 0, false, false, false));
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries.front(), c.message);
        bool base = false;
        bool creator = false;
        for (const std::string &entry : entries) {
            base = base || entry.rfind("Sources/Audio/CAudioProcessBase( 186 )", 0) == 0;
            creator = creator || entry.find("Sources/Audio/CAudioProcessDefBase") != std::string::npos;
        }
        EXPECT_TRUE(base && creator);
        EXPECT_EQ(process, before);

        // Nothing of the refused process stays attached: a filter made before the refused one went with it.
        write("plugin.modMain.a", {4.0});
        write("plugin.modMain.b", {5.0});
        EXPECT_EQ(valueOf("plugin.modMain.c"), 1.0);
        EXPECT_TRUE(collector->findParam(CString("plugin.modMain.b"))->filters.isEmpty());
        drop();
    }
}

} // namespace
} // namespace tarn::test
