#include "SettingsFolder.h"
#include "ToolText.h"

#include "Core/CApplicationData.h"
#include "Core/CGlobalData.h"
#include "Core/CLocalData.h"

#include <random>
#include <string>
#include <system_error>

namespace ember {

using namespace tarn;

SettingsFolder::SettingsFolder(const char *given) {
    CAppDataBaseFolders folders;
    if (given != nullptr) {
        folders.user = fromUtf8(given);
    } else {
        // A name nobody holds yet; the stores make the folder at their first write. Without a temporary folder
        // the user folder stays empty: the stores then ignore writes.
        std::error_code error;
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (!error) {
            std::random_device random;
            do
                m_scratch = base / ("ember-settings-" + std::to_string(random()));
            while (std::filesystem::exists(m_scratch, error));
            folders.user = fromUtf8(m_scratch.string());
        }
    }
    CGlobalData::get()->setBaseFolders(&folders);
    CLocalData::get()->setBaseFolders(&folders);
}

SettingsFolder::~SettingsFolder() {
    CGlobalData::get()->setBaseFolders(nullptr);
    CLocalData::get()->setBaseFolders(nullptr);
    if (!m_scratch.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_scratch, ignored);
    }
}

} // namespace ember
