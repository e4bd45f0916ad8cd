#pragma once
// Records every kernel queued on a kernel context (name, integer and real argument, the handles as given),
// so that tests can assert the exact kernel trace of a piece of graph or module code. The kernels still run,
// so the buffers hold the results as well.
#include "Audio/CORVELContext.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarn::test {

struct RecordedKernel {
    std::string name;
    int32_t intArg;
    double realArg;
    std::vector<int32_t> handles; // bufferCount entries

    bool operator==(const RecordedKernel &) const = default;
};

class KernelTrace {
public:
    explicit KernelTrace(CORVELContext &context) : m_context(context) { context.setQueueHook(&record, this); }
    ~KernelTrace() { m_context.setQueueHook(nullptr, nullptr); }
    KernelTrace(const KernelTrace &) = delete;
    KernelTrace &operator=(const KernelTrace &) = delete;

    const std::vector<RecordedKernel> &kernels() const { return m_kernels; }
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const RecordedKernel &k : m_kernels)
            result.push_back(k.name);
        return result;
    }
    // Kernels of one name, in queuing order.
    std::vector<RecordedKernel> named(const std::string &name) const {
        std::vector<RecordedKernel> result;
        for (const RecordedKernel &k : m_kernels)
            if (k.name == name)
                result.push_back(k);
        return result;
    }
    void clear() { m_kernels.clear(); }

private:
    static void record(void *self, const CORVELKernel &kernel, int32_t intArg, double realArg, const int32_t *handles) {
        RecordedKernel entry{kernel.name != nullptr ? kernel.name : "", intArg, realArg, {}};
        const uint32_t count = kernel.bufferCount <= static_cast<uint32_t>(kORVELMaxTaskBuffers)
                                   ? kernel.bufferCount
                                   : static_cast<uint32_t>(kORVELMaxTaskBuffers);
        entry.handles.assign(handles, handles + count);
        static_cast<KernelTrace *>(self)->m_kernels.push_back(std::move(entry));
    }

    CORVELContext &m_context;
    std::vector<RecordedKernel> m_kernels;
};

} // namespace tarn::test
