#pragma once
// The description object "audio:orvel-context" that owns the kernel context of one plug-in instance; the
// plug-in finds it as "plugin.orvel-context" and hands its context to the audio graph.
#include "Core/CObject.h"
#include "Core/CObjectClass.h"

namespace tarn {

class CORVELContext;

class CORVELContextObject : public CObject {
public:
    CORVELContextObject() = default;
    // Destroys the context if detachFromParent has not.
    ~CORVELContextObject() override;

    // Initialisation: the base's init, then the context is made.
    CError *init() override;
    // Detaching: the base's detach, then the context is destroyed.
    void detachFromParent() override;

    // The context, or null before init and after detachFromParent.
    CORVELContext *getContext() const { return m_context; }

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

private:
    CORVELContext *m_context = nullptr;
};

// The registry records of the kernel-context area.
extern const CRegistryRecord orvelClassTable[];

} // namespace tarn
