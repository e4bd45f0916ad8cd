#pragma once
// An engine and an editor in one process for the tests of the UI parameter binding: parameter definitions in
// the shared root, the engine's interface in the instance root, and an editor tree whose interface client
// talks to it through the in-process connectors. The engine answers on the calling thread, so every echo
// has been handled when a call returns.
//
// Parameters of "plugin.modMain": "gain" ("V Param", 0..10, default 1, groups), "level" ("Level", 0..100,
// default 0, single group), "freq" ("Freq", 0..10000, default 2500) and "group-names" (1, 2, 3: the group
// names "1", "2", "3"). Values show through a converter that writes thousands as "2.5k".
#include "Audio/CAudioInterfaceBase.h"
#include "Audio/CAudioInterfaceClient.h"
#include "Audio/CAudioInterfaceDataProvider.h"
#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamConverter.h"
#include "Audio/CAudioParamLock.h"
#include "Core/CNotifyServer.h"
#include "Other/CParamInterfaceUni.h"
#include "Platform/ThreadId.h"
#include "Support/InterfaceEngine.h"
#include "UI/CParamBridge.h"
#include "UI/CParamGroupSelector.h"
#include "UI/CUIParam.h"
#include "UI/CUIParamUpdateHandler.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace tarn::test {

// Plain numbers; values of 1000 and more show in thousands with one decimal and "k".
class CKiloConverter : public CAudioParamConverter {
public:
    static CObject *create(CObjectClass *record) {
        auto *object = new CKiloConverter();
        object->setClassRecord(record);
        return object;
    }
    double parseValue(const CAudioParamInfo &info, int32_t component, const CString &text, uint8_t *ok) const override {
        return parseDefinitionValue(info, component, text, ok);
    }
    double parseDefinitionValue(const CAudioParamInfo &, int32_t, const CString &text, uint8_t *ok) const override {
        const std::string s = str(text);
        char *end = nullptr;
        const double value = std::strtod(s.c_str(), &end);
        const bool good = !s.empty() && end != nullptr && *end == '\0';
        if (ok != nullptr)
            *ok = good ? 1 : 0;
        return good ? value : 0.0;
    }
    CString &formatValue(CString &out, const CAudioParamInfo &, int32_t, double value, const CAudioParamData *,
                         int32_t form) const override {
        if (value >= 1000.0) {
            out = CString::fromReal(value / 1000.0, 1);
            out.append("k");
        } else {
            out = CString::fromReal(value, form);
        }
        return out;
    }
};

// The host's side as the engine's interface sees it: a log of its edit gestures.
class CHostLog : public CAudioInterfaceDataProvider {
public:
    uint32_t getInternalChannelCount() override { return 2; }
    uint32_t getGroupCount() override { return 3; }
    uint32_t getInputChannelCount() override { return 2; }
    uint32_t getOutputChannelCount() override { return 2; }
    uint32_t getSideChainChannelCount() override { return 0; }
    double getSampleRate() override { return 48000.0; }
    void beginParamEdit(CAudioParam *param, int32_t group, int32_t element) override {
        log.push_back("begin " + str(param->getName()) + " " + std::to_string(group) + " " + std::to_string(element));
    }
    void endParamEdit(CAudioParam *param, int32_t group, int32_t element) override {
        log.push_back("end " + str(param->getName()) + " " + std::to_string(group) + " " + std::to_string(element));
    }
    void importChannelLabels() override {}
    std::vector<std::string> log;
};

// An owner of UI parameters ("test:param-owner"). Its attribute "register" lists child paths (comma
// separated) registered as counted ids at init; "unlinked-active" makes an unlinked id count as active.
// Everything it is told goes to `log`: "registered <child>", "active <child>", "inactive <child>",
// "change <child> <first> <count>", "id <id> <child> <first> <count>".
class CParamOwner : public CObject, public CUIParamUpdateHandler {
public:
    static CObject *create(CObjectClass *record) {
        auto *object = new CParamOwner();
        object->setClassRecord(record);
        return object;
    }
    CError *init() override {
        if (CError *error = CObject::init())
            return error;
        m_unlinkedCountsAsActive = getAttrBool("unlinked-active");
        CStringList paths;
        getAttrString("register").split(paths, ',', true);
        for (const CString *path : paths)
            registerUIParam(*path, true);
        return nullptr;
    }
    void handleUIParamRegistered(CUIParam *p) override { log.push_back("registered " + str(p->getName())); }
    void handleUIParamActive(CUIParam *p) override { log.push_back("active " + str(p->getName())); }
    void handleUIParamInactive(CUIParam *p) override { log.push_back("inactive " + str(p->getName())); }
    CError *handleUIParamChange(CUIParam *p, int32_t first, int32_t count) override {
        log.push_back("change " + str(p->getName()) + " " + std::to_string(first) + " " + std::to_string(count));
        return nullptr;
    }
    CError *handleRegisteredUIParamChange(CUIParamChangeInfo *info) override {
        log.push_back("id " + std::to_string(info->id) + " " + str(info->param->getName()) + " " +
                      std::to_string(info->firstElement) + " " + std::to_string(info->elementCount));
        return nullptr;
    }
    std::vector<std::string> log;
};

