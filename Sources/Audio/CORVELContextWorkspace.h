#pragma once
// Base of the per-context workspaces that filter designs and convolvers share: the context owns them by key
// and deletes them when it is destroyed.
#include "Core/CCheckedObject.h"

namespace tarn {

class CORVELContextWorkspace : public CCheckedObject {
public:
    ~CORVELContextWorkspace() override;
};

} // namespace tarn
