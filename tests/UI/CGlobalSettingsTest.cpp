// The editor-wide settings object: the transfer functions from the stored settings to the precision factors,
// the attribute handlers, the live bindings to the maker-wide shared attributes, and what the controls'
// reader (CEditorSettings) gets from it.
#include "UI/CGlobalSettings.h"

#include "Core/CClassRegistry.h"
#include "Core/CSharedAttribute.h"
#include "Platform/ThreadId.h"
#include "UI/CEditorSettings.h"

#include "Support/NotifyProbe.h"
#include "Support/ScratchStores.h"
#include "Support/SharedTreeLoader.h"

#include <cmath>
#include <limits>
#include <string>

namespace tarn::test {
namespace {

// Seven significant digits of the factors, as they are quoted.
constexpr double kDigits = 5e-8;

// A maker-wide setting: its name serves as the shared attribute's name, as the settings object's
// attribute it is bound to and in the binding path, and defaultText is the shared attribute's
// "def-value".
struct SharedSetting {
    const char *name;
    const char *defaultText;
};

// The maker-wide settings that the description binds, with their defaults.
const SharedSetting kBoundSettings[] = {
    {"builtin-refresh", "false"},      {"drag-precision", "0.8"},     {"mouse-wheel-precision", "0.5"},
    {"shift-key-precision", "0.5"},    {"radial-knob-mode", "false"}, {"show-knob-labels", "true"},
    {"show-virtual-keyboard", "true"}, {"tablet-mode", "false"},
};

// One editor as its description builds it: the shared attributes under "ui.global-data", and the settings
// object "ui.global-settings" with its eight live bindings (plus attributes of a test's own).
class Editor {
public:
    // The description holds "ui", with "global-data" (one global shared attribute per
    // kBoundSettings entry) and "global-settings", whose attributes are the binding texts followed
    // by the extra pairs as they are given. The root gets its own notify server before loading.
    Editor(DescriptionLoader &loader, std::vector<std::pair<std::string, std::string>> extra = {}) {
        root = new CObject();
        root->initRoot();
        root->setNotifyServer(new CNotifyServer());
        std::vector<TestElement> shared;
        std::vector<std::pair<std::string, std::string>> bindings;
        for (const SharedSetting &setting : kBoundSettings) {
            shared.push_back(
                element("core:shared-attribute", setting.name,
                        {{"is-global", "true"}, {"attribute", setting.name}, {"def-value", setting.defaultText}}));
            bindings.emplace_back(setting.name,
                                  std::string("{*/ui.global-data.") + setting.name + " " + setting.name + "}");
        }
        // Extra pairs are plain texts, not bindings; the oversampling level "2" set this way stays
        // fixed while bound settings change.
        for (auto &attr : extra)
            bindings.push_back(std::move(attr));
        TestElement description;
        description.children.push_back(
            element("core:object", "ui", {},
                    {element("core:object", "global-data", {{"is-global", "true"}}, std::move(shared)),
                     element("ui:global-settings", "global-settings", std::move(bindings))}));
        // A failed load is kept as its message rather than asserted, so every test checks
        // loadError for "" before using settings().
        loadError = errorMessage(loader.load(root, description));
        // The bridge is attached only when the load created "ui"; store() pumps it through that
        // same object.
        if (CObject *ui = root->findObject("ui"))
            ui->setEventBridge(&bridge, platform::currentThreadId());
    }
    // Releasing the root frees the whole loaded tree; copying is deleted so two editors never
    // release one root.
    ~Editor() { releaseObject(root); }
    Editor(const Editor &) = delete;
    Editor &operator=(const Editor &) = delete;

