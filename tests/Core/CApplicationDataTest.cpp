/*
 * Tests a maker-wide store and a product-wide store that keep named, typed items as compressed
 * block files. Writes go to the user folder through a temporary file and notify the bridges
 * subscribed to that item's name. Reads fall back from the user folder to the common folder, then
 * the module folder, then a table of embedded blobs looked up by store-prefixed name. An
 * in-process cache answers reads that are not forced. StoreTest bases each store on its own
 * scratch folders and rebuilds the embedded index for each test, and TearDown clears the index
 * again.
 */
#include "Core/CApplicationData.h"
#include "Core/CBridge.h"
#include "Core/CFileReader.h"
#include "Core/CGlobalData.h"
#include "Core/CLocalData.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/CResourceReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Support/DebugLogCapture.h"
#include "Support/ScratchStores.h"
#include "Support/StreamTestSupport.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::fourCC;
using test::ScratchFolder;
using test::text;

// Paths below a base folder. The product's folder sits inside the maker's, which is why the
// maker's folder lists "Emberline".
constexpr const char *kMakerFolder = "Tarnwell/Audio Plug-Ins/";
constexpr const char *kProductFolder = "Tarnwell/Audio Plug-Ins/Emberline/";

// Copies the text's bytes into a block, so the tests can pass any bytes, embedded zeros included.
CMemoryBlock blockOf(const std::string &bytes) {
    CMemoryBlock block;
    block.assign(bytes.data(), static_cast<int32_t>(bytes.size()));
    return block;
}

std::string bytesOf(const CMemoryBlock &block) {
    return std::string(reinterpret_cast<const char *>(block.data()), static_cast<size_t>(block.size()));
}

// The bytes of a compressed block holding the data.
std::string compressed(const std::string &data, uint32_t type) {
    // Uses the same compressed-block writer that the stores use, so files made from this output
    // read as genuine items.
    CMemoryWriteBuffer buffer;
    CError *error = buffer.writeCompressedData(blockOf(data), type);
    EXPECT_EQ(error, nullptr);
    delete error;
    Bytes bytes = test::contents(buffer);
    return std::string(bytes.begin(), bytes.end());
}

