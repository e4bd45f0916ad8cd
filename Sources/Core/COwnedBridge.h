#pragma once

#include "Core/CBridge.h"

namespace tarn {

// A bridge that acts on an owner of class T in its onNotify. The owner sets itself before it connects, and
// disconnects the bridge before it is torn down.
template <class T>
class COwnedBridge : public CBridge {
public:
    COwnedBridge() = default;
    explicit COwnedBridge(T *owner) : m_owner(owner) {}

    T *getOwner() const { return m_owner; }
    void setOwner(T *owner) { m_owner = owner; }

protected:
    T *m_owner = nullptr;
};

} // namespace tarn
