// The editor's end of the visualisation path, with the engine of one instance in the same process: packets
// read as the engine writes them, records held until their time and routed to the consumers of their name by
// index, group and channel, the silence of a consumer counted in timer ticks, the engine's "clear-client", and
// the export slot names with their announcement.
#include "Audio/CAudioInterfaceBase.h"
#include "Audio/CAudioInterfaceClient.h"
#include "Audio/CAudioInterfaceDataProvider.h"
#include "Audio/CAudioVizData.h"
#include "Core/CMemoryReader.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/CObjectClass.h"
#include "Other/CInterfaceMessage.h"
#include "Support/DecimalConverter.h"
#include "Support/InterfaceEngine.h"
#include "Support/TemplateElement.h"
#include "UI/CVizConsumer.h"
#include "UI/CVizExchange.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace tarn::test {
namespace {

using Heard = std::vector<std::string>;

class CVizHost : public CAudioInterfaceDataProvider {
public:
    uint32_t getInternalChannelCount() override { return 2; }
    uint32_t getGroupCount() override { return 8; }
    uint32_t getInputChannelCount() override { return 2; }
    uint32_t getOutputChannelCount() override { return 2; }
    uint32_t getSideChainChannelCount() override { return 0; }
    double getSampleRate() override { return 48000.0; }
    void beginParamEdit(CAudioParam *, int32_t, int32_t) override {}
    void endParamEdit(CAudioParam *, int32_t, int32_t) override {}
    void importChannelLabels() override {}
};

// Writes what reaches it into a shared log: "<who> timeout" or "<who> <name> <real1>".
class CLoggingConsumer : public CVizConsumer {
public:
    CLoggingConsumer(std::string who, Heard &log) : m_who(std::move(who)), m_log(log) {}
    void onVizTimeout() override { m_log.push_back(m_who + " timeout"); }
    void onVizRecord(const CString &name, const CAudioVizData &record) override {
        const auto &meter = static_cast<const CAudioVizDataMeter &>(record);
        m_log.push_back(m_who + " " + str(name) + " " + std::to_string(static_cast<int>(meter.real1)));
    }

private:
    std::string m_who;
    Heard &m_log;
};

// "test:viz-watch": counts the announcements of the exchange named by "watch".
class CVizWatch : public CObject {
public:
    static CObject *create(CObjectClass *record) {
        auto *object = new CVizWatch();
        object->setClassRecord(record);
        return object;
    }
    static void buildAttrTable(CObjectClass *record) {
        CObject::buildAttrTable(record);
        record->addEvent("names-changed", static_cast<CEventParamHandler>([](CObject *object, CAttrMap &) -> CError * {
                             ++static_cast<CVizWatch *>(object)->announcements;
                             return nullptr;
                         }));
    }
    CError *init() override {
        if (CError *error = CObject::init())
            return error;
        listenObject(resolveFullName(getAttrString("watch")), "export-slot-names-changed", "names-changed");
        return nullptr;
    }
    int announcements = 0;
};

// One record of a packet: a meter reading whose first value tells the records apart.
struct Record {
    double time;
    int32_t index, group, channel;
    int value;
};

// One entry of a packet: a name and its records.
struct Entry {
    const char *name;
    std::vector<Record> records;
};

class VizExchange : public InterfaceEngine {
protected:
    void SetUp() override {
        InterfaceEngine::SetUp();
        const CRegistryRecord types[] = {{"test:viz-watch", CVizWatch::create, CVizWatch::buildAttrTable},
                                         {"test:wrapper-number", CDecimalConverter<2>::create, CObject::buildAttrTable},
                                         {"", nullptr, nullptr}};
        registerTestTypes(types);
        TestElement definitions;
        definitions.children.push_back(
            element("core:object", "audio", {},
                    {element("core:object", "paramcvt", {}, {element("test:wrapper-number", "num")}),
                     numberDefinition("param-enable-viz", "0", "1", "0")}));
        ASSERT_NO_FATAL_FAILURE(startEngine(definitions, {}, std::vector<std::string>{}, host));
    }
    void TearDown() override {
        if (editor != nullptr)
            releaseObject(editor);
        editor = nullptr;
        InterfaceEngine::TearDown();
    }

