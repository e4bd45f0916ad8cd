/*
 * Tests the audio visualisation collector against a fixture object tree. Each test builds one or
 * more instances, each with an environment, a parameter collector and a visualisation collector. A
 * local collector, with no export-slot parameter, only queues its own records and switches its
 * "-enable" parameters. Exporting collectors share the global slot manager: they get instance
 * keys, name and hold slots, and pass records to listening instances. Listens and slot wishes take
 * effect only at the holder's next update(), and packets are read back with writeVizData in the
 * layout that poll parses.
 */
#include "Audio/CAudioVizCollector.h"

#include "Audio/CAudioEnv.h"
#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamChangeContext.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamConverter.h"
#include "Audio/CAudioParamDef.h"
#include "Audio/CAudioParamLock.h"
#include "Audio/CAudioParamNotification.h"
#include "Audio/CAudioVizData.h"
#include "Audio/CAudioVizSlotManager.h"
#include "Core/CMemoryReader.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Support/ObjectTreeFixture.h"
#include "Support/DecimalConverter.h"
#include "Support/StreamTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

using CTwoPlaceConverter = CDecimalConverter<2>;

// Counts the changes of one parameter and keeps the last value of group 0, element 0.
class CChangeCounter : public CBridge {
public:
    // The record is assumed to be a parameter notification; a change without values still counts
    // but leaves lastValue as it was.
    void onNotify(const CBridgeNotification *record) override {
        auto *notification = static_cast<const CAudioParamNotification *>(record);
        ++changes;
        if (notification->change->values != nullptr)
            lastValue = notification->change->values[0];
    }
    int changes = 0;
    double lastValue = -1.0;
};

// Counts the announcements of new slot names and, as the engine-side interface does, writes the name list
// at once: a poll announces while it holds the manager lock, which the writer enters again.
class CNamesCounter : public CBridge {
public:
    explicit CNamesCounter(CAudioVizCollector *viz) : m_viz(viz) {}
    // The returned error is deleted here whatever it is, and only the byte size of the written
    // list is kept, for comparison with the expected list.
    void onNotify(const CBridgeNotification *) override {
        ++announcements;
        CMemoryWriteBuffer names;
        CError *error = m_viz->writeExportSlotNames(names);
        EXPECT_EQ(error, nullptr);
        delete error;
        lastListSize = names.size();
    }
    int announcements = 0;
    int32_t lastListSize = 0;

private:
    CAudioVizCollector *m_viz;
};

// One instance's engine objects: environment, parameter collector and visualisation collector.
struct Instance {
    CObject *plugin = nullptr;
    CAudioEnv *env = nullptr;
    CAudioParamCollector *params = nullptr;
    CAudioVizCollector *viz = nullptr;
};

// What a "viz-data" payload holds: the time, then "name:type" per record in order.
struct Packet {
    // -1 stays when no time could be read; size is the whole payload in bytes, terminator
    // included.
    double time = -1.0;
    std::vector<std::string> records;
    size_t size = 0;
};

// Fixture shared by all tests: parameter definitions live under "shared" and instances are built
// under "root" of the object tree.
class VizCollector : public ObjectTree {
protected:
    void SetUp() override {
        ObjectTree::SetUp();
        // The slot manager is global, so any left by an earlier test is shut down first; the first
        // test expects get() to return null.
        CAudioVizSlotManager::shutdown();
        CClassRegistry &registry = CClassRegistry::global();
        // The class registry is global too, so the two-place decimal converter is registered only
        // once across all tests.
        if (registry.findCreator("test:cvt-decimal") == nullptr) {
            auto *record = new CObjectClass();
            CObject::buildAttrTable(record);
            EXPECT_EQ(CObject::registerCreator("test:cvt-decimal", CTwoPlaceConverter::create, record), nullptr);
        }
        CObject *audio = add(shared, "core:object", "audio");
        CObject *paramcvt = add(audio, "core:object", "paramcvt");
        add(paramcvt, "test:cvt-decimal", "num");
        // The collector looks this definition up as "audio.param-enable-viz" at init; its range is
        // 0 to 1 with default 0.
        enableDef = define(audio, "param-enable-viz", "0", "1", "0", "");
        // Export-slot values range from 0 to 48; a value v picks slot round(v) - 1, so 48 slots
        // are reachable.
        exportDef = define(audio, "export-def", "0", "48", "0", "");
        textDef = define(audio, "text-def", "0", "1", "Unnamed", "string");
    }

