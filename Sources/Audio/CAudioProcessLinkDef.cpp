/*
 * Reads an "audio:process-link" at init: "src" and "dst" must be present, and each is split into a
 * process name and a port; then the optional state id and the bypass state ids are read. The
 * checks run in a fixed order, and the first failure is returned as an error, so fields after it
 * are not read.
 */
#include "Audio/CAudioProcessLinkDef.h"

#include "Core/CError.h"
#include "Core/CStringList.h"

namespace tarn {

namespace {

const char kUnit[] = "Sources/Audio/CAudioProcessLinkDef";

// A whole integer in the framework's syntax ("-", "0x"/"#"/"$" for hexadecimal).
bool parseWholeInt(const CString &text, int32_t &value) {
    bool ok = false;
    // ok is false for text that is not a whole integer, and callers use value only when it is
    // true.
    value = text.toInt(0, &ok);
    return ok;
}

// Splits "name/port": without "/" the port is 0. False when the port text is not an integer >= 0.
bool splitEndpoint(const CString &text, CString &name, int32_t &port) {
    // Splits at the first "/". "modDedoz/1" gives "modDedoz" and 1, and "modDedoz" gives port 0.
    // "/1" gives an empty name, which init rejects, and "x/-1" fails the port check.
    const int32_t slash = text.find('/');
    if (slash < 0) {
        name = text;
        port = 0;
        return true;
    }
    name = text.substring(0, slash);
    // name is already assigned when the port fails, so a caller must not use it after a false
    // return.
    return parseWholeInt(text.substring(slash + 1), port) && port >= 0;
}

} // namespace

CAudioProcessLinkDef::CAudioProcessLinkDef() = default;

CAudioProcessLinkDef::~CAudioProcessLinkDef() = default;

CObject *CAudioProcessLinkDef::create(CObjectClass *record) {
    // The class record is set only when allocation returned an object.
    auto *object = new CAudioProcessLinkDef();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

CError *CAudioProcessLinkDef::init() {
    if (CError *error = CObject::init())
        return withLocation(error, kUnit, __LINE__, getName());
    const CString &source = getAttrString("src");
    if (source.isEmpty())
        return addError(nullptr, kUnit, __LINE__, getName(),
                        "@tarnstr_CAudioProcessLinkDef_init_NoSrc No 'src' attribute defined.");
    const CString &destination = getAttrString("dst");
    if (destination.isEmpty())
        return addError(nullptr, kUnit, __LINE__, getName(),
                        "@tarnstr_CAudioProcessLinkDef_init_NoDst No 'dst' attribute defined.");
    // The port is checked before the name, so "/x" reports a port error, not a missing process.
    if (!splitEndpoint(source, sourceName, sourcePort))
        return addError(nullptr, kUnit, __LINE__, getName(),
                        "@tarnstr_CAudioProcessLinkDef_init_SrcPortError Invalid port in the 'src' attribute value "
                        "'%1' specified.",
                        source);
    if (sourceName.isEmpty())
        return addError(nullptr, kUnit, __LINE__, getName(),
                        "@tarnstr_CAudioProcessLinkDef_init_SrcNameError Invalid process in the 'src' attribute "
                        "value '%1' specified.",
                        source);
    if (!splitEndpoint(destination, destinationName, destinationPort))
        return addError(nullptr, kUnit, __LINE__, getName(),
                        "@tarnstr_CAudioProcessLinkDef_init_DstPortError Invalid port in the 'dst' attribute value "
                        "'%1' specified.",
                        destination);
    if (destinationName.isEmpty())
        return addError(nullptr, kUnit, __LINE__, getName(),
                        "@tarnstr_CAudioProcessLinkDef_init_DstNameError Invalid process in the 'dst' attribute "
                        "value '%1' specified.",
                        destination);
    const CString &stateText = getAttrString("state-id");
    int32_t state = 0;
    // Empty or unparseable text leaves stateId at its default of -1. Only values below -1 are
    // rejected, and the raw text is quoted in the error.
    if (parseWholeInt(stateText, state))
        stateId = state;
    if (stateId < -1)
        return addError(nullptr, kUnit, __LINE__, getName(),
                        "@tarnstr_CAudioProcessLinkDef_init_StateError Invalid state identifier '%1' specified.",
                        stateText);
    CStringList pieces;
    // Ids that do not parse or are negative are dropped without an error. Duplicates are kept in
    // the order written.
    getAttrString("bypass-state-id").split(pieces, ' ', true);
    for (const CString *piece : pieces) {
        int32_t id = 0;
        if (piece != nullptr && parseWholeInt(*piece, id) && id >= 0)
            bypassStateIds.append(id);
    }
    return nullptr;
}

void CAudioProcessLinkDef::buildAttrTable(CObjectClass *record) {
    // The base attributes are declared first, then the four that this class reads by name.
    CObject::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("bypass-state-id", CAttrType::text);
    record->declareAttr("dst", CAttrType::text);
    record->declareAttr("src", CAttrType::text);
    record->declareAttr("state-id", CAttrType::text);
}

} // namespace tarn
