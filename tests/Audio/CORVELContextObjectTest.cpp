/*
 * Checks that the class registry maps "audio:orvel-context" to CORVELContextObject::create and
 * that an object made this way sits in the tree with no context until init creates one. A repeated
 * init keeps the same context, and either detaching the object or releasing the whole tree
 * destroys it.
 */
#include "Audio/CORVELContextObject.h"

#include "Audio/CORVELContext.h"
#include "Support/ObjectTreeFixture.h"

namespace tarn::test {
namespace {

using CORVELContextObjectTest = ObjectTree;

TEST_F(CORVELContextObjectTest, TheRegistryTypeMakesItsContextAtInitAndDestroysItAtDetach) {
    const CCreatorEntry *entry = CClassRegistry::global().findCreator("audio:orvel-context");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->creator, &CORVELContextObject::create);

    // The object goes under a "plugin" parent so that the path "^.plugin.orvel-context" can find
    // it from there.
    CObject *plugin = add(root, "core:object", "plugin");
    CObject *made = add(plugin, "audio:orvel-context", "orvel-context");
    ASSERT_NE(made, nullptr);
    CORVELContextObject *object = nullptr;
    EXPECT_EQ(errorMessage(plugin->findObjectChecked(&object, "^.plugin.orvel-context")), "");
    ASSERT_EQ(object, made);
    EXPECT_EQ(object->getContext(), nullptr);

    EXPECT_EQ(errorMessage(object->init()), "");
    CORVELContext *context = object->getContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->acquireBuffer(64), 0);
    // A second init keeps the context it has.
    EXPECT_EQ(errorMessage(object->init()), "");
    EXPECT_EQ(object->getContext(), context);

    object->detachFromParent();
    EXPECT_EQ(object->getContext(), nullptr);
    EXPECT_EQ(plugin->getChildCount(), 0);
    // After detaching, the tree no longer holds the object, so the test deletes it itself.
    delete object;
}

TEST_F(CORVELContextObjectTest, ReleasingTheTreeDestroysTheContext) {
    CObject *made = add(root, "audio:orvel-context", "orvel-context");
    auto *object = dynamic_cast<CORVELContextObject *>(made);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(errorMessage(object->init()), "");
    ASSERT_NE(object->getContext(), nullptr);
    // A large block here gives the sanitiser something to report if releasing the tree leaves the
    // context or its block alive.
    object->getContext()->acquireBuffer(1 << 16);
    // TearDown releases the root; the sanitiser reports a context or block left behind.
}

} // namespace
} // namespace tarn::test
