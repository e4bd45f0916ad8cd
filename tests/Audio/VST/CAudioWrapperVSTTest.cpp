/*
 * Exercises the VST 2 wrapper the way a host would, through the EffectRecord it hands out. The
 * areas covered are creation against the host's answers, the declared identity, speaker layouts,
 * precision, capability and vendor calls, programs and state chunks, the editor rectangle, host
 * parameters, block processing, suspend and resume, the offline level and text copying. The
 * fixture loads a wrapper description into the shared object tree and installs its own
 * application. It also sets a TestHost that the free hostCallback reads through a global pointer.
 * Because the wrapper queries the host while it is being created, a test sets m_host before
 * make(). Every record made is closed in TearDown if it is still live.
 */
#include "Audio/VST/CAudioWrapperVST.h"

#include "Audio/CAudioEnv.h"
#include "Audio/CAudioInterfaceBase.h"
#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamChangeContext.h"
#include "Audio/CAudioParamCollector.h"
#include "Core/CApplication.h"
#include "Core/CResourceReader.h"
#include "Platform/Window.h"
#include "Support/DebugLogCapture.h"
#include "Support/ObjectTreeFixture.h"
#include "Support/PluginInstances.h"
#include "Support/SharedTreeLoader.h"
#include "Support/WrapperDescription.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <cstring>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

using namespace vst;

// What the test host answers, and what it heard.
struct TestHost {
    // Answered to kHostVersion; 0 makes creation fail, and the quirk cases show 2299 gives stereo
    // while 2300 and up give eight channels.
    intptr_t version = 2400;
    // Returned to every process-level query, so a test can switch real time and offline between
    // two blocks and see the wrapper follow.
    intptr_t level = kLevelRealtime;
    // Counts level queries so a test can prove the wrapper asked rather than relied on an earlier
    // answer.
    int32_t levelQueries = 0;
    // An empty product or vendor makes the callback answer 0 (no string); a non-empty one is
    // copied into the host's buffer and answered 1.
    std::string product;
    std::string vendor;
    // Every opcode the callback does not handle, as "opcode:index:value", in call order; tests
    // clear it and then compare the exact sequence.
    std::vector<std::string> heard;
};
// Set in SetUp and reset in TearDown; hostCallback dereferences it unconditionally, so it must
// point at a host whenever an instance is made or called.
TestHost *currentHost = nullptr;

// The one host callback for every instance of a test: fixed answers for version, level and
// strings, and a record of everything else.
intptr_t hostCallback(EffectRecord *, int32_t opcode, int32_t index, intptr_t value, void *ptr, float) {
    TestHost &host = *currentHost;
    switch (opcode) {
    case kHostVersion:
        return host.version;
    case kHostGetCurrentProcessLevel:
        ++host.levelQueries;
        return host.level;
    case kHostGetProductString:
        if (host.product.empty())
            return 0;
        // strcpy relies on the wrapper's buffer being larger than the short product strings the
        // cases use.
        std::strcpy(static_cast<char *>(ptr), host.product.c_str());
        return 1;
    case kHostGetVendorString:
        if (host.vendor.empty())
            return 0;
        std::strcpy(static_cast<char *>(ptr), host.vendor.c_str());
        return 1;
    // Unknown requests are logged and answered 1, so the wrapper sees a host that accepts every
    // notification.
    default:
        host.heard.push_back(std::to_string(opcode) + ":" + std::to_string(index) + ":" + std::to_string(value));
        return 1;
    }
}

// Fixture owning the host, the application and every record made, so each test starts with the
// factory bank and the shipped description.
class AudioWrapperVST : public ObjectTree {
protected:
    // Order matters: the object tree comes first, then the application and host pointer the
    // wrapper reaches at creation, then the resource index the embedded bank is read from, and
    // only then the description.
    void SetUp() override {
        ObjectTree::SetUp();
        m_previousApp = application;
        application = &m_app;
        currentHost = &m_host;
        CResourceReader::buildIndex(); // the factory bank is embedded
        // project() is virtual so a subclass can change the description's attributes before they
        // are loaded into the shared tree.
        TestElement description = wrapperDescription(project());
        ASSERT_EQ(errorMessage(m_loader.load(shared, description)), "");
    }
    // fromRecord answers null for a record already closed (one test closes its own), so each
    // record is closed at most once.
    void TearDown() override {
        for (EffectRecord *effect : m_made)
            if (CAudioWrapperVST::fromRecord(effect) != nullptr)
                effect->dispatcher(effect, kEffClose, 0, 0, nullptr, 0.0f);
        // The application is restored only after every instance is closed, since closing may still
        // reach it.
        application = m_previousApp;
        currentHost = nullptr;
        ObjectTree::TearDown();
    }

    virtual WrapperAttrs project() { return shippedProject(); }