class UIParamEngine : public InterfaceEngine {
protected:
    void SetUp() override {
        InterfaceEngine::SetUp();
        registerParamTypes();
        TestElement definitions;
        definitions.children.push_back(element(
            "core:object", "audio", {},
            {element("core:object", "paramcvt", {},
                     {element("test:kilo-cvt", "num"), element("test:kilo-cvt", "step", {{"is-discrete", "true"}})}),
             number("param-enable-viz", "", "0", "1", "0", false),
             element("core:object", "modMain", {}, modMainParams())}));
        // The registry names where the definitions of "plugin.modMain" live.
        startEngine(definitions,
                    {engineRegistry("param-registry", {{"id", "818w"},
                                                       {"hierarchy", "plugin.modMain"},
                                                       {"is-master", "true"},
                                                       {"preset-naming", "Master preset"}})},
                    paramNames(), host);
    }

    // The converter "test:kilo-cvt", the owner "test:param-owner" and the selector "test:group-selector".
    void registerParamTypes() {
        static const CRegistryRecord types[] = {
            {"test:kilo-cvt", CKiloConverter::create, CObject::buildAttrTable},
            {"test:param-owner", CParamOwner::create, CObject::buildAttrTable},
            {"test:group-selector", CParamGroupSelector::create, CParamGroupSelector::buildAttrTable},
            {"", nullptr, nullptr},
        };
        registerTestTypes(types);
    }

    std::vector<std::string> paramNames() {
        std::vector<std::string> names = {"gain", "level", "freq", "group-names"};
        for (const TestElement &extra : moreParams())
            names.push_back(extra.name);
        return names;
    }

    // Definitions a derived fixture adds to "plugin.modMain" (converters: "num", or the discrete "step").
    virtual std::vector<TestElement> moreParams() { return {}; }

    std::vector<TestElement> modMainParams() {
        std::vector<TestElement> params = {
            number("gain", "V Param", "0", "10", "1", false), number("level", "Level", "0", "100", "0", true),
            number("freq", "Freq", "0", "10000", "2500", false), number("group-names", "", "0", "9", "1,2,3", false)};
        for (TestElement &extra : moreParams())
            params.push_back(std::move(extra));
        return params;
    }

    void TearDown() override {
        if (editor != nullptr)
            releaseObject(editor);
        editor = nullptr;
        InterfaceEngine::TearDown();
    }

    static TestElement number(const char *name, const char *visual, const char *min, const char *max, const char *def,
                              bool singleGroup, const char *converter = "num") {
        Attrs more;
        if (*visual != '\0')
            more.push_back({"visual-name", visual});
        if (singleGroup)
            more.push_back({"is-single-group", "true"});
        return numberDefinition(name, min, max, def, std::move(more), converter);
    }

    static TestElement uiParam(const char *name, std::vector<std::pair<std::string, std::string>> attrs) {
        return element("ui:ui-param", name, std::move(attrs));
    }

    // The editor tree: connector, client, the bridges "gain", "level", "freq" and "none" (a path the engine
    // does not know), the selector "groups", then the given objects, all under "ui".
    std::string openEditor(std::vector<TestElement> objects) {
        if (std::string e = newEditorRoot(editor, eventBridge); !e.empty())
            return e;
        std::vector<TestElement> children = interfaceClient();
        children.insert(children.end(), {bridge("gain", "gain"), bridge("level", "level"), bridge("freq", "freq"),
                                         bridge("none", "missing"), element("test:group-selector", "groups")});
        for (TestElement &object : objects)
            children.push_back(std::move(object));
        TestElement description;
        description.children.push_back(element("core:object", "ui", {}, std::move(children)));
        std::string result = errorMessage(loader.load(editor, description));
        client = dynamic_cast<CAudioInterfaceClient *>(editor->findObject("ui.interface-client"));
        selector = dynamic_cast<CParamGroupSelector *>(editor->findObject("ui.groups"));
        return result;
    }

    CParamBridge *bridgeAt(const char *name) {
        return dynamic_cast<CParamBridge *>(editor->findObject((std::string("ui.") + name).c_str()));
    }
    CUIParam *paramAt(const char *path) { return dynamic_cast<CUIParam *>(editor->findObject(path)); }
    CParamOwner *ownerAt(const char *path) { return dynamic_cast<CParamOwner *>(editor->findObject(path)); }

    CAudioParam *engineParam(const char *name) {
        return collector->findParam((std::string("plugin.modMain.") + name).c_str());
    }
    // The engine's own values of a group, element after element.
    std::vector<double> engineValues(const char *name, int32_t g) {
        CAudioParam *p = engineParam(name);
        CAudioParamLock hold(*p, nullptr);
        std::vector<double> out;
        const int32_t n = p->valueSnapshot.getElementCount(g);
        const double *values = p->valueSnapshot.getValues(g);
        for (int32_t i = 0; i < n && values != nullptr; ++i)
            out.push_back(values[i]);
        return out;
    }
    std::vector<std::string> history() {
        std::vector<std::string> out;
        for (const CString *name : client->getUndoHistoryNames())
            out.push_back(str(*name));
        return out;
    }
    static CUIParamValue record(double v) {
        CUIParamValue value;
        value.value[0] = v;
        return value;
    }

    CRecordingBridge eventBridge;
    CHostLog host;
    CObject *editor = nullptr;
    CAudioInterfaceClient *client = nullptr;
    CParamGroupSelector *selector = nullptr;
};

} // namespace tarn::test
