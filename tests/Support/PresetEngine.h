#pragma once
// The engine the preset list tests share: "plugin.modMain" with a master registry that has the factory bank
// file and a preset name parameter, the kilo converter and the noting interface client connector.
#include "Support/NotingConnector.h"
#include "Support/UIParamEngine.h"

#include <string>
#include <utility>
#include <vector>

namespace tarn::test {

class PresetEngine : public InterfaceEngine {
protected:
    // Registers the converter and connector types, clears what the connector sent, and starts the engine with
    // "audio" holding the converter "num" and, under "modMain", the parameters given, then "group-names" and
    // "preset-name"; more goes before "audio".
    void startPresetEngine(std::vector<TestElement> params, std::vector<std::string> names,
                           std::vector<TestElement> more = {}) {
        static const CRegistryRecord types[] = {
            {"test:kilo-cvt", CKiloConverter::create, CObject::buildAttrTable},
            {"test:noting-connector", CNotingConnector::create, CParamInterfaceClientConnector::buildAttrTable},
            {"", nullptr, nullptr},
        };
        registerTestTypes(types);
        CNotingConnector::sent().clear();
        params.push_back(numberDefinition("group-names", "0", "9", "7"));
        params.push_back(element("audio:param", "preset-name",
                                 {{"element-size", "1"},
                                  {"data-type", "string"},
                                  {"converter", "shared::audio.paramcvt.num"},
                                  {"def-values", "Default"}}));
        TestElement definitions;
        definitions.children = std::move(more);
        definitions.children.push_back(
            element("core:object", "audio", {},
                    {element("core:object", "paramcvt", {}, {element("test:kilo-cvt", "num")}),
                     numberDefinition("param-enable-viz", "0", "1", "0"),
                     element("core:object", "modMain", {}, std::move(params))}));
        names.insert(names.end(), {"group-names", "preset-name"});
        ASSERT_NO_FATAL_FAILURE(
            startEngine(definitions,
                        {engineRegistry("param-registry", {{"id", "818w"},
                                                           {"hierarchy", "plugin.modMain"},
                                                           {"is-master", "true"},
                                                           {"preset-naming", "Master preset"},
                                                           {"preset-name-param", "plugin.modMain.preset-name"},
                                                           {"file", "FactoryROM.cbf"}})},
                        names, host));
    }

    CHostLog host;
};

} // namespace tarn::test
