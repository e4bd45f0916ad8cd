/*
 * Gives each gesture the name of the surface it belongs to.
 */
#include "UI/Controls/CControlSurfaceGesture.h"

#include "UI/Controls/CControlSurfaceEvents.h"

namespace tarn {

const CString &CControlSurfaceGesture::getFullName() const { return m_surface.getFullName(); }

} // namespace tarn
