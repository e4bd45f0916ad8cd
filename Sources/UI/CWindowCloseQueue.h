#pragma once
// The close requests of an editor's windows as the window shared data fills them: a request for a window,
// the views to ask in asking order, then the start of the request. The window closer implements it.
#include "Core/CError.h"
#include "Core/CString.h"

#include <cstdint>

namespace tarn {

class CWindowCloseQueue {
public:
    virtual ~CWindowCloseQueue() = default;

    // Opens a request for the window of that full name and returns its id.
    virtual int32_t addQueueEntry(const CString &windowName) = 0;
    // Adds a view (full name) to ask before the window closes.
    virtual void appendQueueEntry(int32_t id, const CString &viewName) = 0;
    // Asks the listed views; the window closes when all agree.
    virtual CError *queueClose(int32_t id) = 0;
};

} // namespace tarn
