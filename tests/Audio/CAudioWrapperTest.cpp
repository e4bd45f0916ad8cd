/*
 * Checks CAudioWrapper, the plug-in core, against a shared description loaded from project
 * attributes. init reads and validates the project, builds the instance tree and engine
 * environment, and sets up host-derived and global parameters. CRecordingWrapper stands in for the
 * host, recording automation reports and resize requests and answering resize requests with a
 * chosen value. The fixture installs its own CApplication as the global application for each test
 * and restores the previous one afterwards. Further cases cover parsing of codes, versions and
 * stored settings, window sizing, host values reaching process listeners, and fault lines kept off
 * the audio thread.
 */
#include "Audio/CAudioWrapper.h"

#include "Audio/CAudioEnv.h"
#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamEvent.h"
#include "Audio/CAudioParamEventQueue.h"
#include "Audio/CAudioParamProcessListener.h"
#include "Audio/CAudioParamLock.h"
#include "Audio/CORVELContext.h"
#include "Core/CApplication.h"
#include "Support/ObjectTreeFixture.h"
#include "Support/SharedTreeLoader.h"
#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamChangeContext.h"
#include "Core/CGlobalData.h"
#include "Core/CLocalData.h"
#include "Support/DebugLogCapture.h"
#include "Support/ScratchStores.h"
#include "Support/WrapperDescription.h"

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarn::test {
namespace {

// The core with the host callbacks recorded.
class CRecordingWrapper : public CAudioWrapper {
public:
    // Logs "index=value" with the float's six decimals and reports success to the core.
    int32_t hostAutomate(int32_t index, float value) override {
        automated.push_back(std::to_string(index) + "=" + std::to_string(value));
        return 1;
    }
    void hostUpdateDisplay() override {}
    void hostBeginEdit(int32_t) override {}
    void hostEndEdit(int32_t) override {}
    int32_t hostSizeWindow(int32_t width, int32_t height) override {
        sized.push_back(std::to_string(width) + "x" + std::to_string(height));
        return sizeAnswer;
    }
    // Lets a test set the project object directly, without running init.
    void useProject(CObject *project) { m_project = project; }
    // Marks the instance ready; the cases below show that automation reports and resize requests
    // reach the host only after this.
    void setReady() { m_ready = true; }
    // The channel layout a host would announce at resume, taken into the engine at its next start.
    void useInputChannels(int32_t count) {
        m_inputChannelCount = count;
        m_channelConfigChanged = true;
    }
    CORVELContext *context() const { return m_context; }
    std::vector<std::string> automated;
    std::vector<std::string> sized;
    // What the host answers a resize request with.
    int32_t sizeAnswer = 1;
};

using Attrs = WrapperAttrs;

// A shared description with a project, the template's name, the host-derived parameters' definitions and
// an instance template of the engine objects this core finds itself.
class AudioWrapper : public ObjectTree {
protected:
    void SetUp() override {
        ObjectTree::SetUp();
        // The previous global is kept so TearDown can restore it, and the fixture's application is
        // installed before any init reads it.
        m_previousApp = application;
        application = &m_app;
    }
    void TearDown() override {
        application = m_previousApp;
        ObjectTree::TearDown();
    }

    void describe(const Attrs &project) {
        // Loads the description into the fixture's shared tree; a load error fails the test at
        // once.
        ASSERT_EQ(errorMessage(m_loader.load(shared, wrapperDescription(project))), "");
    }

    // Each call builds a fresh wrapper and returns only init's error text.
    std::string initMessage(const Attrs &project) {
        describe(project);
        CRecordingWrapper wrapper;
        return errorMessage(wrapper.init());
    }

    CApplication m_app;
    CApplication *m_previousApp = nullptr;
    DescriptionLoader m_loader;
};

// Returns a copy of attrs in which the first entry for key is replaced, or removed when value is
// null. An absent key is appended unless value is null.
Attrs with(Attrs attrs, const std::string &key, const char *value) {
    for (auto it = attrs.begin(); it != attrs.end(); ++it)
        if (it->first == key) {
            if (value == nullptr)
                attrs.erase(it);
            else
                it->second = value;
            return attrs;
        }
    if (value != nullptr)
        attrs.emplace_back(key, value);
    return attrs;
}

TEST_F(AudioWrapper, InitBuildsTheInstanceTreeAndReadsTheProject) {
    describe(shippedProject());
    CRecordingWrapper wrapper;
    ASSERT_EQ(errorMessage(wrapper.init()), "");
    EXPECT_EQ(wrapper.getPluginCode(), 0x38313877u); // "818w"
    EXPECT_EQ(wrapper.getVendorVersion(), 0x20000);
    EXPECT_EQ(str(wrapper.getAppName()), "Emberline");
    EXPECT_EQ(wrapper.getInternalChannelCount(), 8u);
    EXPECT_EQ(wrapper.getGroupCount(), 8u);
    EXPECT_EQ(wrapper.getWindowWidth(), 594);
    EXPECT_EQ(wrapper.getWindowHeight(), 215);
    EXPECT_EQ(wrapper.getOversamplingLevel(), 1); // no stores in this process: the default text
    EXPECT_FALSE(wrapper.isForce2ch());
    EXPECT_EQ(wrapper.getOversamplingMode(), 0); // "auto-oversampling-rtmode" 1 writes nothing
    ASSERT_NE(wrapper.getRoot(), nullptr);
    EXPECT_NE(wrapper.getRoot()->findObject("plugin.audio-env"), nullptr);
    EXPECT_NE(wrapper.getEnv(), nullptr);
    // init alone does not make the instance ready, yet a latency report is already owed.
    EXPECT_FALSE(wrapper.isReady());
    EXPECT_TRUE(wrapper.isLatencyReportPending());
}

// The shipped project with attributes changed (a null value removes one), and what init says of it.
// The wrapper's message for a refused version text, word for word as a user reads it.
std::string invalidVersionMessage(const char *text) {
    return std::string("Invalid version specification in string '") + text + "'.";
}

struct ProjectCase {
    const char *name;
    std::vector<std::pair<std::string, const char *>> changes;
    // Null: the invalid-version message of the case's "app-version".
    const char *message;
};

class AudioWrapperProjects : public AudioWrapper, public ::testing::WithParamInterface<ProjectCase> {};

TEST_P(AudioWrapperProjects, InitRefusesProjectsOutsideTheLimitsInOrder) {
    // Changes are applied in order to the shipped attributes.
    Attrs project = shippedProject();
    for (const auto &[key, value] : GetParam().changes)
        project = with(project, key, value);
    const char *message = GetParam().message;
    EXPECT_EQ(initMessage(project),
              message != nullptr ? std::string(message) : invalidVersionMessage(GetParam().changes.front().second));
}

// The first case shows the plug-in name is checked before the vendor. 32 internal channels pass
// and 33 fail; group counts 0 and 9 fail while the shipped 8 passes; a missing code is reported as
// an empty string.
INSTANTIATE_TEST_SUITE_P(
    Limits, AudioWrapperProjects,
    ::testing::Values(
        ProjectCase{"NoNameNorVendor", {{"app-name", ""}, {"app-vendor", ""}}, "Plug-in name is empty."},
        ProjectCase{"NoVendor", {{"app-vendor", nullptr}}, "Vendor name is empty."},
        ProjectCase{"NoChannelCount",
                    {{"plugin-intchannel-count", nullptr}},
                    "Invalid 'plugin-intchannel-count' attribute value."},
        ProjectCase{"ChannelCount33",
                    {{"plugin-intchannel-count", "33"}},
                    "Invalid 'plugin-intchannel-count' attribute value."},
        ProjectCase{"GroupCount0", {{"plugin-group-count", "0"}}, "Invalid 'plugin-group-count' attribute value."},
        ProjectCase{"GroupCount9", {{"plugin-group-count", "9"}}, "Invalid 'plugin-group-count' attribute value."},
        ProjectCase{"CodeOfThree", {{"plugin-code", "abc"}}, "Invalid plug-in code in string 'abc'."},
        ProjectCase{"NoCode", {{"plugin-code", nullptr}}, "Invalid plug-in code in string ''."},
        ProjectCase{"VersionOfFour", {{"app-version", "1.2.3.4"}}, nullptr},
        ProjectCase{"NegativeVersion", {{"app-version", "1.-2"}}, nullptr},
        ProjectCase{"ChannelCount32", {{"plugin-intchannel-count", "32"}}, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AudioWrapper, AMissingTemplateOrApplicationEndsInit) {
    describe(with(shippedProject(), "app-name", "x"));
    // The audio object's plugin-tag names the run-time template that init looks for.
    shared->findObject("audio")->setAttr("plugin-tag", "nothing", true);
    CRecordingWrapper wrapper;
    EXPECT_EQ(errorMessage(wrapper.init()), "Run-time template 'nothing' does not exist.");
    // Without a global application, init fails with its own message; TearDown puts the previous
    // application back.
    application = nullptr;
    CRecordingWrapper other;
    EXPECT_EQ(errorMessage(other.init()), "No application object created.");
}

TEST_F(AudioWrapper, PluginCodeAndVersionTexts) {
    // A bare project object is enough for acquirePluginCode and parseVersion, which read its
    // attributes.
    CObject *project = add(shared, "core:object", "project");
    CRecordingWrapper wrapper;
    wrapper.useProject(project);
    struct Code {
        const char *text;
        uint32_t code; // 0: refused
    } codes[] = {{"abcd", 0x61626364u}, {"818w", 0x38313877u}, {"abc", 0}, {"abcde", 0}, {"", 0}};
    for (const Code &c : codes) {
        SCOPED_TRACE(c.text);
        project->setAttr("plugin-code", c.text, true);
        std::string message = errorMessage(wrapper.acquirePluginCode());
        if (c.code != 0)
            EXPECT_EQ(wrapper.getPluginCode(), c.code);
        else
            EXPECT_EQ(message, std::string("Invalid plug-in code in string '") + c.text + "'.");
    }
    struct Version {
        const char *text;
        int32_t host; // -1: refused
    } versions[] = {{"2.0", 0x20000},   {"1.23", 0x11700},  {"2.5.1", 0x20501},
                    {"1..2", 0x10200},  {".1.2.", 0x10200}, {"0x1.#10.$f", 0x1100F},
                    {"1.010", 0x10A00}, {"1.2.3.4", -1},    {"1", -1},
                    {"", -1},           {"1.-2", -1},       {"1.2x", -1},
                    {"1.0x", -1},       {"1.g", -1}};
    for (const Version &v : versions) {
        SCOPED_TRACE(v.text);
        project->setAttr("app-version", v.text, true);
        std::string message = errorMessage(wrapper.parseVersion());
        if (v.host >= 0) {
            EXPECT_EQ(message, "");
            EXPECT_EQ(wrapper.getVendorVersion(), v.host);
        } else {
            EXPECT_EQ(message, invalidVersionMessage(v.text));
            EXPECT_EQ(message.rfind("Invalid version ", 0), 0u);
            EXPECT_TRUE(message.ends_with(std::string(" in string '") + v.text + "'."));
        }
    }
    // A minor number of 256 or more overlaps the major's bits in the host's form.
    project->setAttr("app-version", "1.512", true);
    EXPECT_EQ(errorMessage(wrapper.parseVersion()), "");
    // 0x10000 + 512*256 = 0x30000.
    EXPECT_EQ(wrapper.getVendorVersion(), 0x30000);
}

TEST_F(AudioWrapper, PersistedSettingTexts) {
    struct Level {
        const char *text;
        int32_t level;
    } levels[] = {{"0x2", 2}, {"#A", 10}, {"-1", -1}, {"2x", 1}, {"", 1}, {"0", 0}, {"0x", 1}, {"3", 3}};
    for (const Level &l : levels) {
        SCOPED_TRACE(l.text);
        EXPECT_EQ(CAudioWrapper::parseOversamplingLevel(l.text), l.level);
    }
    for (const char *on : {"1", "true"})
        EXPECT_TRUE(CAudioWrapper::isSwitchOn(on));
    // Only the exact texts "1" and "true" switch on; letter case and trailing spaces count.
    for (const char *off : {"0", "false", "yes", "TRUE", "1 ", ""})
        EXPECT_FALSE(CAudioWrapper::isSwitchOn(off));
}

TEST_F(AudioWrapper, OfflineOversamplingModeFollowsTheRateAndLevel) {
    struct Case {
        double rate;
        int32_t level, mode;
    } cases[] = {{44100, 1, 2}, {96000, 1, 1}, {192000, 1, 0}, {72000, 1, 1}, {144000, 1, 0},
                 {71999, 1, 2}, {44100, 3, 3}, {192000, 0, 0}, {44100, -5, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " level " + std::to_string(c.level));
        EXPECT_EQ(CAudioWrapper::offlineOversamplingMode(c.rate, c.level), c.mode);
    }
}

TEST_F(AudioWrapper, HostDerivedParametersAreWrittenOnlyOnChange) {
    describe(with(shippedProject(), "auto-oversampling-rtmode", "3"));
    CRecordingWrapper wrapper;
    ASSERT_EQ(errorMessage(wrapper.init()), "");
    // "auto-oversampling-rtmode" 3 writes mode 2 at start-up (an undescribed parameter keeps no value).
    EXPECT_EQ(wrapper.getOversamplingMode(), 2);
    // Offline at 96000 Hz with level 1 gives mode 1, as in the table above; going back online
    // restores the real-time mode 2.
    wrapper.getEnv()->sampleRate = 96000.0;
    wrapper.setHostOffline(true);
    EXPECT_EQ(wrapper.getOversamplingMode(), 1);
    wrapper.setHostOffline(false);
    EXPECT_EQ(wrapper.getOversamplingMode(), 2);
    // Acknowledging clears the pending latency report, and a new latency change sets it again.
    wrapper.onLatencyChanged();
    EXPECT_TRUE(wrapper.isLatencyReportPending());
    wrapper.acknowledgeLatency();
    EXPECT_FALSE(wrapper.isLatencyReportPending());
    wrapper.onLatencyChanged();
    EXPECT_TRUE(wrapper.isLatencyReportPending());
}

// -1 stands for no parameter, no group or an empty group 0, distinct from every value the tests
// set.
double valueOf(CAudioParam *param) {
    return param != nullptr && param->valueSnapshot.getGroupCount() > 0 && param->valueSnapshot.getElementCount(0) > 0
               ? param->valueSnapshot.getValues(0)[0]
               : -1.0;
}

void setValue(CAudioParam *param, double value) {
    double values[1] = {value};
    CAudioParamChange change;
    change.group = 0;
    change.firstElement = 0;
    change.elementCount = 1;
    change.values = values;
    // copyShapeTo fills in the change's shape from the current value before applyChange applies
    // it.
    param->valueSnapshot.copyShapeTo(change);
    param->applyChange(change, nullptr, CAudioParamChangeContext{});
}

TEST_F(AudioWrapper, GlobalSettingsFollowTheirStoresInEveryInstance) {
    // Gives this test local and global stores, which the settings below read and write.
    ScratchStores stores;
    describe(shippedProject());
    // A product item stored before the instance exists is read at start-up.
    CLocalData::get()->writeString(CString("integration-time"), CString("250"), nullptr);
    CRecordingWrapper first, second;
    ASSERT_EQ(errorMessage(first.init()), "");
    ASSERT_EQ(errorMessage(second.init()), "");
    // Five global settings exist on the instance, whether or not the description defines them.
    ASSERT_EQ(first.getGlobalParamCount(), 5);
    auto param = [](CRecordingWrapper &wrapper, const char *name) {
        return wrapper.getCollector()->findParam(CString(name));
    };
    EXPECT_EQ(valueOf(param(first, "plugin.modMain.meter-rmstime")), 250.0);
    // Without an item, the description's default; its text is kept as the default text.
    EXPECT_EQ(valueOf(param(first, "plugin.modMain.denorm-enable")), 1.0);
    EXPECT_EQ(str(first.getGlobalParam(4)->getDefaultText()), "1.00");
    // An undescribed setting stays inert.
    EXPECT_EQ(str(first.getGlobalParam(0)->getDefaultText()), "");
    EXPECT_EQ(str(CLocalData::get()->readString(CString("lp-oversampling-enable"), CString("none"))), "none");

    // Editing the parameter writes the maker-wide item, which sets the other instance's parameter.
    setValue(param(first, "plugin.modMain.denorm-enable"), 0.0);
    EXPECT_EQ(str(CGlobalData::get()->readString(CString("denorm-enable"), CString("none"))), "0.00");
    // The second instance follows through the store without any call made on it.
    EXPECT_EQ(valueOf(param(second, "plugin.modMain.denorm-enable")), 0.0);
    // A write of the item from elsewhere reaches both.
    CGlobalData::get()->writeString(CString("denorm-enable"), CString("1"), nullptr);
    EXPECT_EQ(valueOf(param(first, "plugin.modMain.denorm-enable")), 1.0);
    EXPECT_EQ(valueOf(param(second, "plugin.modMain.denorm-enable")), 1.0);
    // An emptied item brings the default back.
    CGlobalData::get()->writeString(CString("denorm-enable"), CString(""), nullptr);
    setValue(param(second, "plugin.modMain.meter-rmstime"), 40.0);
    EXPECT_EQ(valueOf(param(first, "plugin.modMain.meter-rmstime")), 40.0);
}

// A fault found while a block is processed (here: no free buffer for the input) is not written on the audio
// thread: the line waits in memory and the next engine stop writes it, on the thread that stops the engine.
TEST_F(AudioWrapper, AFaultWhileProcessingIsLoggedAtTheNextStopNotOnTheAudioThread) {
    describe(shippedProject());
    CRecordingWrapper wrapper;
    ASSERT_EQ(errorMessage(wrapper.init()), "");
    wrapper.useInputChannels(2);
    wrapper.startEngine();
    CORVELContext *context = wrapper.context();
    ASSERT_NE(context, nullptr);
    DebugLogCapture capture;
    std::vector<int32_t> hoard;
    // Buffers are taken until every slot is in use, so the input buffer requested during
    // processing cannot be had.
    while (context->statistics().buffersInUse < CORVELContext::kSlotCount)
        hoard.push_back(context->acquireBuffer(8));
    const int64_t failedBefore = context->statistics().failedAcquisitions;

    // Processing runs on a separate thread so the test can tell which thread writes each log line.
    std::thread audio([&wrapper] { wrapper.processChunks(nullptr, nullptr, 64, false); });
    const std::thread::id audioId = audio.get_id();
    audio.join();
    EXPECT_GT(context->statistics().failedAcquisitions, failedBefore); // the fault did happen
    for (std::thread::id writer : capture.threads())
        EXPECT_NE(writer, audioId);
    // Nothing at all is logged while the block is processed.
    EXPECT_TRUE(capture.lines().empty());

    // The buffers go back before stopEngine, which then writes the kept line on this thread.
    for (int32_t handle : hoard)
        context->releaseBuffer(handle);
    wrapper.stopEngine();
    std::vector<std::string> slotLines;
    for (size_t i = 0; i < capture.lines().size(); ++i) {
        EXPECT_EQ(capture.threads()[i], std::this_thread::get_id()) << capture.lines()[i];
        if (capture.lines()[i].find("every buffer slot is in use") != std::string::npos)
            slotLines.push_back(capture.lines()[i]);
    }
    EXPECT_EQ(slotLines.size(), 1u);
}

// Writes the elements of group 0 from the first on (a shorter run leaves the group that many elements).
void setValues(CAudioParam *param, std::vector<double> values, int32_t group = 0) {
    CAudioParamChange change;
    change.group = group;
    change.firstElement = 0;
    change.elementCount = static_cast<int32_t>(values.size());
    change.values = values.data();
    param->valueSnapshot.copyShapeTo(change);
    param->applyChange(change, nullptr, CAudioParamChangeContext{});
}

TEST_F(AudioWrapper, WithResizingTheEditorSizeFollowsItsParameterAndTheHostIsAskedOnceReady) {
    describe(with(shippedProject(), "use-window-resizing", "true"));
    CRecordingWrapper wrapper;
    ASSERT_EQ(errorMessage(wrapper.init()), "");
    EXPECT_TRUE(wrapper.isWindowResizing());
    // At start-up the parameter's value sizes the editor; the host is not asked before the instance is ready.
    EXPECT_EQ(wrapper.getWindowWidth(), 800);
    EXPECT_EQ(wrapper.getWindowHeight(), 300);
    CAudioParam *size = wrapper.getCollector()->findParam(CString("plugin.modMain.main-window-size"));
    ASSERT_NE(size, nullptr);
    // Before the instance is ready, the editor size follows the parameter, but hostSizeWindow is
    // not called.
    setValues(size, {900, 350});
    EXPECT_EQ(wrapper.getWindowWidth(), 900);
    EXPECT_TRUE(wrapper.sized.empty());

    wrapper.setReady();
    setValues(size, {1000, 400});
    // Once the instance is ready, a size change calls hostSizeWindow once, recorded as
    // "widthxheight".
    EXPECT_EQ(wrapper.sized, (std::vector<std::string>{"1000x400"}));
    EXPECT_EQ(wrapper.getWindowHeight(), 400);
    // The same size again asks nothing; a change of one element asks once.
    setValues(size, {1000, 400});
    setValues(size, {1000});
    EXPECT_EQ(wrapper.sized, (std::vector<std::string>{"1000x400"}));
    double height = 420;
    CAudioParamChange change;
    change.group = 0;
    change.firstElement = 1;
    change.elementCount = 1;
    change.values = &height;
    size->valueSnapshot.copyShapeTo(change);
    // Changing only element 1 resizes with the kept width 1000 and the new height.
    size->applyChange(change, nullptr, CAudioParamChangeContext{});
    EXPECT_EQ(wrapper.sized, (std::vector<std::string>{"1000x400", "1000x420"}));
}

TEST_F(AudioWrapper, AMissingSizeElementComesFromTheDefaultWhoseOnlyElementServesForBoth) {
    describe(with(shippedProject(), "use-window-resizing", "true"));
    CRecordingWrapper wrapper;
    ASSERT_EQ(errorMessage(wrapper.init()), "");
    wrapper.setReady();
    CAudioParam *size = wrapper.getCollector()->findParam(CString("plugin.modMain.main-window-size"));
    ASSERT_NE(size, nullptr);
    {
        // A value of one element.
        CAudioParamLock lock(*size, nullptr);
        double width[1] = {640};
        CAudioParamChange change;
        change.group = 0;
        change.firstElement = 0;
        change.elementCount = 1;
        change.values = width;
        size->valueSnapshot.copyShapeTo(change);
        // Setting the group count to 0 and then 1 empties the value before the one-element change
        // goes in. Writing the value snapshot directly skips the parameter's notification, so
        // updateWindowSize is called by hand.
        size->valueSnapshot.setGroupCount(0);
        size->valueSnapshot.setGroupCount(1);
        size->valueSnapshot.applyChange(change);
    }
    wrapper.updateWindowSize();
    ASSERT_EQ(wrapper.sized, (std::vector<std::string>{"640x300"})) << "the height is the default's second element";
    {
        CAudioParamLock lock(*size, nullptr);
        double single[1] = {500};
        // A one-element default replaces the two-element one.
        size->valueSnapshot.setDefaults(1, single, nullptr);
    }
    wrapper.updateWindowSize();
    ASSERT_EQ(wrapper.sized.size(), 2u);
    EXPECT_EQ(wrapper.sized.back(), "640x500") << "a default of one element is the height too";
    {
        CAudioParamLock lock(*size, nullptr);
        // With no group at all, both dimensions come from the default's one element.
        size->valueSnapshot.setGroupCount(0);
    }
    wrapper.updateWindowSize();
    ASSERT_EQ(wrapper.sized.size(), 3u);
    EXPECT_EQ(wrapper.sized.back(), "500x500");
}

TEST_F(AudioWrapper, WithoutResizingTheEditorKeepsTheProjectSize) {
    describe(shippedProject());
    CRecordingWrapper wrapper;
    ASSERT_EQ(errorMessage(wrapper.init()), "");
    wrapper.setReady();
    EXPECT_FALSE(wrapper.isWindowResizing());
    EXPECT_EQ(wrapper.getWindowWidth(), 594);
    EXPECT_EQ(wrapper.getWindowHeight(), 215);
    // Without resizing the parameter is reached through acquireParam; writing it leaves the editor
    // size alone, and updateWindowSize returns 0.
    CAudioParam *size = wrapper.getCollector()->acquireParam(CString("plugin.modMain.main-window-size"));
    ASSERT_NE(size, nullptr);
    setValues(size, {1000, 400});
    EXPECT_EQ(wrapper.updateWindowSize(), 0);
    EXPECT_EQ(wrapper.getWindowWidth(), 594);
    EXPECT_TRUE(wrapper.sized.empty());
}

// A size update answers 1 when nothing had to be sent (the size is unchanged, or the instance is not ready and
// only keeps the new size), else the host's own answer to the resize request.
TEST_F(AudioWrapper, ASizeUpdateAnswersWithTheHostsAnswerOrOneWhenNothingWasSent) {
    describe(with(shippedProject(), "use-window-resizing", "true"));
    CRecordingWrapper wrapper;
    ASSERT_EQ(errorMessage(wrapper.init()), "");
    CAudioParam *size = wrapper.getCollector()->findParam(CString("plugin.modMain.main-window-size"));
    ASSERT_NE(size, nullptr);
    // A new width in the parameter's value, without the notification that would size the editor at once.
    const auto storeWidth = [size](double width) {
        CAudioParamLock lock(*size, nullptr);
        CAudioParamChange change;
        change.group = 0;
        change.firstElement = 0;
        change.elementCount = 1;
        change.values = &width;
        size->valueSnapshot.copyShapeTo(change);
        size->valueSnapshot.applyChange(change);
    };
    wrapper.sizeAnswer = 0; // a host that refuses every resize
    EXPECT_EQ(wrapper.updateWindowSize(), 1) << "the size it has";
    storeWidth(900);
    EXPECT_EQ(wrapper.updateWindowSize(), 1) << "not ready: the size is only kept";
    EXPECT_EQ(wrapper.getWindowWidth(), 900);
    EXPECT_TRUE(wrapper.sized.empty());
    wrapper.setReady();
    // The instance is ready now, so the new width is sent and the host's refusal, 0, comes back.
    storeWidth(1000);
    EXPECT_EQ(wrapper.updateWindowSize(), 0) << "the host's refusal";
    EXPECT_EQ(wrapper.sized, (std::vector<std::string>{"1000x300"}));
    wrapper.sizeAnswer = 1;
    storeWidth(1100);
    EXPECT_EQ(wrapper.updateWindowSize(), 1);
    EXPECT_EQ(wrapper.sized, (std::vector<std::string>{"1000x300", "1100x300"}));
    EXPECT_EQ(wrapper.updateWindowSize(), 1) << "unchanged: nothing sent";
    EXPECT_EQ(wrapper.sized.size(), 2u);
}

// The recording state reaches "host-rec" as 1 or 0, stamped with the engine time, only when it changes and
// only where the project asks for it; the first state that counts is recording (the last state starts off).
TEST_F(AudioWrapper, TheRecordingStateIsWrittenOnlyOnChangeAndOnlyWhereAskedFor) {
    // Each pass loads its own description and resets the fixture at its end, so the second pass
    // starts clean.
    for (const bool used : {true, false}) {
        SCOPED_TRACE(used ? "used" : "not used");
        describe(with(shippedProject(), "use-host-recording", used ? "true" : "false"));
        auto wrapper = std::make_unique<CRecordingWrapper>();
        ASSERT_EQ(errorMessage(wrapper->init()), "");
        CAudioParamCollector *collector = wrapper->getCollector();
        CAudioParam *rec = collector->findParam(CString("plugin.modMain.host-rec"));
        ASSERT_NE(rec, nullptr);
        ASSERT_TRUE(rec->info.defined);
        CAudioParamEventQueue queue;
        CAudioParamStorage storage;
        uint8_t changed = 0;
        CAudioParamProcessListener *record = collector->addProcessListener(*rec, &queue, &storage, &changed, -1, -1);
        ASSERT_NE(record, nullptr);
        queue.releaseAll(); // the listener's initial state
        std::vector<std::string> written;
        double now = 0.0;
        // At times 0.5 to 3.0 the states false, true, true, false, false, true are written only at
        // 1.0, 2.0 and 3.0. The first false matches the off state at the start, and repeated
        // states write nothing.
        for (const bool recording : {false, true, true, false, false, true}) {
            now += 0.5;
            wrapper->getEnv()->engineTime = now;
            wrapper->setHostRecording(recording);
            collector->handOverChanges(now);
            for (const CAudioParamEventQueue::Node *node = queue.head; node != nullptr; node = node->next) {
                const CAudioParamEvent *event = node->event;
                written.push_back(std::to_string(event->change.values[0]).substr(0, 3) + "@" +
                                  std::to_string(event->time).substr(0, 3));
            }
            queue.releaseAll();
        }
        EXPECT_EQ(written,
                  used ? std::vector<std::string>({"1.0@1.0", "0.0@2.0", "1.0@3.0"}) : std::vector<std::string>());
        EXPECT_EQ(valueOf(rec), used ? 1.0 : 0.0);
        CAudioParamCollector::removeProcessListener(record);
        // The wrapper goes before TearDown restores the previous application, and SetUp then
        // installs a fresh one for the next pass.
        wrapper.reset();
        TearDown();
        SetUp();
    }
}

// A host-derived value written at an engine time falls due in the step that holds that time: the hand-over
// of the block that follows does not stamp it again.
TEST_F(AudioWrapper, ATimedHostValueFallsDueAtTheEngineTimeItIsWrittenAt) {
    describe(with(shippedProject(), "use-host-bpm", "true"));
    CRecordingWrapper wrapper;
    ASSERT_EQ(errorMessage(wrapper.init()), "");
    CAudioParamCollector *collector = wrapper.getCollector();
    CAudioParam *bpm = collector->findParam(CString("plugin.modMain.host-bpm"));
    ASSERT_NE(bpm, nullptr);
    ASSERT_TRUE(bpm->info.defined);
    CAudioParamEventQueue queue;
    CAudioParamStorage storage;
    uint8_t changed = 0;
    CAudioParamProcessListener *record = collector->addProcessListener(*bpm, &queue, &storage, &changed, -1, -1);
    ASSERT_NE(record, nullptr);
    queue.releaseAll(); // the listener's initial state
    for (double now : {0.25, 1.5}) {
        SCOPED_TRACE(now);
        wrapper.getEnv()->engineTime = now;
        wrapper.setHostBpm(100.0 + now);
        // Each block hands over one event, stamped with the time the value was written and not
        // stamped again.
        collector->handOverChanges(now); // the block that starts here
        ASSERT_EQ(queue.count(), 1);
        EXPECT_DOUBLE_EQ(queue.front()->change.values[0], 100.0 + now);
        EXPECT_DOUBLE_EQ(queue.front()->time, now);
        queue.releaseAll();
    }
    CAudioParamCollector::removeProcessListener(record);
}

TEST_F(AudioWrapper, HostParameterReportsReachTheHostOnlyWhenReady) {
    CRecordingWrapper wrapper;
    // The wrapper is never initialised here. A report made before the instance is ready is dropped
    // rather than held, so only the later one arrives.
    wrapper.onExtParamChanged(3, 0.25);
    EXPECT_TRUE(wrapper.automated.empty());
    wrapper.setReady();
    wrapper.onExtParamChanged(3, 0.25);
    EXPECT_EQ(wrapper.automated, std::vector<std::string>{"3=0.250000"});
}

} // namespace
} // namespace tarn::test
