#pragma once
// Points settings stores at a scratch folder for one test, so that nothing reads or writes the user's real
// settings: "user", "common" and "module" below it stand for the two application-data folders and the
// library's folder. The process-wide stores are put back on the system's folders when the test ends.
#include "Core/CApplicationData.h"
#include "Core/CGlobalData.h"
#include "Core/CLocalData.h"
#include "Support/ScratchFolder.h"

#include <filesystem>

namespace tarn::test {

inline CString folderString(const std::filesystem::path &path) { return CString(path.u16string().c_str()); }

inline CAppDataBaseFolders scratchBaseFolders(const ScratchFolder &scratch) {
    CAppDataBaseFolders folders;
    folders.user = folderString(scratch / "user");
    folders.common = folderString(scratch / "common");
    folders.module = folderString(scratch / "module");
    folders.module.append("/");
    return folders;
}

class ScratchStores {
public:
    ScratchStores() {
        CAppDataBaseFolders folders = scratchBaseFolders(m_scratch);
        CGlobalData::get()->setBaseFolders(&folders);
        CLocalData::get()->setBaseFolders(&folders);
    }
    ~ScratchStores() {
        CGlobalData::get()->setBaseFolders(nullptr);
        CLocalData::get()->setBaseFolders(nullptr);
    }
    ScratchStores(const ScratchStores &) = delete;
    ScratchStores &operator=(const ScratchStores &) = delete;

    const ScratchFolder &scratch() const { return m_scratch; }
    // The folder of a store below the scratch "user" folder.
    std::filesystem::path userFolder(const char *storeFolder) const { return m_scratch / "user" / storeFolder; }

private:
    ScratchFolder m_scratch;
};

} // namespace tarn::test