    // This is null when the object at the path is missing or is not a CGlobalSettings, such as a
    // plain "core:object".
    CGlobalSettings *settings() { return dynamic_cast<CGlobalSettings *>(root->findObject(CEditorSettings::kPath)); }
    // The path is "ui.global-data." plus the name; a missing or differently typed object gives
    // null.
    CSharedAttribute *shared(const std::string &name) {
        return dynamic_cast<CSharedAttribute *>(root->findObject(CString(("ui.global-data." + name).c_str())));
    }
    // Stores a setting as the settings window does and lets the editor's bridge deliver it.
    void store(const char *name, const char *text) {
        // A failed ASSERT here leaves only this helper, so the calling test goes on to its own
        // checks.
        ASSERT_NE(shared(name), nullptr) << name;
        ASSERT_EQ(errorMessage(shared(name)->storeValue(CString(text))), "");
        // Stored values reach the settings object only once the pump delivers them; the pump is
        // expected to report nothing back.
        EXPECT_EQ(bridge.pump(root->findObject("ui")), std::vector<std::string>{});
    }

    // Declared before root, the bridge is destroyed only after the destructor body has released
    // the tree that refers to it.
    CQueueBridge bridge;
    CObject *root = nullptr;
    std::string loadError;
};

class GlobalSettingsTest : public ObjectTree {
protected:
    void SetUp() override {
        ObjectTree::SetUp();
        ensureProbeTypes();
    }

    // A settings object made from the registry type, its attributes set as texts.
    CGlobalSettings *made(std::vector<std::pair<const char *, const char *>> values) {
        // Each call adds an object named "global-settings" under the fixture's root, so a test
        // releases one object before it makes the next.
        auto *settings = dynamic_cast<CGlobalSettings *>(add(root, "ui:global-settings", "global-settings"));
        EXPECT_NE(settings, nullptr);
        if (settings == nullptr)
            return nullptr;
        for (const auto &[name, value] : values) {
            // Each attribute that fails reports its own name, and the object is still returned
            // with whatever was set.
            EXPECT_EQ(errorMessage(settings->setAttr(name, value, true)), "") << name;
        }
        return settings;
    }

