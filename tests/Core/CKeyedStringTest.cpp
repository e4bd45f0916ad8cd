/*
 * Checks that a CKeyedString record made by COwningArray::appendNew starts with value 0 and empty
 * text, lies in the pool class of its own size, and can then hold a value wider than 32 bits, a
 * long text and a wide text.
 */
#include "Core/CKeyedString.h"

#include <gtest/gtest.h>

#include "Core/CArray.h"
#include "Core/PoolAlloc.h"

namespace tarn {
namespace {

TEST(CKeyedStringTest, RecordsStartEmptyAndLiveInThePool) {
    COwningArray<CKeyedString> list;
    CKeyedString *entry = list.appendNew();
    EXPECT_EQ(entry->value, 0);
    EXPECT_TRUE(entry->text.isEmpty());
    EXPECT_EQ(poolTagOf(entry), poolClassOf(sizeof(CKeyedString)));
    entry->value = INT64_C(0x123456789);
    entry->text = "a text long enough to need a pool block of its own";
    list.append(new CKeyedString(-4, CString(u"\u20AC")));
    EXPECT_EQ(list[1]->value, -4);
    EXPECT_TRUE(list[1]->text.isWide());
}

} // namespace
} // namespace tarn