    // Creates an instance through the same entry a host uses and keeps it for TearDown; a refused
    // creation (null) is not kept.
    EffectRecord *make() {
        EffectRecord *effect = CAudioWrapperVST::create(hostCallback);
        if (effect != nullptr)
            m_made.push_back(effect);
        return effect;
    }
    // Reaches the C++ object behind a record; valid only for a live record, as it dereferences
    // fromRecord's answer.
    static CAudioWrapperVST &of(EffectRecord *effect) { return *CAudioWrapperVST::fromRecord(effect); }
    static intptr_t call(EffectRecord *effect, int32_t opcode, int32_t index = 0, intptr_t value = 0,
                         void *ptr = nullptr, float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    TestHost m_host;
    CApplication m_app;
    CApplication *m_previousApp = nullptr;
    DescriptionLoader m_loader;
    std::vector<EffectRecord *> m_made;
};

// Both a host answering version 0 and a missing callback are refused before any instance exists.
TEST_F(AudioWrapperVST, AHostWithoutAVersionGetsNoInstance) {
    m_host.version = 0;
    EXPECT_EQ(make(), nullptr);
    EXPECT_EQ(CAudioWrapperVST::create(nullptr), nullptr);
}

TEST_F(AudioWrapperVST, TheRecordDeclaresThePlugIn) {
    EffectRecord *effect = make();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->magic, kEffectMagic);
    EXPECT_EQ(effect->uniqueID, fourCC('8', '1', '8', 'w'));
    EXPECT_EQ(effect->numInputs, 8);
    EXPECT_EQ(effect->numOutputs, 8);
    // Checked with a mask, so further flags may be set as well.
    const int32_t flags = kFlagProgramChunks | kFlagCanReplacing | kFlagCanDoubleReplacing;
    EXPECT_EQ(effect->flags & flags, flags);
    // The editor is announced where its window can be seen (Windows), not by the headless backend.
    EXPECT_EQ((effect->flags & kFlagHasEditor) != 0, platform::windowsAreVisible());
    EXPECT_EQ(effect->hostReserved1, 0);
    // The buffer is prefilled with 'x' so writing past kEffectNameSize shows up as a changed byte.
    char text[80];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(call(effect, kEffGetEffectName, 0, 0, text), 1);
    EXPECT_STREQ(text, "Emberline");
    EXPECT_EQ(text[kEffectNameSize - 1], 0);
    EXPECT_EQ(text[kEffectNameSize], 'x'); // nothing written beyond the interface's size
    call(effect, kEffGetProductString, 0, 0, text);
    EXPECT_STREQ(text, "Tarnwell Emberline");
    call(effect, kEffGetVendorString, 0, 0, text);
    EXPECT_STREQ(text, "Tarnwell");
    EXPECT_EQ(call(effect, kEffGetVendorVersion), 0x20000);
    EXPECT_EQ(call(effect, kEffGetVstVersion), 2400);
    EXPECT_EQ(call(effect, kEffGetPlugCategory), 1);
    // With no layout from the host, the labels are the defaults IN1 to IN8.
    EXPECT_EQ(of(effect).getChannelLabelCount(), 8);
    EXPECT_EQ(str(of(effect).getChannelLabel(0)), "IN1");
    EXPECT_EQ(str(of(effect).getChannelLabel(7)), "IN8");
}

// Each case is one host at start-up: its version, product and vendor answers, and the channel
// count, processing lock and click focus the wrapper derives from them.
TEST_F(AudioWrapperVST, HostQuirksAtStartUp) {
    struct Case {
        intptr_t version;
        const char *product;
        const char *vendor;
        int32_t channels;
        bool lock;
        bool focus;
    } cases[] = {
        {2400, "", "", 8, false, true},
        {2299, "", "", 2, false, true},
        {2300, "", "", 8, false, true},
        {2400, "Sony ACID Pro", "", 2, false, true},
        {2400, "Sony ACID Pro 7", "", 8, false, true},
        {2400, "My WaveLab 9", "", 8, true, true},
        {2400, "Samplitude", "", 8, true, true},
        {2400, "tracktion", "", 8, false, true},
        {2400, "", "Steinberg", 8, false, false},
        {2400, "", "Steinberg Media", 8, false, true},
    };
    // A fresh instance per case; takesFocusOnClick is asked statically right after make(), so it
    // reflects the host answers the latest instance saw.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.product) + "/" + c.vendor + "/" + std::to_string(c.version));
        m_host.version = c.version;
        m_host.product = c.product;
        m_host.vendor = c.vendor;
        EffectRecord *effect = make();
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->numInputs, c.channels);
        EXPECT_EQ(effect->numOutputs, c.channels);
        EXPECT_EQ(of(effect).hasProcessingLock(), c.lock);
        EXPECT_EQ(CAudioWrapperVST::takesFocusOnClick(), c.focus);
        EXPECT_EQ(str(of(effect).getHostProduct()), c.product);
    }
    // The setting text enables the lock only as exactly "1" or "true": "TRUE" and "yes" do not.
    // The product argument can force the lock on even when the text is "0".
    for (const char *on : {"1", "true"})
        EXPECT_TRUE(CAudioWrapperVST::wantsProcessingLock(on, ""));
    for (const char *off : {"0", "false", "TRUE", "yes"})
        EXPECT_FALSE(CAudioWrapperVST::wantsProcessingLock(off, "Cubase"));
    EXPECT_TRUE(CAudioWrapperVST::wantsProcessingLock("0", "WaveLab"));
    // With its second argument true, multichannel is not allowed, even at version 2400 with no
    // product.
    EXPECT_FALSE(CAudioWrapperVST::allowsMultichannel(2400, true, ""));
}

