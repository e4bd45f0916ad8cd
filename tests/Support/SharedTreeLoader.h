#pragma once
// Loading a description built in a test into an object, as the loader does with an embedded one.
#include "Support/ObjectTreeFixture.h"

#include "Core/CDescriptionCursor.h"
#include "Core/CDescriptionStringTable.h"

#include <deque>

namespace tarn::test {

inline TestElement element(const char *tag, const char *name,
                           std::vector<std::pair<std::string, std::string>> attrs = {},
                           std::vector<TestElement> children = {}) {
    TestElement e;
    e.tag = tag;
    e.name = name;
    e.attrs = std::move(attrs);
    e.children = std::move(children);
    return e;
}

// Default attributes with a test's own put in: a name already there takes the new value in its place, a new
// name goes to the end.
inline std::vector<std::pair<std::string, std::string>>
overrideAttrs(std::vector<std::pair<std::string, std::string>> attrs,
              const std::vector<std::pair<std::string, std::string>> &more) {
    for (const auto &attr : more) {
        bool replaced = false;
        for (auto &own : attrs)
            if (own.first == attr.first) {
                own.second = attr.second;
                replaced = true;
            }
        if (!replaced)
            attrs.push_back(attr);
    }
    return attrs;
}

// Keeps the compiled bytes as long as it lives, since loaded trees may refer to them in place.
class DescriptionLoader {
public:
    CError *load(CObject *into, const TestElement &description, bool runInit = true) {
        m_bytes.push_back(compileDescription(description));
        const std::vector<uint8_t> &kept = m_bytes.back();
        CDescriptionStringTable *strings = nullptr;
        if (CError *error = CDescriptionStringTable::create(strings, kept.data(), static_cast<int32_t>(kept.size())))
            return error;
        CDescriptionCursor cursor = strings->rootCursor();
        CError *error = into->readNode(cursor, strings, true, runInit, true, false, false);
        strings->release();
        return error;
    }

private:
    std::deque<std::vector<uint8_t>> m_bytes;
};

} // namespace tarn::test