    void TearDown() override {
        ObjectTree::TearDown();
        // Shut down again after the tree is gone, so a manager made by exporting collectors does
        // not reach the next test.
        CAudioVizSlotManager::shutdown();
    }

    // Creates an "audio:param" definition with one element per group and the decimal converter,
    // then initialises it.
    CAudioParamDef *define(CObject *parent, const char *name, const char *min, const char *max, const char *def,
                           const char *dataType) {
        auto *param = dynamic_cast<CAudioParamDef *>(add(parent, "audio:param", name));
        EXPECT_NE(param, nullptr);
        for (auto [attr, value] : {std::pair{"element-size", "1"},
                                   {"converter", "shared::audio.paramcvt.num"},
                                   {"min-values", min},
                                   {"max-values", max},
                                   {"def-values", def},
                                   {"data-type", dataType}}) {
            // Empty attribute values are skipped, so the numeric definitions never set
            // "data-type".
            if (*value != 0) {
                EXPECT_EQ(errorMessage(param->setAttr(attr, value, true)), "");
            }
        }
        EXPECT_EQ(errorMessage(param->init()), "");
        return param;
    }

    // An instance named name under the root, its collector initialised with that export-slot-param.
    Instance instance(const char *name, const char *exportParam, std::string *initError = nullptr,
                      std::pair<const char *, const char *> changed = {nullptr, nullptr}) {
        Instance made;
        made.plugin = add(root, "core:object", name);
        made.env = dynamic_cast<CAudioEnv *>(add(made.plugin, "audio:audio-env", "audio-env"));
        made.params =
            dynamic_cast<CAudioParamCollector *>(add(made.plugin, "audio:param-collector", "param-collector"));
        made.viz = dynamic_cast<CAudioVizCollector *>(add(made.plugin, "audio:viz-collector", "viz-collector"));
        // "^" resolves against the collector's parent, the plugin object; the error messages below
        // show "^nowhere" resolving to "c1.nowhere".
        EXPECT_EQ(errorMessage(made.params->setAttr("env", "^audio-env", true)), "");
        EXPECT_EQ(errorMessage(made.params->init()), "");
        EXPECT_EQ(errorMessage(made.viz->setAttr("env", "^audio-env", true)), "");
        EXPECT_EQ(errorMessage(made.viz->setAttr("param-collector", "^param-collector", true)), "");
        EXPECT_EQ(errorMessage(made.viz->setAttr("export-slot-param", exportParam, true)), "");
        // An optional override is applied after the defaults, so a test can replace "env" or
        // "param-collector" before init.
        if (changed.first != nullptr) {
            EXPECT_EQ(errorMessage(made.viz->setAttr(changed.first, changed.second, true)), "");
        }
        // With initError given, the init message is handed back instead of being expected empty.
        std::string error = errorMessage(made.viz->init());
        if (initError != nullptr)
            *initError = error;
        else
            EXPECT_EQ(error, "");
        return made;
    }

    // Acquires the parameter by name and gives it the definition's info, so its range and default
    // are set before values are written.
    static CAudioParam *defined(Instance &in, const char *name, CAudioParamDef *def) {
        CAudioParam *param = in.params->acquireParam(name);
        param->setInfo(def->getInfo(), nullptr, CAudioParamChangeContext());
        return param;
    }

    // Builds a one-element change at element 0 of the given group; values points at the local
    // copy, which lives until applyChange returns.
    static void setValue(CAudioParam *param, int32_t group, double value) {
        CAudioParamChange change;
        change.group = group;
        change.firstElement = 0;
        change.elementCount = 1;
        param->info.describeChange(change);
        change.values = &value;
        param->applyChange(change, nullptr, CAudioParamChangeContext());
    }

