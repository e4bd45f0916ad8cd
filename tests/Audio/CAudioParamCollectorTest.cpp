/*
 * Exercises the parameter collector. It checks one parameter per exact name, the order in which
 * registries are offered names and told to finish by assignParams, remap chains with cycle
 * cutting, remap reference counts, per-parameter notifications, and acquisition from two threads.
 * The fixture builds a plugin object holding an audio environment and a collector bound to it
 * through "env". CListingRegistry records every offer, claim and finish into vectors the tests
 * read back. The fixture owns the registries through unique_ptr, and the collector only holds
 * their addresses, so they must outlive any offer made to them.
 */
#include "Audio/CAudioParamCollector.h"

#include "Audio/CAudioEnv.h"
#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamNotification.h"
#include "Core/CBridge.h"
#include "Support/ObjectTreeFixture.h"
#include "Support/DebugLogCapture.h"

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tarn::test {
namespace {

// A registry that lists what it is offered and records when it finishes; finishing may acquire a parameter.
class CListingRegistry : public CAudioParamRegistryBase {
public:
    // A dot is appended to the hierarchy. The cases show the result: "plugin.modMain.x" is
    // covered, but "plugin.modMain" and "plugin.modMain." themselves are not.
    CListingRegistry(const char *fullName, const char *hierarchy, bool enumerated, std::vector<std::string> &log)
        : m_name(fullName), m_log(log) {
        hierarchyPrefix = hierarchy;
        hierarchyPrefix += ".";
        isEnumerated = enumerated;
    }
    const CString &getRegistryName() const override { return m_name; }
    // Every offer is recorded, claimed or not. Only covered names are listed and claimed. The
    // EXPECT checks that the name offered is the parameter's own stored name object, not a copy.
    bool claimParam(const CString &name, CAudioParam *param) override {
        offers.push_back(str(name));
        if (!coversName(name))
            return false;
        EXPECT_EQ(&param->getName(), &name) << "the collector offers its own key";
        listed.push_back(str(name));
        return true;
    }
    // The log line lets tests check that each registry finishes once and in offering order. The
    // optional acquire shows that a name acquired during finishing is still offered.
    void finishAssignment() override {
        m_log.push_back("finish " + str(m_name));
        if (collector != nullptr && !acquireOnFinish.empty())
            collector->acquireParam(acquireOnFinish.c_str());
    }

    std::vector<std::string> offers;
    std::vector<std::string> listed;
    CAudioParamCollector *collector = nullptr;
    // Empty means finishing acquires nothing.
    std::string acquireOnFinish;

private:
    CString m_name;
    // Refers to the fixture's log, which must outlive the registry.
    std::vector<std::string> &m_log;
};

class ParamCollector : public ObjectTree {
protected:
    // The caret resolves against the collector's parent, so "^audio-env" names plugin.audio-env.
    // The error text for "^nowhere" ('plugin.nowhere') bears this out.
    void SetUp() override {
        ObjectTree::SetUp();
        plugin = add(root, "core:object", "plugin");
        env = dynamic_cast<CAudioEnv *>(add(plugin, "audio:audio-env", "audio-env"));
        collector = dynamic_cast<CAudioParamCollector *>(add(plugin, "audio:param-collector", "param-collector"));
        ASSERT_NE(env, nullptr);
        ASSERT_NE(collector, nullptr);
        ASSERT_EQ(errorMessage(collector->setAttr("env", "^audio-env", true)), "");
        ASSERT_EQ(errorMessage(collector->init()), "");
    }

    // The four registries of the product's run-time template, added in its order.
    void addProductRegistries() {
        // They are added in this order. The collector re-sorts them by prefix length, as order()
        // later shows.
        io = std::make_unique<CListingRegistry>("plugin.param-registry-io", "plugin.modMain.io-params", false, log);
        master = std::make_unique<CListingRegistry>("plugin.param-registry", "plugin.modMain", false, log);
        uistyle = std::make_unique<CListingRegistry>("plugin.param-registry-uistyle", "plugin.modMain.uistyle-params",
                                                     true, log);
        dedoz = std::make_unique<CListingRegistry>("plugin.param-registry-dedoz",
                                                   "plugin.modMain.modEmberline.dedoz-params", true, log);
        // Each registry gets the collector so its finishAssignment can call acquireParam.
        for (CListingRegistry *r : {io.get(), master.get(), uistyle.get(), dedoz.get()}) {
            r->collector = collector;
            collector->addRegistry(r);
        }
    }

    // Lists the registries in the order the collector keeps them, which is the order of offering.
    std::vector<std::string> order() {
        std::vector<std::string> names;
        for (CAudioParamRegistryBase *r : collector->registries)
            names.push_back(str(r->getRegistryName()));
        return names;
    }

    CObject *plugin = nullptr;
    CAudioEnv *env = nullptr;
    CAudioParamCollector *collector = nullptr;
    std::vector<std::string> log;
    std::unique_ptr<CListingRegistry> io, master, uistyle, dedoz;
};

// A collector that has just been initialised holds no assignment, serial or pending events. Each
// failing case below must leave env null and report the lookup error with a location somewhere
// among its entries.
TEST_F(ParamCollector, InitFindsTheEnvironmentOrFailsWithTheLookupError) {
    EXPECT_EQ(collector->env, env);
    EXPECT_EQ(collector->isAssigned, 0);
    EXPECT_EQ(collector->handOverSerial, 0);
    EXPECT_EQ(collector->pendingEvents, nullptr);

    struct Case {
        const char *env;
        const char *message;
    };
    const Case cases[] = {
        {"", "Object name attribute 'env' cannot be empty."},
        {"^nowhere", "Name attribute 'env' refers to a non-existent object '^nowhere' ('plugin.nowhere')"},
        {"^param-collector",
         "Name attribute 'env' refers to object '^param-collector' ('plugin.param-collector') of incompatible type."},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.env);
        const std::string name = "collector-" + std::to_string(n++);
        auto *other = dynamic_cast<CAudioParamCollector *>(add(plugin, "audio:param-collector", name.c_str()));
        ASSERT_NE(other, nullptr);
        if (*c.env != 0) {
            ASSERT_EQ(errorMessage(other->setAttr("env", c.env, true)), "");
        }
        std::vector<std::string> entries = errorEntries(other->init());
        ASSERT_FALSE(entries.empty());
        EXPECT_NE(entries[0].find(c.message), std::string::npos) << entries[0];
        bool located = false;
        for (const std::string &e : entries)
            located = located || e.find("Sources/Audio/CAudioParamCollector") != std::string::npos;
        EXPECT_TRUE(located);
        EXPECT_EQ(other->env, nullptr);
    }
}

TEST_F(ParamCollector, OneParameterPerExactName) {
    CAudioParam *a = collector->acquireParam("plugin.modMain.gain");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(collector->acquireParam("plugin.modMain.gain"), a);
    EXPECT_EQ(a->collector, collector);
    EXPECT_EQ(str(a->getName()), "plugin.modMain.gain");
    // Case matters; the width of the text does not.
    EXPECT_NE(collector->acquireParam("plugin.modMain.Gain"), a);
    EXPECT_EQ(collector->acquireParam(CString(u"plugin.modMain.gain")), a);
    // The empty name is a name like any other.
    CAudioParam *empty = collector->acquireParam("");
    EXPECT_EQ(collector->acquireParam(""), empty);
    EXPECT_EQ(collector->getParamCount(), 3);
    // findParam does not create a parameter, so the count stays at 3.
    EXPECT_EQ(collector->findParam("plugin.none"), nullptr);
    EXPECT_EQ(collector->getParamCount(), 3);
}

TEST_F(ParamCollector, RegistriesAreOfferedLongestPrefixFirstEnumeratedOnesAlone) {
    addProductRegistries();
    // The order is longest prefix first. Registries with equal prefix lengths keep their order of
    // addition, as the later "plugin.late" test shows.
    EXPECT_EQ(order(), (std::vector<std::string>{"plugin.param-registry-dedoz", "plugin.param-registry-uistyle",
                                                 "plugin.param-registry-io", "plugin.param-registry"}));

    struct Case {
        const char *name;
        std::vector<std::string> listedBy;
    };
    // A claim by an enumerated registry ends the offer, so "mu" and "scheme" are listed once. A
    // claim by io does not end it, so "group-names" also reaches master. Names that equal a
    // prefix, stop short of one, or differ in case are listed by nobody.
    const Case cases[] = {
        {"plugin.modMain.io-params.group-names", {"io", "master"}},
        {"plugin.modMain.modEmberline.dedoz-params.mu", {"dedoz"}},
        {"plugin.modMain.uistyle-params.scheme", {"uistyle"}},
        {"plugin.modMain.oversampling", {"master"}},
        {"plugin.modMain.", {}},
        {"plugin.modMain", {}},
        {"plugin.modMain.io-params.", {"master"}},
        {"plugin.other", {}},
        {"Plugin.modMain.gain", {}},
    };
    // Half of them before the assignment, half after: each is offered exactly once either way.
    const int split = 4;
    // Before assignParams, acquiring only creates the parameter. The check below proves no
    // registry was offered anything yet.
    for (int i = 0; i < split; ++i)
        collector->acquireParam(cases[i].name);
    for (CListingRegistry *r : {io.get(), master.get(), uistyle.get(), dedoz.get()})
        EXPECT_TRUE(r->offers.empty());
    collector->assignParams();
    EXPECT_EQ(collector->isAssigned, 1);
    for (int i = split; i < static_cast<int>(std::size(cases)); ++i)
        collector->acquireParam(cases[i].name);
    // Acquiring again offers nothing.
    for (const Case &c : cases)
        collector->acquireParam(c.name);
    // A second assignParams offers nothing more and finishes no registry again; the log keeps its
    // four lines.
    collector->assignParams();

    const std::pair<const char *, CListingRegistry *> named[] = {
        {"io", io.get()}, {"master", master.get()}, {"uistyle", uistyle.get()}, {"dedoz", dedoz.get()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> by;
        for (const auto &[label, r] : named) {
            int listed = 0;
            for (const std::string &s : r->listed)
                listed += s == c.name;
            // A registry never lists the same name twice.
            EXPECT_LE(listed, 1);
            if (listed == 1)
                by.push_back(label);
        }
        std::sort(by.begin(), by.end());
        std::vector<std::string> expected = c.listedBy;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(by, expected);
    }
    // The enumerated ones see every offer until one claims; the others only unclaimed ones.
    EXPECT_EQ(dedoz->offers.size(), std::size(cases));
    EXPECT_EQ(master->offers.size(), std::size(cases) - 2);
    // Every registry finished once, in offering order.
    EXPECT_EQ(log,
              (std::vector<std::string>{"finish plugin.param-registry-dedoz", "finish plugin.param-registry-uistyle",
                                        "finish plugin.param-registry-io", "finish plugin.param-registry"}));
}

// "b" is acquired before "a", yet "a" is offered first. "c", acquired inside master's
// finishAssignment, is still offered to master, after the others.
TEST_F(ParamCollector, AssignmentOffersInNameOrderAndARegistryMayAcquireWhileItFinishes) {
    addProductRegistries();
    collector->acquireParam("plugin.modMain.b");
    collector->acquireParam("plugin.modMain.a");
    master->acquireOnFinish = "plugin.modMain.c";
    collector->assignParams();
    EXPECT_EQ(master->listed, (std::vector<std::string>{"plugin.modMain.a", "plugin.modMain.b", "plugin.modMain.c"}));
}

TEST_F(ParamCollector, ARegistryAddedLaterSeesOnlyNewParametersAndARemovedOneNone) {
    addProductRegistries();
    collector->acquireParam("plugin.modMain.x");
    collector->assignParams();
    // late has the same prefix length as master, so it is placed after master. It never sees x,
    // which was assigned before late was added.
    CListingRegistry late("plugin.late", "plugin.modMain", false, log);
    collector->addRegistry(&late);
    EXPECT_EQ(order().back(), "plugin.late") << "equal prefixes keep their order of addition";
    collector->acquireParam("plugin.modMain.y");
    EXPECT_EQ(late.listed, (std::vector<std::string>{"plugin.modMain.y"}));

    collector->removeRegistry(uistyle.get());
    // Removing the same registry twice leaves the list as after one removal.
    collector->removeRegistry(uistyle.get());
    uistyle->offers.clear();
    EXPECT_EQ(order(), (std::vector<std::string>{"plugin.param-registry-dedoz", "plugin.param-registry-io",
                                                 "plugin.param-registry", "plugin.late"}));
    // The groups are keyed by prefix length. After its only registry is removed, uistyle's group
    // stays but is empty.
    auto *group = collector->registriesByPrefix.find(uistyle->hierarchyPrefix.length());
    ASSERT_NE(group, nullptr) << "an emptied group stays";
    EXPECT_TRUE(group->value.isEmpty());
    collector->acquireParam("plugin.modMain.uistyle-params.z");
    EXPECT_TRUE(uistyle->offers.empty());
    // With uistyle gone, a name under its prefix falls through to master.
    EXPECT_EQ(master->listed.back(), "plugin.modMain.uistyle-params.z");
    // A registry whose prefix length has no group changes nothing.
    CListingRegistry stranger("plugin.stranger", "a.much.longer.hierarchy.than.any.other.one", false, log);
    // The stranger's prefix length matches no group, so nothing is removed.
    collector->removeRegistry(&stranger);
    EXPECT_EQ(order().size(), 4u);
}

TEST_F(ParamCollector, FindRegistryComparesFullObjectNames) {
    addProductRegistries();
    // findRegistry compares whole names; a trailing part such as "param-registry" finds nothing.
    EXPECT_EQ(collector->findRegistry("plugin.param-registry"), master.get());
    EXPECT_EQ(collector->findRegistry("param-registry"), nullptr);
    EXPECT_EQ(collector->findRegistry("plugin.param-registry-dedoz"), dedoz.get());
}

// p.a leads through p.b to p.c, and only p.c gets a parameter. A pair mapping a name to itself
// does not count as a remap.
TEST_F(ParamCollector, RemapChainsEndAtTheirLastNameAndCyclesAreCut) {
    collector->addRemap("p.a", "p.b");
    collector->addRemap("p.b", "p.c");
    collector->addRemap("p.self", "p.self");
    CAudioParam *c = collector->acquireRemappedParam("p.a");
    EXPECT_EQ(str(c->getName()), "p.c");
    EXPECT_EQ(collector->findParam("p.a"), nullptr);
    EXPECT_EQ(collector->findParam("p.b"), nullptr);
    // Entering the chain in the middle lands on the same end parameter.
    EXPECT_EQ(collector->acquireRemappedParam("p.b"), c);

    struct Case {
        const char *name;
        bool remapped;
    };
    for (const Case &k :
         {Case{"p.a", true}, Case{"p.b", true}, Case{"p.c", false}, Case{"p.self", false}, Case{"p.unknown", false}})
        EXPECT_EQ(collector->isRemapped(k.name), k.remapped) << k.name;
    EXPECT_EQ(str(collector->acquireRemappedParam("p.self")->getName()), "p.self");

    // A cycle ends: the walk is bounded, logged, and the given name is used.
    DebugLogCapture capture;
    collector->addRemap("q.x", "q.y");
    collector->addRemap("q.y", "q.z");
    collector->addRemap("q.z", "q.x");
    // q.y, q.z and q.x form a loop. The walk stops, one debug line names the cycle and q.y, and
    // the given name q.y is used.
    CAudioParam *cut = collector->acquireRemappedParam("q.y");
    EXPECT_EQ(str(cut->getName()), "q.y");
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_NE(capture.lines()[0].find("cycle"), std::string::npos);
    EXPECT_NE(capture.lines()[0].find("q.y"), std::string::npos);
}

TEST_F(ParamCollector, RemapEntriesLiveWhileAProcessHoldsThem) {
    // A second pair for the same source replaces the target and raises the count to 2. Each drop
    // lowers the count, and the entry goes at zero. A further drop on the missing entry changes
    // nothing.
    collector->addRemap("p.mode", "p.oversampling");
    collector->addRemap("p.mode", "p.host-mode");
    const CAudioParamCollector::RemapEntry *entry = collector->findRemap("p.mode");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(str(entry->targetName), "p.host-mode") << "a later pair replaces the target";
    EXPECT_EQ(entry->registrations, 2);
    collector->dropRemap("p.mode");
    ASSERT_NE(collector->findRemap("p.mode"), nullptr);
    EXPECT_EQ(collector->findRemap("p.mode")->registrations, 1);
    collector->dropRemap("p.mode");
    EXPECT_EQ(collector->findRemap("p.mode"), nullptr);
    collector->dropRemap("p.mode");
    EXPECT_FALSE(collector->isRemapped("p.mode"));
}

// Hears the notifications of one parameter: the changed group and the originator.
class CParamListener : public CBridge {
public:
    // Disconnecting in the destructor ends the subscription when the listener leaves scope.
    ~CParamListener() override { disconnect(); }
    void onNotify(const CBridgeNotification *record) override {
        const auto *n = static_cast<const CAudioParamNotification *>(record);
        heard.push_back(str(n->param->getName()) + " g" + std::to_string(n->change->group));
        // Each notification carries the change's originator as its payload.
        EXPECT_EQ(n->payload, n->change->originator);
    }
    std::vector<std::string> heard;
};

TEST_F(ParamCollector, ASubscriberOfAParameterHearsItsChangesOnly) {
    CAudioParam *p = collector->acquireParam("plugin.p");
    CAudioParam *q = collector->acquireParam("plugin.q");
    CParamListener listener;
    listener.connect(collector, p);
    double value = 1.0;
    // p is written to group 2 twice and q to group 0 once. Only p's two changes reach the
    // listener.
    for (CAudioParam *param : {p, q, p}) {
        CAudioParamChange change;
        change.group = param == q ? 0 : 2;
        change.elementCount = 1;
        change.elementSize = 1;
        change.values = &value;
        param->applyChange(change, nullptr, {});
    }
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"plugin.p g2", "plugin.p g2"}));
}