    ScratchStores stores;
    DescriptionLoader loader;
};

// The quoted values follow f(0)·(f(1)/f(0))^x for each factor; for example drag at 0.5 is
// 0.05·0.02^0.5 = 0.0070711, and shift at 0.8 is (2/3)·0.15^0.8 = 0.1461443.
TEST(GlobalSettingsFactors, FollowTheTransferFunctionsToSevenDigits) {
    const struct {
        double x;
        double drag;
        double wheel;
        double shift;
    } cases[] = {
        {0.0, 0.05, 0.2, 0.6666667},
        {0.5, 0.0070711, 0.0316228, 0.2581989},
        {0.8, 0.0021867, 0.0104564, 0.1461443},
        {1.0, 0.001, 0.005, 0.1},
        // Outside 0 to 1 the formulas extrapolate.
        {2.0, 0.00002, 0.000125, 0.015},
        {-1.0, 2.5, 8.0, 4.4444444},
    };
    for (const auto &c : cases) {
        // The tolerance grows with the expected value, so 2.5 at x = -1 is checked to 1.25e-7 and
        // the small factors to 5e-8.
        EXPECT_NEAR(CGlobalSettings::dragFactorOf(c.x), c.drag, kDigits * std::fmax(1.0, c.drag)) << c.x;
        EXPECT_NEAR(CGlobalSettings::wheelFactorOf(c.x), c.wheel, kDigits * std::fmax(1.0, c.wheel)) << c.x;
        EXPECT_NEAR(CGlobalSettings::shiftFactorOf(c.x), c.shift, kDigits * std::fmax(1.0, c.shift)) << c.x;
    }
    // Ten times finer with the Shift key at full precision.
    EXPECT_NEAR(CGlobalSettings::shiftFactorOf(1.0), 0.1, 1e-15);
    // The end point x = 0 is also exact, not only correct to seven digits.
    EXPECT_NEAR(CGlobalSettings::shiftFactorOf(0.0), 2.0 / 3.0, 1e-15);
}

TEST(GlobalSettingsFactors, AFactorThatIsNotFiniteBecomesTheFactorAtZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // At -1000 the drag factor would be 0.05·50^1000, which overflows a double; NaN and minus
    // infinity also give a result that is not finite, and each falls back to the factor at x = 0.
    const struct { double x; } cases[] = {{-1000.0}, {-1e300}, {-inf}, {nan}};
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(CGlobalSettings::dragFactorOf(c.x), 0.05) << c.x;
        EXPECT_DOUBLE_EQ(CGlobalSettings::wheelFactorOf(c.x), 0.2) << c.x;
        EXPECT_DOUBLE_EQ(CGlobalSettings::shiftFactorOf(c.x), 2.0 / 3.0) << c.x;
    }
    // Far above 1 the factors shrink to 0, which is finite and stays.
    EXPECT_EQ(CGlobalSettings::dragFactorOf(1000.0), 0.0);
    EXPECT_EQ(CGlobalSettings::shiftFactorOf(1000.0), 0.0);
}

// The class adds nine attribute handlers, and its event handler count matches that of a plain
// "core:object".
TEST_F(GlobalSettingsTest, TheTypeIsRegisteredWithItsNineAttributes) {
    const CCreatorEntry *entry = CClassRegistry::global().findCreator("ui:global-settings");
    ASSERT_NE(entry, nullptr);
    for (const char *name :
         {"builtin-refresh", "drag-precision", "mouse-wheel-precision", "oversampling-level", "radial-knob-mode",
          "shift-key-precision", "show-knob-labels", "show-virtual-keyboard", "tablet-mode"})
        EXPECT_NE(entry->record->findAttrHandler(name), nullptr) << name;
    EXPECT_EQ(entry->record->eventHandlers.count(),
              CClassRegistry::global().findCreator("core:object")->record->eventHandlers.count());
}

// A fresh object carries no factors until an attribute is set, so its 0 factors differ from those
// the bound defaults give in the tests below.
TEST_F(GlobalSettingsTest, StartsWithTheCreationValues) {
    CGlobalSettings *settings = made({});
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->dragFactor(), 0.0);
    EXPECT_EQ(settings->wheelFactor(), 0.0);
    EXPECT_EQ(settings->shiftKeyFactor(), 0.0);
    EXPECT_FALSE(settings->isBuiltinRefresh());
    EXPECT_FALSE(settings->isRadialKnobMode());
    EXPECT_TRUE(settings->isShowKnobLabels());
    EXPECT_TRUE(settings->isShowVirtualKeyboard());
    EXPECT_FALSE(settings->isTabletMode());
    EXPECT_EQ(settings->oversamplingLevel(), 0) << "a description without the level leaves it 0";
}

