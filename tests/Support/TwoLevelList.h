#pragma once

#include "Core/CStringList.h"
#include "UI/CDynListObject.h"

#include <string>
#include <vector>

namespace tarn::test {

// A dynamic list of two levels: list 0 holds `items` (a leading '!' marks an item unavailable) with `activeItem`
// active, and its last item opens list 7, the two items "One" and "Two" whose choice carries "kind" = "child".
class CTwoLevelList : public CDynListObject {
public:
    int32_t getActiveItem(int32_t listId) override { return listId == 0 ? activeItem : -1; }
    CError *getItemParams(int32_t listId, int32_t, ItemParams &params) override {
        if (listId == 7)
            params.findOrInsert("kind")->value = "child";
        return nullptr;
    }
    int32_t getChildListId(int32_t listId, int32_t index) override {
        if (listId == -1)
            return 0;
        return listId == 0 && index == static_cast<int32_t>(items.size()) - 1 ? 7 : -1;
    }
    void fillList(int32_t listId, CStringList &texts) override {
        static const std::vector<std::string> children = {"One", "Two"};
        const std::vector<std::string> &source = listId == 7 ? children : items;
        for (size_t i = 0; i < source.size(); ++i) {
            const bool isUnavailable = listId == 0 && source[i][0] == '!';
            markItem(listId, static_cast<int32_t>(i)).isUnavailable = isUnavailable;
            texts.add(CString(source[i].c_str() + (isUnavailable ? 1 : 0)));
        }
    }
    std::vector<std::string> items;
    int32_t activeItem = -1;
};

} // namespace tarn::test
