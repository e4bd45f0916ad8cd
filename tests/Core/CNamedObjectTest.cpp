/*
 * Checks that COwningArray<CNamedObject> makes records with a null object and an empty name in the
 * pool class of their size, and that removing a record or destroying the array deletes the object
 * it holds. CCountedObject counts live instances so those deletions can be seen.
 */
#include "Core/CNamedObject.h"

#include <gtest/gtest.h>

#include "Core/CArray.h"
#include "Core/PoolAlloc.h"

namespace tarn {
namespace {

class CCountedObject : public CCheckedObject {
public:
    static inline int live = 0;
    CCountedObject() { ++live; }
    ~CCountedObject() override { --live; }
};

TEST(CNamedObjectTest, RecordsInAnOwningArrayDeleteTheirObjects) {
    CCountedObject::live = 0;
    {
        COwningArray<CNamedObject> parts;
        for (int i = 0; i < 6; ++i) {
            CNamedObject *part = parts.appendNew();
            EXPECT_EQ(part->object, nullptr);
            EXPECT_TRUE(part->name.isEmpty());
            part->name = CString("part ") + CString::fromInt(i);
            part->object = new CCountedObject;
        }
        parts.appendNew(); // a record without an object
        EXPECT_EQ(poolTagOf(parts[0]), poolClassOf(sizeof(CNamedObject)));
        EXPECT_EQ(CCountedObject::live, 6);
        // remove(2) deletes the object of "part 2" and shifts the later records down, so index 2
        // now holds "part 3".
        parts.remove(2);
        EXPECT_EQ(CCountedObject::live, 5);
        EXPECT_TRUE(parts[2]->name == "part 3");
    }
    EXPECT_EQ(CCountedObject::live, 0);
}

} // namespace
} // namespace tarn
