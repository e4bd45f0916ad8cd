// The library's start-up and shut-down. Start-up runs once per process, so every test of it runs in a
// process of its own (a death-test child that exits with the verdict).
#include "Support/ObjectTreeFixture.h"
#include "Support/DebugLogCapture.h"
#include "Support/PoolRefusal.h"
#include "Support/ScratchFolder.h"

#include "Audio/Filters/CFFTKit.h"
#include "Core/Application.h"
#include "Core/CApplication.h"
#include "Core/CClassRegistry.h"
#include "Core/CGlobalData.h"
#include "Core/CLocalData.h"
#include "Core/CNotifyServer.h"
#include "Core/CResourceReader.h"
#include "Core/CSystem.h"
#include "Platform/CFloatControlGuard.h"
#include "Platform/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>

namespace tarn::test {
namespace {

// One stored text and the scale parseUIScale must return for it. The value 1.0 marks a text that
// is refused.
struct ScaleCase {
    const char *text;
    double scale;
};

TEST(ApplicationUIScale, StoredTextsReadAsTheirScale) {
    // Both a point and a comma are read as the decimal separator, and a separator may stand at
    // either end (",5" is 0.5, "3." is 3). Trailing or leading characters, an exponent, a second
    // separator, or a result of zero or less all give 1.0.
    const ScaleCase cases[] = {
        {"1.5", 1.5},
        {"1,5", 1.5},
        {"2", 2.0},
        {"0.75", 0.75},
        {"1.0", 1.0},
        {"3.", 3.0},
        {",5", 0.5},
        // Texts that do not read as a number.
        {"1.5x", 1.0},
        {" 1.5", 1.0},
        {"1-5", 1.0},
        {"1.5.2", 1.0},
        {"1e2", 1.0},
        {"true", 1.0},
        {"abc", 1.0},
        // Numbers that are no usable scale: nothing would show, or everything mirrored.
        {"", 1.0},
        {"-", 1.0},
        {".", 1.0},
        {",", 1.0},
        {"0", 1.0},
        {"0.000", 1.0},
        {"-0.5", 1.0},
        {"-2", 1.0},
        {"false", 1.0},
    };
    // "false" is expected to read as 1.0 just like "true", so word texts are not taken as numbers.
    for (const ScaleCase &c : cases)
        EXPECT_DOUBLE_EQ(parseUIScale(c.text), c.scale) << '"' << c.text << '"';
    // Far too many digits to stay finite.
    EXPECT_DOUBLE_EQ(parseUIScale(CString(std::string(400, '9').c_str())), 1.0);
    // The widened form of "1,25" must read as 1.25 too, so the parser accepts both text widths.
    CString wide("1,25");
    wide.widen();
    EXPECT_DOUBLE_EQ(parseUIScale(wide), 1.25);
}

// Points both stores at a scratch folder for one test, and back at the system's folders afterwards.
class ScratchStores {
public:
    // Both process-wide stores get the same base folders, with only the user folder set to the
    // scratch folder.
    ScratchStores() {
        CAppDataBaseFolders folders;
        folders.user = CString(m_folder.text().c_str());
        CLocalData::get()->setBaseFolders(&folders);
        CGlobalData::get()->setBaseFolders(&folders);
    }
    // Passing null resets both stores, which points them back at the system's folders.
    ~ScratchStores() {
        CLocalData::get()->setBaseFolders(nullptr);
        CGlobalData::get()->setBaseFolders(nullptr);
    }
    const ScratchFolder &folder() const { return m_folder; }

private:
    // As a member, the folder is built before the constructor body reads its text and is removed
    // only after the destructor has reset the stores.
    ScratchFolder m_folder;
};

// With no item stored, readUIScale gives 1.0. The scale starts at 0 here, so a 1.0 can only come
// from readUIScale.
TEST(ApplicationUIScale, TheProductSettingIsReadFromTheProductStore) {
    ScratchStores stores;
    double scale = 0;
    readUIScale(scale);
    EXPECT_DOUBLE_EQ(scale, 1.0); // no such item

    CLocalData::get()->writeString("ui-scale", "1,25", nullptr);
    // The product store files its items under the maker's folder, then "Audio Plug-Ins", then the
    // product's folder.
    EXPECT_TRUE(std::filesystem::exists(stores.folder() / "Tarnwell" / "Audio Plug-Ins" / "Emberline" / "ui-scale"));
    readUIScale(scale);
    EXPECT_DOUBLE_EQ(scale, 1.25);

    // "-1" is stored but refused, and the result is 1.0 rather than the 1.25 read before.
    // readUIScale replaces its output and does not keep the earlier value.
    CLocalData::get()->writeString("ui-scale", "-1", nullptr);
    readUIScale(scale);
    EXPECT_DOUBLE_EQ(scale, 1.0);
}

TEST(ApplicationStartUp, AProcessorWithoutSSE2IsRefused) {
    EXPECT_EQ(checkProcessor(true), nullptr);
    // A refusal is a chain of two entries: the message, then a location entry that starts with the
    // source path and "( " and ends with " )".
    std::vector<std::string> entries = errorEntries(checkProcessor(false));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], "SSE2 instruction set is required, but is not available on this computer.");
    EXPECT_EQ(entries[1].rfind("Sources/Core/Application( ", 0), 0u);
    EXPECT_EQ(entries[1].substr(entries[1].size() - 2), " )");
}

