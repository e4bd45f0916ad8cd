#pragma once
// Process definitions and processes for the tests of the graph structure: a gain module definition
// ("test:mod-gain") whose processes scale their input and count the samples they produced, the node type
// ("audio:modNode") registered when no real one is, and a fixture that loads definitions into the shared
// tree, creates a process from one of them and runs it between a feeder and a sink.
#include "Audio/CAudioEnv.h"
#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamChangeContext.h"
#include "Audio/CAudioParamInfo.h"
#include "Audio/CAudioProcess.h"
#include "Audio/CAudioProcessDefBase.h"
#include "Audio/CORVELContext.h"
#include "Support/ObjectTreeFixture.h"
#include "Support/SharedTreeLoader.h"
#include "Support/GraphTestProcesses.h"

#include <string>
#include <vector>

namespace tarn::test {

// What the test processes did, in order: "init <name>", "delete <name>".
inline std::vector<std::string> &processLog() {
    static std::vector<std::string> log;
    return log;
}

// A gain (out = in * gain on port 0, counting the samples it produced, so that a process made anew is told
// from one that kept running) that logs its init and deletion.
class TestGainProcess : public GainProcess {
public:
    TestGainProcess(double gain, int32_t latency, bool failInit) : GainProcess(gain, latency), m_failInit(failInit) {}
    ~TestGainProcess() override { processLog().push_back("delete " + name()); }

    CError *init() override {
        processLog().push_back("init " + name());
        return m_failInit ? addError(nullptr, "test", 1, emptyString, "init failed") : nullptr;
    }

    std::string name() const { return m_name != nullptr ? str(*m_name) : std::string(); }

private:
    bool m_failInit;
};

// "test:mod-gain": attributes "gain" (default 1), "latency" (samples added to the output's latency),
// "fail-create" (no process can be made) and "fail-init" (the process's init fails).
class CTestGainDef : public CAudioProcessDefBase {
public:
    static CObject *create(CObjectClass *record) {
        auto *object = new CTestGainDef();
        object->setClassRecord(record);
        return object;
    }
    CAudioProcessBase *newProcess() override {
        if (getAttrBool("fail-create"))
            return nullptr;
        return new TestGainProcess(hasAttr("gain") ? getAttrReal("gain") : 1.0, getAttrInt("latency"),
                                   getAttrBool("fail-init"));
    }
};

// The node type, when the real one is not registered: its definitions never make a process in a container.
class CTestNodeDef : public CAudioProcessDefBase {
public:
    static CObject *create(CObjectClass *record) {
        auto *object = new CTestNodeDef();
        object->setClassRecord(record);
        return object;
    }
    CAudioProcessBase *newProcess() override { return new PassProcess(); }
};

inline void registerTestProcessTypes() {
    static const CRegistryRecord records[] = {
        {"test:mod-gain", CTestGainDef::create, CObject::buildAttrTable},
        {"audio:modNode", CTestNodeDef::create, CObject::buildAttrTable},
        {"", nullptr, nullptr},
    };
    registerTestTypes(records);
}

// Attributes of a description element.
using Attrs = std::vector<std::pair<std::string, std::string>>;

inline TestElement gain(const char *name, Attrs attrs = {}) { return element("test:mod-gain", name, std::move(attrs)); }
inline TestElement node(const char *name) { return element("audio:modNode", name); }
inline TestElement link(const char *src, const char *dst, Attrs more = {}) {
    Attrs attrs{{"src", src}, {"dst", dst}};
    attrs.insert(attrs.end(), more.begin(), more.end());
    return element("audio:process-link", "", std::move(attrs));
}

// Definitions under "shared::audio", an instance tree "plugin" with environment and collector, a kernel
// context, and the process made from one definition, fed on port 0 and drained by a sink.
class ProcessTree : public ObjectTree {
protected:
    void SetUp() override {
        ObjectTree::SetUp();
        registerTestProcessTypes();
        processLog().clear();
        plugin = add(root, "core:object", "plugin");
        env = dynamic_cast<CAudioEnv *>(add(plugin, "audio:audio-env", "audio-env"));
        collector = dynamic_cast<CAudioParamCollector *>(add(plugin, "audio:param-collector", "param-collector"));
        ASSERT_EQ(errorMessage(collector->setAttr("env", "^audio-env", true)), "");
        ASSERT_EQ(errorMessage(collector->init()), "");
        owner.env = env;
        owner.context = &context;
        owner.collector = collector;
        env->active = 1;
    }
    void TearDown() override {
        if (process != nullptr)
            process->disconnect();
        sink.reset();
        delete process;
        process = nullptr;
        ObjectTree::TearDown();
    }

