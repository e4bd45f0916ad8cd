// The control surface's point model on its own: which points a selection takes, the selection memory per
// parameter group, how edits wait for a flush (point by point, or whole layers for an adopted curve) and how a
// flush collects them.
#include "UI/Controls/CControlSurfaceModel.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace tarn::test {
namespace {

using PointRef = CControlSurfaceStructs::PointRef;

// Copies the model's point list into a std::vector, so EXPECT_EQ can compare a whole list and
// print both sides when they differ.
std::vector<PointRef> refs(const CControlSurfaceStructs::PointRefs &list) { return {list.begin(), list.end()}; }

// Two layers of three points: "a" usable, "b" as the test sets it up.
struct ControlSurfaceModel : ::testing::Test {
    // Layer 0 is "a" and layer 1 is "b"; the index that addLayer returns picks the layer to
    // resize, so both end with points 0 to 2.
    ControlSurfaceModel() {
        for (const char *name : {"a", "b"})
            model.layerAt(model.addLayer(name))->pointCount = 3;
    }
    CControlSurfaceModel model;
};

TEST_F(ControlSurfaceModel, ASelectionTakesOnlyShownExistingPoints) {
    struct Case {
        const char *what;
        PointRef ref;
        bool invalid;
        bool hidden;
        bool taken;
    };
    // One model serves every case, so the selection is cleared and layer 1's two flags are reset
    // before each select; layer 2 does not exist and point 3 is one past the last of three points.
    const Case cases[] = {
        {"a point of a usable layer", {1, 2}, false, false, true},
        {"past the layer's points", {1, 3}, false, false, false},
        {"a negative point", {1, -1}, false, false, false},
        {"a layer that does not exist", {2, 0}, false, false, false},
        {"a layer whose parameters are not usable", {1, 0}, true, false, false},
        {"a layer whose points are hidden", {1, 0}, false, true, false},
    };
    for (const Case &c : cases) {
        model.clearSelection();
        model.layerAt(1)->isInvalid = c.invalid;
        model.layerAt(1)->isPointsHidden = c.hidden;
        model.select(c.ref, true);
        EXPECT_EQ(model.isSelected(c.ref), c.taken) << c.what;
        // Selecting with true also sets a mark, so a taken point counts one mark and a refused
        // point leaves neither an entry nor a mark.
        EXPECT_EQ(model.selectionMarks().count(), c.taken ? 1 : 0) << c.what;
    }
}

TEST_F(ControlSurfaceModel, APointSelectedAgainWithoutAMarkLosesItsRingButStays) {
    model.select({0, 1}, true);
    model.select({0, 2}, true);
    // Selecting (0, 1) a second time without a mark keeps its first place in the list and drops
    // only its mark, which leaves (0, 2) as the one marked point.
    model.select({0, 1}, false);
    EXPECT_EQ(refs(model.selection()), (std::vector<PointRef>{{0, 1}, {0, 2}})) << "no second entry";
    EXPECT_EQ(refs(model.selectionMarks()), (std::vector<PointRef>{{0, 2}}));
    // deselect removes both the entry and the mark, so the selection keeps only (0, 1) and no mark
    // is left.
    model.deselect({0, 2});
    EXPECT_EQ(refs(model.selection()), (std::vector<PointRef>{{0, 1}}));
    EXPECT_TRUE(model.selectionMarks().isEmpty());
}

TEST_F(ControlSurfaceModel, EachParameterGroupKeepsItsOwnSelection) {
    model.select({0, 0}, true);
    // A new key takes effect only when switchGroupSelection runs; that switch stores the empty
    // key's selection, (0, 0) with its mark, and loads what "Group=1" holds.
    model.setSelectionKey("Group=1");
    model.switchGroupSelection();
    EXPECT_TRUE(model.selection().isEmpty()) << "a group never seen";
    // This unmarked (1, 2) is what "Group=1" will remember once the key switches back to the empty
    // one.
    model.select({1, 2}, false);
    model.setSelectionKey("");
    model.switchGroupSelection();
    EXPECT_EQ(refs(model.selection()), (std::vector<PointRef>{{0, 0}}));
    EXPECT_EQ(refs(model.selectionMarks()), (std::vector<PointRef>{{0, 0}}));
    // With layer 1 cut to two points the remembered (1, 2) no longer exists, so the switch to
    // "Group=1" must drop it, not restore it.
    model.layerAt(1)->pointCount = 2;
    model.setSelectionKey("Group=1");
    model.switchGroupSelection();
    EXPECT_TRUE(model.selection().isEmpty()) << "the point that no longer exists is dropped";
}

TEST_F(ControlSurfaceModel, EditsWaitPointByPointUntilACurveIsAdopted) {
    // Edits gather per layer, so two points of layer 0 make one set of two entries, not two sets.
    model.markPointDirty({0, 2});
    model.markPointDirty({0, 0});
    ASSERT_NE(model.dirtyPoints().find(0), nullptr);
    EXPECT_EQ(model.dirtyPoints().find(0)->value.count(), 2);
    EXPECT_FALSE(model.markLayerDirtyIfWhole(1)) << "not a simple x-y surface";

    // Whole-layer edits need both this switch and an adopted curve; each condition is checked
    // alone before both hold.
    model.setWholeLayerEdits(true);
    EXPECT_FALSE(model.markLayerDirtyIfWhole(1)) << "no curve adopted yet";
    model.setPointsAdopted(true);
    // With both conditions set, one point edit marks all of layer 0 and removes the single points
    // that waited there.
    model.markPointDirty({0, 1});
    EXPECT_NE(model.dirtyLayers().find(0), nullptr);
    EXPECT_EQ(model.dirtyPoints().find(0), nullptr) << "the whole layer replaces its points";
    model.setPointsAdopted(false);
    // Once a layer is waiting whole, a point edit adds nothing, even after adoption is turned off.
    model.markPointDirty({0, 1});
    EXPECT_EQ(model.dirtyPoints().find(0), nullptr) << "a layer already whole takes no single points";

    model.clearDirtyLayers();
    model.clearDirtyPoints();
    EXPECT_TRUE(model.dirtyLayers().isEmpty());
    EXPECT_TRUE(model.dirtyPoints().isEmpty());
}

TEST_F(ControlSurfaceModel, MovesOfOnePointAddUpInOneRecord) {
    // moveFor returns one record per pair and creates it on first use, so the two 0.25 steps on
    // (1, 2) add to 0.5 while (0, 2) keeps its own record, two records in all.
    model.moveFor(1, 2).dx += 0.25;
    model.moveFor(0, 2).dx += 0.5;
    model.moveFor(1, 2).dx += 0.25;
    ASSERT_EQ(model.pendingMoves().count(), 2);
    EXPECT_DOUBLE_EQ(model.moveFor(1, 2).dx, 0.5);
    model.clearPendingMoves();
    EXPECT_TRUE(model.pendingMoves().isEmpty());
}

// A flush's collection maps both coordinates of every point of a changed layer, then of each changed point of
// the other layers, skips negative points and layers that do not exist, and leaves nothing waiting for the next
// flush.
TEST_F(ControlSurfaceModel, AFlushCollectsEachChangedPointOnceAndForgetsTheEdits) {
    using Call = std::tuple<int32_t, int32_t, double>;
    // Returns each coordinate unchanged and logs (axis, layer, coordinate); the expected list
    // shows axis 0 takes gx and axis 1 takes gy.
    struct Recorder final : CControlSurfaceModel::AxisMap {
        double toValue(int32_t axis, int32_t layer, double g) override {
            calls.emplace_back(axis, layer, g);
            return g;
        }
        std::vector<Call> calls;
    } map;
    // Gives each point distinct coordinates, gx = layer + point / 10 and gy its negative, so point
    // 2 of layer 1 is (1.2, -1.2) and point 0 of layer 0 is (0, -0.0).
    for (int32_t layer = 0; layer < 2; ++layer)
        for (int32_t point = 0; point < 3; ++point) {
            model.layerAt(layer)->pointAt(point).gx = layer + point / 10.0;
            model.layerAt(layer)->pointAt(point).gy = -(layer + point / 10.0);
        }
    model.layerAt(1)->pointCount = 2;
    model.markPointDirty({1, 2});
    model.markPointDirty({1, 1});
    // Marks a negative point and a point of the absent layer 4, neither of which may reach the
    // map.
    model.markPointDirty({1, -1});
    model.markPointDirty({4, 0});
    // Turns layer 0's later edit into a whole-layer edit; layer 1 keeps the single points marked
    // before.
    model.setWholeLayerEdits(true);
    model.setPointsAdopted(true);
    model.markPointDirty({0, 1});
    // A waiting move gives no map call here, but the flush must still clear it.
    model.moveFor(1, 0).dx = 0.5;

    CControlSurfaceModel::ParamValues values;
    CTreeMap<int32_t, bool> xChanged;
    model.collectValues(map, CControlSurfaceModel::SweptPoints{}, values, xChanged);
    // Layer 0 comes first with its three points, x before y, then layer 1 in rising point order, 1
    // then 2, though point 2 was marked first.
    const std::vector<Call> expected = {{0, 0, 0.0},  {1, 0, -0.0}, {0, 0, 0.1},  {1, 0, -0.1}, {0, 0, 0.2},
                                        {1, 0, -0.2}, {0, 1, 1.1},  {1, 1, -1.1}, {0, 1, 1.2},  {1, 1, -1.2}};
    EXPECT_EQ(map.calls, expected) << "layer 0 whole, then layer 1's points 1 and 2";
    EXPECT_TRUE(values.isEmpty()) << "no parameters, no values";
    EXPECT_TRUE(xChanged.isEmpty());
    EXPECT_TRUE(model.pendingMoves().isEmpty());
    EXPECT_TRUE(model.dirtyLayers().isEmpty());
    EXPECT_TRUE(model.dirtyPoints().isEmpty());
}

} // namespace
} // namespace tarn::test
