/*
 * Loads one font face per style child. initChilds sizes the face table to one slot per style. Then
 * every child marked "is-font-style" has its "name" mapped to a slot and its "file" loaded into a
 * new font there. The object owns the faces and frees them in the destructor.
 */
#include "UI/Resources/CFontObject.h"

#include "Core/CObjectClass.h"
#include "Core/PassOn.h"

namespace tarn {

namespace {
const char *const kUnit = "Sources/UI/Resources/CFontObject";
// Fixed locations of the steps below: stored error texts carry them (see TARN_PASS_ON_AT).
constexpr int32_t kBaseInitChildsLine = 11;
constexpr int32_t kUnknownStyleLine = 55;
constexpr int32_t kLoadFaceLine = 61;
// Slot order of the faces; faceOfStyle returns the index into this list, so "italic" gives 2.
const char *const kStyleNames[CFontObject::kFaceCount] = {"bold", "bold-italic", "italic", "regular", "superscript"};
} // namespace

CObject *CFontObject::create(CObjectClass *record) {
    CFontObject *object = new CFontObject();
    if (object)
        object->setClassRecord(record);
    return object;
}

void CFontObject::buildAttrTable(CObjectClass *record) { CObject::buildAttrTable(record); }

// The faces go from the last to the first, before the object part.
CFontObject::~CFontObject() {
    for (int32_t i = m_faces.count() - 1; i >= 0; --i) {
        delete m_faces[i];
        m_faces[i] = nullptr;
    }
}

int32_t CFontObject::faceOfStyle(const CString &style) {
    for (int32_t i = 0; i < kFaceCount; ++i)
        if (style.equals(kStyleNames[i]))
            return i;
    return -1;
}

CError *CFontObject::initChilds() {
    TARN_PASS_ON_AT(CObject::initChilds(), kBaseInitChildsLine);
    // Padding with null keeps every slot index valid; a second call appends nothing.
    while (m_faces.count() < kFaceCount)
        m_faces.append(nullptr);

    for (int32_t i = 0; i < getChildCount(); ++i) {
        const CObject *child = getChild(i);
        if (!child || !child->getAttrBool("is-font-style"))
            continue;
        const CString &style = child->getAttrString("name");
        const int32_t face = faceOfStyle(style);
        if (face < 0)
            return addError(nullptr, kUnit, kUnknownStyleLine, getFullName(),
                            "@tarnstr_CFontObject_initChilds_UnknownFontStyle Unknown font style '%1'.", style);
        CFont *font = new CFont;
        if (!font)
            return addError(nullptr, kUnit, __LINE__, getFullName(),
                            "@tarnstr_CFontObject_initChilds_NoMemory Out of memory.");
        // A second child of the same style replaces the first child's font.
        delete m_faces[face];
        m_faces[face] = font;
        // The font is already in its slot when its load fails, so the destructor still frees it.
        TARN_PASS_ON_AT(font->load(child->getAttrString("file")), kLoadFaceLine);
    }
    return nullptr;
}

} // namespace tarn
