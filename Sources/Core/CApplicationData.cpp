/*
 * Implements the settings store and builds the two process-wide stores at load. Folder lookup is
 * lazy and shared by three flags: a read only looks the folders up, while the first write also
 * creates the user folder, and a failure at either step is remembered until setBaseFolders resets
 * it. Reads walk the sources through readSources and cache what they accept under the item's id
 * from itemId, which is also the key that getKey gives the bridges. Each public member takes
 * m_storeLock, and write calls notify only after leaving its locked block.
 */
#include "Core/CApplicationData.h"

#include "Core/CError.h"
#include "Core/CFileReader.h"
#include "Core/CFileWriter.h"
#include "Core/CGlobalData.h"
#include "Core/CLocalData.h"
#include "Core/CMemoryReader.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/CResourceReader.h"
#include "Core/CSystem.h"
#include "Platform/File.h"
#include "Platform/Folders.h"

#include <cstdlib>
#include <string>

namespace tarn {

namespace {

const char kUnit[] = "Sources/Core/CApplicationData";

// A folder text of the system's as the stores keep it: "/" separators.
CString folderText(const std::u16string &units) {
    CString text(units.c_str());
    text.replaceChar('\\', '/');
    return text;
}

CString folderText(const CString &given) {
    CString text(given);
    text.replaceChar('\\', '/');
    return text;
}

void closeLogged(CFileReader &reader) { logAndRelease(reader.close()); }

// The process-wide stores come after the bridge registry (priority 102), whose sources they are.
struct StoresSetUp {
    StoresSetUp() { CApplicationData::createStores(); }
};
__attribute__((init_priority(103))) StoresSetUp g_storesSetUp;

} // namespace

CApplicationData::CApplicationData(const CString &storeFolder, const CString &moduleSubFolder,
                                   const CString &resourcePrefix)
    : m_storeFolder(storeFolder), m_moduleSubFolder(moduleSubFolder), m_resourcePrefix(resourcePrefix),
      m_foldersLookedUp(false), m_creationTried(false), m_creationSucceeded(false), m_hasBaseFolders(false),
      m_storeLock(CCriticalSection::kDefaultSpinCount), m_lastItemId(0) {}

CApplicationData::~CApplicationData() = default;

// The null check on the global instance makes repeated calls do nothing. The static flag registers
// the atexit teardown once only, so a rebuild after destroyStores is not torn down a second time.
void CApplicationData::createStores() {
    if (CGlobalData::s_instance != nullptr)
        return;
    CGlobalData::s_instance = new CGlobalData;
    CLocalData::s_instance = new CLocalData;
    static bool teardownRegistered = false;
    if (!teardownRegistered) {
        teardownRegistered = true;
        std::atexit(destroyStores);
    }
}

// Both instance pointers are cleared before either store is deleted, so code that runs during the
// deletions finds no store rather than one that is half destroyed.
void CApplicationData::destroyStores() {
    CLocalData *local = CLocalData::s_instance;
    CGlobalData *global = CGlobalData::s_instance;
    CLocalData::s_instance = nullptr;
    CGlobalData::s_instance = nullptr;
    delete local;
    delete global;
}

// The store folder is appended after a "/", so a user folder of "C:\Data" and a store folder of
// "Tarn/" give "C:/Data/Tarn/". The base folders' module entry plays no part here; readSources
// uses it.
bool CApplicationData::findFolders() {
    CString user, common;
    bool hasCommon;
    if (m_hasBaseFolders) {
        if (m_baseFolders.user.isEmpty())
            return false;
        user = folderText(m_baseFolders.user);
        hasCommon = !m_baseFolders.common.isEmpty();
        if (hasCommon)
            common = folderText(m_baseFolders.common);
    } else {
        std::u16string units;
        if (!platform::userAppDataFolder(units))
            return false;
        user = folderText(units);
        hasCommon = platform::commonAppDataFolder(units);
        if (hasCommon)
            common = folderText(units);
    }
    m_userFolder = user;
    m_userFolder.append("/");
    m_userFolder.append(m_storeFolder);
    if (hasCommon) {
        m_commonFolder = common;
        m_commonFolder.append("/");
        m_commonFolder.append(m_storeFolder);
    }
    return true;
}

void CApplicationData::lookUpFolders() {
    if (m_foldersLookedUp)
        return;
    m_foldersLookedUp = true;
    // A failed lookup also counts as a failed creation. write then skips both of its branches and
    // returns, so writes stay ignored and isUsable stays false until setBaseFolders.
    if (!findFolders()) {
        m_creationTried = true;
        m_creationSucceeded = false;
    }
}

// Ids are 1, 2, 3, ... in order of first use, and a name keeps its id for the life of the store.
// setBaseFolders clears the cache but not m_itemIds, so keys already given to bridges stay valid.
int32_t CApplicationData::itemId(const CString &name) {
    bool inserted = false;
    CTreeMap<CString, int32_t>::Node *node = m_itemIds.findOrInsert(name, &inserted);
    if (inserted)
        node->value = ++m_lastItemId;
    return node->value;
}

int64_t CApplicationData::getKey(const void *subject) {
    // A null subject is looked up as the empty name, which gets an id of its own like any other
    // name.
    const CString &name = subject != nullptr ? *static_cast<const CString *>(subject) : emptyString;
    CCriticalSectionLock hold(m_storeLock);
    return itemId(name);
}

bool CApplicationData::readFrom(CInputStream &source, CMemoryBlock &out, uint32_t type) {
    CError *error = source.readCompressedData(out, type);
    if (error == nullptr)
        return true;
    delete error; // a damaged or wrongly typed block is not logged: the read yields no block
    return false;
}

template <typename Take>
bool CApplicationData::readSources(const CString &name, Take take) {
    // The folders are tried where they are known, even when the user folder cannot be written: the library's
    // folder and the embedded default always are.
    const CString *folders[] = {&m_userFolder, &m_commonFolder};
    // A source that opens but is refused by take is closed and passed over for the next one. The
    // reader is closed before its result is acted on, and close errors are logged.
    for (const CString *folder : folders) {
        if (folder->isEmpty())
            continue;
        CFileReader reader;
        const CString path = *folder + name;
        CError *error = reader.open(path, 0);
        if (error != nullptr) {
            delete error; // a missing file is the usual case, not a fault: not logged
            continue;
        }
        const bool taken = take(reader, path);
        closeLogged(reader);
        if (taken)
            return true;
    }
    // The module folder goes through folderText as well, and the sub-folder and the name are
    // appended to it as given.
    const CString &module = m_hasBaseFolders ? m_baseFolders.module : moduleFolder;
    if (!module.isEmpty()) {
        CFileReader reader;
        CString path = folderText(module);
        path.append(m_moduleSubFolder);
        path.append(name);
        CError *error = reader.open(path, 0);
        if (error == nullptr) {
            const bool taken = take(reader, path);
            closeLogged(reader);
            if (taken)
                return true;
        } else {
            delete error; // a missing file is the usual case, not a fault: not logged
        }
    }
    // Only the embedded table: a file of that name in the current folder is no default of ours.
    const CString resource = m_resourcePrefix + name;
    // The embedded default is the last source tried. A memory reader has no close, and take's
    // answer is the whole result.
    if (const CResourceEntry *entry = CResourceReader::findResource(resource)) {
        CMemoryReader reader(entry->data, entry->size);
        return take(reader, resource);
    }
    return false;
}

void CApplicationData::read(const CString &name, CMemoryBlock &out, uint32_t type, bool force) {
    CCriticalSectionLock hold(m_storeLock);
    lookUpFolders();
    int32_t id = itemId(name);
    CTreeMap<int32_t, CachedItem>::Node *cached = m_cache.find(id);
    // A cached item answers without touching the disk. A cached block of another type gives an
    // empty block and not a file read.
    if (cached != nullptr && !force) {
        if (cached->value.type == type)
            out = cached->value.data;
        else
            out.clear();
        return;
    }

    // The first source that opens is the only one read.
    bool ok = false;
    // The lambda returns true for whatever it is offered, so only the first source that opens is
    // read. ok records whether that source gave an intact block of the right type.
    readSources(name, [&](CInputStream &source, const CString &) {
        ok = readFrom(source, out, type);
        return true;
    });
    if (ok) {
        // Only a good read reaches the cache, so a damaged source never replaces a cached block.
        CachedItem &item = m_cache.findOrInsert(id)->value;
        item.type = type;
        item.data = out;
        return;
    }
    // Say a force read asks for "adat", nothing readable is found, and the cache holds a "dstr"
    // block. The cached "dstr" data is handed back anyway, since the type is not checked on this
    // path.
    if (force && cached != nullptr)
        out = cached->value.data;
    else
        out.clear();
}

CString CApplicationData::temporaryPath(const CString &itemPath) { return CFileWriter::temporaryPath(itemPath); }

bool CApplicationData::writeFile(const CString &name, const CMemoryBlock &data, uint32_t type) {
    // The item's own file is never opened for writing, so a failure at any point leaves the former file
    // untouched.
    CError *error = CFileWriter::replaceWithCompressedData(m_userFolder + name, data, type);
    // The error is the only sign of failure; the caller learns of it from the false result.
    if (error == nullptr)
        return true;
    delete error; // not logged: an unwritable folder is the user's choice; the write does not notify
    return false;
}

void CApplicationData::readChecked(const CString &name, CMemoryBlock &out, uint32_t type, CItemCheck check,
                                   void *context) {
    CCriticalSectionLock hold(m_storeLock);
    lookUpFolders();
    int32_t id = itemId(name);

    // Whatever a source holds must read as its block and pass the check; a source that fails is logged and
    // the next one read.
    auto accept = [&](CInputStream &source, const CString &where) {
        CError *error = source.readCompressedData(out, type);
        if (error == nullptr && check != nullptr)
            error = check(out, context);
        if (error == nullptr)
            return true;
        error = addError(error, kUnit, __LINE__, emptyString,
                         "@tarnstr_CApplicationData_readChecked_Damaged Settings item '%1' from '%2' is damaged; "
                         "the next source is read.",
                         name, where);
        logAndRelease(error);
        // out is emptied so that the next source, or the final result, does not start from a
        // rejected block.
        out.clear();
        return false;
    };

    CTreeMap<int32_t, CachedItem>::Node *cached = m_cache.find(id);
    // A cached item is used only if its type matches and it passes the check. If the check fails,
    // the failure is logged and the sources are read as though nothing were cached.
    if (cached != nullptr && cached->value.type == type) {
        if (check == nullptr) {
            out = cached->value.data;
            return;
        }
        CError *error = check(cached->value.data, context);
        if (error == nullptr) {
            out = cached->value.data;
            return;
        }
        logAndRelease(error);
    }

    // When no source passes, the cache is left as it was, so a rejected cached block stays cached.
    if (!readSources(name, accept)) {
        out.clear();
        return;
    }
    // The accepted block replaces the cached one, whatever the cache held.
    CachedItem &item = m_cache.findOrInsert(id)->value;
    item.type = type;
    item.data = out;
}

void CApplicationData::write(const CString &name, const CMemoryBlock &data, const void *writer, uint32_t type) {
    int32_t id;
    {
        CCriticalSectionLock hold(m_storeLock);
        // There are three cases. On first use, the folders are looked up and the user folder is
        // created. If a read already looked them up, only the creation is tried. Otherwise the
        // remembered result of the earlier attempt decides.
        if (!m_foldersLookedUp) {
            m_foldersLookedUp = true;
            m_creationTried = true;
            m_creationSucceeded = findFolders() && CSystem::createDirectories(m_userFolder);
        } else if (!m_creationTried) {
            m_creationTried = true;
            m_creationSucceeded = CSystem::createDirectories(m_userFolder);
        }
        if (!m_creationSucceeded)
            return;
        id = itemId(name);
        // The cache takes the new data before the file is written, so later reads of this item
        // return it even when writeFile below fails.
        CachedItem &item = m_cache.findOrInsert(id)->value;
        item.type = type;
        item.data = data;
        if (!writeFile(name, data, type))
            return;
    }
    // The id in the record matches what getKey returns for this name, so the bridges subscribed to
    // the item receive it.
    CBridgeNotification record{writer, id};
    notify(&record);
}

CString CApplicationData::readString(const CString &name, const CString &defaultText) {
    CMemoryBlock block;
    read(name, block, kTypeText, false);
    // A missing item and a stored empty block both give the default. So does a cached block of
    // another type, because read returns it empty.
    if (block.isEmpty())
        return defaultText;
    CString text;
    CMemoryReader reader(block.data(), block.size());
    // A damaged text is logged and the part read so far is returned.
    logAndRelease(reader.readString(text));
    return text;
}

void CApplicationData::writeString(const CString &name, const CString &text, const void *writer) {
    CMemoryWriteBuffer buffer;
    logAndRelease(buffer.writeString(text));
    CMemoryBlock contents;
    buffer.getContents(contents, false);
    write(name, contents, writer, kTypeText);
}

void CApplicationData::setBaseFolders(const CAppDataBaseFolders *folders) {
    CCriticalSectionLock hold(m_storeLock);
    m_hasBaseFolders = folders != nullptr;
    // Every folder and creation flag is reset, so the next read looks the folders up again and the
    // next write tries creation again. The cache is dropped because it was filled from the former
    // folders.
    m_baseFolders = folders != nullptr ? *folders : CAppDataBaseFolders();
    m_foldersLookedUp = false;
    m_creationTried = false;
    m_creationSucceeded = false;
    m_userFolder = CString();
    m_commonFolder = CString();
    m_cache.clear();
}

CString CApplicationData::getUserFolder() {
    CCriticalSectionLock hold(m_storeLock);
    return m_userFolder;
}

CString CApplicationData::getCommonFolder() {
    CCriticalSectionLock hold(m_storeLock);
    return m_commonFolder;
}

bool CApplicationData::isUsable() {
    CCriticalSectionLock hold(m_storeLock);
    // A store that has not tried creation yet reports usable, even before its folders are looked
    // up.
    return !m_creationTried || m_creationSucceeded;
}

} // namespace tarn
