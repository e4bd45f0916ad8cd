#pragma once
// Registry type "font": up to five faces of one font, each a "core:object" child with is-font-style="true",
// named after its face and naming its .fnt resource in "file". The text engine reads the faces by index.
#include "Core/CArray.h"
#include "Core/CObject.h"
#include "Other/CFont.h"

namespace tarn {

class CFontObject : public CObject {
public:
    enum Face : int32_t { kBold = 0, kBoldItalic = 1, kItalic = 2, kRegular = 3, kSuperscript = 4, kFaceCount = 5 };

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    ~CFontObject() override;

    // Loads every face child into its slot; an unknown style or a face that does not read is an error (a
    // face read in part stays in its slot).
    CError *initChilds() override;

    // The face of that index, or null when the description names none (or the index is out of range).
    CFont *getFace(int32_t index) const { return index >= 0 && index < m_faces.count() ? m_faces[index] : nullptr; }
    int32_t getFaceCount() const { return m_faces.count(); }

    // The face index of a style name, or -1.
    static int32_t faceOfStyle(const CString &style);

private:
    CFontObject() = default;

    CArray<CFont *, 40, true> m_faces;
};

} // namespace tarn
