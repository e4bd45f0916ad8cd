#pragma once
// Told when the program moves the cursor itself, so that drag tracking takes the new position as its anchor
// instead of reading the jump as a drag.

namespace tarn {

class CHIDInfoUpdateHandler {
public:
    virtual ~CHIDInfoUpdateHandler() = default;
    virtual void onCursorWarp() = 0;
};

} // namespace tarn