    // -1 means the parameter does not exist, -2 that group 0 has no elements; the snapshot is read
    // under the parameter lock.
    static double enableValue(Instance &in, const char *name) {
        CAudioParam *param = in.params->findParam(name);
        if (param == nullptr)
            return -1.0;
        CAudioParamLock lock(*param, nullptr);
        return param->valueSnapshot.getElementCount(0) > 0 ? param->valueSnapshot.getValues(0)[0] : -2.0;
    }

    // Sets up an exporting instance: the instance name, group names and export-slot wishes by group.
    void exporting(Instance &in, const char *instanceName, std::vector<std::pair<int32_t, const char *>> groups,
                   std::vector<std::pair<int32_t, double>> wishes) {
        // The collector builds slot names from the instance name and the group names, and picks
        // slots from the export values by group.
        CAudioParam *names = defined(in, "plugin.modMain.io-params.group-names", textDef);
        CAudioParam *instanceNameParam = defined(in, "plugin.modMain.instance-name", textDef);
        CAudioParam *exportParam = defined(in, "plugin.export", exportDef);
        instanceNameParam->setString(0, 0, instanceName, nullptr, nullptr, nullptr);
        for (auto [e, group] : groups)
            names->setString(0, e, group, nullptr, nullptr, nullptr);
        for (auto [e, value] : wishes)
            setValue(exportParam, e, value);
    }

    // Parses a packet: the time, then entries each made of a record count, a name and that many
    // records, ended by a zero count.
    static Packet poll(CAudioVizCollector *viz) {
        CMemoryWriteBuffer buffer;
        EXPECT_EQ(message(viz->writeVizData(buffer)), "");
        Bytes bytes = contents(buffer);
        Packet packet;
        packet.size = bytes.size();
        CMemoryReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(message(reader.readDouble(packet.time)), "");
        for (;;) {
            uint32_t count = 0;
            EXPECT_EQ(message(reader.readUInt32(count)), "");
            if (count == 0)
                break;
            CString name;
            EXPECT_EQ(message(reader.readString(name)), "");
            for (uint32_t i = 0; i < count; ++i) {
                CAudioVizData *record = nullptr;
                EXPECT_EQ(message(CAudioVizData::readRecord(reader, record)), "");
                // Each record becomes "name:time" with std::to_string's six decimals, such as
                // "m:9.000000".
                packet.records.push_back(str(name) + ":" + std::to_string(record != nullptr ? record->time : -1.0));
                delete record;
            }
        }
        int64_t position = 0;
        // getPosition reports through its argument; the error it returns is deleted unchecked.
        delete reader.getPosition(position);
        EXPECT_EQ(position, static_cast<int64_t>(bytes.size())) << "nothing after the terminator";
        return packet;
    }

    // A meter record carrying only its time; tests hand it to addRecord or exportRecord and never
    // delete it afterwards.
    static CAudioVizData *meterAt(double time) {
        auto *record = new CAudioVizDataMeter();
        record->time = time;
        return record;
    }

    // Null while no exporting collector has made the manager.
    static CAudioVizSlotManager *manager() { return CAudioVizSlotManager::get(); }

    CAudioParamDef *enableDef = nullptr;
    CAudioParamDef *exportDef = nullptr;
    CAudioParamDef *textDef = nullptr;
};

TEST_F(VizCollector, ALocalCollectorWritesTimeAndTerminatorAndNeverMakesTheManager) {
    // An empty export-slot-param makes a local collector: no slot manager, and get() stays null.
    Instance in = instance("plugin", "");
    EXPECT_EQ(in.viz->slotManager, nullptr);
    EXPECT_EQ(in.viz->enableDef, enableDef);
    EXPECT_EQ(in.viz->env, in.env);
    EXPECT_EQ(in.viz->paramCollector, in.params);
    EXPECT_EQ(CAudioVizSlotManager::get(), nullptr);

    in.env->engineTime = 1.5;
    CMemoryWriteBuffer data;
    EXPECT_EQ(message(in.viz->writeVizData(data)), "");
    EXPECT_EQ(contents(data), (Bytes{0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0, 0, 0, 0}));

    CMemoryWriteBuffer names;
    EXPECT_EQ(message(in.viz->writeExportSlotNames(names)), "");
    EXPECT_EQ(contents(names), (Bytes{0, 0, 0, 0}));

    // Slot listens are only recorded; no manager is made for them.
    in.viz->listenSlotViz(3, "x");
    ASSERT_NE(in.viz->pendingSlotListens, nullptr);
    EXPECT_EQ(in.viz->pendingSlotListens->find("x")->value[0].delta, 1);
    EXPECT_EQ(CAudioVizSlotManager::get(), nullptr);
    // Twelve bytes follow from poll's reads: an eight-byte time and the four-byte zero count.
    EXPECT_EQ(poll(in.viz).size, 12u);
}

