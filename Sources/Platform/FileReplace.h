#pragma once
// Replacing a file in one step, for writers that must never leave a half-written file behind: they write a
// temporary file beside the target and put it in the target's place.
#include "Platform/SystemError.h"

namespace tarn::platform {

// Puts the file `source` in the place of `target` (both in one folder, NUL-terminated 16-bit paths with "/"
// separators): anyone who opens target sees either its old contents or the whole new ones. Source's contents
// reach the disk before the swap; a target held open elsewhere is waited for briefly. On success source no
// longer exists and target holds its contents, whether or not target existed; on failure both stay as they
// were and the system's error number comes back.
SystemError replaceFile(const char16_t *source, const char16_t *target);

} // namespace tarn::platform