    // The editor tree: the client, the exchange at that rate and a watcher of its announcements.
    void openEditor(const char *fps = "30.0") {
        ASSERT_EQ(newEditorRoot(editor, events), "");
        std::vector<TestElement> ui = interfaceClient();
        ui.push_back(
            element("ui:viz-exchange", "viz-exchange",
                    {{"interface-client", "^interface-client"}, {"viz-fps", fps}, {"timer-tag", "test-timer"}}));
        ui.push_back(element("test:viz-watch", "watch", {{"watch", "^viz-exchange"}}));
        TestElement description;
        description.children.push_back(templateElement("test-timer", "core:object", element("core:object", "t")));
        description.children.push_back(element("core:object", "ui", {}, std::move(ui)));
        ASSERT_EQ(errorMessage(loader.load(editor, description)), "");
        viz = dynamic_cast<CVizExchange *>(editor->findObject("ui.viz-exchange"));
        client = dynamic_cast<CAudioInterfaceClient *>(editor->findObject("ui.interface-client"));
        watch = dynamic_cast<CVizWatch *>(editor->findObject("ui.watch"));
        ASSERT_NE(viz, nullptr);
        ASSERT_NE(client, nullptr);
        ASSERT_NE(watch, nullptr);
    }

    // A "viz-data" payload as the engine's collector writes it, read by the exchange.
    std::string packet(double time, const std::vector<Entry> &entries) {
        CMemoryWriteBuffer buffer(256);
        EXPECT_EQ(errorMessage(buffer.writeDouble(time)), "");
        for (const Entry &entry : entries) {
            EXPECT_EQ(errorMessage(buffer.writeUInt32(static_cast<uint32_t>(entry.records.size()))), "");
            EXPECT_EQ(errorMessage(buffer.writeString(CString(entry.name))), "");
            for (const Record &r : entry.records) {
                CAudioVizDataMeter meter;
                meter.time = r.time;
                meter.index = r.index;
                meter.group = r.group;
                meter.channel = r.channel;
                meter.real1 = r.value;
                CMemoryWriteBuffer payload(64);
                EXPECT_EQ(errorMessage(meter.write(payload)), "");
                CMemoryBlock bytes;
                payload.getContents(bytes, false);
                EXPECT_EQ(errorMessage(buffer.writeUInt32(meter.type)), "");
                EXPECT_EQ(errorMessage(buffer.writeUInt32(static_cast<uint32_t>(bytes.size()))), "");
                EXPECT_EQ(errorMessage(buffer.write(bytes.data(), static_cast<int32_t>(bytes.size()))), "");
            }
        }
        EXPECT_EQ(errorMessage(buffer.writeUInt32(0)), "");
        CMemoryBlock block;
        buffer.getContents(block, false);
        CMemoryReader reader(block.data(), block.size());
        return errorMessage(viz->readVizData(reader));
    }

    // An "export-slot-names" message from the engine through the client.
    std::string slotNames(const std::vector<std::pair<int32_t, const char *>> &names) {
        CInterfaceMessage message(CString("export-slot-names"));
        message.writeUInt32(static_cast<uint32_t>(names.size()));
        for (const auto &[slot, name] : names) {
            message.writeInt32(slot);
            message.writeString(name);
        }
        CMemoryBlock block;
        message.takeBlock(block);
        CParamInterfaceClient &base = *client;
        return errorMessage(CInterfaceMessage::run(base, base.messageReader, block.data(), block.size()));
    }

    std::string names() const {
        std::string text;
        for (const auto &entry : viz->getExportSlotNames())
            text += std::to_string(entry.key) + "=" + str(entry.value) + ";";
        return text;
    }

    void tick(int count = 1) {
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(errorMessage(viz->runEvent("on-timer")), "");
    }