TEST_F(VizCollector, InitFailsWhenAPartnerIsMissing) {
    struct Case {
        const char *what;
        const char *attr;
        const char *value;
        const char *message;
    };
    const Case cases[] = {
        {"no environment", "env", "", "Object name attribute 'env' cannot be empty."},
        {"environment elsewhere", "env", "^nowhere",
         "Name attribute 'env' refers to a non-existent object '^nowhere' ('c1.nowhere')"},
        {"collector of the wrong class", "param-collector", "^audio-env",
         "Name attribute 'param-collector' refers to object '^audio-env' ('c2.audio-env') of incompatible type."},
    };
    // Each case gets its own instance name, c0, c1 and c2, which the expected messages contain.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "c" + std::to_string(n++);
        std::string error;
        instance(name.c_str(), "", &error, {c.attr, c.value});
        EXPECT_EQ(error, c.message);
    }

    // Releasing the definition makes the next init fail, so the collector finds it at init and not
    // once per test.
    releaseObject(enableDef);
    std::string error;
    instance("late", "", &error);
    EXPECT_EQ(error, "Unable to find object 'audio.param-enable-viz' ('audio.param-enable-viz')");
}

TEST_F(VizCollector, OwnListenersSwitchTheEnableParameterAtTheFirstAndTheLast) {
    Instance in = instance("plugin", "");
    // acquireVizName returns the same entry for the same name, owned by the collector that made
    // it.
    CAudioVizCollector::CVizNameEntry *entry = in.viz->acquireVizName("plugin.x");
    EXPECT_EQ(in.viz->acquireVizName("plugin.x"), entry);
    EXPECT_EQ(str(*entry->name), "plugin.x");
    EXPECT_EQ(entry->owner, in.viz);

    // Two listens before a block are one pending pair with delta 2.
    in.viz->listenViz(entry);
    in.viz->listenViz(entry);
    ASSERT_EQ(in.viz->pendingListens.count(), 1);
    EXPECT_EQ(in.viz->pendingListens[0].delta, 2);
    EXPECT_EQ(in.params->findParam("plugin.x-enable"), nullptr) << "nothing happens before the block";

    // update() applies the pending delta: the count becomes 2 and the "plugin.x-enable" parameter
    // is created and set to 1.
    in.viz->update();
    EXPECT_EQ(entry->listenerCount, 2);
    CAudioParam *enable = in.params->findParam("plugin.x-enable");
    ASSERT_NE(enable, nullptr);
    EXPECT_EQ(enable->info.defined, 1) << "defined from audio.param-enable-viz";
    EXPECT_EQ(enableValue(in, "plugin.x-enable"), 1.0);
    CChangeCounter counter;
    counter.connect(in.params, enable);

    struct Step {
        int listens;
        int unlistens;
        int count;
        double enabled;
        int changes;
    };
    // Changes are counted only when the enable value flips: off at the third step (1), on at the
    // fifth (2), off at the last (3).
    const Step steps[] = {
        {0, 1, 1, 1.0, 0}, // one listener left: still on
        {1, 1, 1, 1.0, 0}, // a listen and an unlisten in one block net to nothing
        {0, 1, 0, 0.0, 1}, // the last one leaves
        {0, 1, 0, 0.0, 1}, // an unlisten at count 0 changes nothing
        {3, 0, 3, 1.0, 2}, // on again, once
        {0, 3, 0, 0.0, 3},
    };
    for (const Step &step : steps) {
        for (int i = 0; i < step.listens; ++i)
            in.viz->listenViz(entry);
        for (int i = 0; i < step.unlistens; ++i)
            in.viz->unlistenViz(entry);
        in.viz->update();
        EXPECT_EQ(entry->listenerCount, step.count);
        EXPECT_EQ(enableValue(in, "plugin.x-enable"), step.enabled);
        EXPECT_EQ(counter.changes, step.changes);
    }
    counter.disconnect();

    // An unlisten of a name nobody listened to creates no parameter.
    in.viz->unlistenViz(in.viz->acquireVizName("plugin.y"));
    in.viz->update();
    EXPECT_EQ(in.params->findParam("plugin.y-enable"), nullptr);
}

