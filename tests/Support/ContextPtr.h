#pragma once
// A kernel context owned by a test.
#include "Audio/CORVELContext.h"

#include <memory>

namespace tarn::test {

struct ContextDeleter {
    void operator()(CORVELContext *context) const { delete context; }
};
using ContextPtr = std::unique_ptr<CORVELContext, ContextDeleter>;

} // namespace tarn::test