    CVizHost host;
    CRecordingBridge events;
    CObject *editor = nullptr;
    CVizExchange *viz = nullptr;
    CAudioInterfaceClient *client = nullptr;
    CVizWatch *watch = nullptr;
    Heard log;
};

// A record whose time the packet reached goes out at once; a later one waits for the first packet at or after
// its time and goes out before that packet's own records, in arrival order among records of one time.
TEST_F(VizExchange, RecordsGoOutWhenThePacketTimeReachesThem) {
    openEditor();
    CLoggingConsumer a("a", log);
    ASSERT_TRUE(viz->subscribe(&a, CString("meter"), -1, 0, -1, -1));
    ASSERT_EQ(packet(10.0, {{"meter",
                             {{9.5, 0, 0, -1, 1},
                              {10.5, 0, 0, -1, 2},
                              {11.0, 0, 0, -1, 3},
                              {10.0, 0, 0, -1, 4},
                              {10.5, 0, 0, -1, 5}}}}),
              "");
    EXPECT_EQ(log, (Heard{"a meter 1", "a meter 4"}));
    EXPECT_EQ(viz->pendingCount(), 3);

    log.clear();
    ASSERT_EQ(packet(10.75, {{"meter", {{10.6, 0, 0, -1, 6}, {10.8, 0, 0, -1, 7}}}}), "");
    EXPECT_EQ(log, (Heard{"a meter 2", "a meter 5", "a meter 6"}));
    EXPECT_EQ(viz->pendingCount(), 2);

    // A packet of only its time releases what became due: the time and the terminator, 12 bytes.
    log.clear();
    ASSERT_EQ(packet(10.9, {}), "");
    EXPECT_EQ(log, (Heard{"a meter 7"}));
    ASSERT_EQ(packet(11.0, {}), "");
    EXPECT_EQ(log, (Heard{"a meter 7", "a meter 3"}));
    EXPECT_EQ(viz->pendingCount(), 0);

    // A packet that ends early keeps what it read before the damage.
    log.clear();
    CMemoryWriteBuffer cut(64);
    ASSERT_EQ(errorMessage(cut.writeDouble(20.0)), "");
    ASSERT_EQ(errorMessage(cut.writeUInt32(2)), "");
    CMemoryBlock block;
    cut.getContents(block, false);
    CMemoryReader reader(block.data(), block.size());
    EXPECT_NE(errorMessage(viz->readVizData(reader)), "");
    viz->unsubscribe(&a, CString("meter"));
}

// A record reaches the consumers of its name whose index equals its own; a group filter holds only for
// records of a negative index, a channel filter only for records of a channel.
TEST_F(VizExchange, RecordsAreRoutedByNameIndexGroupAndChannel) {
    openEditor();
    CLoggingConsumer byIndex("index3-group2", log), byGroup("group5", log), byChannel("channel0", log), any("any", log),
        other("other", log);
    ASSERT_TRUE(viz->subscribe(&byIndex, CString("meter"), -1, 3, 2, -1));
    ASSERT_TRUE(viz->subscribe(&byGroup, CString("meter"), -1, -1, 5, -1));
    ASSERT_TRUE(viz->subscribe(&byChannel, CString("meter"), -1, -1, -1, 0));
    ASSERT_TRUE(viz->subscribe(&any, CString("meter"), -1, -1, -1, -1));
    ASSERT_TRUE(viz->subscribe(&other, CString("spectrum"), -1, -1, -1, -1));
    EXPECT_FALSE(viz->subscribe(&any, CString("meter"), -1, 0, -1, -1)) << "one subscription per name";

    struct Case {
        Record record;
        Heard reached;
    };
    const Case cases[] = {
        {{0, 3, 5, -1, 1}, {"index3-group2"}}, // index 0 or more: the group filter does not hold
        {{0, 3, 2, 1, 2}, {"index3-group2"}},
        {{0, 4, 2, -1, 3}, {}},
        {{0, -1, 5, 1, 4}, {"group5", "any"}},
        {{0, -1, 4, -1, 5}, {"channel0", "any"}}, // channel -1 reaches every channel filter
        {{0, -1, 4, 0, 6}, {"channel0", "any"}},
        {{0, -1, 5, 0, 7}, {"group5", "channel0", "any"}},
    };
    for (const Case &c : cases) {
        log.clear();
        ASSERT_EQ(packet(1.0, {{"meter", {c.record}}}), "");
        // The subscriptions of a name are kept in consumer order: compare who heard it as sets.
        std::vector<std::string> heard;
        for (const std::string &line : log) {
            heard.push_back(line.substr(0, line.find(' ')));
            EXPECT_EQ(line.substr(line.find(' ') + 1), "meter " + std::to_string(c.record.value));
        }
        std::sort(heard.begin(), heard.end());
        std::vector<std::string> wanted = c.reached;
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(heard, wanted) << "record " << c.record.value;
    }
    // A name without subscribers is dropped, due or held.
    log.clear();
    ASSERT_EQ(packet(1.0, {{"nobody", {{0.5, -1, -1, -1, 8}, {2.0, -1, -1, -1, 9}}}}), "");
    ASSERT_EQ(packet(3.0, {}), "");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(viz->pendingCount(), 0);
}

// A consumer that hears nothing is told once, on the first tick that finds its count at the timeout ticks (a
// quarter of the rate), and again only after a record reached it; while the engine has stopped the exchange
// the ticks are not counted.
TEST_F(VizExchange, ASilentConsumerIsToldOnceAfterTheTimeoutTicks) {
    openEditor();
    ASSERT_EQ(viz->getTimeoutTicks(), 8);
    CLoggingConsumer a("a", log);
    ASSERT_TRUE(viz->subscribe(&a, CString("meter"), -1, -1, -1, -1));
    tick(8);
    EXPECT_TRUE(log.empty());
    tick();
    EXPECT_EQ(log, (Heard{"a timeout"}));
    tick(20);
    EXPECT_EQ(log, (Heard{"a timeout"}));

    log.clear();
    ASSERT_EQ(packet(0.0, {{"meter", {{0, -1, -1, -1, 1}}}}), "");
    tick(5);
    base->stopViz(-1);
    EXPECT_FALSE(viz->isActive());
    tick(20);
    base->startViz(-1);
    tick(3);
    EXPECT_EQ(log, (Heard{"a meter 1"})) << "the ticks while stopped do not count";
    tick();
    EXPECT_EQ(log, (Heard{"a meter 1", "a timeout"}));
    viz->unsubscribe(&a, CString("meter"));
}

TEST_F(VizExchange, BelowTwoFramesASecondASilentConsumerIsToldAtTheFirstTick) {
    openEditor("0.5");
    EXPECT_EQ(viz->getVizFps(), 1.0);
    EXPECT_EQ(viz->getTimeoutTicks(), 0);
    CLoggingConsumer a("a", log);
    ASSERT_TRUE(viz->subscribe(&a, CString("meter"), -1, -1, -1, -1));
    tick();
    EXPECT_EQ(log, (Heard{"a timeout"}));
    viz->unsubscribe(&a, CString("meter"));
}

// The engine's "clear-client": everything held is dropped and every consumer is told once, and the ticks
// after it do not tell it again until a record has reached it.
TEST_F(VizExchange, ClearingDropsWhatIsHeldAndTellsEveryConsumerOnce) {
    openEditor();
    CLoggingConsumer a("a", log), b("b", log);
    ASSERT_TRUE(viz->subscribe(&a, CString("meter"), -1, -1, -1, -1));
    ASSERT_TRUE(viz->subscribe(&b, CString("spectrum"), -1, -1, -1, -1));
    ASSERT_EQ(packet(1.0, {{"meter", {{5.0, -1, -1, -1, 1}}}, {"spectrum", {{6.0, -1, -1, -1, 2}}}}), "");
    EXPECT_EQ(viz->pendingCount(), 2);
    tick(3);
    base->clearClient();
    EXPECT_EQ(viz->pendingCount(), 0);
    std::vector<std::string> told = log;
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told, (Heard{"a timeout", "b timeout"}));
    log.clear();
    tick(20);
    ASSERT_EQ(packet(10.0, {}), "");
    EXPECT_TRUE(log.empty()) << "nothing held, nobody told again";
    ASSERT_EQ(packet(10.0, {{"meter", {{10.0, -1, -1, -1, 3}}}}), "");
    tick(9);
    EXPECT_EQ(log, (Heard{"a meter 3", "a timeout"}));
    viz->unsubscribe(&a, CString("meter"));
    viz->unsubscribe(&b, CString("spectrum"));
}

