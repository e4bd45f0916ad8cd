/*
 * Returns the calling thread's kernel id, which is fetched once per thread and then cached.
 */
#include "Platform/ThreadId.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace tarn::platform {

std::uint32_t currentThreadId() {
    thread_local const std::uint32_t id = static_cast<std::uint32_t>(::syscall(SYS_gettid));
    return id;
}

} // namespace tarn::platform
