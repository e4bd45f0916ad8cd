#include "Other/CDynamicColor.h"

#include "Core/CString.h"

namespace tarn {

template class CTarget<CDynamicColor *>;

CDynamicColor::~CDynamicColor() { delete m_singleColor; }

CObject *CDynamicColor::create(CObjectClass *record) {
    auto *entry = new CDynamicColor();
    if (entry != nullptr)
        entry->setClassRecord(record);
    return entry;
}

void CDynamicColor::appendColor(const CColor &color) { m_colors.append(new CColor(color)); }

void CDynamicColor::setSingleColor(const CColor *color) {
    delete m_singleColor;
    m_singleColor = color != nullptr ? new CColor(*color) : nullptr;
}

void CDynamicColor::setDelegatePath(const CString &path) {
    // An empty path would name the entry itself; without a path the link stays unbound and finds nothing.
    if (path.isEmpty())
        m_delegate.unbind();
    else
        m_delegate.bind(this, path, emptyString, nullptr, emptyString);
}

const CColor *CDynamicColor::pickColor(double position) const {
    const int32_t count = m_colors.count();
    if (count == 0)
        return nullptr;
    const double step = roundHalfAway(position * (count - 1));
    // Written so that a step that is not a number fails the test as well.
    if (!(step >= 0.0 && step <= count - 1))
        return m_colors[0];
    return m_colors[static_cast<int32_t>(step)];
}

} // namespace tarn
