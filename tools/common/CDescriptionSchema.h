#pragma once

#include <cstdint>
#include <string>

namespace tarn {
class CClassRegistry;
class CError;
} // namespace tarn

namespace ember {

// Checks the attributes of a compiled description against the class records of a class registry: every
// element whose tag (or, for a run-time template, whose type) names a registered type may carry only the
// attributes that type's class declares (CObjectClass::declaresAttr). Elements of other tags are plain
// objects and carry anything. An attribute that a value of the description reads by name ("{name}",
// "{@name}", "{/path name}", "{*child name}") counts as declared everywhere: references read it from whichever
// object holds it.
class CDescriptionSchema {
public:
    // Null when every attribute is declared. Otherwise one error that lists each undeclared attribute with the
    // full name of its element (the names from the root down, "<tag>" for an unnamed element) and its type,
    // and, when sourceText holds the XML source, the source line that gives it. Damaged bytes give the
    // reader's error.
    static tarn::CError *check(const uint8_t *bytes, int32_t size, const tarn::CClassRegistry &registry,
                               const std::string &sourceText);
};

} // namespace ember
