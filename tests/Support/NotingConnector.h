#pragma once
// An editor's interface-client connector that notes every message it sends (the name and the second 32-bit
// field, signed), then passes it on like the in-process connector.
#include "Core/CMemoryReader.h"
#include "Other/CParamInterfaceUni.h"
#include "Support/ObjectTreeFixture.h"

#include <string>
#include <vector>

namespace tarn::test {

class CNotingConnector : public CParamInterfaceClientConnectorUni {
public:
    static CObject *create(CObjectClass *record) {
        auto *object = new CNotingConnector();
        object->setClassRecord(record);
        return object;
    }
    bool sendClientData(CMemoryBlock &block) override {
        CMemoryReader reader(block.data(), block.size());
        CString name;
        uint32_t first = 0, second = 0;
        logAndRelease(reader.readString(name));
        if (CError *error = reader.readUInt32(first); error == nullptr)
            logAndRelease(reader.readUInt32(second));
        else
            logAndRelease(error);
        sent().push_back(str(name) + " " + std::to_string(static_cast<int32_t>(second)));
        return CParamInterfaceClientConnectorUni::sendClientData(block);
    }
    static std::vector<std::string> &sent() {
        static std::vector<std::string> messages;
        return messages;
    }
};

} // namespace tarn::test
