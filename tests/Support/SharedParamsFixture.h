#pragma once
// The parameter part of the shared description (tests/data/Audio/SharedParams.xml, compiled beside it),
// loaded into the shared root of an object-tree test.
#include "Support/CheckoutFolders.h"
#include "Support/ObjectTreeFixture.h"

namespace tarn::test {

inline CString sharedParamsPath() { return CString(testDataFolder()) + "/Audio/SharedParams.desc"; }

class SharedParamsTree : public ObjectTree {
protected:
    void SetUp() override {
        ObjectTree::SetUp();
        ASSERT_EQ(errorMessage(shared->loadDescription(sharedParamsPath(), true)), "");
    }

    // The object at a path from the shared root, required to be a T.
    template <class T>
    T *sharedObject(const char *path) {
        T *object = dynamic_cast<T *>(shared->findObject(path));
        EXPECT_NE(object, nullptr) << path;
        return object;
    }
};

} // namespace tarn::test
