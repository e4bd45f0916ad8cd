#pragma once
// Descriptions that a test writes as XML, compiled as the tools compile them: the description compiler, then
// the check of every element's attributes against the class records of the process's registry (test types
// included). A test of an attribute that a description gives shows with it that the schema lets the
// attribute through to the code that reads it. Only builds with the XML library compile (isAvailable).
#include "CDescriptionCompiler.h"
#include "CDescriptionSchema.h"

#include "Support/ObjectTreeFixture.h"
#include "Support/ScratchFolder.h"

#include "Core/CClassRegistry.h"
#include "Core/CDescriptionCursor.h"
#include "Core/CDescriptionStringTable.h"
#include "Core/CMemoryBlock.h"
#include "Core/CMemoryWriteBuffer.h"

#include <cstdint>
#include <deque>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace tarn::test {

// "" with the compiled description in bytes, or what the compiler or the check refused.
inline std::string compileCheckedXml(const std::string &xml, std::vector<uint8_t> &bytes) {
    ScratchFolder folder;
    const std::string source = (folder / "description.xml").string();
    {
        std::ofstream out(source, std::ios::binary);
        out << xml;
        if (!out)
            return "unable to write " + source;
    }
    CMemoryWriteBuffer compiled;
    if (CError *error = ember::CDescriptionCompiler::compile(source.c_str(), compiled))
        return errorMessage(error);
    CMemoryBlock block;
    compiled.getContents(block, true);
    bytes.assign(block.data(), block.data() + block.size());
    return errorMessage(ember::CDescriptionSchema::check(bytes.data(), static_cast<int32_t>(bytes.size()),
                                                         CClassRegistry::global(), xml));
}

// Loads descriptions from XML into objects, keeping the compiled bytes as long as it lives (loaded trees may
// refer to them in place).
class CheckedXmlLoader {
public:
    // "" once the XML compiled, passed the check and loaded into the object.
    std::string load(CObject *into, const std::string &xml) {
        std::vector<uint8_t> bytes;
        const std::string refused = compileCheckedXml(xml, bytes);
        if (!refused.empty())
            return refused;
        m_bytes.push_back(std::move(bytes));
        const std::vector<uint8_t> &kept = m_bytes.back();
        CDescriptionStringTable *strings = nullptr;
        if (CError *error = CDescriptionStringTable::create(strings, kept.data(), static_cast<int32_t>(kept.size())))
            return errorMessage(error);
        CDescriptionCursor cursor = strings->rootCursor();
        CError *error = into->readNode(cursor, strings, true, true, true, false, false);
        strings->release();
        return errorMessage(error);
    }

private:
    std::deque<std::vector<uint8_t>> m_bytes;
};

} // namespace tarn::test
