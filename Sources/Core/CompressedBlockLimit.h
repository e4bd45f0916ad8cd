#pragma once
// The largest uncompressed size of a compressed block: readers refuse a block that declares more, and
// writers refuse to write one, so that nothing is written that no reader takes.
#include <cstdint>

namespace tarn {

inline constexpr uint32_t kMaxCompressedBlockSize = 256u << 20;

} // namespace tarn