// The fixture supplies the shared root, named shared below, which roots made by initRootObject
// stand on.
class CApplicationRoots : public ObjectTree {};

TEST_F(CApplicationRoots, RootsGetNotificationServersWithConsecutiveIds) {
    CApplication app;
    CObject *first = nullptr, *second = nullptr;
    ASSERT_EQ(errorMessage(app.initRootObject(&first, "")), "");
    ASSERT_EQ(errorMessage(app.initRootObject(&second, "")), "");
    ASSERT_NE(first->getNotifyServer(), nullptr);
    ASSERT_NE(second->getNotifyServer(), nullptr);
    // Each root gets its own notification server. Ids are handed out one after another, so the
    // second root's id is the first's plus one.
    EXPECT_EQ(second->getNotifyId(), first->getNotifyId() + 1);
    // A new root has listener id 0, is its own root, and has its children initialised.
    EXPECT_EQ(first->getListenerId(), 0);
    EXPECT_EQ(first->getRoot(), first);
    EXPECT_EQ(first->getState(), CObject::kChildrenInitialised);
    releaseObject(first);
    releaseObject(second);
}

TEST_F(CApplicationRoots, ARootWhoseDescriptionFailsIsReleased) {
    CApplication app;
    // made starts as a non-null sentinel, the application's address, so the test can see that a
    // failing initRootObject never writes its out parameter.
    CObject *made = reinterpret_cast<CObject *>(&app); // must stay untouched
    std::vector<std::string> entries = errorEntries(app.initRootObject(&made, "NoSuchDescription.xml"));
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().rfind("Sources/Core/CApplication( ", 0), 0u);
    EXPECT_EQ(made, reinterpret_cast<CObject *>(&app));
}

TEST_F(CApplicationRoots, NoMemoryForTheRootOrItsServerIsAnError) {
    struct Case {
        const char *what;
        uint64_t size;
    };
    // The case sizes match a CObject and a CNotifyServer. PoolRefusal turns down one request of
    // that size, and either refusal must give the same out-of-memory error.
    for (const Case &c : {Case{"the root", sizeof(CObject)}, Case{"its notification server", sizeof(CNotifyServer)}}) {
        CApplication app;
        CObject *made = reinterpret_cast<CObject *>(&app); // must stay untouched
        std::vector<std::string> entries;
        {
            // The refusal is scoped so that it ends before the entries are checked.
            PoolRefusal refusal(c.size);
            entries = errorEntries(app.initRootObject(&made, ""));
            EXPECT_EQ(refusal.refused(), 1) << c.what;
        }
        ASSERT_EQ(entries.size(), 2u) << c.what;
        EXPECT_EQ(entries[0], "Out of memory for a root object.") << c.what;
        EXPECT_EQ(entries[1].rfind("Sources/Core/CApplication( ", 0), 0u) << c.what;
        EXPECT_EQ(made, reinterpret_cast<CObject *>(&app)) << c.what;
    }
}