TEST_F(AudioWrapperVST, SpeakerArrangements) {
    EffectRecord *effect = make();
    ASSERT_NE(effect, nullptr);
    // Both pointers start non-null so the test sees the wrapper write null while no layout has
    // been accepted.
    SpeakerArrangement *gotIn = reinterpret_cast<SpeakerArrangement *>(1), *gotOut = gotIn;
    EXPECT_EQ(call(effect, kEffGetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&gotIn), &gotOut), 0);
    EXPECT_EQ(gotIn, nullptr);
    EXPECT_EQ(gotOut, nullptr);
    struct Case {
        int32_t in, out;
        intptr_t answer;
    } cases[] = {{8, 8, 1}, {2, 2, 1}, {8, 1, 1}, {8, 4, 0}, {9, 9, 0}, {2, 8, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.in) + " in, " + std::to_string(c.out) + " out");
        std::vector<unsigned char> inBytes(sizeof(SpeakerArrangement) + 8 * sizeof(SpeakerProperties));
        SpeakerArrangement out{};
        // A host with more than eight channels hands a larger block of the same shape.
        auto *bigIn = reinterpret_cast<SpeakerArrangement *>(inBytes.data());
        bigIn->numChannels = c.in;
        // Names are written for at most the first 8 speakers, each bounded by kSpeakerNameSize.
        for (int32_t s = 0; s < c.in && s < 8; ++s)
            std::snprintf(bigIn->speakers[s].name, kSpeakerNameSize, "Sp%d", s);
        out.numChannels = c.out;
        EXPECT_EQ(call(effect, kEffSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(bigIn), &out), c.answer);
    }
    // The last accepted layout (8 in, 1 out) is kept, and its speaker names became the channel labels.
    EXPECT_EQ(call(effect, kEffGetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&gotIn), &gotOut), 1);
    ASSERT_NE(gotIn, nullptr);
    EXPECT_EQ(gotIn->numChannels, 8);
    EXPECT_EQ(gotOut->numChannels, 1);
    EXPECT_EQ(of(effect).getChannelLabelCount(), 8);
    EXPECT_EQ(str(of(effect).getChannelLabel(1)), "Sp1");
    // Null layouts are refused and keep what was there.
    SpeakerArrangement two{};
    two.numChannels = 2;
    // A null input layout (value 0) and then a null output layout are each refused; the eight
    // labels from the 8/1 layout remain.
    EXPECT_EQ(call(effect, kEffSetSpeakerArrangement, 0, 0, &two), 0);
    EXPECT_EQ(call(effect, kEffSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&two), nullptr), 0);
    EXPECT_EQ(of(effect).getChannelLabelCount(), 8);
}

TEST_F(AudioWrapperVST, PrecisionCapabilitiesAndVendorCalls) {
    EffectRecord *effect = make();
    ASSERT_NE(effect, nullptr);
    // Any precision other than the two constants is refused and leaves the current precision in
    // place, as the value 2 shows.
    EXPECT_EQ(call(effect, kEffSetProcessPrecision, 0, kPrecision64), 1);
    EXPECT_TRUE(of(effect).isDoublePrecision());
    EXPECT_EQ(call(effect, kEffSetProcessPrecision, 0, 2), 0);
    EXPECT_TRUE(of(effect).isDoublePrecision());
    EXPECT_EQ(call(effect, kEffSetProcessPrecision, 0, kPrecision32), 1);
    EXPECT_FALSE(of(effect).isDoublePrecision());

    struct Can {
        const char *text;
        intptr_t answer;
    } cans[] = {{"hasCockosExtensions", static_cast<intptr_t>(0xBEEF0000u)},
                {"receiveVstMidiEvent", 1},
                {"receiveVstTimeInfo", 1},
                {"receiveVstEvents", 0},
                {"ReceiveVstTimeInfo", 0}};
    for (const Can &c : cans) {
        char text[64];
        std::strcpy(text, c.text);
        EXPECT_EQ(call(effect, kEffCanDo, 0, 0, text), c.answer) << c.text;
    }
    EXPECT_EQ(call(effect, kEffCanDo), 0);

    char text[16] = "0.5";
    // For index 27 with value 11, beyond the two host parameters, the call still gives the handled
    // answer but empties the text. Index 7 with value -1 below does the same.
    EXPECT_EQ(call(effect, kEffVendorSpecific, 27, 11, text), 0xBEEF);
    EXPECT_STREQ(text, "");
    std::strcpy(text, "abc");
    EXPECT_EQ(call(effect, kEffVendorSpecific, 7, -1, text, 0.5f), 0xBEEF);
    EXPECT_STREQ(text, "");
    // Without a text buffer, or with an index the wrapper does not serve, the vendor call answers
    // 0.
    EXPECT_EQ(call(effect, kEffVendorSpecific, 27, 0, nullptr), 0);
    EXPECT_EQ(call(effect, kEffVendorSpecific, 0x73744341, 0x57686565, nullptr, 1.0f), 0);
    EXPECT_EQ(call(effect, kEffVendorSpecific, 12, 0, text), 0);
    Events none{};
    // An empty event list is accepted.
    EXPECT_EQ(call(effect, kEffProcessEvents, 0, 0, &none), 1);
}