// Each list of export slot names replaces the one before and is announced, an empty one too; a list that
// ends early keeps what it read and announces nothing.
TEST_F(VizExchange, ExportSlotNamesReplaceEachOtherAndAreAnnounced) {
    openEditor();
    const int before = watch->announcements;
    ASSERT_EQ(slotNames({{3, "3: Bus"}, {0, "0: Main"}, {3, "3: Drums"}}), "");
    EXPECT_EQ(names(), "0=0: Main;3=3: Drums;") << "a slot named twice keeps the later name";
    EXPECT_EQ(watch->announcements, before + 1);
    ASSERT_EQ(slotNames({{7, "7: Keys"}}), "");
    EXPECT_EQ(names(), "7=7: Keys;");
    EXPECT_EQ(watch->announcements, before + 2);
    ASSERT_EQ(slotNames({}), "");
    EXPECT_EQ(names(), "");
    EXPECT_EQ(watch->announcements, before + 3);

    // Two names announced, one and a half sent: the first stays, no announcement.
    CInterfaceMessage cut(CString("export-slot-names"));
    cut.writeUInt32(2);
    cut.writeInt32(1);
    cut.writeString("1: Bass");
    cut.writeInt32(2);
    CMemoryBlock block;
    cut.takeBlock(block);
    CParamInterfaceClient &base = *client;
    EXPECT_NE(errorMessage(CInterfaceMessage::run(base, base.messageReader, block.data(), block.size())), "");
    EXPECT_EQ(names(), "1=1: Bass;");
    EXPECT_EQ(watch->announcements, before + 3);
}

} // namespace
} // namespace tarn::test