TEST_F(CApplicationRoots, ASecondSharedObjectIsRefused) {
    // The fixture has already made the shared root, so a second one is refused and the root
    // pointer stays the fixture's.
    EXPECT_EQ(errorMessage(CApplication::initSharedObject("")), "Shared object already exists.");
    EXPECT_EQ(CObject::getSharedRoot(), shared);
}

// Without the fixture no shared root exists, so initRootObject fails and made stays null.
TEST(CApplicationWithoutSharedObject, RootsNeedTheSharedObject) {
    ASSERT_EQ(CObject::getSharedRoot(), nullptr);
    CApplication app;
    CObject *made = nullptr;
    std::vector<std::string> entries = errorEntries(app.initRootObject(&made, ""));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], "No shared object created.");
    EXPECT_EQ(entries[1].rfind("Sources/Core/CApplication( ", 0), 0u);
    EXPECT_EQ(made, nullptr);
}

#if GTEST_HAS_DEATH_TEST

// Runs a start-up scenario in a child process; the child reports its first failed check on standard error
// and exits with 0 only when every check held.
#define EXPECT_IN_CHILD(scenario)                                                                                      \
    do {                                                                                                               \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                                                \
        EXPECT_EXIT(                                                                                                   \
            {                                                                                                          \
                std::string failure = scenario();                                                                      \
                std::fprintf(stderr, "%s\n", failure.empty() ? "scenario held" : failure.c_str());                     \
                std::fflush(stderr);                                                                                   \
                std::_Exit(failure.empty() ? 0 : 1);                                                                   \
            },                                                                                                         \
            ::testing::ExitedWithCode(0), "scenario held");                                                            \
    } while (0)

// On a failed condition, returns from the enclosing scenario with a message that names the source
// line. Scenarios therefore return std::string, and "" means every check held, which
// EXPECT_IN_CHILD turns into exit code 0.
#define CHECK_THAT(condition, what)                                                                                    \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::ostringstream out;                                                                                    \
            out << "line " << __LINE__ << ": " << what;                                                                \
            return out.str();                                                                                          \
        }                                                                                                              \
    } while (0)

// The debug log of the child, and the floating-point word while start-up writes its first line.
struct StartUpLog {
    std::vector<std::string> lines;
    // Holds the floating-point control word as it was when "Initializing application..." arrived,
    // that is, while start-up was running.
    uint32_t wordAtStart = 0;

    // The hook gets this object as its context, so the log must outlive the start-up it records.
    // The destructor unhooks it.
    StartUpLog() { setDebugLogHook(&collect, this); }
    ~StartUpLog() { setDebugLogHook(nullptr, nullptr); }

