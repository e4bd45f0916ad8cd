#pragma once

#include "Core/CBridge.h"
#include "Core/CObject.h"
#include "Core/CString.h"

#include <atomic>
#include <cstdint>

namespace tarn {

class CAudioExtParamHostBridge;
class CAudioParam;
class CAudioParamCollector;
struct CAudioParamNotification;

// One host parameter ("audio:ext-param", a child of "audio:ext-param-list"): binds the host's normalised
// value 0..1 to one element of one group of a runtime parameter, through the parameter's first converter.
// The host binding writes the host's values through setNormalizedValue and asks for names, labels and texts;
// every other change of the bound element is reported back through the host bridge, once per outermost
// parameter lock with its last value, after that lock is left (never echoing the host's own write).
//
// Attributes, read once in init: "ext-name" (1 to 7 characters), "param-collector", "param-name", "group",
// "element-index".
//
// Threads: the host's calls run on whatever thread the host uses; change reports run on the writing thread.
// Every value access holds the parameter's lock; hostValue is written under it and read by the host binding
// without a lock.
class CAudioExtParam : public CObject, public CBridge {
public:
    using CObject::operator new;
    using CObject::operator delete;

    // The host's text limit for names, labels and display texts (characters, without the terminator).
    static constexpr int32_t kHostTextChars = 7;
    // The most steps of a stepped parameter whose display texts a typed text is compared with.
    static constexpr double kMaxDisplayedSteps = 4096.0;

    // Initialisation: the base's init; the collector ("param-collector", required), "ext-name" (1 to 7 characters),
    // "element-index", "group", the parameter ("param-name", created when new); joins the collector's
    // notifications of the parameter and takes the element's normalised value as hostValue.
    CError *init() override;
    // Shutdown: leaves the collector's notifications, then the base's deinit.
    void deinit() override;

    // The host writes a normalised value. Not a finite number: ignored. Outside 0..1: clamped. The same value
    // as hostValue, or a parameter without a description: nothing happens. Otherwise the element (and, when
    // the group holds fewer elements, the common values of those before it) is written in one change, without
    // undo, to reach the audio side at the next hand-over.
    void setNormalizedValue(double value);
    // The first converter's unit label; empty without a description.
    CString getLabel();
    // The short display text of hostValue.
    CString getDisplay();
    // The short display text (format 2) of a normalised value, clamped to 0..1; empty without a description
    // or for a value that is not a number.
    CString formatNormalizedValue(double value);
    // The normalised value of a typed text, surrounding blanks ignored: for a stepped parameter first the
    // value whose display text it is (short or full form, the letters in either case), else what the
    // converter reads, also with the unit label after the number ("-3 dB"). True when the text reads; a text
    // that does not (an empty one among them) gives the bound element's current value and false, a
    // parameter without a description 0.5 and false.
    bool parseNormalizedValue(const CString &text, double &normalized);

    // Bridge slot 1: a change of the parameter. See onParamChanged.
    void onNotify(const CBridgeNotification *record) override;
    // Reports the new normalised value of the bound element to the host when it changed, deferred to the
    // end of the notifying outermost lock. The host's own write (this object as originator) and changes of
    // other groups or elements are ignored, except a change of every group.
    void onParamChanged(const CAudioParamNotification &notification);

    // Copies a text for the host: 8-bit (a wider character keeps its low byte), at most maxChars characters,
    // the rest of the maxChars + 1 bytes zero.
    static void copyToHost(const CString &text, char *buffer, int32_t maxChars);

    static CObject *create(CObjectClass *record);
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);

    int32_t group = 0;
    int32_t element = 0;
    CString extName;
    CAudioParamCollector *collector = nullptr;
    CAudioParam *param = nullptr;
    // Set by the host binding: the host's index (the position in the list) and the receiver of reports.
    int32_t hostIndex = 0;
    CAudioExtParamHostBridge *hostBridge = nullptr;
    // The normalised value last set by the host or last reported to it.
    std::atomic<double> hostValue{0.0};

private:
    // Under the parameter's lock: the plain value of the bound element (its group's value, else its common
    // value, else the first common value; 0 without values).
    double elementValue() const;
    // Under the parameter's lock: true when the parameter is described well enough to be bound (numeric,
    // one value per element, with a converter).
    bool isUsable() const;
    // Under the parameter's lock, for a stepped parameter: the first whole plain value of the range whose
    // short or full display text equals the text (letters in either case); false when none does.
    bool findDisplayedValue(const CString &text, double &plain) const;
};

} // namespace tarn