std::string fileContents(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates the parent folders first, because the fallback folders do not exist in a fresh scratch
// folder.
void putFile(const fs::path &path, const std::string &bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Decodes an item file as a block of the type; empty optional-like pair on failure.
bool decodeFile(const fs::path &path, uint32_t type, std::string &data) {
    // Returns true only when the file opens and holds a block of the expected type. data is filled
    // even when the block read fails.
    CFileReader reader;
    CError *error = reader.open(test::folderString(path), 0);
    if (error == nullptr)
        error = [&] {
            CMemoryBlock block;
            CError *e = reader.readCompressedData(block, type);
            data = bytesOf(block);
            return e;
        }();
    bool ok = error == nullptr;
    delete error;
    return ok;
}

std::string readItem(CApplicationData &store, const char *name, uint32_t type, bool force = false) {
    CMemoryBlock out;
    out.assign("stale", 5); // the output's former contents never survive a read
    store.read(name, out, type, force);
    return bytesOf(out);
}

// Remembers every notification it hears.
class ItemBridge : public CBridge {
public:
    // Disconnects on destruction, so the store is never left holding a bridge that has gone.
    ~ItemBridge() override { disconnect(); }
    // payload is the writer pointer passed to write, and key is the id of the item this bridge
    // subscribed to.
    void onNotify(const CBridgeNotification *record) override {
        writers.push_back(record->payload);
        keys.push_back(record->key);
    }
    std::vector<const void *> writers;
    std::vector<int64_t> keys;
};

// A store of each kind pointed at a scratch folder, and an embedded table of defaults.
class StoreTest : public testing::Test {
protected:
    // The scratch base folders hold the user, common and module folders, the ones user(), common()
    // and module() build paths in.
    void SetUp() override {
        m_folders = test::scratchBaseFolders(m_scratch);
        m_global.setBaseFolders(&m_folders);
        m_local.setBaseFolders(&m_folders);
    }
    // The index points into this fixture's vectors, so it is cleared before they are destroyed.
    void TearDown() override { CResourceReader::clearIndex(); }

    // Embeds blobs under the names given (content: a whole compressed block, or any bytes).
    void embed(const std::vector<std::pair<std::string, std::string>> &resources) {
        m_names.clear();
        m_blobs.clear();
        m_table.clear();
        for (const auto &[name, content] : resources) {
            Bytes blob(4 + content.size());
            // Each blob is a 4-byte little-endian length followed by the content. For 12 bytes of
            // content the prefix is 0C 00 00 00.
            for (int i = 0; i < 4; ++i)
                blob[static_cast<size_t>(i)] = static_cast<uint8_t>(content.size() >> (8 * i));
            std::copy(content.begin(), content.end(), blob.begin() + 4);
            m_blobs.push_back(std::move(blob));
            m_names.push_back(name);
        }
        // Pointers are taken in a second pass, after both vectors have stopped growing. Growing
        // m_names can move short strings and invalidate c_str() pointers taken earlier. The table
        // ends with a null entry.
        for (size_t i = 0; i < m_blobs.size(); ++i)
            m_table.push_back({m_blobs[i].data(), m_names[i].c_str()});
        m_table.push_back({nullptr, nullptr});
        CResourceReader::buildIndex(m_table.data());
    }

    fs::path user(const char *store) const { return m_scratch / "user" / store; }
    fs::path common(const char *store) const { return m_scratch / "common" / store; }
    fs::path module() const { return m_scratch / "module"; }

    ScratchFolder m_scratch;
    CAppDataBaseFolders m_folders;
    CGlobalData m_global;
    CLocalData m_local;
    std::vector<std::string> m_names;
    std::vector<Bytes> m_blobs;
    std::vector<CEmbeddedResource> m_table;
};

TEST_F(StoreTest, ProcessWideStoresHaveTheirFoldersAndPrefixes) {
    ASSERT_NE(CGlobalData::get(), nullptr);
    ASSERT_NE(CLocalData::get(), nullptr);
    EXPECT_EQ(text(CGlobalData::get()->getStoreFolder()), kMakerFolder);
    EXPECT_EQ(text(CGlobalData::get()->getModuleSubFolder()), "");
    EXPECT_EQ(text(CGlobalData::get()->getResourcePrefix()), "AppDataGlobal_");
    EXPECT_EQ(text(CLocalData::get()->getStoreFolder()), kProductFolder);
    EXPECT_EQ(text(CLocalData::get()->getModuleSubFolder()), "Emberline/");
    EXPECT_EQ(text(CLocalData::get()->getResourcePrefix()), "AppDataLocal_");
    // The item types are four-character codes.
    EXPECT_EQ(CApplicationData::kTypeText, fourCC("dstr"));
    EXPECT_EQ(CApplicationData::kTypeData, fourCC("adat"));
    EXPECT_EQ(CApplicationData::kTypePreset, fourCC("aprs"));
    EXPECT_EQ(CApplicationData::kTypeList, fourCC("alst"));
}

TEST_F(StoreTest, AWrittenItemIsACompressedBlockOfItsTypeInTheStoresFolder) {
    struct Case {
        CApplicationData *store;
        const char *folder;
        const char *name;
        uint32_t type;
        std::string data;
    };
    // The text case stores a 4-byte length, 3, ahead of "1.5". The list case writes empty data and
    // still yields a well-formed block.
    const Case cases[] = {
        {&m_local, kProductFolder, "ui-scale", CApplicationData::kTypeText,
         "\x03\0\0\0"
         "1.5"},
        {&m_local, kProductFolder, "ccmap", CApplicationData::kTypeData, std::string(5000, '\x07')},
        {&m_global, kMakerFolder, "default-preset", CApplicationData::kTypePreset, "preset bytes"},
        {&m_local, kProductFolder, "shared-banks", CApplicationData::kTypeList, ""},
    };
    for (const Case &c : cases) {
        c.store->write(c.name, blockOf(c.data), nullptr, c.type);
        fs::path file = user(c.folder) / c.name;
        std::string bytes = fileContents(file);
        ASSERT_GE(bytes.size(), 12u) << c.name;
        uint32_t id = 0;
        // The first four bytes of the file, read as little-endian, are the item's type code.
        for (int i = 3; i >= 0; --i)
            id = id << 8 | static_cast<uint8_t>(bytes[static_cast<size_t>(i)]);
        EXPECT_EQ(id, c.type) << c.name;
        std::string decoded;
        EXPECT_TRUE(decodeFile(file, c.type, decoded)) << c.name;
        EXPECT_EQ(decoded, c.data) << c.name;
    }
    // The maker-wide folder holds only its own items; no temporary file stays behind.
    std::vector<std::string> makerFiles;
    // Listing the folders shows that each write left only its item, with no temporary file beside
    // it.
    for (const auto &entry : fs::directory_iterator(user(kMakerFolder)))
        makerFiles.push_back(entry.path().filename().string());
    std::sort(makerFiles.begin(), makerFiles.end());
    EXPECT_EQ(makerFiles, (std::vector<std::string>{"Emberline", "default-preset"}));
    std::vector<std::string> productFiles;
    for (const auto &entry : fs::directory_iterator(user(kProductFolder)))
        productFiles.push_back(entry.path().filename().string());
    std::sort(productFiles.begin(), productFiles.end());
    EXPECT_EQ(productFiles, (std::vector<std::string>{"ccmap", "shared-banks", "ui-scale"}));
}

TEST_F(StoreTest, ReadsFollowTheFallbackChain) {
    const uint32_t adat = CApplicationData::kTypeData;
    // Each step adds a source ahead of the previous ones; a forced read sees the first that opens.
    embed({{"AppDataLocal_item", compressed("embedded", adat)}, {"AppDataGlobal_item", compressed("maker", adat)}});
    EXPECT_EQ(readItem(m_local, "item", adat, true), "embedded");
    EXPECT_EQ(readItem(m_global, "item", adat, true), "maker");

    putFile(module() / "Emberline" / "item", compressed("module", adat));
    putFile(module() / "item", compressed("module, maker-wide", adat));
    EXPECT_EQ(readItem(m_local, "item", adat, true), "module");
    EXPECT_EQ(readItem(m_global, "item", adat, true), "module, maker-wide");

    putFile(common(kProductFolder) / "item", compressed("common", adat));
    EXPECT_EQ(readItem(m_local, "item", adat, true), "common");

    putFile(user(kProductFolder) / "item", compressed("user", adat));
    EXPECT_EQ(readItem(m_local, "item", adat, true), "user");

    // Once written, the user folder's file wins over the common one.
    m_local.write("item", blockOf("written"), nullptr, adat);
    // The common file is removed, so the answer can only come from the file the write replaced in
    // the user folder.
    fs::remove(common(kProductFolder) / "item");
    EXPECT_EQ(readItem(m_local, "item", adat, true), "written");
}

TEST_F(StoreTest, EmbeddedDefaultComesOnlyFromTheEmbeddedTable) {
    const uint32_t alst = CApplicationData::kTypeList;
    // A file named like the embedded default in the current folder is not a source.
    fs::path before = fs::current_path();
    fs::current_path(m_scratch.path());
    // A file carrying the embedded key's name, placed in the current folder, is ignored until the
    // same name enters the embedded table.
    putFile(m_scratch / "AppDataLocal_dedoz-presets", compressed("from the current folder", alst));
    EXPECT_EQ(readItem(m_local, "dedoz-presets", alst, true), "");
    embed({{"AppDataLocal_dedoz-presets", compressed("factory list", alst)}});
    EXPECT_EQ(readItem(m_local, "dedoz-presets", alst, true), "factory list");
    // Restores the current folder for later tests. The checks above are EXPECTs and do not return
    // early.
    fs::current_path(before);
}

TEST_F(StoreTest, MissingItemReadsEmptyAndTextDefaults) {
    EXPECT_EQ(readItem(m_local, "never-written", CApplicationData::kTypeText), "");
    EXPECT_EQ(text(m_local.readString("never-written", "Military")), "Military");
    m_local.writeString("ui-color-scheme", "Blue", nullptr);
    EXPECT_EQ(text(m_local.readString("ui-color-scheme", "Military")), "Blue");
    // A damaged text is logged and gives what could be read, not the default.
    m_local.write("broken", blockOf(std::string("\xFF\xFF\x00\x00", 4)), nullptr, CApplicationData::kTypeText);
    test::DebugLogCapture log;
    EXPECT_EQ(text(m_local.readString("broken", "default")), "");
    EXPECT_FALSE(log.lines().empty());
}

TEST_F(StoreTest, CacheAnswersUnforcedReads) {
    const uint32_t adat = CApplicationData::kTypeData;
    m_local.write("item", blockOf("first"), nullptr, adat);
    putFile(user(kProductFolder) / "item", compressed("changed by another process", adat));
    // The file changed on disk behind the store. An unforced read still returns the cached
    // "first", and a forced read refreshes the cache.
    EXPECT_EQ(readItem(m_local, "item", adat), "first");
    EXPECT_EQ(readItem(m_local, "item", adat, true), "changed by another process");
    EXPECT_EQ(readItem(m_local, "item", adat), "changed by another process");

    // Another type than the cached one reads empty and leaves the cache as it was.
    EXPECT_EQ(readItem(m_local, "item", CApplicationData::kTypeText), "");
    fs::remove(user(kProductFolder) / "item");
    EXPECT_EQ(readItem(m_local, "item", adat), "changed by another process");
    // With force and no source, the cached data stays the answer.
    EXPECT_EQ(readItem(m_local, "item", adat, true), "changed by another process");

    // A first read caches what it found.
    putFile(module() / "Emberline" / "other", compressed("module", adat));
    // A first unforced read, with nothing cached, goes to the sources and caches what it finds, so
    // removing the module file changes nothing afterwards.
    EXPECT_EQ(readItem(m_local, "other", adat), "module");
    fs::remove(module() / "Emberline" / "other");
    EXPECT_EQ(readItem(m_local, "other", adat), "module");
}

TEST_F(StoreTest, DamagedOrMistypedFileHidesLaterSources) {
    const uint32_t adat = CApplicationData::kTypeData;
    embed({{"AppDataLocal_item", compressed("embedded", adat)}});
    struct Case {
        const char *what;
        std::string bytes;
    };
    std::string truncated = compressed(std::string(3000, 'x'), adat);
    // Cutting the block in half leaves a type code that is valid but data that is short.
    truncated.resize(truncated.size() / 2);
    std::string badCheck = compressed("data", adat);
    // Flips the low bit of byte 4, the first byte after the type code.
    badCheck[4] ^= 1;
    const Case cases[] = {
        {"another type", compressed("text", CApplicationData::kTypeText)},
        {"truncated", truncated},
        {"size check", badCheck},
        {"empty file", ""},
        {"garbage", "not a block at all"},
    };
    // A user file that is damaged or of another type makes the read return empty. It does not fall
    // through to the embedded "embedded".
    for (const Case &c : cases) {
        putFile(user(kProductFolder) / "item", c.bytes);
        EXPECT_EQ(readItem(m_local, "item", adat, true), "") << c.what;
    }
}

TEST_F(StoreTest, SuccessfulWritesNotifyTheItemsSubscribers) {
    const uint32_t adat = CApplicationData::kTypeData;
    CString scheme("ui-color-scheme"), other("ui-scale");
    ItemBridge first, second, elsewhere, maker;
    first.connect(&m_local, &scheme);
    second.connect(&m_local, &scheme);
    elsewhere.connect(&m_local, &other);
    maker.connect(&m_global, &scheme);
    // Ids are per store, assigned at first use, subscribing included.
    EXPECT_EQ(first.getKey(), 1);
    EXPECT_EQ(elsewhere.getKey(), 2);
    EXPECT_EQ(maker.getKey(), 1);

    int writer = 0;
    m_local.write("ui-color-scheme", blockOf("Blue"), &writer, adat);
    ASSERT_EQ(first.writers.size(), 1u);
    EXPECT_EQ(first.writers[0], &writer);
    EXPECT_EQ(first.keys[0], 1);
    EXPECT_EQ(second.writers.size(), 1u);
    EXPECT_TRUE(elsewhere.writers.empty());
    EXPECT_TRUE(maker.writers.empty());

    // The same data again is written and notified again.
    m_local.write("ui-color-scheme", blockOf("Blue"), &writer, adat);
    EXPECT_EQ(first.writers.size(), 2u);

    // A write whose file cannot be replaced notifies nobody.
    fs::create_directories(user(kProductFolder) / "ui-scale" / "in-the-way");
    // A directory that holds an entry sits at the item's path, so the file cannot replace it and
    // no bridge hears of the write.
    m_local.write("ui-scale", blockOf("2"), &writer, adat);
    EXPECT_TRUE(elsewhere.writers.empty());
}

TEST_F(StoreTest, FailedWriteLeavesTheFormerFileIntact) {
    const uint32_t adat = CApplicationData::kTypeData;
    CString name("winpos-settings");
    ItemBridge bridge;
    bridge.connect(&m_local, &name);
    m_local.write(name, blockOf("10 20"), nullptr, adat);
    fs::path file = user(kProductFolder) / "winpos-settings";
    std::string former = fileContents(file);

    // The write cannot create its temporary file: the item keeps its bytes, nobody hears of it, and the
    // cache holds the new data for this process.
    CString temporary = CApplicationData::temporaryPath(m_local.getUserFolder() + name);
    fs::create_directories(fs::path(text(temporary)) / "blocked");
    m_local.write(name, blockOf("30 40"), nullptr, adat);
    EXPECT_EQ(fileContents(file), former);
    // The count stays at the one notification from the first write.
    EXPECT_EQ(bridge.writers.size(), 1u);
    // An unforced read returns the new data held in the cache. A forced read goes to disk and
    // finds the former bytes.
    EXPECT_EQ(readItem(m_local, "winpos-settings", adat), "30 40");
    EXPECT_EQ(readItem(m_local, "winpos-settings", adat, true), "10 20");
}

TEST_F(StoreTest, ReadersNeverSeeAHalfWrittenItem) {
    const uint32_t adat = CApplicationData::kTypeData;
    // Both payloads are 200000 bytes long but differ, so a file that mixes parts of the two fails
    // the comparison.
    const std::string one = std::string(200000, 'a'), two = std::string(150000, 'b') + std::string(50000, 'c');
    m_local.write("big", blockOf(one), nullptr, adat);
    fs::path file = user(kProductFolder) / "big";

    std::atomic<bool> done{false};
    std::atomic<int> damaged{0}, seen{0};
    std::thread reader([&] {
        while (!done) {
            std::string data;
            CFileReader probe;
            CError *error = probe.open(test::folderString(file), 0);
            if (error != nullptr) { // a swap may be in progress where files in use cannot be replaced
                delete error;
                continue;
            }
            CMemoryBlock block;
            error = probe.readCompressedData(block, adat);
            data = bytesOf(block);
            if (error != nullptr || (data != one && data != two))
                damaged++;
            delete error;
            seen++;
        }
    });
    // Writes at least 60 times and keeps going until the reader has finished 20 reads, so the
    // reads overlap the file swaps.
    for (int i = 0; i < 60 || seen < 20; ++i)
        m_local.write("big", blockOf(i % 2 ? one : two), nullptr, adat);
    done = true;
    reader.join();
    EXPECT_EQ(damaged, 0);
}

TEST_F(StoreTest, StoreWithoutUserFolderIgnoresWritesButReadsDefaults) {
    const uint32_t adat = CApplicationData::kTypeData;
    CAppDataBaseFolders none = m_folders;
    // An empty user folder turns writes off. Writes make no file or folder and notify nobody,
    // while the module and embedded sources still answer reads.
    none.user = CString();
    m_local.setBaseFolders(&none);
    embed({{"AppDataLocal_embedded-item", compressed("embedded", adat)}});
    putFile(module() / "Emberline" / "module-item", compressed("module", adat));

    CString name("module-item");
    ItemBridge bridge;
    bridge.connect(&m_local, &name);
    m_local.write("module-item", blockOf("new"), nullptr, adat);
    EXPECT_TRUE(bridge.writers.empty());
    EXPECT_FALSE(m_local.isUsable());
    EXPECT_FALSE(fs::exists(m_scratch / "user"));

    EXPECT_EQ(readItem(m_local, "module-item", adat), "module");
    EXPECT_EQ(readItem(m_local, "embedded-item", adat), "embedded");
    EXPECT_EQ(readItem(m_local, "nothing", adat), "");
}

TEST_F(StoreTest, StoreWhoseFolderCannotBeCreatedStillReadsDefaults) {
    const uint32_t adat = CApplicationData::kTypeData;
    // A file where the maker's folder should be.
    putFile(m_scratch / "user" / "Tarnwell", "in the way");
    embed({{"AppDataLocal_embedded-item", compressed("embedded", adat)}});
    putFile(module() / "Emberline" / "module-item", compressed("module", adat));
    putFile(common(kProductFolder) / "common-item", compressed("common", adat));

    m_local.write("module-item", blockOf("new"), nullptr, adat);
    EXPECT_FALSE(m_local.isUsable());
    EXPECT_EQ(readItem(m_local, "module-item", adat), "module");
    EXPECT_EQ(readItem(m_local, "embedded-item", adat), "embedded");
    EXPECT_EQ(readItem(m_local, "common-item", adat), "common");
    // It never becomes usable again in this process.
    fs::remove(m_scratch / "user" / "Tarnwell");
    m_local.write("module-item", blockOf("new"), nullptr, adat);
    EXPECT_FALSE(fs::exists(m_scratch / "user" / "Tarnwell"));
}

TEST_F(StoreTest, FoldersAreLookedUpOnceAndCreatedOnlyByAWrite) {
    // The user folder is empty until the first read looks it up. The lookup fills it in without
    // creating anything on disk, and only a write creates the folder.
    EXPECT_EQ(text(m_local.getUserFolder()), "");
    readItem(m_local, "anything", CApplicationData::kTypeText);
    std::string userFolder = text(m_local.getUserFolder());
    std::string expected = text(test::folderString(m_scratch / "user")) + "/" + kProductFolder;
    // Backslashes are turned into forward slashes, so the expected path has the form the store
    // reports.
    for (char &c : expected)
        if (c == '\\')
            c = '/';
    EXPECT_EQ(userFolder, expected);
    EXPECT_FALSE(fs::exists(m_scratch / "user"));
    m_local.writeString("anything", "x", nullptr);
    EXPECT_TRUE(fs::is_directory(user(kProductFolder)));
}

} // namespace
} // namespace tarn
