#pragma once
// Where the settings stores read and write while a command opens editor windows: the folder the caller names
// (--settings DIR, in the place of the user's application-data folder), else a scratch folder of the
// command's own, so that opening, moving and clicking windows never reads or changes the user's real settings
// (stored window positions, colour scheme, UI scale...). The scratch folder lies under the system's temporary
// folder, is made only when something is stored, and is removed with everything in it when the command ends.
// Either way the stores read nothing else but the defaults the library embeds.
#include <filesystem>

namespace ember {

class SettingsFolder {
public:
    // given: the caller's folder, or null for a scratch folder. Points both process-wide stores at it.
    explicit SettingsFolder(const char *given);
    // Points the stores at the system's folders again and removes the scratch folder.
    ~SettingsFolder();
    SettingsFolder(const SettingsFolder &) = delete;
    SettingsFolder &operator=(const SettingsFolder &) = delete;

private:
    std::filesystem::path m_scratch;
};

} // namespace ember
