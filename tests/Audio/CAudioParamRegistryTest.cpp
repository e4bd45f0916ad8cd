/*
 * Tests parameter registries, which keep programs and banks of presets and apply them to
 * parameters. SetUp writes a factory bank file and a stored tube-model list into scratch stores,
 * and loads shared definitions of a plain number converter and the modMain parameters. build then
 * loads an instance with a master registry and an enumerated model registry selected by the model
 * parameter, plus, on request, an element-wise one. The tests switch programs, activate and
 * acquire presets and banks, and make edits that submit undo steps. They then read values back
 * from the parameters' value snapshots and names from the undo history.
 */
#include "Audio/CAudioParamRegistry.h"

#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamConverter.h"
#include "Audio/CAudioParamEvent.h"
#include "Audio/CAudioParamEventQueue.h"
#include "Audio/CAudioParamLock.h"
#include "Audio/CAudioParamUndo.h"
#include "Audio/CAudioParamUndoData.h"
#include "Audio/CAudioPreset.h"
#include "Audio/CAudioPresetBank.h"
#include "Core/CApplicationData.h"
#include "Core/CFileWriter.h"
#include "Core/CLocalData.h"
#include "Core/CMemoryReader.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/CResourceReader.h"
#include "Support/ObjectTreeFixture.h"
#include "Support/SharedTreeLoader.h"
#include "Support/PresetBytes.h"
#include "Support/StreamTestSupport.h"
#include "Support/ScratchStores.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

using Values = std::vector<double>;
using Names = std::vector<std::string>;

// Plain decimal numbers, linear; enough for definitions to read their ranges and defaults.
class CPlainConverter : public CAudioParamConverter {
public:
    // Factory registered under test:cvt-plain; it records the class so the object reports that
    // type.
    static CObject *create(CObjectClass *record) {
        auto *object = new CPlainConverter();
        object->setClassRecord(record);
        return object;
    }
    // Editor input is parsed the same way as definition text.
    double parseValue(const CAudioParamInfo &info, int32_t component, const CString &text, uint8_t *ok) const override {
        return parseDefinitionValue(info, component, text, ok);
    }
    // strtod reads a leading number. ok is set only when the text is non-empty and nothing follows
    // the number, so an empty text or one like 12x reports failure while the value strtod read is
    // still returned.
    double parseDefinitionValue(const CAudioParamInfo &, int32_t, const CString &text, uint8_t *ok) const override {
        const std::string s = str(text);
        char *end = nullptr;
        const double v = std::strtod(s.c_str(), &end);
        if (ok != nullptr)
            *ok = !s.empty() && end != nullptr && *end == 0;
        return v;
    }
    CString &formatValue(CString &out, const CAudioParamInfo &, int32_t, double value, const CAudioParamData *,
                         int32_t) const override {
        out = CString::fromReal(value, 2);
        return out;
    }
};

// The engine side of the editor channel as far as the registries see it: an undo object that counts its
// history notifications.
class CTestInterface : public CAudioParamUndo {
public:
    static CObject *create(CObjectClass *record) {
        auto *object = new CTestInterface();
        object->setClassRecord(record);
        return object;
    }
    // Fails init when the param-collector attribute cannot be resolved, after the base init has
    // had its chance to fail.
    CError *init() override {
        if (CError *error = CAudioParamUndo::init())
            return error;
        return findObjectByAttr(&collector, "param-collector", true);
    }
    // Lets tests check that a call left the history untouched by comparing counts.
    void onHistoryChanged() override { ++historyChanges; }
    int historyChanges = 0;
};

// Records the originators of a registry's notifications.
class CRegistryWatcher : public CBridge {
public:
    // Keeps each notification's payload, which the tests compare with the originator they passed.
    void onNotify(const CBridgeNotification *record) override { originators.push_back(record->payload); }
    std::vector<const void *> originators;
};

// Registers the two test classes under the names the descriptions use; the empty record ends the
// table.
void registerTestTypes() {
    static const CRegistryRecord types[] = {
        {"test:cvt-plain", CPlainConverter::create, CObject::buildAttrTable},
        {"test:interface", CTestInterface::create, CObject::buildAttrTable},
        {"", nullptr, nullptr},
    };
    tarn::test::registerTestTypes(types);
}

// A numeric parameter of element size 1 that uses the plain converter with the given range and
// default; the extra attributes are appended after these.
TestElement number(const char *name, const char *min, const char *max, const char *def,
                   std::vector<std::pair<std::string, std::string>> more = {}) {
    std::vector<std::pair<std::string, std::string>> attrs = {{"element-size", "1"},
                                                              {"converter", "shared::audio.paramcvt.plain"},
                                                              {"min-values", min},
                                                              {"max-values", max},
                                                              {"def-values", def}};
    attrs.insert(attrs.end(), more.begin(), more.end());
    return element("audio:param", name, attrs);
}

// A string parameter of element size 1 with the given default, also using the plain converter.
TestElement text(const char *name, const char *def, std::vector<std::pair<std::string, std::string>> more = {}) {
    std::vector<std::pair<std::string, std::string>> attrs = {{"element-size", "1"},
                                                              {"data-type", "string"},
                                                              {"converter", "shared::audio.paramcvt.plain"},
                                                              {"def-values", def}};
    attrs.insert(attrs.end(), more.begin(), more.end());
    return element("audio:param", name, attrs);
}

