#pragma once
// A fresh, empty folder under the system's temporary folder for one test, removed with everything in it when
// the test ends.
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace tarn::test {

class ScratchFolder {
public:
    ScratchFolder() {
        std::random_device random;
        std::filesystem::path base = std::filesystem::temp_directory_path();
        for (;;) {
            m_path = base / ("tarn-test-" + std::to_string(random()));
            std::error_code error;
            if (std::filesystem::create_directory(m_path, error))
                break;
            if (error)
                throw std::filesystem::filesystem_error("scratch folder", m_path, error);
        }
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    const std::filesystem::path &path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path &name) const { return m_path / name; }
    // The path of an entry as 16-bit text, the form the platform calls take.
    std::u16string text(const std::filesystem::path &name = {}) const {
        return (name.empty() ? m_path : m_path / name).u16string();
    }

private:
    std::filesystem::path m_path;
};

} // namespace tarn::test