TEST_F(VizCollector, OwnRecordsAreWrittenOnceByNameAndDiscardedOnRequest) {
    Instance in = instance("plugin", "");
    in.env->engineTime = 2.0;
    // Records are grouped by name in the packet, "a" before "b" though "b" came first; within a
    // name they keep their order.
    EXPECT_TRUE(in.viz->addRecord("b", meterAt(0.5)));
    EXPECT_TRUE(in.viz->addRecord("a", meterAt(0.25)));
    EXPECT_TRUE(in.viz->addRecord("b", meterAt(0.75)));
    // A null record is refused.
    EXPECT_FALSE(in.viz->addRecord("c", nullptr));

    Packet first = poll(in.viz);
    EXPECT_EQ(first.time, 2.0);
    EXPECT_EQ(first.records, (std::vector<std::string>{"a:0.250000", "b:0.500000", "b:0.750000"}));
    // Time, terminator, two entry headers with one-letter names, three framed 40-byte meters.
    EXPECT_EQ(first.size, 12u + 2 * 9 + 3 * 48);
    EXPECT_EQ(poll(in.viz).size, 12u) << "each record is written once";

    in.viz->addRecord("a", meterAt(1.0));
    // Discarding drops the queued "a" record before any poll can write it.
    in.viz->discardQueuedData();
    EXPECT_TRUE(poll(in.viz).records.empty());
}

