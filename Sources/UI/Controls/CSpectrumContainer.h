#pragma once
// What the control surface asks of a spectrum container beside CObject: to clear the displays it keeps in
// use when the user clicks on empty ground. No class of the editor offers it yet; links to it then find
// nothing and the surface skips the call.
namespace tarn {

class CSpectrumContainer {
public:
    virtual ~CSpectrumContainer() = default;
    virtual void resetDisplays() = 0;
};

} // namespace tarn
