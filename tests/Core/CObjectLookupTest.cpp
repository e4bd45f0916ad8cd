// Typed lookups by path and by attribute, with their messages.
#include "Support/ObjectTreeFixture.h"

namespace tarn::test {
namespace {

class CObjectLookup : public ObjectTree {
protected:
    void SetUp() override {
        ObjectTree::SetUp();
        ui = add(root, "core:object", "ui");
        recorder = static_cast<CRecorder *>(add(ui, "test:recorder", "rec"));
        derived = static_cast<CDerivedRecorder *>(add(ui, "test:recorder-derived", "der"));
        other = add(ui, "test:other", "other");
        caller = add(ui, "core:object", "caller");
    }

    CObject *ui = nullptr;
    CRecorder *recorder = nullptr;
    CDerivedRecorder *derived = nullptr;
    CObject *other = nullptr;
    CObject *caller = nullptr;
};

// findObjectChecked returns null on success and writes the object only when its class fits the
// pointer's type. A CDerivedRecorder fits a CRecorder pointer, and a CObject pointer takes any
// object. From caller, "^" is ui, so "^.rec" and "ui.rec" name the same object.
TEST_F(CObjectLookup, ByPathChecksTheClass) {
    CRecorder *found = nullptr;
    EXPECT_EQ(caller->findObjectChecked(&found, "ui.der"), nullptr);
    EXPECT_EQ(found, derived);
    EXPECT_EQ(caller->findObjectChecked(&found, "^.rec"), nullptr);
    EXPECT_EQ(found, recorder);

    CObject *any = nullptr;
    EXPECT_EQ(caller->findObjectChecked(&any, "ui.other"), nullptr);
    EXPECT_EQ(any, other);

    // On a class mismatch the output is cleared to null. The first entry quotes the path as given
    // and, in parentheses, the full name it resolved to. The second entry is the location,
    // followed by the caller's full name.
    std::vector<std::string> entries = errorEntries(caller->findObjectChecked(&found, "^.other"));
    EXPECT_EQ(found, nullptr);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], "Incompatible type of object '^.other' ('ui.other')");
    EXPECT_EQ(entries[1], "Sources/Core/CObject( 717 ) // ui.caller");

    // Preloading found shows that a path that resolves to nothing leaves the output untouched,
    // unlike the class mismatch above.
    found = recorder;
    entries = errorEntries(caller->findObjectChecked(&found, "ui.gone.deeper"));
    EXPECT_EQ(found, recorder);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], "Unable to find object 'ui.gone.deeper' ('ui.gone.deeper')");
    EXPECT_EQ(entries[1], "Sources/Core/CObject( 708 ) // ui.caller");
}

// The table fixes how the attribute's state maps to the output. A missing or empty value clears
// the output, and fails only when required. A name of nothing fails whether required or not and
// keeps the old output. A name of the wrong class clears the output and fails. " " is looked up
// and reported as is, without trimming.
TEST_F(CObjectLookup, ByAttributeNamesTheAttributeAndThePath) {
    struct Case {
        const char *value; // null: the attribute is missing
        bool required;
        const char *message; // "" for success
        CObject *expected;
        const char *location; // of a failure
    };
    CRecorder *none = nullptr;
    // Each kind of failure reports its own location. "ui.holder" is the full name of the object
    // that holds the attribute.
    const char *const empty = "Sources/Core/CObject( 754 ) // ui.holder";
    const char *const missing = "Sources/Core/CObject( 765 ) // ui.holder";
    const char *const incompatible = "Sources/Core/CObject( 774 ) // ui.holder";
    const Case cases[] = {
        {nullptr, false, "", none, ""},
        {nullptr, true, "Object name attribute 'target' cannot be empty.", none, empty},
        {"", false, "", none, ""},
        {"", true, "Object name attribute 'target' cannot be empty.", none, empty},
        {"ui.der", true, "", derived, ""},
        {"^.rec", false, "", recorder, ""},
        {"^.nothing", false, "Name attribute 'target' refers to a non-existent object '^.nothing' ('ui.nothing')",
         recorder, missing},
        {" ", false, "Name attribute 'target' refers to a non-existent object ' ' (' ')", recorder, missing},
        {"ui.other", true, "Name attribute 'target' refers to object 'ui.other' ('ui.other') of incompatible type.",
         none, incompatible},
    };
    for (const Case &c : cases) {
        // A fresh holder per case, released at the end, so that no attribute value carries over
        // from an earlier case.
        CObject *holder = add(ui, "core:object", "holder");
        if (c.value != nullptr) {
            EXPECT_EQ(holder->setAttr("target", c.value, true), nullptr);
        }
        // Starting from recorder lets each case tell a cleared output (none) from an untouched one
        // (recorder) and a found one.
        CRecorder *found = recorder;
        std::vector<std::string> entries = errorEntries(holder->findObjectByAttr(&found, "target", c.required));
        // An empty message marks a case expected to succeed with no error entries at all.
        if (*c.message == 0) {
            EXPECT_TRUE(entries.empty()) << (c.value ? c.value : "(missing)");
        } else {
            ASSERT_EQ(entries.size(), 2u) << c.message;
            EXPECT_EQ(entries[0], c.message);
            EXPECT_EQ(entries[1], c.location);
        }
        EXPECT_EQ(found, c.expected) << (c.value ? c.value : "(missing)");
        releaseObject(holder);
    }
}

// The attribute is set on ui, the caller's parent. The lookup on caller still reports it as empty
// and clears the output, so attributes are not taken from ancestors.
TEST_F(CObjectLookup, AnAncestorsAttributeCountsAsMissing) {
    EXPECT_EQ(ui->setAttr("target", "ui.rec", true), nullptr);
    CRecorder *found = recorder;
    EXPECT_EQ(errorMessage(caller->findObjectByAttr(&found, "target", true)),
              "Object name attribute 'target' cannot be empty.");
    EXPECT_EQ(found, nullptr);
}

// addError appends a location entry to an existing chain. Passing emptyString as the message adds
// only the caller's location. Entries read from the first message through the innermost location
// to the outermost.
TEST_F(CObjectLookup, CallersPassTheErrorOnWithTheirLocations) {
    CRecorder *found = nullptr;
    CError *error = caller->findObjectChecked(&found, "ui.missing");
    error = addError(error, "Sources/UI/CSomeView", 10, caller->getFullName(), emptyString);
    std::vector<std::string> entries = errorEntries(error);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], "Unable to find object 'ui.missing' ('ui.missing')");
    EXPECT_EQ(entries[1], "Sources/Core/CObject( 708 ) // ui.caller");
    EXPECT_EQ(entries[2], "Sources/UI/CSomeView( 10 ) // ui.caller");
}

} // namespace
} // namespace tarn::test