TEST_F(VizCollector, ExportingCollectorsGetKeysAndNameTheirSlots) {
    Instance a = instance("a", "plugin.export");
    Instance b = instance("b", "plugin.export");
    // Exporting collectors get keys from 1 in the order of their init.
    EXPECT_EQ(a.viz->instanceKey, 1);
    EXPECT_EQ(b.viz->instanceKey, 2);
    CAudioVizSlotManager *manager = CAudioVizSlotManager::get();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(a.viz->slotManager, manager);
    EXPECT_EQ(b.viz->slotManager, manager);
    // -1 means no names version has been seen yet, so the first poll announces.
    EXPECT_EQ(a.viz->seenNamesVersion, -1);

    CNamesCounter announced(a.viz);
    announced.connect(a.viz, nullptr);
    // Group 2 of the export-slot parameter at 3, instance "Bus A", group 2 named "Main": slot 2 is
    // "3: Bus A (Main)"; group 0 at 1 names slot 0 after group 0.
    exporting(a, "Bus A", {{0, "Left"}, {2, "Main"}}, {{2, 3.0}, {0, 1.0}});
    EXPECT_EQ(str(manager->slotNames[2]), "3: Bus A (Main)");
    EXPECT_EQ(str(manager->slotNames[0]), "1: Bus A (Left)");
    EXPECT_EQ(manager->nameOwners[2], 1);
    EXPECT_GE(announced.announcements, 1);
    EXPECT_EQ(a.viz->heldSlotCount, 0) << "slots change at the next block";
    a.viz->update();
    // heldSlots is indexed by group: group 2 holds slot 2, group 0 holds slot 0.
    EXPECT_EQ(a.viz->heldSlots[2], &manager->slots[2]);
    EXPECT_EQ(a.viz->heldSlots[0], &manager->slots[0]);
    EXPECT_EQ(a.viz->heldSlotCount, 2);
    EXPECT_EQ(manager->slots[2].owner, 1);

    // B wishes slot 2 as well: it names it last, but A keeps holding it.
    exporting(b, "Bus B", {{5, "Aux"}}, {{5, 3.0}});
    b.viz->update();
    EXPECT_EQ(b.viz->heldSlots[5], nullptr);
    EXPECT_EQ(b.viz->heldSlotCount, 0);
    EXPECT_EQ(str(manager->slotNames[2]), "3: Bus B (Aux)");
    EXPECT_EQ(manager->slots[2].owner, 1);

    CMemoryWriteBuffer names;
    EXPECT_EQ(message(b.viz->writeExportSlotNames(names)), "");
    // The expected list holds only slots 0 and 2, with B's later name for slot 2.
    Bytes expected = {2, 0, 0, 0, 0, 0, 0, 0, 15, 0, 0, 0};
    for (char c : std::string("1: Bus A (Left)"))
        expected.push_back(static_cast<uint8_t>(c));
    expected.insert(expected.end(), {2, 0, 0, 0, 14, 0, 0, 0});
    for (char c : std::string("3: Bus B (Aux)"))
        expected.push_back(static_cast<uint8_t>(c));
    EXPECT_EQ(contents(names), expected);

    // A poll announces a names version the collector has not seen.
    const int before = announced.announcements;
    // The announcement runs inside the poll and writes the list again through CNamesCounter; a
    // second poll at the same version announces nothing.
    poll(a.viz);
    EXPECT_EQ(announced.announcements, before + 1);
    EXPECT_EQ(announced.lastListSize, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(a.viz->seenNamesVersion, manager->namesVersion);
    poll(a.viz);
    EXPECT_EQ(announced.announcements, before + 1);
    announced.disconnect();
}

TEST_F(VizCollector, ExportSlotValuesRoundToSlots) {
    Instance in = instance("plugin", "plugin.export");
    exporting(in, "I", {}, {});
    CAudioParam *exportParam = in.params->findParam("plugin.export");
    struct Case {
        double value;
        int32_t slot;
    };
    // Traced through round(v) - 1: 0.4 rounds to 0, no slot; 2.5 rounds to 3, slot 2; 48.4 gives
    // 47; 48.5 gives 49, past the last slot; both infinities of magnitude fall outside.
    const Case cases[] = {{0.0, -1},  {1.0, 0},   {1.5, 1},   {0.4, -1},   {2.5, 2},    {-0.5, -1},
                          {48.0, 47}, {48.4, 47}, {48.5, -1}, {1e300, -1}, {-1e300, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        setValue(exportParam, 0, c.value);
        EXPECT_EQ(in.viz->getWishedSlot(0), c.slot);
    }
    // Group 7 was never set, so it reads the default 0, which is no slot.
    EXPECT_EQ(in.viz->getWishedSlot(7), -1) << "a group the parameter lacks reads its default";
}

TEST_F(VizCollector, SlotRecordsReachEveryListeningInstanceOnceAndGoAfterTheirDeliveries) {
    Instance a = instance("a", "plugin.export");
    Instance b = instance("b", "plugin.export");
    Instance c = instance("c", "plugin.export");
    // Wish 5.0 puts A's group 0 on slot 4.
    exporting(a, "A", {{0, "Main"}}, {{0, 5.0}});
    a.viz->update();
    ASSERT_NE(a.viz->heldSlots[0], nullptr);

    // B's editor listens to "m" on slot 4: A learns of it at its next block and switches "m" on.
    b.viz->listenSlotViz(4, "m");
    c.viz->listenSlotViz(4, "m");
    a.viz->update();
    CAudioVizCollector::CVizNameEntry *entry = a.viz->acquireVizName("m");
    EXPECT_EQ(entry->listenerCount, 2);
    EXPECT_EQ(entry->slotListenerTotal, 2);
    // slotListenerCounts is indexed by A's group holding the slot, here group 0.
    EXPECT_EQ(entry->slotListenerCounts[0], 2);
    EXPECT_EQ(enableValue(a, "m-enable"), 1.0);

    a.env->engineTime = 10.0;
    // The last argument is the number of deliveries: with 2, B and C each read the item once and
    // the second read removes it.
    EXPECT_TRUE(a.viz->exportRecord(0, "m", meterAt(9.0), 2));
    // A's group 1 holds no slot, so the record is refused.
    EXPECT_FALSE(a.viz->exportRecord(1, "m", meterAt(9.0), 1)) << "export slot 1 holds nothing";
    EXPECT_EQ(poll(b.viz).records, std::vector<std::string>{"m:9.000000"});
    EXPECT_TRUE(poll(b.viz).records.empty()) << "one instance reads an item once";
    EXPECT_EQ(poll(c.viz).records, std::vector<std::string>{"m:9.000000"});
    EXPECT_EQ(manager()->slots[4].queues->find("m")->value.head, nullptr) << "the second delivery removes it";

    // Items carry the engine time of their queueing. Expiry at the holder's block: an item exactly 0.75 s old
    // stays, an older one goes.
    a.env->engineTime = 9.0;
    // Five deliveries ensure that only age, not the count, can remove these items before B reads
    // them.
    a.viz->exportRecord(0, "m", meterAt(9.0), 5);
    a.env->engineTime = 9.25;
    a.viz->exportRecord(0, "m", meterAt(9.25), 5);
    a.env->engineTime = 10.0;
    a.viz->update();
    EXPECT_EQ(poll(b.viz).records, std::vector<std::string>{"m:9.250000"});

    // Unlistening on both sides switches "m" off at A.
    b.viz->unlistenSlotViz(4, "m");
    c.viz->unlistenSlotViz(4, "m");
    // Both unlistens reach A at its update: the count goes to 0 and "m-enable" back to 0.
    a.viz->update();
    EXPECT_EQ(entry->listenerCount, 0);
    EXPECT_EQ(enableValue(a, "m-enable"), 0.0);
    // B's poll is when its own listen map drops names with no listened slot left.
    poll(b.viz);
    EXPECT_EQ(b.viz->slotListens.count(), 0) << "a name without listened slots leaves the map";
}

TEST_F(VizCollector, ListenersOfAReleasedSlotCarryOverToItsNextHolder) {
    Instance a = instance("a", "plugin.export");
    Instance b = instance("b", "plugin.export");
    // Wish 6.0 makes A hold slot 5.
    exporting(a, "A", {}, {{0, 6.0}});
    a.viz->update();
    b.viz->listenSlotViz(5, "m");
    a.viz->update();
    EXPECT_EQ(enableValue(a, "m-enable"), 1.0);

    // deinit frees slot 5 and clears its name but keeps B's listen count of 1 on the slot.
    a.viz->deinit();
    CAudioVizSlotManager *m = manager();
    EXPECT_EQ(m->slots[5].isFree, 1);
    EXPECT_TRUE(m->slotNames[5].isEmpty());
    ASSERT_NE(m->slots[5].listens, nullptr);
    EXPECT_EQ(m->slots[5].listens->find("m")->value, 1);

    Instance later = instance("later", "plugin.export");
    EXPECT_EQ(later.viz->instanceKey, 3) << "keys are not reused";
    // The new holder of slot 5 inherits the listen and switches "m" on at its first update.
    exporting(later, "L", {}, {{0, 6.0}});
    later.viz->update();
    EXPECT_EQ(later.viz->heldSlots[0], &m->slots[5]);
    EXPECT_EQ(enableValue(later, "m-enable"), 1.0);
}

TEST_F(VizCollector, SlotNumbersThatNameNoSlotAreIgnored) {
    Instance in = instance("plugin", "plugin.export");
    CAudioVizSlotManager *m = manager();
    // Each of these lies outside slots 0 to 47, so neither the listen nor the unlisten leaves
    // anything pending on the collector or on any slot.
    for (int32_t slot : {-2, -1, 48, 1 << 30}) {
        in.viz->listenSlotViz(slot, "m");
        in.viz->unlistenSlotViz(slot, "m");
    }
    EXPECT_EQ(in.viz->pendingSlotListens, nullptr);
    for (const CAudioVizSlot &slot : m->slots)
        EXPECT_EQ(slot.pendingListens, nullptr);
}

} // namespace
} // namespace tarn::test