// Two threads acquire overlapping names while registries claim them; every name ends up as one parameter,
// offered once.
using ParamCollectorThreads = ParamCollector;

// Each thread runs three rounds over 200 names, in different orders. Each name must end up as
// exactly one parameter, listed once by master.
TEST_F(ParamCollectorThreads, ConcurrentAcquisitionsMakeOneParameterPerName) {
    addProductRegistries();
    collector->assignParams();
    std::vector<CAudioParam *> seen[2];
    auto work = [&](int t) {
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < 200; ++i) {
                // 7 shares no factor with 200, so i = 0..199 covers every name. For example, t=0,
                // i=1 gives p7, and t=1, i=0 gives p3.
                const std::string name = "plugin.modMain.p" + std::to_string((i * 7 + t * 3) % 200);
                seen[t].push_back(collector->acquireParam(name.c_str()));
            }
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    EXPECT_EQ(collector->getParamCount(), 200);
    EXPECT_EQ(master->listed.size(), 200u);
    for (int i = 0; i < 200; ++i) {
        const std::string name = "plugin.modMain.p" + std::to_string(i);
        // acquireParam on an existing name returns the parameter findParam sees, and creates no
        // second one.
        EXPECT_EQ(collector->findParam(name.c_str()), collector->acquireParam(name.c_str()));
    }
}

} // namespace
} // namespace tarn::test