TEST_F(AudioWrapperVST, TheShimsReachOnlyLiveInstances) {
    EffectRecord *effect = make();
    ASSERT_NE(effect, nullptr);
    // A byte copy of the record at another address is not a live instance: its dispatcher answers
    // 0 where the real record answers the vendor version.
    EffectRecord foreign = *effect;
    EXPECT_EQ(foreign.dispatcher(&foreign, kEffGetVendorVersion, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(effect->dispatcher(nullptr, kEffGetVendorVersion, 0, 0, nullptr, 0.0f), 0);
    auto dispatcher = effect->dispatcher;
    // Close answers 1 and retires the record; a dispatcher pointer saved before can still be
    // called with it and only answers 0.
    EXPECT_EQ(call(effect, kEffClose), 1);
    // The host calls again with the closed record: nothing is touched.
    EXPECT_EQ(dispatcher(effect, kEffGetVendorVersion, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(CAudioWrapperVST::fromRecord(effect), nullptr);
}

// Reads a program name by index; the 'x' fill proves nothing is written at kProgramNameSize or
// beyond.
std::string programName(EffectRecord *effect, int32_t index) {
    char text[64];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(effect->dispatcher(effect, kEffGetProgramNameIndexed, index, -1, text, 0.0f), 1);
    EXPECT_EQ(text[kProgramNameSize], 'x');
    return text;
}

TEST_F(AudioWrapperVST, ProgramsAreTheRegistrysSessionPrograms) {
    EffectRecord *effect = make();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->numPrograms, 8);
    const char *names[] = {"Default",           "Dense Lows", "Vintage Brightness", "Pleasant Grittyness",
                           "Swishy Saturation", "Solidify",   "Warm Round Bass",    "Crispy Highs"};
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(programName(effect, i), names[i]);
    // Indexes outside 0..7 still answer 1, with an empty name.
    EXPECT_EQ(programName(effect, 8), "");
    EXPECT_EQ(programName(effect, -1), "");

    m_host.heard.clear();
    EXPECT_EQ(call(effect, kEffGetProgram), 0);
    call(effect, kEffSetProgram, 0, 3);
    EXPECT_EQ(call(effect, kEffGetProgram), 3);
    // Only the valid change to 3 is passed on; the ignored indexes 8 and -1 send nothing to the
    // host, so the heard list has one entry.
    call(effect, kEffSetProgram, 0, 8); // beyond the programs: ignored
    call(effect, kEffSetProgram, 0, -1);
    EXPECT_EQ(call(effect, kEffGetProgram), 3);
    // The binding's own program change reaches the host's display.
    EXPECT_EQ(m_host.heard, std::vector<std::string>{"42:0:0"});
    char text[64];
    call(effect, kEffGetProgramName, 0, 0, text);
    EXPECT_STREQ(text, "Pleasant Grittyness");

    // Thirty characters are cut to 23 plus the terminator. The new name is stored in the current
    // program (3) only; program 2 keeps its name.
    char longName[] = "A program name of thirty chars";
    call(effect, kEffSetProgramName, 0, 0, longName);
    call(effect, kEffGetProgramName, 0, 0, text);
    EXPECT_STREQ(text, "A program name of thirt");
    EXPECT_EQ(programName(effect, 3), "A program name of thirt");
    EXPECT_EQ(programName(effect, 2), "Vintage Brightness");
}

// Asks for a program chunk (index 1) or a bank chunk (index 0) and copies the bytes the wrapper
// points at; no data or a size of 0 or less gives an empty vector.
std::vector<uint8_t> chunk(EffectRecord *effect, bool program) {
    void *data = nullptr;
    intptr_t size = effect->dispatcher(effect, kEffGetChunk, program ? 1 : 0, 0, &data, 0.0f);
    if (data == nullptr || size <= 0)
        return {};
    return std::vector<uint8_t>(static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size);
}

// Takes the blob by value so a temporary can be passed and its data stays valid for the call.
intptr_t setChunk(EffectRecord *effect, bool program, std::vector<uint8_t> blob) {
    return effect->dispatcher(effect, kEffSetChunk, program ? 1 : 0, static_cast<intptr_t>(blob.size()), blob.data(),
                              0.0f);
}

TEST_F(AudioWrapperVST, StateBlobsRoundTripAndDamagedOnesChangeNothing) {
    EffectRecord *source = make();
    EffectRecord *target = make();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    call(source, kEffSetProgram, 0, 5);
    std::vector<uint8_t> program = chunk(source, true);
    std::vector<uint8_t> bank = chunk(source, false);
    // Both chunks carry 16 header bytes, then a four-letter kind tag ("aprs" or "abnk") at bytes
    // 16 to 19, then the state.
    ASSERT_GT(program.size(), 28u);
    ASSERT_GT(bank.size(), 28u);
    EXPECT_EQ(std::vector<uint8_t>(program.begin(), program.begin() + 16), std::vector<uint8_t>(16, 0));
    EXPECT_EQ(std::string(program.begin() + 16, program.begin() + 20), "aprs");
    EXPECT_EQ(std::string(bank.begin() + 16, bank.begin() + 20), "abnk");

    char text[64];
    auto currentName = [&](EffectRecord *effect) {
        call(effect, kEffGetProgramName, 0, 0, text);
        return std::string(text);
    };
    // Refused: the other kind, a cut blob, a damaged stream, a size beyond 32 bits; nothing changes.
    std::vector<uint8_t> cut(program.begin(), program.begin() + static_cast<long>(program.size() - 4));
    std::vector<uint8_t> damaged = program;
    damaged[program.size() / 2 + 14] ^= 0xFF;
    std::vector<uint8_t> seventeen(17, 0);
    EXPECT_EQ(setChunk(target, false, program), 0);
    EXPECT_EQ(setChunk(target, true, bank), 0);
    EXPECT_EQ(setChunk(target, true, cut), 0);
    EXPECT_EQ(setChunk(target, true, damaged), 0);
    EXPECT_EQ(setChunk(target, true, seventeen), 0);
    // A size of 2 to the 40th is refused without reading, as is a size of 100 with no data.
    EXPECT_EQ(call(target, kEffSetChunk, 1, static_cast<intptr_t>(1) << 40, program.data()), 0);
    EXPECT_EQ(call(target, kEffSetChunk, 1, 100, nullptr), 0);
    EXPECT_EQ(currentName(target), "Default");
    // A header alone, or nothing, is accepted and ignored.
    EXPECT_EQ(setChunk(target, true, std::vector<uint8_t>(16, 0xAB)), 1);
    EXPECT_EQ(call(target, kEffSetChunk, 1, 0, nullptr), 1);
    EXPECT_EQ(currentName(target), "Default");

    // The header's bytes are not read; the program blob becomes the current state.
    std::vector<uint8_t> marked = program;
    for (int i = 0; i < 16; ++i)
        marked[i] = static_cast<uint8_t>(i + 1);
    EXPECT_EQ(setChunk(target, true, marked), 1);
    EXPECT_EQ(currentName(target), "Solidify");
    EXPECT_EQ(chunk(target, true), program);

    // The bank brings every program; the current one is stored into it first.
    EffectRecord *third = make();
    call(source, kEffSetProgramName, 0, 0, const_cast<char *>("Renamed"));
    EXPECT_EQ(setChunk(third, false, chunk(source, false)), 1);
    EXPECT_EQ(programName(third, 5), "Renamed");
}

TEST_F(AudioWrapperVST, ARefusedStateBlobLeavesItsErrorInTheLog) {
    EffectRecord *effect = make();
    ASSERT_NE(effect, nullptr);
    std::vector<uint8_t> program = chunk(effect, true);
    ASSERT_FALSE(program.empty());
    DebugLogCapture log;
    // A program chunk offered as a bank is refused, and the error text is written to the debug log
    // starting with the wrapper's source path.
    EXPECT_EQ(setChunk(effect, false, program), 0);
    bool located = false;
    for (const std::string &line : log.lines())
        located = located || line.rfind("Sources/Audio/CAudioWrapper( ", 0) == 0;
    EXPECT_TRUE(located);
}

TEST_F(AudioWrapperVST, TheEditorAnswersItsRectangleAndStaysClosedWithoutItsDescription) {
    EffectRecord *effect = make();
    ASSERT_NE(effect, nullptr);
    Rect *rect = nullptr;
    // The default editor rectangle is 594 by 215. hostSizeWindow writes the new size into that
    // same rectangle, so the pointer already handed out shows 800 by 300.
    EXPECT_EQ(call(effect, kEffEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->right, 594);
    EXPECT_EQ(rect->bottom, 215);
    EXPECT_EQ(of(effect).hostSizeWindow(800, 300), 1);
    EXPECT_EQ(rect->right, 800);
    EXPECT_EQ(rect->bottom, 300);
    // Idle, the vendor call with option -1 and close each answer 0 here.
    EXPECT_EQ(call(effect, kEffEditIdle), 0);
    EXPECT_EQ(call(effect, kEffVendorSpecific, 0x73744341, 0x57686565, nullptr, -1.0f), 0);
    EXPECT_EQ(call(effect, kEffEditClose), 0);
}

// The product allows resizing: the editor's size is "main-window-size".
class AudioWrapperVSTResizing : public AudioWrapperVST {
protected:
    // Adds the resizing attribute to the shipped attributes before the fixture loads them.
    WrapperAttrs project() override {
        WrapperAttrs attrs = shippedProject();
        attrs.emplace_back("use-window-resizing", "true");
        return attrs;
    }
};

TEST_F(AudioWrapperVSTResizing, TheEditorFollowsItsSizeParameterAndTheHostIsAskedToResize) {
    EffectRecord *effect = make();
    ASSERT_NE(effect, nullptr);
    Rect *rect = nullptr;
    // With resizing on, the rectangle starts at the size held by the main-window-size parameter:
    // 800 by 300.
    EXPECT_EQ(call(effect, kEffEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right, 800);
    EXPECT_EQ(rect->bottom, 300);
    m_host.heard.clear();
    CAudioParam *size = of(effect).getCollector()->findParam(CString("plugin.modMain.main-window-size"));
    ASSERT_NE(size, nullptr);
    // A change built by hand: group 0, elements 0 and 1 set to 1000 and 400. copyShapeTo fills in
    // the rest of the change's shape from the parameter's snapshot.
    double values[2] = {1000, 400};
    CAudioParamChange change;
    change.group = 0;
    change.firstElement = 0;
    change.elementCount = 2;
    change.values = values;
    size->valueSnapshot.copyShapeTo(change);
    size->applyChange(change, nullptr, CAudioParamChangeContext{});
    EXPECT_EQ(rect->right, 1000);
    EXPECT_EQ(rect->bottom, 400);
    // Exactly one host request follows, with the width as index and the height as value.
    EXPECT_EQ(m_host.heard, (std::vector<std::string>{std::to_string(kHostSizeWindow) + ":1000:400"}));
}

TEST_F(AudioWrapperVST, TheEngineInterfaceReadsTheWrapperAndImportsTheChannelLabels) {
    EffectRecord *effect = make();
    ASSERT_NE(effect, nullptr);
    CAudioWrapperVST &wrapper = of(effect);
    auto *interface = dynamic_cast<CAudioInterfaceBase *>(wrapper.getRoot()->findObject("plugin.interface-base"));
    ASSERT_NE(interface, nullptr);
    // The engine interface found in the tree reads its data from the wrapper itself.
    EXPECT_EQ(interface->getDataProvider(), static_cast<CAudioInterfaceDataProvider *>(&wrapper));
    // Eight internal channels and eight groups, one input and one output channel, no side chain,
    // and 44100 Hz before any resume.
    EXPECT_EQ(wrapper.getInternalChannelCount(), 8u);
    EXPECT_EQ(wrapper.getGroupCount(), 8u);
    EXPECT_EQ(wrapper.getInputChannelCount(), 1u);
    EXPECT_EQ(wrapper.getOutputChannelCount(), 1u);
    EXPECT_EQ(wrapper.getSideChainChannelCount(), 0u);
    EXPECT_EQ(wrapper.getSampleRate(), 44100.0);

    // Joins the interface's undo history names, each followed by ';', for exact comparison.
    auto history = [&] {
        CStringList names;
        interface->getHistoryNames(names);
        std::string text;
        for (int32_t i = 0; i < names.count(); ++i)
            text += str(*names[i]) + ";";
        return text;
    };
    // The parameter is made after the first program was applied; the next program change gives it its
    // definition, as it does to every parameter the master registry holds.
    CAudioParam *param = wrapper.getCollector()->acquireParam("plugin.modMain.io-params.in-channel-names");
    ASSERT_NE(param, nullptr);
    call(effect, kEffSetProgram, 0, 1);
    ASSERT_TRUE(param->info.defined);
    // Importing writes the current labels IN1 to IN8 into the parameter and adds one undo step;
    // the same import again finds equal labels and adds none.
    wrapper.importChannelLabels();
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(str(param->getString(0, i)), "IN" + std::to_string(i + 1));
    EXPECT_EQ(history(), "Undo history start;Channel label import;");
    // Equal labels change nothing and add no step.
    wrapper.importChannelLabels();
    EXPECT_EQ(history(), "Undo history start;Channel label import;");
}

// Reads a parameter name or display text; the answer is ignored, and the 'x' fill proves nothing
// is written at kParamTextSize.
std::string paramText(EffectRecord *effect, int32_t opcode, int32_t index) {
    char text[32];
    std::memset(text, 'x', sizeof text);
    effect->dispatcher(effect, opcode, index, 0, text, 0.0f);
    EXPECT_EQ(text[kParamTextSize], 'x');
    return text;
}

TEST_F(AudioWrapperVST, HostParametersAreTheHostParameterList) {
    EffectRecord *effect = make();
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->numParams, 2);
    EXPECT_EQ(paramText(effect, kEffGetParamName, 0), "Gain");
    EXPECT_EQ(paramText(effect, kEffGetParamName, 1), "Mix");
    // Out-of-range indexes give an empty text and a value of 0, in both directions.
    EXPECT_EQ(paramText(effect, kEffGetParamName, 2), "");
    EXPECT_EQ(paramText(effect, kEffGetParamDisplay, -1), "");
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 0.5f);
    EXPECT_EQ(effect->getParameter(effect, 2), 0.0f);
    EXPECT_EQ(effect->getParameter(effect, -1), 0.0f);

    m_host.heard.clear();
    effect->setParameter(effect, 0, 0.25f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 0.25f);
    // A normalised 0.25 displays as "2.50", and the 0.5 further down as "5.00".
    EXPECT_EQ(paramText(effect, kEffGetParamDisplay, 0), "2.50");
    effect->setParameter(effect, 2, 0.75f); // out of range: nothing
    effect->setParameter(effect, -1, 0.75f);
    // The host's own write is not echoed back as automation.
    for (const std::string &heard : m_host.heard)
        EXPECT_NE(heard.rfind("0:", 0), 0u) << heard;

    // The value-text extensions.
    char text[32] = "7.5";
    // Index 27 parses display text into the normalised value: "7.5" comes back as "0.750000",
    // matching the display scale above. Index 2 is out of range and empties the text.
    EXPECT_EQ(call(effect, kEffVendorSpecific, 27, 0, text), 0xBEEF);
    EXPECT_STREQ(text, "0.750000");
    std::strcpy(text, "0.5");
    EXPECT_EQ(call(effect, kEffVendorSpecific, 27, 2, text), 0xBEEF);
    EXPECT_STREQ(text, "");
    std::memset(text, 'x', sizeof text);
    // Index 7 formats the option 0.5 as display text, "5.00", bounded like the display buffer.
    EXPECT_EQ(call(effect, kEffVendorSpecific, 7, 0, text, 0.5f), 0xBEEF);
    EXPECT_STREQ(text, "5.00");
    EXPECT_EQ(text[kParamTextSize], 'x');

    // Edit gestures reach the host for bound elements only.
    CAudioWrapperVST &wrapper = of(effect);
    CAudioParam *mix = wrapper.getCollector()->acquireParam("plugin.modMain.test-mix");
    m_host.heard.clear();
    // Only group 0, element 0 of this parameter is bound to host parameter 1: its begin and end
    // edits give the two host calls. Other groups, other elements and a null parameter send
    // nothing.
    wrapper.beginParamEdit(mix, 0, 0);
    wrapper.endParamEdit(mix, 0, 0);
    wrapper.beginParamEdit(mix, 1, 0); // group 1: no host parameter
    wrapper.beginParamEdit(mix, 0, 1); // element 1: none either
    wrapper.beginParamEdit(nullptr, 0, 0);
    EXPECT_EQ(m_host.heard, (std::vector<std::string>{"43:1:0", "44:1:0"}));
}

// Buffers of a host block: one per channel, the input a ramp that differs per channel.
template <class Sample>
struct HostBlock {
    // Input samples are 0.001 * (i % 500) + 0.1 * channel, so channel 2, frame 3 holds 0.203.
    // Outputs start at 7 so any sample left unwritten stands out. The pointer tables are taken
    // after the vectors are sized and stay valid while they are not resized.
    HostBlock(int32_t channels, int32_t frames)
        : in(static_cast<size_t>(channels), std::vector<Sample>(static_cast<size_t>(frames))),
          out(static_cast<size_t>(channels), std::vector<Sample>(static_cast<size_t>(frames), Sample(7))) {
        for (size_t c = 0; c < in.size(); ++c)
            for (size_t i = 0; i < in[c].size(); ++i)
                in[c][i] = static_cast<Sample>(0.001 * static_cast<double>(i % 500) + 0.1 * static_cast<double>(c));
        for (auto &channel : in)
            inPointers.push_back(channel.data());
        for (auto &channel : out)
            outPointers.push_back(channel.data());
    }
    std::vector<std::vector<Sample>> in, out;
    std::vector<Sample *> inPointers, outPointers;
};

TEST_F(AudioWrapperVST, BlocksRunInChunksOf512InBothPrecisions) {
    EffectRecord *effect = make();
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(effect->processReplacing, nullptr);
    ASSERT_NE(effect->processDoubleReplacing, nullptr);
    CAudioEnv *env = of(effect).getEnv();
    // Resuming at 1100 frames makes the engine active with a maximum block of 1100.
    resume(effect, 44100.0f, 1100);
    EXPECT_EQ(env->active.load(), 1);
    EXPECT_EQ(env->maxBlockSize.load(), 1100u);
    EXPECT_EQ(effect->initialDelay, 0); // the test graph has no latency

    // 32-bit: the block runs as 512, 512 and 76 frames; the pass-through graph gives the input back.
    HostBlock<float> block(8, 1100);
    block.inPointers[1] = nullptr; // silence on that channel only
    const double before = env->engineTime.load();
    CWrapperStepRecorder::steps().clear();
    // Of the 1100 frames, 1024 run as two chunks of 512, and the remaining 76 as a third. The
    // engine time moves by 1100 / 44100, about 0.0249 s.
    effect->processReplacing(effect, block.inPointers.data(), block.outPointers.data(), 1100);
    EXPECT_EQ(CWrapperStepRecorder::steps(), (std::vector<int32_t>{512, 512, 76}));
    EXPECT_DOUBLE_EQ(env->engineTime.load() - before, 1100.0 / 44100.0);
    EXPECT_EQ(block.out[0], block.in[0]);
    // The null pointer of channel 1 reads as silence, whatever its buffer holds.
    EXPECT_EQ(block.out[1], std::vector<float>(1100, 0.0f));
    EXPECT_EQ(block.out[7], block.in[7]);

    // A block of no frames runs no chunk and leaves the time where it was.
    CWrapperStepRecorder::steps().clear();
    const double atEmpty = env->engineTime.load();
    effect->processReplacing(effect, block.inPointers.data(), block.outPointers.data(), 0);
    EXPECT_TRUE(CWrapperStepRecorder::steps().empty());
    EXPECT_EQ(env->engineTime.load(), atEmpty);

    // 64-bit: after the host picks that precision, samples pass without conversion.
    EXPECT_EQ(call(effect, kEffSetProcessPrecision, 0, kPrecision64), 1);
    HostBlock<double> wide(8, 700);
    // A value with more digits than a float keeps comes back exactly, which proves the 64-bit path
    // converts nothing.
    wide.in[3][5] = 0.1234567890123456789;
    effect->processDoubleReplacing(effect, wide.inPointers.data(), wide.outPointers.data(), 700);
    for (size_t c = 0; c < 8; ++c)
        EXPECT_EQ(wide.out[c], wide.in[c]) << "channel " << c;

    // A null table of inputs is silence; null outputs are skipped.
    std::vector<double *> nulls(8, nullptr);
    // All-null outputs only have to be survived. The next call reads null inputs as silence and
    // zeroes the first 300 frames. Frame 300 still holds what the 700-frame call wrote.
    effect->processDoubleReplacing(effect, nullptr, nulls.data(), 300);
    effect->processDoubleReplacing(effect, nullptr, wide.outPointers.data(), 300);
    EXPECT_EQ(wide.out[0][0], 0.0);
    EXPECT_EQ(wide.out[0][299], 0.0);
    EXPECT_EQ(wide.out[0][300], wide.in[0][300]); // beyond the block: untouched
}

TEST_F(AudioWrapperVST, ExtraOutputChannelsGetSilence) {
    EffectRecord *effect = make();
    ASSERT_NE(effect, nullptr);
    SpeakerArrangement in{}, out{};
    in.numChannels = 1;
    out.numChannels = 2;
    // One input and two outputs are accepted. The second output gets zeros even though the host's
    // second input buffer holds a ramp.
    ASSERT_EQ(call(effect, kEffSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out), 1);
    resume(effect, 48000.0f, 512);
    EXPECT_EQ(of(effect).getInputChannelCount(), 1u);
    EXPECT_EQ(of(effect).getOutputChannelCount(), 2u);
    HostBlock<float> block(2, 600);
    effect->processReplacing(effect, block.inPointers.data(), block.outPointers.data(), 600);
    EXPECT_EQ(block.out[0], block.in[0]);
    EXPECT_EQ(block.out[1], std::vector<float>(600, 0.0f));
}

// A host with fewer channels than the 8 declared (a stereo track with strict routing): two inputs and two
// outputs of its own, kept back to back in one allocation with guard samples between and around them, the
// other inputs all one shared silent buffer and the other outputs all one shared scratch buffer. A cycle is
// split where the host's automation or transport splits it: each call gets pointers at the split's offset.
// The plug-in writes the block it was given and nothing around it, and reads its inputs only.
TEST_F(AudioWrapperVST, OnlyTheHostsBlockIsWrittenWhenItSharesBuffersAndSplitsItsCycles) {
    EffectRecord *effect = make();
    ASSERT_NE(effect, nullptr);
    resume(effect, 48000.0f, 1024);
    // Each output channel occupies a stride of 1088 samples: the 1024-sample cycle plus a
    // 64-sample guard after it, with one more guard before the first channel.
    constexpr int32_t kCycle = 1024, kGuard = 64, kStride = kCycle + kGuard;
    constexpr float kUntouched = 1234.5f;
    std::vector<float> input(2 * kCycle), silent(kCycle, 0.0f);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<float>(0.001 * static_cast<double>(i % 700) - 0.2);
    const std::vector<float> inputBefore = input;
    // [guard][left][guard][right][guard] and [guard][scratch][guard]
    std::vector<float> outputs(static_cast<size_t>(kGuard + 2 * kStride));
    std::vector<float> scratch(static_cast<size_t>(kGuard + kStride));
    float *left = outputs.data() + kGuard, *right = left + kStride, *shared = scratch.data() + kGuard;
    // Each split is an offset and a length within the cycle. The pairs 0+969 and 969+55 make up
    // one cycle, as do 752+272 and 1+1023.
    const int32_t splits[][2] = {{0, kCycle}, {0, 969}, {969, 55}, {0, 752}, {752, 272}, {0, 1}, {1, 1023}};
    for (const auto &split : splits) {
        const int32_t at = split[0], frames = split[1];
        SCOPED_TRACE(std::to_string(at) + "+" + std::to_string(frames));
        std::fill(outputs.begin(), outputs.end(), kUntouched);
        std::fill(scratch.begin(), scratch.end(), kUntouched);
        float *in[8], *out[8];
        for (int32_t c = 0; c < 8; ++c) {
            // Channels 2 to 7 all read the one silent buffer and all write the one scratch buffer,
            // each at the split's offset.
            in[c] = c < 2 ? input.data() + c * kCycle + at : silent.data() + at;
            out[c] = (c == 0 ? left : c == 1 ? right : shared) + at;
        }
        effect->processReplacing(effect, in, out, frames);
        // Maps an index to channel and frame: offset = i - 64, channel = offset / 1088, frame =
        // offset % 1088. Index 64 + 1088 + 969 is channel 1, frame 969, and frames 1024 to 1087
        // fall in a guard.
        for (size_t i = 0; i < outputs.size(); ++i) {
            const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(i) - kGuard;
            const int32_t channel = offset < 0 ? -1 : static_cast<int32_t>(offset / kStride);
            const int32_t frame = offset < 0 ? -1 : static_cast<int32_t>(offset % kStride);
            const bool inBlock = channel >= 0 && channel < 2 && frame >= at && frame < at + frames;
            if (inBlock)
                ASSERT_EQ(outputs[i], input[static_cast<size_t>(channel * kCycle + frame)]) << "sample " << offset;
            else
                ASSERT_EQ(outputs[i], kUntouched) << "written outside the block: sample " << offset;
        }
        for (size_t i = 0; i < scratch.size(); ++i) {
            const std::ptrdiff_t frame = static_cast<std::ptrdiff_t>(i) - kGuard;
            // Inside the split the shared scratch must hold silence, since extra outputs get
            // zeros; outside it, the fill value.
            if (frame >= at && frame < at + frames)
                ASSERT_EQ(scratch[i], 0.0f) << "scratch sample " << frame;
            else
                ASSERT_EQ(scratch[i], kUntouched) << "scratch written outside the block: sample " << frame;
        }
        // Neither the host's inputs nor the shared silent buffer may be written.
        ASSERT_EQ(input, inputBefore);
        ASSERT_EQ(silent, std::vector<float>(kCycle, 0.0f));
    }
}

TEST_F(AudioWrapperVST, SuspendAndResumeDriveTheEngineAndRefuseImpossibleRates) {
    EffectRecord *effect = make();
    ASSERT_NE(effect, nullptr);
    CAudioEnv *env = of(effect).getEnv();
    // Start-up primed the engine twice and left it stopped.
    EXPECT_EQ(env->active.load(), 0);
    // Start-up ran the engine twice, advancing it two samples at 44.1 kHz, and left it stopped.
    EXPECT_DOUBLE_EQ(env->engineTime.load(), 2.0 / 44100.0);
    resume(effect, 48000.0f, 256);
    EXPECT_EQ(env->sampleRate.load(), 48000.0);
    EXPECT_EQ(env->active.load(), 1);
    // A second resume without a suspend primes nothing more.
    const double running = env->engineTime.load();
    // A resume while already running primes nothing more, so the engine time stays where it was.
    call(effect, kEffMainsChanged, 0, 1);
    EXPECT_EQ(env->engineTime.load(), running);
    call(effect, kEffMainsChanged, 0, 0);
    EXPECT_EQ(env->active.load(), 0);

    // A rate that is not a number, infinite, not positive or absurdly high is refused at resume.
    const float refused[] = {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             0.0f,
                             -44100.0f,
                             5.0e6f,
                             1.0e30f};
    // A refused rate keeps 48000 Hz, but the resume still activates the engine, and a block still
    // passes channel 2 through; the suspend after each case lets the next resume run again.
    for (float rate : refused) {
        SCOPED_TRACE(rate);
        resume(effect, rate, 256);
        EXPECT_EQ(env->sampleRate.load(), 48000.0);
        EXPECT_EQ(env->active.load(), 1);
        HostBlock<float> block(8, 100);
        effect->processReplacing(effect, block.inPointers.data(), block.outPointers.data(), 100);
        EXPECT_EQ(block.out[2], block.in[2]);
        call(effect, kEffMainsChanged, 0, 0);
    }
    // After the refused rates, a valid one is still taken.
    resume(effect, 96000.0f, 256);
    EXPECT_EQ(env->sampleRate.load(), 96000.0);
}

TEST_F(AudioWrapperVST, TheProcessLevelSetsTheOfflineState) {
    EffectRecord *effect = make();
    ASSERT_NE(effect, nullptr);
    CAudioParam *offline = of(effect).getCollector()->findParam(CString("plugin.modMain.host-offline"));
    ASSERT_NE(offline, nullptr);
    resume(effect, 44100.0f, 512);
    // The level is changed after resume, so the mode can only follow it through queries made while
    // blocks run.
    m_host.level = kLevelOffline;
    HostBlock<float> block(8, 64);
    effect->processReplacing(effect, block.inPointers.data(), block.outPointers.data(), 64);
    EXPECT_EQ(m_host.levelQueries > 0, true);
    EXPECT_EQ(of(effect).getOversamplingMode(), 2); // offline at 44.1 kHz with level 1
    m_host.level = kLevelRealtime;
    effect->processReplacing(effect, block.inPointers.data(), block.outPointers.data(), 64);
    // Back in real time, the next block returns to mode 0.
    EXPECT_EQ(of(effect).getOversamplingMode(), 0);
}

TEST_F(AudioWrapperVST, HostTextsAreBoundedToTheirBuffers) {
    struct Case {
        const char16_t *text;
        int32_t size;
        const char *expected;
    } cases[] = {{u"Bypass", 8, "Bypass"},
                 {u"OutGain", 8, "OutGain"},
                 {u"OutGainX", 8, "OutGain"},
                 {u"\u0141ow", 8, "Aow"}, // a 16-bit character keeps its low byte (0x41)
                 {u"", 8, ""}};
    // Each buffer gets the text cut to size - 1 characters (at most 7 for a size of 8), then zeros
    // up to the size. The byte at the size stays 'x'.
    for (const Case &c : cases) {
        char buffer[16];
        std::memset(buffer, 'x', sizeof buffer);
        CAudioWrapperVST::copyText(CString(c.text), buffer, c.size);
        EXPECT_STREQ(buffer, c.expected);
        for (int32_t i = static_cast<int32_t>(std::strlen(c.expected)); i < c.size; ++i)
            EXPECT_EQ(buffer[i], 0);
        EXPECT_EQ(buffer[c.size], 'x');
    }
    // A null buffer is accepted and nothing is written.
    CAudioWrapperVST::copyText(CString("x"), nullptr, 8); // a null buffer is left alone
}

} // namespace
} // namespace tarn::test