    bool has(const std::string &line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

    // Runs for each debug log line. The control word is sampled only on the start-up line, and
    // later lines leave wordAtStart alone.
    static void collect(void *context, const CString &line) {
        auto *log = static_cast<StartUpLog *>(context);
        log->lines.push_back(str(line));
        if (log->lines.back() == "Initializing application...")
            log->wordAtStart = platform::floatControlWord();
    }
};

// Widens the name first, because window classes are looked up by their wide name.
bool classRegistered(const char *name) {
    CString wide(name);
    wide.widen();
    return platform::windowClassExists(wide.text16(), nullptr);
}

// Counts the records in every compiled table. A table ends at a null creator and the list of
// tables at a null pointer. Start-up must register exactly this many classes.
int32_t compiledRecordCount() {
    int32_t count = 0;
    for (const CRegistryRecord *const *table = CClassRegistry::compiledTables(); *table != nullptr; ++table)
        for (const CRegistryRecord *record = *table; record->creator != nullptr; ++record)
            ++count;
    return count;
}

// Counts distinct names in the embedded resource table, which ends at a null blob. A name that
// repeats counts once, and the reader's index is compared with this count.
int32_t embeddedNameCount() {
    std::set<std::string> names;
    for (const CEmbeddedResource *record = tarnEmbeddedResources; record->blob != nullptr; ++record)
        names.insert(record->name);
    return static_cast<int32_t>(names.size());
}

// Works in a scratch folder: the stores are based there and "SharedData.xml" is read from there.
void enterScratch(const ScratchFolder &scratch, const TestElement *sharedDescription) {
    // Both stores are based in the scratch folder, and the current directory moves there, so a
    // relative "SharedData.xml" is looked up in scratch.
    CAppDataBaseFolders folders;
    folders.user = CString(scratch.text().c_str());
    CLocalData::get()->setBaseFolders(&folders);
    CGlobalData::get()->setBaseFolders(&folders);
    std::filesystem::current_path(scratch.path());
    if (sharedDescription != nullptr) {
        // The description is compiled to bytes and written in binary mode, so the file holds
        // exactly those bytes.
        std::vector<uint8_t> bytes = compileDescription(*sharedDescription);
        std::ofstream(scratch / "SharedData.xml", std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

// Runs only in a child process, because start-up happens once per process. It changes the current
// directory and process-wide state.
std::string loadAndUnload() {
    ScratchFolder scratch;
    // No description in the folder: start-up loads the embedded one.
    enterScratch(scratch, nullptr);
    // Stored before start-up, so start-up reads this value from the product store and sets uiScale
    // to 1.5.
    CLocalData::get()->writeString("ui-scale", "1,5", nullptr);
    StartUpLog log;
    // Selects round-down beforehand, so the test can tell that start-up runs under the standard
    // word and then restores the caller's word.
    platform::setFloatControlWord(platform::floatRoundDown, platform::floatRoundingMask);
    const uint32_t callersWord = platform::floatControlWord();

    CHECK_THAT(processAttach(nullptr), "start-up failed");

    CHECK_THAT(platform::floatControlWord() == callersWord, "the caller's floating-point word was not restored");
    // Only the bits under floatStandardMask are compared with the standard word.
    CHECK_THAT((log.wordAtStart & platform::floatStandardMask) == platform::floatStandardWord,
               "start-up ran under word " << std::hex << log.wordAtStart);
    CHECK_THAT(!modulePath.isEmpty() && !moduleFolder.isEmpty(), "no module path");
    // Start-up must have moved the FFT kit off automatic to a concrete code path.
    CHECK_THAT(CFFTKit::codePath() != CFFTKit::ECodePath::automatic, "the FFT kit chose no code path");
    CHECK_THAT(uiScale == 1.5, "ui scale " << uiScale);
    for (const char *name : {"Tarnwell Emberline vst Timer", "Tarnwell Emberline UIWindow", "Tarnwell Emberline Bridge",
                             "Tarnwell Emberline vst FileDialog"})
        CHECK_THAT(classRegistered(name), "window class '" << name << "' missing");
    CHECK_THAT(application != nullptr, "no application object");
    CClassRegistry &registry = CClassRegistry::global();
    // Every compiled record is registered once: the global registry holds exactly as many classes
    // as the tables have records.
    CHECK_THAT(registry.classCount() == compiledRecordCount(),
               registry.classCount() << " class records for " << compiledRecordCount() << " types");
    for (const char *type : {"core:object", "core:timer", "ui:ui-event-bridge"})
        CHECK_THAT(registry.findCreator(type) != nullptr, "type '" << type << "' not registered");
    CHECK_THAT(CResourceReader::indexCount() == embeddedNameCount(),
               "resource index of " << CResourceReader::indexCount());
    CObject *shared = CObject::getSharedRoot();
    CHECK_THAT(shared != nullptr, "no shared root");
    // The shared tree has no notification server, unlike the roots that initRootObject makes.
    CHECK_THAT(shared->getNotifyServer() == nullptr, "the shared tree has a notification server");
    CObject *project = shared->findObject("project");
    CHECK_THAT(project != nullptr, "the shared description was not loaded");
    CHECK_THAT(str(project->getAttrString("app-name")) == "Emberline", "project attributes missing");
    // No SharedData.xml was written, so this plugin-code shows that the embedded description of
    // the product was loaded.
    CHECK_THAT(str(project->getAttrString("plugin-code")) == "818w", "not the product's shared description");
    CHECK_THAT(shared->findObject("audio.modMain") != nullptr, "the engine's definitions are missing");
    CHECK_THAT(shared->getState() == CObject::kLoaded, "shared root in state " << shared->getState());
    // Start-up logs exactly one line.
    CHECK_THAT(log.lines.size() == 1 && log.lines[0] == "Initializing application...",
               "start-up logged " << log.lines.size() << " lines");

    // A plug-in instance's root stands on the shared tree.
    CObject *instance = nullptr;
    CError *error = application->initRootObject(&instance, "");
    CHECK_THAT(error == nullptr, "initRootObject: " << errorMessage(error));
    // A "shared::" path is resolved against the shared root and reaches the same object that the
    // shared root finds directly.
    CHECK_THAT(instance->findObject("shared::project") == project, "shared:: paths do not reach the shared root");
    releaseObject(instance);

    processDetach();
    CHECK_THAT(!log.lines.empty() && log.lines.back() == "Finalizing application...", "unload was not logged");
    CHECK_THAT(application == nullptr, "the application object survived");
    CHECK_THAT(moduleHandle == nullptr, "the module handle survived");
    // Unloading finalises the application but leaves the shared root pointer as it was.
    CHECK_THAT(CObject::getSharedRoot() == shared, "finalising released the shared tree");
    return "";
}

TEST(ApplicationStartUp, LoadingRunsStartUpAndUnloadingFinalises) { EXPECT_IN_CHILD(loadAndUnload); }

std::string duplicateType() {
    ScratchFolder scratch;
    enterScratch(scratch, nullptr);
    StartUpLog log;
    // Another part of the library took the name first.
    CHECK_THAT(CClassRegistry::global().registerCreator("core:timer", CObject::create, new CObjectClass()) == nullptr,
               "could not register the first creator");
    // The failed start-up must report the duplicate first, leave no application object, and still
    // log its finalisation.
    std::vector<std::string> entries = errorEntries(AppInit());
    CHECK_THAT(!entries.empty(), "start-up succeeded");
    CHECK_THAT(entries[0] == "Creator for 'core:timer' has already been registered.", "error: " << entries[0]);
    CHECK_THAT(application == nullptr, "an application object was left");
    CHECK_THAT(log.has("Finalizing application..."), "the application was not finalised");
    return "";
}

TEST(ApplicationStartUp, ADuplicateRegistryTypeFailsStartUp) { EXPECT_IN_CHILD(duplicateType); }

// The embedded description always exists; a description that cannot be found fails with the application's
// location, and the shared root it made stays (empty).
TEST(CApplicationWithoutSharedObject, ASharedDescriptionThatCannotBeLoadedFailsWithItsLocation) {
    ASSERT_EQ(CObject::getSharedRoot(), nullptr);
    ensureRegistry();
    // A description that cannot be found fails with an error whose last entry points into
    // CApplication.
    std::vector<std::string> entries = errorEntries(CApplication::initSharedObject("NoSuchDescription.xml"));
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().rfind("Sources/Core/CApplication( ", 0), 0u);
    // The shared root made before the load failed stays installed, empty.
    CObject *shared = CObject::getSharedRoot();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->getChildren().count(), 0);
    // The root is detached before it is released, so no shared root is left set when the test
    // ends.
    CObject::setSharedRoot(nullptr);
    releaseObject(shared);
}

#endif

} // namespace
} // namespace tarn::test
