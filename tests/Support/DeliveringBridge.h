#pragma once
// An event bridge for tests that keeps what is posted and delivers it when the test asks, as the editor
// thread would later.
#include "Support/ObjectTreeFixture.h"

#include <string>
#include <vector>

namespace tarn::test {

// Keeps what is posted and delivers it when asked: each post runs its "listener-proc" on its "listener".
class CDeliveringBridge : public CObjectEventBridge {
public:
    CError *post(const CAttrMap &params) override {
        queued.push_back(params);
        return nullptr;
    }
    // Delivers everything queued, also what the deliveries post; the first error is returned.
    std::string deliver(CObject *root) {
        while (!queued.empty()) {
            CAttrMap params = queued.front();
            queued.erase(queued.begin());
            CObject *listener = root->findObject(params.findOrInsert("listener")->value.getText());
            if (listener == nullptr)
                continue;
            CString proc(params.findOrInsert("listener-proc")->value.getText());
            std::string message = errorMessage(listener->runEvent(proc, params));
            if (!message.empty())
                return message;
        }
        return "";
    }
    std::vector<CAttrMap> queued;
};

} // namespace tarn::test