// Writes one compressed block of the bytes into a file.
void writeBlock(const std::filesystem::path &path, const PresetBytes &bytes, uint32_t id) {
    // Creates missing folders first, since the scratch paths may not exist yet.
    std::filesystem::create_directories(path.parent_path());
    CFileWriter writer;
    CString name(path.u16string().c_str());
    ASSERT_EQ(errorMessage(writer.open(name, 0, false)), "");
    CMemoryBlock block;
    block.assign(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(errorMessage(writer.writeCompressedData(block, id)), "");
    ASSERT_EQ(errorMessage(writer.close()), "");
}

// Bank layout as these tests build it: the name, a 32-bit preset count, then each preset's bytes
// as they stand.
PresetBytes bankStream(const std::string &name, const std::vector<PresetBytes> &presets) {
    PresetBytes bytes;
    putText(bytes, name);
    put32(bytes, static_cast<uint32_t>(presets.size()));
    for (const PresetBytes &p : presets)
        bytes.insert(bytes.end(), p.begin(), p.end());
    return bytes;
}

// A master program of the test registry.
PresetBytes program(const std::string &name, double gain, double mode, double model) {
    // instance-name holds "From " plus the program name, which later shows whether persistent
    // values came with a program.
    return presetStream(name, {{"gain", valueBlock("audio.modMain.gain", {gain})},
                               {"instance-name", textBlock("audio.modMain.instance-name", {"From " + name})},
                               {"mode", valueBlock("audio.modMain.mode", {mode})},
                               {"model", valueBlock("audio.modMain.model", {model})}});
}

// A tube-model preset of the enumerated test registry.
PresetBytes model(const std::string &name, double mu) {
    // Named with the model registry's TWKR prefix, so the master refuses it and the model registry
    // accepts it.
    return presetStream("TWKR:" + name, {{"mode-name", textBlock("audio.modMain.model-params.mode-name", {name})},
                                         {"mu", valueBlock("audio.modMain.model-params.mu", {mu})}});
}

class ParamRegistry : public ObjectTree {
protected:
    void SetUp() override {
        ObjectTree::SetUp();
        registerTestTypes();
        stores = std::make_unique<ScratchStores>();
        factoryFile = stores->scratch() / "factory.cbf";
        // Three factory programs whose model values 0, 1 and 2 select tube models A, B and C.
        writeBlock(factoryFile,
                   bankStream("Bank", {program("818w:Default", 1, 0, 0), program("818w:Loud", 8, 1, 1),
                                       program("818w:Quiet", 0.5, 2, 2)}),
                   CAudioPresetBank::kBlockId);
        // The tube-model list: a count of 1, then one bank of models A to D with mu 10, 20, 30 and
        // 40, stored under the model registry's default store-name.
        storeFolder = stores->userFolder(str(CLocalData::get()->getStoreFolder()).c_str());
        PresetBytes list;
        put32(list, 1);
        PresetBytes bank = bankStream("", {model("A", 10), model("B", 20), model("C", 30), model("D", 40)});
        list.insert(list.end(), bank.begin(), bank.end());
        writeBlock(storeFolder / "model-presets", list, CApplicationData::kTypeList);

        // Shared definitions: the converter at audio.paramcvt.plain and the modMain parameters.
        // model and elem-model name the registries whose selectors they are.
        TestElement definitions;
        definitions.children.push_back(element(
            "core:object", "audio", {},
            {element("core:object", "paramcvt", {}, {element("test:cvt-plain", "plain")}),
             element(
                 "core:object", "modMain", {},
                 {number("gain", "0", "10", "1", {{"is-storable", "true"}}),
                  number("late", "0", "10", "2", {{"is-storable", "true"}}),
                  number("mode", "0", "3", "0", {{"is-storable", "true"}}),
                  number("model", "0", "12", "0",
                         {{"is-storable", "true"}, {"param-registry", "plugin.param-registry-model"}}),
                  text("preset-name", "Default"),
                  text("instance-name", "Unnamed instance", {{"is-persistent", "true"}}),
                  number("elem-model", "0", "12", "0", {{"param-registry", "plugin.param-registry-elem"}}),
                  element("core:object", "elem-params", {}, {number("mu", "0", "200", "1", {{"is-storable", "true"}})}),
                  element("core:object", "model-params", {},
                          {number("mu", "0", "200", "1", {{"is-storable", "true"}}),
                           text("mode-name", "Default", {{"is-storable", "true"}})})})}));
        ASSERT_EQ(errorMessage(loader.load(shared, definitions)), "");
    }

    void TearDown() override {
        plugin = nullptr;
        ObjectTree::TearDown();
        stores.reset();
    }

    // The instance: environment, collector, undo object, master and enumerated registry; its parameters, then
    // the assignment that activates program 0.
    void build(std::vector<std::pair<std::string, std::string>> masterExtra = {},
               const char *modelStore = "model-presets", bool expectLoaded = true) {
        // The master's defaults: program names carry the 818w prefix, preset-name supplies their
        // names, programs start from the factory file, and definitions are looked up with plugin
        // renamed to audio.
        std::vector<std::pair<std::string, std::string>> masterAttrs = {
            {"id", "818w"},
            {"hierarchy", "plugin.modMain"},
            {"is-master", "true"},
            {"preset-naming", "Master preset"},
            {"preset-name-param", "plugin.modMain.preset-name"},
            {"file", str(CString(factoryFile.u16string().c_str()))},
            {"param-collector", "^param-collector"},
            {"param-undo", "^interface-base"},
            {"def-name-prefix", ""},
            {"def-name-remap", "plugin=audio"}};
        // An extra attribute replaces the one of the same name, or is appended when none matches.
        for (auto &extra : masterExtra) {
            bool replaced = false;
            for (auto &attr : masterAttrs)
                if (attr.first == extra.first) {
                    attr.second = extra.second;
                    replaced = true;
                }
            if (!replaced)
                masterAttrs.push_back(extra);
        }
        TestElement description;
        description.children.push_back(
            element("core:object", "plugin", {},
                    {element("audio:audio-env", "audio-env"),
                     element("audio:param-collector", "param-collector", {{"env", "^audio-env"}}),
                     element("test:interface", "interface-base",
                             {{"param-collector", "^param-collector"}, {"undo-count-max", "32"}}),
                     element("audio:param-registry", "param-registry", masterAttrs),
                     element("audio:param-registry", "param-registry-model",
                             {{"id", "TWKR"},
                              {"hierarchy", "plugin.modMain.model-params"},
                              {"is-enumerated", "true"},
                              {"preset-naming", "Model preset"},
                              {"preset-name-param", "plugin.modMain.model-params.mode-name"},
                              {"store-name", modelStore},
                              {"param-collector", "^param-collector"},
                              {"param-undo", "^interface-base"},
                              {"def-name-remap", "plugin=audio"}})}));
        // The element registry shares the model list but has no preset-name parameter and no undo
        // object.
        if (elementRegistry)
            description.children.back().children.push_back(element("audio:param-registry", "param-registry-elem",
                                                                   {{"id", "TWKR"},
                                                                    {"hierarchy", "plugin.modMain.elem-params"},
                                                                    {"is-enumerated", "true"},
                                                                    {"is-element-enum", "true"},
                                                                    {"store-name", modelStore},
                                                                    {"param-collector", "^param-collector"},
                                                                    {"def-name-remap", "plugin=audio"}}));
        loadError = errorMessage(loader.load(root, description));
        // Tests that expect a load failure read loadError and stop before the lookups.
        if (!expectLoaded)
            return;
        ASSERT_EQ(loadError, "");
        plugin = root->findObject("plugin");
        collector = dynamic_cast<CAudioParamCollector *>(plugin->findObject(".param-collector"));
        undo = dynamic_cast<CTestInterface *>(plugin->findObject(".interface-base"));
        master = dynamic_cast<CAudioParamRegistry *>(plugin->findObject(".param-registry"));
        models = dynamic_cast<CAudioParamRegistry *>(plugin->findObject(".param-registry-model"));
        ASSERT_NE(collector, nullptr);
        ASSERT_NE(undo, nullptr);
        ASSERT_NE(master, nullptr);
        ASSERT_NE(models, nullptr);
        // Parameters are acquired before assignParams so each registry can claim its own. late is
        // not acquired, which the test of parameters not yet made relies on.
        for (const char *name : {"gain", "mode", "model", "instance-name", "model-params.mu", "model-params.mode-name"})
            collector->acquireParam((std::string("plugin.modMain.") + name).c_str());
        if (elementRegistry)
            for (const char *name : {"elem-model", "elem-params.mu"})
                collector->acquireParam((std::string("plugin.modMain.") + name).c_str());
        collector->assignParams();
    }

    CAudioParam *param(const char *name) {
        return collector->findParam((std::string("plugin.modMain.") + name).c_str());
    }

    // Reads group g's element values from the value snapshot; an unknown parameter or an empty
    // group gives an empty vector.
    Values values(const char *name, int32_t g = 0) {
        CAudioParam *p = param(name);
        if (p == nullptr)
            return {};
        const int32_t n = p->valueSnapshot.getElementCount(g);
        const double *v = p->valueSnapshot.getValues(g);
        return n > 0 ? Values(v, v + n) : Values();
    }

    std::string textOf(const char *name, int32_t g = 0) {
        CAudioParam *p = param(name);
        // The lock holds the parameter while its string is read.
        CAudioParamLock hold(*p, nullptr);
        return str(p->getString(g, 0));
    }

    // An edit as the editor makes it: one undo step with the label.
    void edit(const char *name, double value, const char *label, int32_t g = 0) {
        CAudioParam *p = param(name);
        auto *step = new CAudioParamUndoData(CString(label));
        CAudioParamChange change;
        // describeChange fills in the definition's shape; the fields after it make the change a
        // single element at group g.
        p->info.describeChange(change);
        change.group = g;
        change.elementCount = 1;
        change.values = &value;
        change.dataSet = &p->valueSnapshot.getItems();
        // The test itself is the originator, so notifications name it as the writer.
        change.originator = this;
        CAudioParamChangeContext context;
        // applyChange records into the step given as context.undo, and submitUndoData then enters
        // that step into the history under its label.
        context.undo = step;
        p->applyChange(change, nullptr, context);
        undo->submitUndoData(step, false);
    }

    // getHistoryNames also returns the current position; for example, 2 when the third of three
    // steps is current.
    Names history(int32_t *position = nullptr) {
        CStringList list;
        const int32_t at = undo->getHistoryNames(list);
        if (position != nullptr)
            *position = at;
        Names out;
        for (const CString *name : list)
            out.push_back(str(*name));
        return out;
    }

    Names programs() {
        CStringList list;
        master->getPresetNames(false, list);
        Names out;
        for (const CString *name : list)
            out.push_back(str(*name));
        return out;
    }

    // Reads one preset from the bytes. group -1 applies every group, and withPersistent also
    // applies persistent parameters such as instance-name.
    std::string activate(CAudioParamRegistry *registry, const PresetBytes &bytes, int32_t group = -1,
                         bool withPersistent = false) {
        CMemoryReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
        return errorMessage(registry->activatePreset(reader, withPersistent, group));
    }

    // Writes the master's bank into a buffer and returns its bytes, so two acquisitions can be
    // compared byte for byte.
    PresetBytes acquiredBank() {
        CMemoryWriteBuffer buffer;
        EXPECT_EQ(errorMessage(master->acquireBank(false, buffer)), "");
        CMemoryBlock block;
        buffer.getContents(block, true);
        return PresetBytes(block.data(), block.data() + block.size());
    }

    std::unique_ptr<ScratchStores> stores;
    std::filesystem::path factoryFile;
    std::filesystem::path storeFolder;
    DescriptionLoader loader;
    std::string loadError;
    CObject *plugin = nullptr;
    CAudioParamCollector *collector = nullptr;
    CTestInterface *undo = nullptr;
    CAudioParamRegistry *master = nullptr;
    CAudioParamRegistry *models = nullptr;
    // build() adds a registry whose selector picks one tube model per element.
    bool elementRegistry = false;
};

TEST_F(ParamRegistry, TheFirstProgramIsTheStartAndTheResetTarget) {
    build();
    EXPECT_EQ(master->getProgramCount(), 3);
    // The model registry holds its models in a bank of its own but has no programs.
    EXPECT_EQ(models->getProgramCount(), 0);
    EXPECT_EQ(programs(), (Names{"818w:Default", "818w:Loud", "818w:Quiet"}));
    EXPECT_EQ(str(master->factoryBank->name), "Factory ROM");
    EXPECT_EQ(str(master->sessionBank->name), "Session Bank");
    EXPECT_EQ(values("gain"), Values{1});
    EXPECT_EQ(textOf("instance-name"), "From 818w:Default") << "persistent values come with the first program";
    EXPECT_EQ(values("model-params.mu"), Values{10}) << "the selector chose the first tube model";
    EXPECT_EQ(textOf("model-params.mode-name"), "A");
    // preset-name shows the program name without its 818w: prefix.
    EXPECT_EQ(textOf("preset-name"), "Default");
}

TEST_F(ParamRegistry, SwitchingProgramsRestoresTheirValuesAndTheirOwnUndo) {
    build();
    edit("gain", 2, "Gain on Default");
    // Leaving program 0 keeps its edited state, and program 1 arrives with its own history holding
    // only the start.
    master->setProgram(1, this);
    EXPECT_EQ(values("gain"), Values{8});
    EXPECT_EQ(values("mode"), Values{1});
    EXPECT_EQ(values("model-params.mu"), Values{20});
    EXPECT_EQ(textOf("preset-name"), "Loud");
    EXPECT_EQ(textOf("instance-name"), "From 818w:Default") << "a persistent value stays";
    EXPECT_EQ(history(), Names{"Undo history start"});
    edit("gain", 9, "Gain on Loud");
    edit("mode", 3, "Mode on Loud");

    master->setProgram(0, this);
    EXPECT_EQ(values("gain"), Values{2}) << "the program was captured when it was left";
    EXPECT_EQ(history(), (Names{"Undo history start", "Gain on Default"}));
    master->setProgram(1, this);
    EXPECT_EQ(values("gain"), Values{9});
    EXPECT_EQ(values("mode"), Values{3});
    int32_t position = -1;
    EXPECT_EQ(history(&position), (Names{"Undo history start", "Gain on Loud", "Mode on Loud"}));
    EXPECT_EQ(position, 2);
    // Moving to position 1 undoes "Mode on Loud", so mode returns to program 1's value, 1.
    undo->setHistoryPos(1, true);
    EXPECT_EQ(values("mode"), Values{1});

    // The current index, a negative one and one past the end change nothing.
    const int changes = undo->historyChanges;
    for (int32_t index : {1, -1, 3})
        master->setProgram(index, this);
    EXPECT_EQ(master->getProgram(), 1);
    // An unchanged notification count shows that none of the three calls switched programs.
    EXPECT_EQ(undo->historyChanges, changes);
}

TEST_F(ParamRegistry, TwoShadowExchangesRestoreTheStart) {
    build();
    edit("gain", 3, "first");
    // Stores the current state, gain 3 with one undo step, as the shadow.
    master->updateShadowPreset();
    edit("gain", 4, "second");
    edit("mode", 2, "third");

    // The exchange swaps the live state and its history with the shadow, so a second exchange
    // brings back gain 4, mode 2 and all three steps.
    master->exchangeShadowPreset();
    EXPECT_EQ(values("gain"), Values{3}) << "the state of the update";
    EXPECT_EQ(values("mode"), Values{0});
    EXPECT_EQ(history(), (Names{"Undo history start", "first"}));
    master->exchangeShadowPreset();
    EXPECT_EQ(values("gain"), Values{4});
    EXPECT_EQ(values("mode"), Values{2});
    EXPECT_EQ(history(), (Names{"Undo history start", "first", "second", "third"}));
    // Neither exchange changes the program name.
    EXPECT_EQ(str(master->getProgramName()), "818w:Default");
}

TEST_F(ParamRegistry, TheFirstExchangeWithoutAnUpdateChangesNothing) {
    build();
    edit("gain", 6, "six");
    // With no shadow stored yet, the live state and history stay as they are.
    master->exchangeShadowPreset();
    EXPECT_EQ(values("gain"), Values{6});
    EXPECT_EQ(history(), (Names{"Undo history start", "six"}));
}

TEST_F(ParamRegistry, MasterResetIsOneUndoStepAndKeepsPersistentValues) {
    build();
    master->setProgram(1, this);
    edit("gain", 7, "seven");
    CAudioParam *instance = param("instance-name");
    // instance-name is persistent, so the reset below keeps "Mine".
    instance->setString(0, 0, CString("Mine"), this, nullptr, nullptr);
    // Restores program 0's values as one "Master reset" step that can be undone.
    master->activateDefaultPreset();
    EXPECT_EQ(values("gain"), Values{1}) << "the defaults are program 0's";
    EXPECT_EQ(values("mode"), Values{0});
    EXPECT_EQ(textOf("instance-name"), "Mine");
    EXPECT_EQ(history(), (Names{"Undo history start", "seven", "Master reset"}));
    EXPECT_EQ(str(master->getProgramName()), "818w:Default") << "the name follows the reset name parameter";
    undo->setHistoryPos(1, true);
    EXPECT_EQ(values("gain"), Values{7});
}

TEST_F(ParamRegistry, SettingTheDefaultPresetChangesNothingAudibleUntilAReset) {
    build();
    const PresetBytes preset = presetStream("818w:Mine", {{"gain", valueBlock("audio.modMain.gain", {5})}});
    CMemoryReader reader(preset.data(), static_cast<int32_t>(preset.size()));
    // Only stores the preset; values and history stay as they are until activateDefaultPreset
    // applies it.
    master->setDefaultPreset(reader);
    EXPECT_EQ(values("gain"), Values{1});
    EXPECT_EQ(history(), Names{"Undo history start"});
    master->activateDefaultPreset();
    EXPECT_EQ(values("gain"), Values{5});
}

TEST_F(ParamRegistry, PresetsOfAnotherRegistryAreRefused) {
    build();
    EXPECT_EQ(activate(master, model("B", 20)), "Incompatible preset.");
    // A name without the 818w: prefix is refused like a foreign preset.
    EXPECT_EQ(activate(master, presetStream("Default", {})), "Incompatible preset.");
    EXPECT_EQ(activate(models, program("818w:Loud", 8, 1, 1)), "Incompatible preset.");
    EXPECT_EQ(values("gain"), Values{1});
    EXPECT_EQ(history(), Names{"Undo history start"});

    PresetBytes cut = program("818w:Loud", 8, 1, 1);
    // Dropping the last five bytes makes the reader run out inside the preset.
    cut.erase(cut.end() - 5, cut.end());
    EXPECT_NE(activate(master, cut).find("Premature end"), std::string::npos);
}

TEST_F(ParamRegistry, ActivatingAPresetIsOneNamedUndoStep) {
    build();
    EXPECT_EQ(activate(master, program("818w:Mine", 6, 2, 3)), "");
    EXPECT_EQ(values("gain"), Values{6});
    // model 3 selects the fourth tube model, D, with mu 40.
    EXPECT_EQ(values("model-params.mu"), Values{40});
    EXPECT_EQ(str(master->getProgramName()), "818w:Mine");
    EXPECT_EQ(textOf("preset-name"), "Mine");
    EXPECT_EQ(history(), (Names{"Undo history start", "Master preset activate"}));
    undo->setHistoryPos(0, true);
    EXPECT_EQ(values("gain"), Values{1});

    // One group only: the label counts groups from 1.
    EXPECT_EQ(activate(master, program("818w:Other", 4, 0, 0), 2), "");
    EXPECT_EQ(values("gain", 2), Values{4});
    EXPECT_EQ(history().back(), "Master preset activate (3)");
}

TEST_F(ParamRegistry, ARomPresetNamesTheProgram) {
    build();
    // Index 2 is the third factory program, 818w:Quiet.
    master->activateFactoryPreset(2);
    EXPECT_EQ(values("gain"), Values{0.5});
    EXPECT_EQ(str(master->getProgramName()), "818w:Quiet");
    EXPECT_EQ(history(), (Names{"Undo history start", "ROM preset activate"}));
    // Index 3 lies past the three factory programs and adds no step.
    master->activateFactoryPreset(3);
    EXPECT_EQ(history().size(), 2u);
}

TEST_F(ParamRegistry, BanksRoundTripAndRefuseWhatDoesNotBelong) {
    build();
    edit("gain", 2.5, "edit");
    // The bank holds the edited program 0 and the other two programs as they were.
    const PresetBytes saved = acquiredBank();
    CAudioPresetBank bank;
    {
        CMemoryReader reader(saved.data(), static_cast<int32_t>(saved.size()));
        ASSERT_EQ(errorMessage(bank.load(reader)), "");
    }
    ASSERT_EQ(bank.count(), 3);
    EXPECT_EQ(str(bank.name), "Session Bank");

    // Switching to program 2 first shows that activating the bank applies the current program from
    // it.
    master->setProgram(2, this);
    CMemoryReader reader(saved.data(), static_cast<int32_t>(saved.size()));
    ASSERT_EQ(errorMessage(master->activateBank(reader, true)), "");
    EXPECT_EQ(values("gain"), Values{0.5}) << "program 2 as the bank holds it";
    EXPECT_EQ(acquiredBank(), saved) << "read back, the bank writes the same bytes";

    // A bank with one preset of another registry among the first programs changes nothing.
    PresetBytes mixed = bankStream("B", {program("818w:X", 3, 0, 0), model("A", 1)});
    CMemoryReader mixedReader(mixed.data(), static_cast<int32_t>(mixed.size()));
    // The foreign model preset makes the whole bank be refused, and the program names stay as they
    // were.
    EXPECT_EQ(errorMessage(master->activateBank(mixedReader, true)), "Incompatible bank.");
    EXPECT_EQ(programs(), (Names{"818w:Default", "818w:Loud", "818w:Quiet"}));

    // Truncated or oversized banks are refused before anything changes.
    PresetBytes cut(saved.begin(), saved.end() - 9);
    CMemoryReader cutReader(cut.data(), static_cast<int32_t>(cut.size()));
    EXPECT_NE(errorMessage(master->activateBank(cutReader, true)), "");
    PresetBytes huge;
    putText(huge, "Bank");
    // A preset count of 0x40000000 is refused with a "presets, more than" message.
    put32(huge, 0x40000000);
    CMemoryReader hugeReader(huge.data(), static_cast<int32_t>(huge.size()));
    EXPECT_NE(errorMessage(master->activateBank(hugeReader, true)).find("presets, more than"), std::string::npos);
    // After all three refusals, the master's bank still writes the saved bytes.
    EXPECT_EQ(acquiredBank(), saved);

    // Only a registry with programs takes banks.
    CMemoryReader again(saved.data(), static_cast<int32_t>(saved.size()));
    // The model registry has no programs, so it refuses banks both ways.
    EXPECT_NE(errorMessage(models->activateBank(again, true)), "");
    CMemoryWriteBuffer nothing;
    EXPECT_EQ(errorMessage(models->acquireBank(false, nothing)),
              "Acquiring bank in a non-master registry is an error.");
}

TEST_F(ParamRegistry, AFailingEntryStopsTheApplyingButItsChangesReachTheAudioSide) {
    build();
    // Drain what the start queued.
    collector->handOverChanges(0.0);
    collector->handOverChanges(0.0);
    CAudioPreset preset(CString("818w:Broken"));
    setEntry(preset, "gain", valueBlock("audio.modMain.gain", {4}));
    // A damaged entry placed between two good ones.
    setEntry(preset, "mode", {1, 0, 0, 0, 'x'});
    setEntry(preset, "model", valueBlock("audio.modMain.model", {1}));
    CAudioParamChangeContext context;
    EXPECT_NE(errorMessage(master->applyPreset(preset, false, false, context, -1, -1, false)), "");
    EXPECT_EQ(values("gain"), Values{4}) << "the entry before the damaged one was applied";
    EXPECT_EQ(values("model"), Values{0}) << "the entries after it were not";
    ASSERT_NE(collector->pendingEvents, nullptr);
    bool gainQueued = false;
    // Scans the pending events for one of gain's, showing that the entry applied before the
    // failure was queued for the audio side.
    for (CAudioParamEventQueue::Node *node = collector->pendingEvents->head; node != nullptr; node = node->next)
        gainQueued |= node->event->param == param("gain");
    EXPECT_TRUE(gainQueued) << "the audio side hears the change the editor and the host see";
}

// A host state whose preset is damaged part-way: what was applied before the damage is named, undoable and
// heard, and the host learns of the damage.
TEST_F(ParamRegistry, ADamagedPresetActivationReturnsItsErrorAndKeepsEngineAndEditorInStep) {
    build();
    collector->handOverChanges(0.0);
    collector->handOverChanges(0.0);
    PresetBytes damaged = presetStream("818w:Broken", {{"gain", valueBlock("audio.modMain.gain", {4})},
                                                       {"mode", {1, 0, 0, 0, 'x'}},
                                                       {"model", valueBlock("audio.modMain.model", {1})}});
    EXPECT_NE(activate(master, damaged), "");
    EXPECT_EQ(values("gain"), Values{4});
    EXPECT_EQ(values("model"), Values{0});
    // The program takes the preset's name even though the preset failed part-way.
    EXPECT_EQ(str(master->getProgramName()), "818w:Broken");
    EXPECT_EQ(textOf("preset-name"), "Broken");
    EXPECT_EQ(history(), (Names{"Undo history start", "Master preset activate"}));
    ASSERT_NE(collector->pendingEvents, nullptr);
    bool gainQueued = false;
    for (CAudioParamEventQueue::Node *node = collector->pendingEvents->head; node != nullptr; node = node->next)
        gainQueued |= node->event->param == param("gain");
    EXPECT_TRUE(gainQueued);
    // The partial activation is one undo step; undoing it returns gain to 1.
    undo->setHistoryPos(0, true);
    EXPECT_EQ(values("gain"), Values{1});

    // The same damage in the current program of a bank.
    PresetBytes bank = bankStream("B", {presetStream("818w:Cut", {{"gain", valueBlock("audio.modMain.gain", {6})},
                                                                  {"mode", {1, 0, 0, 0, 'x'}}})});
    CMemoryReader reader(bank.data(), static_cast<int32_t>(bank.size()));
    // Program 0 is current, so the bank's 818w:Cut is applied up to its damaged entry, which
    // leaves gain at 6 while the error is returned.
    EXPECT_NE(errorMessage(master->activateBank(reader, true)), "");
    EXPECT_EQ(values("gain"), Values{6});
    EXPECT_EQ(str(master->getProgramName()), "818w:Cut");
}

TEST_F(ParamRegistry, AShortBankReplacesTheFirstProgramsOnly) {
    build();
    master->setProgram(2, this);
    edit("gain", 3, "edit");
    CRegistryWatcher watcher;
    // Subscribes the watcher to the master's notifications until disconnect.
    watcher.connect(master, nullptr);
    PresetBytes bank = bankStream("B", {program("818w:One", 5, 0, 0), program("818w:Two", 6, 0, 0)});
    CMemoryReader reader(bank.data(), static_cast<int32_t>(bank.size()));
    ASSERT_EQ(errorMessage(master->activateBank(reader, false)), "");
    // Two presets replace programs 0 and 1, and program 2 keeps Quiet.
    EXPECT_EQ(programs(), (Names{"818w:One", "818w:Two", "818w:Quiet"}));
    EXPECT_EQ(values("gain"), Values{3}) << "the current program lies beyond the bank: nothing is applied";
    EXPECT_EQ(history(), (Names{"Undo history start", "edit"}));
    // The bank load notifies once and names the master itself as originator.
    EXPECT_EQ(watcher.originators, std::vector<const void *>{master});
    watcher.disconnect();

    master->setProgram(1, this);
    // Switching to the replaced program 1 applies the bank's gain of 6.
    EXPECT_EQ(values("gain"), Values{6});
}

TEST_F(ParamRegistry, WritingAPresetCapturesTheLiveValuesOfTheCurrentProgram) {
    build();
    edit("gain", 2.5, "edit");
    std::string error;
    // Acquires one preset into a buffer and loads it back. On an error the returned preset stays
    // empty, and error holds the message.
    auto acquired = [&](CAudioParamRegistry *registry, bool factory, int32_t index, int32_t group) {
        CMemoryWriteBuffer buffer;
        error = errorMessage(registry->acquirePreset(factory, index, group, buffer));
        CMemoryBlock block;
        buffer.getContents(block, true);
        auto preset = std::make_unique<CAudioPreset>();
        CMemoryReader reader(block.data(), block.size());
        if (error.empty()) {
            EXPECT_EQ(errorMessage(preset->load(reader)), "");
        }
        return preset;
    };
    // Returns an entry's bytes, or no bytes when the preset lacks the key.
    auto entry = [](const CAudioPreset &preset, const char *key) {
        const auto *node = preset.entries.find(CString(key));
        return node != nullptr ? test::contents(node->value) : Bytes();
    };
    const PresetBytes liveGain = valueBlock("audio.modMain.gain", {2.5});
    auto current = acquired(master, false, -1, -1);
    EXPECT_EQ(str(current->name), "818w:Default");
    EXPECT_EQ(entry(*current, "gain"), Bytes(liveGain.begin(), liveGain.end()));
    EXPECT_EQ(entry(*master->sessionBank->at(0), "gain"), Bytes(liveGain.begin(), liveGain.end()))
        << "the program holds what is heard";
    // With factory set, program 1 is read from the ROM bank, which still has gain 8.
    auto rom = acquired(master, true, 1, -1);
    EXPECT_EQ(str(rom->name), "818w:Loud");
    const PresetBytes romGain = valueBlock("audio.modMain.gain", {8});
    EXPECT_EQ(entry(*rom, "gain"), Bytes(romGain.begin(), romGain.end()));

    // Index 3 lies past the session programs. For the ROM, -1 is refused, while for the session -1
    // gave the current program above.
    acquired(master, false, 3, -1);
    EXPECT_EQ(error, "Invalid preset index 3 specified.");
    acquired(master, true, -1, -1);
    EXPECT_EQ(error, "Invalid preset index -1 specified.");

    // Another registry writes its live values of one group without a name; a group its parameters do not
    // have gives a preset without entries.
    auto model = acquired(models, false, 0, 0);
    EXPECT_EQ(error, "");
    EXPECT_EQ(str(model->name), "");
    EXPECT_EQ(model->entries.count(), 2);
    EXPECT_EQ(acquired(models, false, 0, 3)->entries.count(), 0);
}

TEST_F(ParamRegistry, APresetEntryOfAParameterNotYetMadeCreatesAndDefinesIt) {
    build();
    ASSERT_EQ(param("late"), nullptr);
    // late has a definition but was never acquired; the preset's entry creates it and applies 7.
    EXPECT_EQ(activate(master, presetStream("818w:Late", {{"late", valueBlock("audio.modMain.late", {7})}})), "");
    ASSERT_NE(param("late"), nullptr);
    EXPECT_TRUE(param("late")->info.defined);
    EXPECT_EQ(values("late"), Values{7});
    EXPECT_EQ(values("gain"), Values{1}) << "a parameter the preset does not list returns to its default";
}

TEST_F(ParamRegistry, PersistentValuesComeOnlyWithAHostStateRestore) {
    build();
    const PresetBytes state = program("818w:Saved", 4, 0, 0);
    // Without withPersistent, the instance-name entry is skipped.
    EXPECT_EQ(activate(master, state), "");
    EXPECT_EQ(textOf("instance-name"), "From 818w:Default");
    EXPECT_EQ(activate(master, state, -1, true), "");
    EXPECT_EQ(textOf("instance-name"), "From 818w:Saved");

    // A saved bank carries the persistent value in every program.
    const PresetBytes saved = acquiredBank();
    CAudioPresetBank bank;
    CMemoryReader reader(saved.data(), static_cast<int32_t>(saved.size()));
    ASSERT_EQ(errorMessage(bank.load(reader)), "");
    for (const CAudioPreset *preset : bank.presets)
        EXPECT_EQ(test::contents(preset->entries.find(CString("instance-name"))->value),
                  test::contents(bank.at(0)->entries.find(CString("instance-name"))->value))
            << str(preset->name);
}

TEST_F(ParamRegistry, TheNameParameterNamesTheCurrentProgramFromGroupZero) {
    build();
    CAudioParam *name = param("preset-name");
    // Only group 0 of the name parameter names the program, so a write to group 1 leaves the name
    // as it was.
    name->setString(1, 0, CString("Elsewhere"), this, nullptr, nullptr);
    EXPECT_EQ(str(master->getProgramName()), "818w:Default");
    name->setString(0, 0, CString("Renamed"), this, nullptr, nullptr);
    EXPECT_EQ(str(master->getProgramName()), "818w:Renamed");

    // Renaming keeps the 818w: prefix. Renaming the current program 0 also rewrites the name
    // parameter, as one "Program name change" step.
    master->renamePreset(2, CString("Third"), this);
    EXPECT_EQ(programs(), (Names{"818w:Renamed", "818w:Loud", "818w:Third"}));
    EXPECT_EQ(textOf("preset-name"), "Renamed");
    master->renamePreset(0, CString("First"), this);
    EXPECT_EQ(textOf("preset-name"), "First");
    EXPECT_EQ(history().back(), "Program name change");
}

TEST_F(ParamRegistry, SubscribersHearWhoChangedThePrograms) {
    build();
    CRegistryWatcher watcher;
    watcher.connect(master, nullptr);
    int marker = 0;
    master->setProgram(1, &marker);
    master->renamePreset(2, CString("X"), &marker);
    // Both calls passed the marker as originator, and each notification carries it as its payload.
    EXPECT_EQ(watcher.originators, (std::vector<const void *>{&marker, &marker}));
    watcher.disconnect();
}

// The selector's own definition selected the first model for every group, which made its values the common
// values of the model parameters: an index outside the bank sets a group back to those.
TEST_F(ParamRegistry, TheSelectorPicksTubeModelsByRoundedValue) {
    build();
    // The values round to the nearest model index: 2.5 gives 3 (D), -0.4 gives 0 (A) and 1.49
    // gives 1 (B). 7 lies outside the four models and brings back the common values, which are
    // model A's.
    struct Case {
        double value;
        double mu;
        const char *name;
    } cases[] = {{2.5, 40, "D"}, {-0.4, 10, "A"}, {1, 20, "B"}, {7, 10, "A"}, {1.49, 20, "B"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        CAudioParam *selector = param("model");
        CAudioParamChange change;
        selector->info.describeChange(change);
        change.elementCount = 1;
        change.values = &c.value;
        change.dataSet = &selector->valueSnapshot.getItems();
        selector->applyChange(change, nullptr, {});
        EXPECT_EQ(values("model-params.mu"), Values{c.mu});
        EXPECT_EQ(textOf("model-params.mode-name"), c.name);
    }

    // Outside the bank for every group: the description's defaults come back, the common values too.
    CAudioParam *selector = param("model");
    const double outside = 9;
    CAudioParamChange change;
    selector->info.describeChange(change);
    // A replacing change for every group whose index, 9, lies outside the bank.
    change.group = CAudioParamChange::kAllGroups;
    change.elementCount = 1;
    change.isReplacing = 1;
    change.values = &outside;
    change.dataSet = &selector->valueSnapshot.getItems();
    selector->applyChange(change, nullptr, {});
    EXPECT_EQ(values("model-params.mu"), Values{1});
    EXPECT_EQ(textOf("model-params.mode-name"), "Default");
    // The common value returns to the description's 1.
    EXPECT_EQ(param("model-params.mu")->valueSnapshot.getDefaultValues()[0], 1.0);
}

// An element selector: each element of the selector picks the tube model of the same element.
TEST_F(ParamRegistry, AnElementSelectorPicksOneModelPerElement) {
    elementRegistry = true;
    build();
    CAudioParam *selector = param("elem-model");
    auto select = [&](int32_t first, std::vector<double> picks, bool replacing) {
        CAudioParamChange change;
        selector->info.describeChange(change);
        change.firstElement = first;
        change.elementCount = static_cast<int32_t>(picks.size());
        change.isReplacing = replacing ? 1 : 0;
        change.values = picks.empty() ? nullptr : picks.data();
        change.dataSet = &selector->valueSnapshot.getItems();
        selector->applyChange(change, nullptr, {});
    };
    // Picks of 1, 0 and 2.5 give models B, A and D, so mu is 20, 10 and 40.
    select(0, {1, 0, 2.5}, true);
    EXPECT_EQ(values("elem-params.mu"), (Values{20, 10, 40}));
    // A value outside the bank sets its element back to the snapshot's defaults, which the selector's own
    // first value (model A) made the common values.
    select(2, {9}, false);
    EXPECT_EQ(values("elem-params.mu"), (Values{20, 10, 10}));
    // The last element of an exact change ends the group.
    select(0, {3, 1}, true);
    EXPECT_EQ(values("elem-params.mu"), (Values{40, 20}));
    // An emptied selector group resets the whole group.
    select(0, {}, true);
    EXPECT_EQ(values("elem-params.mu"), Values{10});
}

TEST_F(ParamRegistry, ADamagedStoredListFallsBackToTheNextSource) {
    // The product's tube-model list: a damaged file of the user's, then the embedded default.
    CResourceReader::buildIndex();
    // A list that claims one bank whose contents cannot be read as one.
    PresetBytes damaged;
    put32(damaged, 1);
    putText(damaged, "");
    put32(damaged, 5);
    writeBlock(storeFolder / "dedoz-presets", damaged, CApplicationData::kTypeList);
    build({}, "dedoz-presets");
    ASSERT_NE(models->userBank, nullptr);
    // The count and the first name come from the embedded list that replaced the damaged file.
    EXPECT_EQ(models->userBank->count(), 7);
    EXPECT_EQ(str(models->userBank->at(0)->name), "TWKR:5842");
    bool logged = false;
    // The log must name the file and say that it is damaged.
    for (const std::string &line : logLines)
        logged |= line.find("dedoz-presets") != std::string::npos && line.find("damaged") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(ParamRegistry, ClaimsFollowTheHierarchy) {
    build();
    // Flushes the claims from build, so the next flush handles only the three new names.
    master->flushPendingParams();
    for (const char *name : {"plugin.modMain.extra", "plugin.modMainPre.gain", "plugin.modMain"})
        collector->acquireParam(name);
    // Holds the registry's map lock while params is read.
    CCriticalSectionLock hold(master->mapLock);
    master->flushPendingParams();
    // Names are kept relative to plugin.modMain: extra is claimed, but a sibling whose name merely
    // starts with modMain is not, nor is the hierarchy root itself.
    EXPECT_NE(master->params.find(CString("extra")), nullptr);
    EXPECT_EQ(master->params.find(CString("modMainPre.gain")), nullptr);
    EXPECT_EQ(master->params.find(CString("")), nullptr);
    EXPECT_EQ(master->params.find(CString("model-params.mu")), nullptr) << "the enumerated registry owns it";
    EXPECT_NE(models->params.find(CString("mu")), nullptr);
}

TEST_F(ParamRegistry, InitRefusesBadRemaps) {
    for (const char *remap : {"plugin=audio bad", "a=b=c", "=audio"}) {
        SCOPED_TRACE(remap);
        build({{"def-name-remap", remap}}, "model-presets", false);
        EXPECT_EQ(loadError, std::string("Invalid remapping string '") + remap + "' defined.");
        // Each refused load leaves the root to be replaced by a fresh one before the next try.
        releaseObject(root);
        root = new CObject();
        root->initRoot();
        root->setNotifyServer(new CNotifyServer());
    }
    // A doubled "=" between two parts is one pair.
    build({{"def-name-remap", "plugin==audio"}});
    EXPECT_EQ(values("gain"), Values{1});
}

TEST_F(ParamRegistry, WithoutItsFactoryBankAMasterHasOneDefaultProgram) {
    // A factory bank file that does not exist.
    build({{"file", "no-such-bank.cbf"}});
    EXPECT_EQ(master->getProgramCount(), 1);
    EXPECT_EQ(programs(), Names{"818w:Default"});
    EXPECT_EQ(values("gain"), Values{1}) << "the description's default";
}

TEST_F(ParamRegistry, AStoredDefaultPresetReplacesTheFirstProgram) {
    const PresetBytes stored = program("818w:Stored", 7, 3, 0);
    // A stored default-preset replaces factory program 0 when the registry is built.
    writeBlock(storeFolder / "default-preset", stored, CApplicationData::kTypePreset);
    build();
    EXPECT_EQ(programs(), (Names{"818w:Stored", "818w:Loud", "818w:Quiet"}));
    EXPECT_EQ(values("gain"), Values{7});
}

} // namespace
} // namespace tarn::test
