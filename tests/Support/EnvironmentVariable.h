#pragma once
// One environment variable of the test process, changed for one test and restored when the test ends (POSIX
// builds only: the Windows tests do not change their environment).
#ifndef _WIN32
#include <cstdlib>
#include <string>

namespace tarn::test {

class EnvironmentVariable {
public:
    explicit EnvironmentVariable(const char *name) : m_name(name) {
        if (const char *value = std::getenv(name))
            m_saved = value, m_wasSet = true;
    }
    ~EnvironmentVariable() {
        if (m_wasSet)
            ::setenv(m_name, m_saved.c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    EnvironmentVariable(const EnvironmentVariable &) = delete;
    EnvironmentVariable &operator=(const EnvironmentVariable &) = delete;

    void set(const char *value) { ::setenv(m_name, value, 1); }
    void unset() { ::unsetenv(m_name); }
    // The value the variable had before this test changed it ("" when it was not set).
    const std::string &saved() const { return m_saved; }

private:
    const char *m_name;
    std::string m_saved;
    bool m_wasSet = false;
};

} // namespace tarn::test
#endif
