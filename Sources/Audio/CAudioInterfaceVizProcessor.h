#pragma once
// The receiver of the visualisation messages of an editor's audio client (the editor's visualisation
// exchange).
#include "Core/CCheckedObject.h"
#include "Core/CError.h"

namespace tarn {

class CInputStream;

class CAudioInterfaceVizProcessor : public CCheckedObject {
public:
    virtual void startViz() = 0;
    virtual void stopViz() = 0;
    virtual void clearViz() = 0;
    // The payload of "viz-data" and of "export-slot-names", from the client's message reader.
    virtual CError *readVizData(CInputStream &stream) = 0;
    virtual CError *readExportSlotNames(CInputStream &stream) = 0;
    virtual double getVizFps() = 0;
};

} // namespace tarn
