/*
 * Builds the description that the wrapper tests load, and registers its two test classes the first
 * time a description is requested. The step recorder node passes its input buffers on unchanged
 * and appends each step length to a static list. shippedProject supplies the project attributes,
 * and wrapperTemplate wraps one root element as a template element. wrapperDescription puts these
 * pieces together as the project object, the audio object and the "plugin" template, in that
 * order.
 */
#pragma once
// The shared description the tests of the plug-in wrapper load: the project as shipped, the template name,
// the definition the visualisation collector needs, a main process that passes its input through a step
// recorder and an output process, and a run-time template "plugin" with the engine objects the wrapper
// finds, its program registry reading the embedded factory bank.
#include "Audio/CORVELContext.h"
#include "Audio/Processes/CAudioModuleDef.h"
#include "Audio/Processes/CModNode.h"
#include "Support/ObjectTreeFixture.h"
#include "Support/SharedTreeLoader.h"
#include "Support/DecimalConverter.h"

#include <string>
#include <utility>
#include <vector>

namespace tarn::test {

// "test:wrapper-steps": hands its input on like a node and records the length of every step it runs.
class CWrapperStepRecorder : public CModNode {
public:
    static std::vector<int32_t> &steps() {
        // The static list is shared by every recorder instance and every test; nothing here clears
        // it, so a caller must clear it before reading.
        static std::vector<int32_t> recorded;
        return recorded;
    }
    // Each pass records one step, forwards every live input channel and advances the clock. The
    // loop ends when prepareStep fails or when consumeInputs returns true.
    void process() override {
        for (;;) {
            if (!prepareStep())
                return;
            steps().push_back(step());
            const CAudioProcessInput *port = mainInput();
            // A null input port means no channel is forwarded, but the step is still recorded and
            // the clock still advances.
            for (int32_t c = 0; port != nullptr && c < port->channelCount; ++c) {
                const CAudioChannelRecord *record = port->channelTable[c];
                // A channel with no record, or with handle -1, has no buffer to forward and is
                // skipped.
                if (record == nullptr || record->handle == -1)
                    continue;
                // One reference is added for each handoff, so the output holds its own reference
                // to the buffer it receives.
                context()->addBufferReference(record->handle);
                handOutput(port->channels[c].key, record->handle, step());
            }
            advanceClock();
            if (consumeInputs())
                return;
        }
    }
};

using WrapperAttrs = std::vector<std::pair<std::string, std::string>>;

inline WrapperAttrs shippedProject() {
    // "plugin-code" is the same string as the param registry's "id" in the template; a test that
    // changes one must change the other to keep them matching.
    return {{"app-name", "Emberline"},
            {"app-vendor", "Tarnwell"},
            {"app-version", "2.0"},
            {"plugin-code", "818w"},
            {"plugin-intchannel-count", "8"},
            {"plugin-group-count", "8"},
            {"auto-oversampling-rtmode", "1"},
            {"is-viz-always-active", "true"},
            {"window-width", "594"},
            {"window-height", "215"},
            {"plugin-category-vst", "kPlugCategEffect"}};
}

inline TestElement wrapperTemplate(const char *name, const char *type, TestElement rootElement) {
    // Only the tag, name, template flag, template type and one child are set; the template element
    // itself has no attributes.
    TestElement e;
    e.tag = "template";
    e.name = name;
    e.isTemplate = true;
    e.templateType = type;
    e.children.push_back(std::move(rootElement));
    return e;
}

inline TestElement wrapperDescription(const WrapperAttrs &project) {
    CClassRegistry &registry = CClassRegistry::global();
    // Each registration is guarded by findCreator, so repeated calls across tests register each
    // class only once. A failed registration is reported as an EXPECT failure in whichever test is
    // running at the time.
    if (registry.findCreator("test:wrapper-number") == nullptr) {
        auto *record = new CObjectClass();
        CObject::buildAttrTable(record);
        EXPECT_EQ(CObject::registerCreator("test:wrapper-number", CDecimalConverter<2>::create, record), nullptr);
    }
    if (registry.findCreator("test:wrapper-steps") == nullptr) {
        auto *record = new CObjectClass();
        CObject::buildAttrTable(record);
        // The recorder is registered through the audio module definition wrapper, which lets the
        // "audio:process-def" below hold it as a step node.
        EXPECT_EQ(CObject::registerCreator("test:wrapper-steps", CAudioModuleDef<CWrapperStepRecorder>::create, record),
                  nullptr);
    }
    TestElement description;
    description.children.push_back(element("core:object", "project", project));
    // The audio object's "plugin-tag" is the name of the template added below. Every parameter
    // names "shared::audio.paramcvt.num", the converter declared first in this element. "modMain"
    // has auto-links and time shift turned on, and its first child is the step recorder. Among its
    // parameters, the "is-global" ones are the host and meter values, the denormal switch and the
    // window size.
    description.children.push_back(
        element("core:object", "audio", {{"plugin-tag", "plugin"}},
                {element("core:object", "paramcvt", {}, {element("test:wrapper-number", "num")}),
                 element("audio:param", "param-enable-viz",
                         {{"element-size", "1"},
                          {"min-values", "0"},
                          {"max-values", "1"},
                          {"def-values", "0"},
                          {"converter", "shared::audio.paramcvt.num"}}),
                 element("audio:modOutput", "modOutput", {{"bypass-state-id", "-1"}}),
                 element("audio:process-def", "modMain",
                         {{"is-auto-links", "true"}, {"use-time-shift", "true"}, {"bypass-state-id", "-1"}},
                         {element("test:wrapper-steps", "steps", {{"bypass-state-id", "-1"}}),
                          element("audio:param", "denorm-enable",
                                  {{"element-size", "1"},
                                   {"min-values", "0"},
                                   {"max-values", "1"},
                                   {"def-values", "1"},
                                   {"converter", "shared::audio.paramcvt.num"},
                                   {"is-global", "true"}}),
                          element("audio:param", "meter-rmstime",
                                  {{"element-size", "1"},
                                   {"min-values", "1"},
                                   {"max-values", "1000"},
                                   {"def-values", "2"},
                                   {"converter", "shared::audio.paramcvt.num"},
                                   {"is-global", "true"}}),
                          element("audio:param", "test-gain",
                                  {{"element-size", "1"},
                                   {"min-values", "0"},
                                   {"max-values", "10"},
                                   {"def-values", "5"},
                                   {"converter", "shared::audio.paramcvt.num"}}),
                          element("audio:param", "test-mix",
                                  {{"element-size", "1"},
                                   {"min-values", "0"},
                                   {"max-values", "1"},
                                   {"def-values", "0.5"},
                                   {"converter", "shared::audio.paramcvt.num"}}),
                          // The host's tempo, written by the wrapper where the project asks for it.
                          element("audio:param", "host-bpm",
                                  {{"element-size", "1"},
                                   {"min-values", "0"},
                                   {"max-values", "999"},
                                   {"def-values", "120"},
                                   {"converter", "shared::audio.paramcvt.num"},
                                   {"is-global", "true"}}),
                          // The host's recording state, written where the project asks for it.
                          element("audio:param", "host-rec",
                                  {{"element-size", "1"},
                                   {"min-values", "0"},
                                   {"max-values", "1"},
                                   {"def-values", "0"},
                                   {"converter", "shared::audio.paramcvt.num"},
                                   {"is-global", "true"}}),
                          // The editor size in two elements, read only where the project allows resizing.
                          element("audio:param", "main-window-size",
                                  {{"element-size", "1"},
                                   {"min-values", "100"},
                                   {"max-values", "4000"},
                                   {"def-values", "800,300"},
                                   {"converter", "shared::audio.paramcvt.num"},
                                   {"is-global", "true"}}),
                          element("core:object", "io-params", {},
                                  {element("audio:param", "in-channel-names",
                                           {{"element-size", "1"},
                                            {"data-type", "string"},
                                            {"def-values", "IN1"},
                                            {"converter", "shared::audio.paramcvt.num"}})})})}));
    // The template's objects refer to each other in two ways: some use "^" paths such as
    // "^audio-env", and the external parameters use full paths from "plugin". The external
    // parameters "Gain" and "Mix" both use group 0 and element 0 of modMain's test parameters. The
    // parameter registry reads "FactoryROM.cbf" over the hierarchy "plugin.modMain", with
    // "plugin=audio" as its name remapping.
    description.children.push_back(wrapperTemplate(
        "plugin", "core:object",
        element("core:object", "plugin", {},
                {element("audio:orvel-context", "orvel-context"), element("audio:audio-env", "audio-env"),
                 element("audio:param-collector", "param-collector", {{"env", "^audio-env"}}),
                 element("audio:viz-collector", "viz-collector",
                         {{"env", "^audio-env"}, {"param-collector", "^param-collector"}, {"export-slot-param", ""}}),
                 element("other:param-interface-base-connector-uni", "interface-base-connector"),
                 element("audio:interface-base", "interface-base",
                         {{"base-connector", "^interface-base-connector"},
                          {"undo-count-max", "32"},
                          {"param-collector", "^param-collector"},
                          {"viz-collector", "^viz-collector"}}),
                 element("audio:ext-param-list", "ext-param-list", {},
                         {element("audio:ext-param", "Gain",
                                  {{"ext-name", "Gain"},
                                   {"param-name", "plugin.modMain.test-gain"},
                                   {"group", "0"},
                                   {"element-index", "0"},
                                   {"param-collector", "plugin.param-collector"}}),
                          element("audio:ext-param", "Mix",
                                  {{"ext-name", "Mix"},
                                   {"param-name", "plugin.modMain.test-mix"},
                                   {"group", "0"},
                                   {"element-index", "0"},
                                   {"param-collector", "plugin.param-collector"}})}),
                 element("audio:cctable", "cctable"),
                 element("audio:param-registry", "param-registry",
                         {{"id", "818w"},
                          {"hierarchy", "plugin.modMain"},
                          {"is-master", "true"},
                          {"preset-naming", "Master preset"},
                          {"preset-name-param", "plugin.modMain.preset-name"},
                          {"file", "FactoryROM.cbf"},
                          {"param-collector", "^param-collector"},
                          {"param-undo", "^interface-base"},
                          {"def-name-prefix", ""},
                          {"def-name-remap", "plugin=audio"}})})));
    return description;
}

} // namespace tarn::test