// Each case sets one attribute on a fresh object, so the factors it does not touch stay at their
// creation value of 0. "0,5" reads as 0.5, and "fine" and "" give the factor at 0. "1e3" also
// gives the wheel factor at 0, and "2.5" leaves the integer level at 0, while "-7" is kept as it
// is.
TEST_F(GlobalSettingsTest, AttributesConvertTheirTextsAndFailQuietly) {
    const struct {
        const char *name;
        const char *text;
        double drag, wheel, shift;
        bool flag;
        int32_t level;
    } cases[] = {
        {"drag-precision", "0.8", 0.0021867, 0, 0, false, 0},
        {"drag-precision", "0,5", 0.0070711, 0, 0, false, 0},
        {"drag-precision", "fine", 0.05, 0, 0, false, 0},
        {"drag-precision", "", 0.05, 0, 0, false, 0},
        {"mouse-wheel-precision", "1", 0, 0.005, 0, false, 0},
        {"mouse-wheel-precision", "1e3", 0, 0.2, 0, false, 0},
        {"shift-key-precision", "1", 0, 0, 0.1, false, 0},
        {"shift-key-precision", "-1000", 0, 0, 0.6666667, false, 0},
        {"shift-key-precision", "x", 0, 0, 0.6666667, false, 0},
        {"oversampling-level", "3", 0, 0, 0, false, 3},
        {"oversampling-level", "2.5", 0, 0, 0, false, 0},
        {"oversampling-level", "-7", 0, 0, 0, false, -7},
    };
    for (const auto &c : cases) {
        CGlobalSettings *settings = made({{c.name, c.text}});
        ASSERT_NE(settings, nullptr);
        const std::string where = std::string(c.name) + "=" + c.text;
        EXPECT_NEAR(settings->dragFactor(), c.drag, kDigits) << where;
        EXPECT_NEAR(settings->wheelFactor(), c.wheel, kDigits) << where;
        EXPECT_NEAR(settings->shiftKeyFactor(), c.shift, kDigits) << where;
        EXPECT_EQ(settings->oversamplingLevel(), c.level) << where;
        // The text itself stays in the attribute map.
        EXPECT_EQ(attr(settings, c.name), c.text) << where;
        releaseObject(settings);
    }

    const struct {
        const char *text;
        bool value;
    } flags[] = {{"true", true}, {"1", true}, {"false", false}, {"0", false}, {"yes", false}, {"", false}};
    for (const auto &f : flags) {
        CGlobalSettings *settings = made({{"builtin-refresh", f.text},
                                          {"radial-knob-mode", f.text},
                                          {"show-knob-labels", f.text},
                                          {"show-virtual-keyboard", f.text},
                                          {"tablet-mode", f.text}});
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->isBuiltinRefresh(), f.value) << f.text;
        EXPECT_EQ(settings->isRadialKnobMode(), f.value) << f.text;
        EXPECT_EQ(settings->isShowKnobLabels(), f.value) << f.text;
        EXPECT_EQ(settings->isShowVirtualKeyboard(), f.value) << f.text;
        EXPECT_EQ(settings->isTabletMode(), f.value) << f.text;
        releaseObject(settings);
    }
}

// The bound defaults 0.8, 0.5 and 0.5 give the drag, wheel and shift factors at those points; the
// unbound oversampling level stays 0.
TEST_F(GlobalSettingsTest, TheDefaultsOfTheBoundSettingsGiveTheQuotedFactors) {
    Editor editor(loader);
    ASSERT_EQ(editor.loadError, "");
    CGlobalSettings *settings = editor.settings();
    ASSERT_NE(settings, nullptr);
    EXPECT_NEAR(settings->dragFactor(), 0.0021867, kDigits);
    EXPECT_NEAR(settings->wheelFactor(), 0.0316228, kDigits);
    EXPECT_NEAR(settings->shiftKeyFactor(), 0.2581989, kDigits);
    EXPECT_FALSE(settings->isBuiltinRefresh());
    EXPECT_FALSE(settings->isRadialKnobMode());
    EXPECT_TRUE(settings->isShowKnobLabels());
    EXPECT_TRUE(settings->isShowVirtualKeyboard());
    EXPECT_FALSE(settings->isTabletMode());
    EXPECT_EQ(settings->oversamplingLevel(), 0);

    // The controls' reader gets the same, and an editor without the object reads the same defaults.
    const CEditorSettings read = CEditorSettings::read(settings);
    // With no object, the reader falls back to the same defaults the bound settings give.
    const CEditorSettings none = CEditorSettings::read(nullptr);
    for (const CEditorSettings &values : {read, none}) {
        EXPECT_NEAR(values.dragFactor, 0.0021867, kDigits);
        EXPECT_NEAR(values.wheelFactor, 0.0316228, kDigits);
        // shiftFactor() is computed when it is called, from the shiftKeyPrecision held in the
        // values that were read.
        EXPECT_NEAR(values.shiftFactor(), 0.2581989, kDigits);
        EXPECT_FALSE(values.builtinRefresh);
        EXPECT_FALSE(values.radialKnobMode);
        EXPECT_TRUE(values.showKnobLabels);
        EXPECT_TRUE(values.showVirtualKeyboard);
        EXPECT_FALSE(values.tabletMode);
    }
}

