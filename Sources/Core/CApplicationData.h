#pragma once

#include "Core/CBridgeBase.h"
#include "Core/CMemoryBlock.h"
#include "Core/CString.h"
#include "Core/CTreeMap.h"
#include "Platform/CCriticalSection.h"

#include <cstdint>

namespace tarn {

class CError;
class CInputStream;

// The folders a settings store is based on, given in place of the system's: tests and tools point the stores
// at folders of their own so that nothing touches the user's real settings.
struct CAppDataBaseFolders {
    CString user;   // the current user's application-data folder; empty: the system has none
    CString common; // the all-users application-data folder; empty: the system has none
    CString module; // the library's own folder, "/" separators and a trailing "/"; empty: unknown
};

// A store of persisted settings items: one file per item, named like the item, in the store's folder under
// the current user's application-data folder, holding one compressed block whose identifier is the item's
// type code. Reads fall back, for an item without a file there, to the same folder under the all-users
// application-data folder, then to the library's folder, then to the default embedded in the library. Every
// item read or written is cached, and every successful write notifies the bridges subscribed to the item
// (subject: a pointer to the item's name; key: the item's id, 1, 2, 3, ... per store in order of first use).
//
// Writing replaces an item's file in one step, so an item file is never left half written. A store whose
// user folder cannot be found or created ignores writes and reads only the library's folder and the
// embedded default (and the all-users folder when it is known).
//
// Locks: the store's own lock serialises its reads, writes and key lookups, file work included; a write
// notifies after letting go of it. The two process-wide stores lock independently.
class CApplicationData : public CBridgeBase {
public:
    // Type codes: the compressed block's identifier as u32, first letter least significant.
    static constexpr uint32_t kTypeText = 0x72747364;   // "dstr": one string
    static constexpr uint32_t kTypeData = 0x74616461;   // "adat": raw data of the item's user
    static constexpr uint32_t kTypePreset = 0x73727061; // "aprs": one preset
    static constexpr uint32_t kTypeList = 0x74736c61;   // "alst": a list of presets

    // storeFolder: relative to an application-data folder, "/" separators and a trailing "/";
    // moduleSubFolder: relative to the library's folder, empty or ending in "/"; resourcePrefix: put before
    // an item's name to name its embedded default.
    CApplicationData(const CString &storeFolder, const CString &moduleSubFolder, const CString &resourcePrefix);
    ~CApplicationData() override;

    // The item's data into out, or out emptied: from the cache when the item was read or written before
    // (and force is false; a cached item of another type gives an empty block), else from the first source
    // that opens. A source whose block is damaged or of another type ends the search with nothing (with
    // force, the cached data, whatever its type).
    void read(const CString &name, CMemoryBlock &out, uint32_t type, bool force);
    // Checks the contents of an item as read from one source; an error names what is wrong with them.
    using CItemCheck = CError *(*)(const CMemoryBlock &data, void *context);
    // As read, for items whose contents may be damaged: the sources are tried in their order until one holds
    // an intact block whose contents pass the check (a cached item is checked as well). A source that fails
    // is logged and the next one read, so a damaged file of the user's falls back to the all-users file, the
    // library's folder and the embedded default. out is empty when no source passes.
    void readChecked(const CString &name, CMemoryBlock &out, uint32_t type, CItemCheck check, void *context);
    // Caches the data as the item and writes its file; after the file is in place, notifies the item's
    // subscribers with the record {writer, item id} on the calling thread. A write that fails notifies
    // nobody and leaves the former file as it was.
    void write(const CString &name, const CMemoryBlock &data, const void *writer, uint32_t type);
    // The text of a text item, or the default when the item is missing or empty. A damaged text is logged
    // and gives what could be read.
    CString readString(const CString &name, const CString &defaultText);
    // Writes one text as a text item.
    void writeString(const CString &name, const CString &text, const void *writer);

    // Subject: a pointer to an item's name (CString). The item's id, assigned when the name is new.
    int64_t getKey(const void *subject) override;

    // Looks up the user and all-users application-data folders (the given base folders when set) and puts
    // the store folder behind them. False, and nothing changed, when there is no user folder.
    bool findFolders();

    // Points the store at base folders of the caller's (null: the system's folders and the library's folder
    // again) and makes it forget its folders and its cache; item ids and subscriptions stay.
    void setBaseFolders(const CAppDataBaseFolders *folders);

    // The folders as looked up ("/" separators, trailing "/"; empty until looked up).
    CString getUserFolder();
    CString getCommonFolder();
    // False once looking up or creating the user folder has failed: writes are ignored then.
    bool isUsable();
    // The temporary file a write of the item at that path goes through before it takes the item's place.
    static CString temporaryPath(const CString &itemPath);

    const CString &getStoreFolder() const { return m_storeFolder; }
    const CString &getModuleSubFolder() const { return m_moduleSubFolder; }
    const CString &getResourcePrefix() const { return m_resourcePrefix; }

    // The process-wide stores: built when the library is loaded (after the bridge registry) and destroyed at
    // unload, the product store first. Both calls may be repeated; they do nothing then.
    static void createStores();
    static void destroyStores();

private:
    struct CachedItem {
        uint32_t type = 0;
        CMemoryBlock data;
    };

    // With the store's lock held.
    int32_t itemId(const CString &name);
    void lookUpFolders();
    bool readFrom(CInputStream &source, CMemoryBlock &out, uint32_t type);
    // Offers the item's sources that open, in their order (the user's and the all-users folder, the library's
    // folder, the embedded table), to take(source, where) until it returns true; true when one did.
    template <typename Take>
    bool readSources(const CString &name, Take take);
    bool writeFile(const CString &name, const CMemoryBlock &data, uint32_t type);

    CString m_storeFolder;
    CString m_moduleSubFolder;
    CString m_userFolder;
    CString m_commonFolder;
    CString m_resourcePrefix;
    bool m_foldersLookedUp;
    bool m_creationTried;
    bool m_creationSucceeded;
    bool m_hasBaseFolders;
    CAppDataBaseFolders m_baseFolders;
    CCriticalSection m_storeLock;
    int32_t m_lastItemId;
    CTreeMap<CString, int32_t> m_itemIds;
    CTreeMap<int32_t, CachedItem> m_cache;
};

} // namespace tarn
