/*
 * Builds release-note lines from the shared root's children named "whatsnew*", in child order;
 * each note's parts become bulleted lines. The list id is ignored, so every id gives the same
 * list, and no item is marked.
 */
#include "UI/CDynListWhatsNew.h"

namespace tarn {

CObject *CDynListWhatsNew::create(CObjectClass *record) {
    auto *list = new CDynListWhatsNew();
    if (list != nullptr)
        list->setClassRecord(record);
    return list;
}

CDynListWhatsNew::~CDynListWhatsNew() = default;

void CDynListWhatsNew::fillList(int32_t, CStringList &texts) {
    texts.clear();
    CObject *shared = getSharedRoot();
    if (shared == nullptr)
        return;
    for (int32_t j = 0; j < shared->getChildCount(); ++j) {
        const CObject *release = shared->getChild(j);
        if (!release->getAttrString("name").matchWildcard("whatsnew*"))
            continue;
        // j counts every child, matching or not, so only a release that is child 0 goes without
        // the rule. A first release at a later position still gets one.
        if (j > 0)
            texts.add("[IMG=is.button#HR:Action]");
        CString heading("[B]Version ");
        heading.append(release->getAttrString("version"));
        heading.append(", ");
        heading.append(release->getAttrString("date"));
        heading.append("[/B]");
        texts.add(heading);
        // Two levels are walked: the release's notes, then each note's parts, one line per part.
        for (const CObject *note : release->getChildren()) {
            for (const CObject *part : note->getChildren()) {
                CString line("[IMG=is.button#DynListCircle:ListItemMarker] ");
                line.append(part->getAttrString("value"));
                texts.add(line);
            }
        }
    }
}

} // namespace tarn