    // Loads the definitions into "shared::audio"; the load's message ("" on success).
    std::string load(std::vector<TestElement> definitions) {
        TestElement description;
        description.children = {element("core:object", "audio", {}, std::move(definitions))};
        return errorMessage(loader.load(shared, description));
    }
    template <class T = CAudioProcessDefBase>
    T *definition(const char *path) const {
        return dynamic_cast<T *>(shared->findObject(CString("audio.") + CString(path)));
    }

    // Creates the process of "audio.<path>" as "plugin.<name>" (group 0, element 0) with a sink after it and
    // its input port 0 fed with channels of group 0; the creation's message.
    std::string create(const char *path, const char *name = "modMain", int32_t channels = 1) {
        std::vector<Feeder::ChannelSpec> specs;
        for (int32_t c = 0; c < channels; ++c)
            specs.push_back({c, 0, 0});
        return create(path, name, specs);
    }
    // The same with the input channels given (key, group, latency).
    std::string create(const char *path, const char *name, const std::vector<Feeder::ChannelSpec> &specs) {
        processName = CString("plugin.") + CString(name);
        CAudioProcessDefBase *def = definition(path);
        if (def == nullptr)
            return "no definition";
        std::string message =
            errorMessage(def->createProcess(&process, &processName, owner, 0.0, 0, 0, false, false, false));
        if (process == nullptr)
            return message;
        sink = makeProcess<SinkProcess>(context);
        delete process->addLink(sink.get(), 0, 0);
        feeder = std::make_unique<Feeder>(context, process->addInputPort(0, 0, 0.0));
        feeder->startSet(specs);
        return message;
    }

    // Feeds n samples of value 1 + channel, hands the parameter changes over at the process's time, and runs
    // the process and the sink.
    void run(int32_t n = 64) {
        feeder->append(n, [](int32_t channel, int32_t) { return 1.0 + channel; });
        collector->handOverChanges(process->time());
        process->process();
        sink->process();
    }

    // A numeric parameter of element size 1 (defined with the default rows unless it is defined already).
    CAudioParam *parameter(const char *fullName, std::vector<std::vector<double>> rows = {{0.0}}) {
        CAudioParam *param = collector->acquireParam(fullName);
        if (param->info.defined)
            return param;
        CAudioParamInfo info;
        info.elementSize = 1;
        info.name = fullName;
        info.minValues.append(-1e9);
        info.maxValues.append(1e9);
        for (const std::vector<double> &row : rows) {
            CAudioParamValueArray *array = info.defaultGroups.appendNew();
            for (double v : row)
                array->append(v);
        }
        param->setInfo(info, nullptr, {});
        return param;
    }
    // Writes values from element 0 of a group (every group: CAudioParamChange::kAllGroups), for the next run.
    void write(const char *fullName, std::vector<double> values, int32_t group = 0) {
        CAudioParam *param = parameter(fullName);
        CAudioParamChange change;
        change.group = group;
        change.elementCount = static_cast<int32_t>(values.size());
        change.isReplacing = 1;
        change.values = values.data();
        param->valueSnapshot.copyShapeTo(change);
        param->applyChange(change, nullptr, {});
    }

    CAudioProcess *container() const { return dynamic_cast<CAudioProcess *>(process); }
    // The names of the run sequence (the part after the container's name).
    std::vector<std::string> sequence() const {
        std::vector<std::string> names;
        CAudioProcess *c = container();
        for (int32_t i = 0; c != nullptr && i < c->runSequenceCount(); ++i)
            for (int32_t k = 0; k < c->childCount(); ++k)
                if (c->child(k)->process == c->runSequenceEntry(i))
                    names.push_back(str(c->child(k)->fullName).substr(str(processName).size() + 1));
        return names;
    }
    TestGainProcess *childProcess(const char *name) const {
        CAudioProcessChild *child = container()->findChild(name);
        return child != nullptr ? dynamic_cast<TestGainProcess *>(child->process) : nullptr;
    }

    DescriptionLoader loader;
    CORVELContext context;
    CObject *plugin = nullptr;
    CAudioEnv *env = nullptr;
    CAudioParamCollector *collector = nullptr;
    CAudioOwnerContext owner;
    CString processName;
    CAudioProcessBase *process = nullptr;
    ProcessPtr<SinkProcess> sink;
    std::unique_ptr<Feeder> feeder;
};

} // namespace tarn::test
