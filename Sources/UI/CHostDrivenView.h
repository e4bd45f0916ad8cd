#pragma once
// What the editor object of a plug-in needs of the window renderer of an editor tree: the host's idle call
// and the host's mouse wheel. The window renderer of the editor description implements it.
#include <cstdint>

namespace tarn {

class CHostDrivenView {
public:
    virtual ~CHostDrivenView() = default;
    // The host's idle call: renders one frame where the host drives the refresh.
    virtual void onHostIdle() = 0;
    // A wheel turn the host passes on: runs a "mouse-wheel" event with delta -1 (negative) or +1; true when
    // it was handled.
    virtual bool onHostWheel(bool negative) = 0;
};

} // namespace tarn