TEST_F(GlobalSettingsTest, AStoredSettingReappliesItsAttribute) {
    // The oversampling level is given as an extra plain attribute, so no stored setting changes
    // it.
    Editor editor(loader, {{"oversampling-level", "2"}});
    ASSERT_EQ(editor.loadError, "");
    CGlobalSettings *settings = editor.settings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->oversamplingLevel(), 2) << "set, though not bound";

    const struct {
        const char *name;
        const char *text;
    } changes[] = {
        {"drag-precision", "0"},        {"mouse-wheel-precision", "1"}, {"shift-key-precision", "1"},
        {"builtin-refresh", "true"},    {"radial-knob-mode", "true"},   {"show-knob-labels", "false"},
        {"show-virtual-keyboard", "0"}, {"tablet-mode", "1"},
    };
    // Stored "0" for drag gives its factor at 0 (0.05), and "1" for the wheel and shift gives
    // their factors at 1; "0" and "1" set the flags as booleans do.
    for (const auto &change : changes)
        editor.store(change.name, change.text);
    EXPECT_NEAR(settings->dragFactor(), 0.05, kDigits);
    EXPECT_NEAR(settings->wheelFactor(), 0.005, kDigits);
    EXPECT_NEAR(settings->shiftKeyFactor(), 0.1, kDigits);
    EXPECT_TRUE(settings->isBuiltinRefresh());
    EXPECT_TRUE(settings->isRadialKnobMode());
    EXPECT_FALSE(settings->isShowKnobLabels());
    EXPECT_FALSE(settings->isShowVirtualKeyboard());
    EXPECT_TRUE(settings->isTabletMode());

    // A reader reads at the moment of use: the next read sees the next change.
    const CEditorSettings before = CEditorSettings::read(settings);
    EXPECT_NEAR(before.shiftFactor(), 0.1, kDigits);
    EXPECT_EQ(before.shiftKeyPrecision, 1.0);
    // The shift factor at -1000 is not finite, so the object falls back to 2/3.
    editor.store("shift-key-precision", "-1000");
    const CEditorSettings after = CEditorSettings::read(settings);
    EXPECT_NEAR(after.shiftFactor(), 2.0 / 3.0, 1e-15) << "a factor that is not finite falls back to x = 0";
    // The earlier read is a snapshot: a later store leaves it unchanged.
    EXPECT_NEAR(before.shiftFactor(), 0.1, kDigits);
    // An unreadable text reads as 0, giving the drag factor at 0.
    editor.store("drag-precision", "steady");
    EXPECT_NEAR(CEditorSettings::read(settings).dragFactor, 0.05, kDigits);
    EXPECT_EQ(settings->oversamplingLevel(), 2);
}

// A plain object has no conversion code of its own: the reader converts its attribute texts. Drag
// "1" gives 0.001, wheel "0" gives 0.2, and the absent show-knob-labels keeps its default of true.
TEST_F(GlobalSettingsTest, APlainObjectReadsThroughItsAttributes) {
    // Trees built without the class (a plain object at the path) give their attribute texts, converted alike.
    CObject *plain = add(root, "core:object", "global-settings");
    for (const auto &[name, value] :
         std::vector<std::pair<const char *, const char *>>{{"drag-precision", "1"},
                                                            {"mouse-wheel-precision", "0"},
                                                            {"shift-key-precision", "-1000"},
                                                            {"show-virtual-keyboard", "false"},
                                                            {"radial-knob-mode", "true"},
                                                            {"oversampling-level", "4"}})
        ASSERT_EQ(errorMessage(plain->setAttr(name, value, true)), "");
    const CEditorSettings values = CEditorSettings::read(plain);
    EXPECT_NEAR(values.dragFactor, 0.001, kDigits);
    EXPECT_NEAR(values.wheelFactor, 0.2, kDigits);
    EXPECT_NEAR(values.shiftFactor(), 2.0 / 3.0, 1e-15);
    EXPECT_FALSE(values.showVirtualKeyboard);
    EXPECT_TRUE(values.radialKnobMode);
    EXPECT_TRUE(values.showKnobLabels);
    EXPECT_EQ(values.oversamplingLevel, 4);
}

} // namespace
} // namespace tarn::test
