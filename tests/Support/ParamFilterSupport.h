#pragma once
// Runtime parameters for the tests of parameter filters: gain parameters described through the gain converter
// of the shared description (ranges written in decibels), written and read element by element.
#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamConverter.h"
#include "Audio/CAudioParamFilter.h"
#include "Audio/CAudioParamFilterDef.h"
#include "Audio/CAudioParamLock.h"
#include "Support/ObjectTreeFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace tarn::test {

using Values = std::vector<double>;

inline double fromDecibels(double dB) { return std::pow(10.0, dB / 20.0); }

// A parameter with its own name, outside any collector.
struct NamedParam {
    explicit NamedParam(const char *text) : name(text) { param.setCollector(nullptr, &name); }
    CString name;
    CAudioParam param;
};

// Describes a gain parameter of element size 1: range and default rows in decibels.
inline void describeGain(CAudioParam &param, CAudioParamConverter *gain, double minDb, double maxDb,
                         const std::vector<Values> &defaultRowsDb) {
    CAudioParamInfo info;
    info.elementSize = 1;
    info.name = param.getName();
    info.converterNames.add(CString("shared::audio.paramcvt.gain"));
    info.converters.append(gain);
    info.minValues.append(fromDecibels(minDb));
    info.maxValues.append(fromDecibels(maxDb));
    for (const Values &row : defaultRowsDb) {
        CAudioParamValueArray *array = info.defaultGroups.appendNew();
        for (double dB : row)
            array->append(fromDecibels(dB));
    }
    param.setInfo(info, nullptr, {});
}

// Writes plain values into a group from an element on.
inline void write(CAudioParam &param, int32_t group, int32_t first, const Values &values, bool replacing = false,
                  CAudioParamUndoData *undo = nullptr) {
    CAudioParamChange change;
    param.info.describeChange(change);
    change.group = group;
    change.firstElement = first;
    change.elementCount = static_cast<int32_t>(values.size());
    change.isReplacing = replacing;
    change.values = values.data();
    CAudioParamChangeContext context;
    context.undo = undo;
    param.applyChange(change, nullptr, context);
}

// A filter of the definition over the parameters, initialised and attached at the time given.
inline std::unique_ptr<CAudioParamFilter> attachFilter(const CAudioParamFilterDef &def, std::vector<CAudioParam *> from,
                                                       std::vector<CAudioParam *> to, double time) {
    std::unique_ptr<CAudioParamFilter> filter(def.createFilter());
    CArray<CAudioParam *> sources, destinations;
    for (CAudioParam *p : from)
        sources.append(p);
    for (CAudioParam *p : to)
        destinations.append(p);
    EXPECT_EQ(errorMessage(filter->initParams(&def, nullptr, sources, destinations)), "");
    EXPECT_EQ(errorMessage(filter->update(time)), "");
    return filter;
}

// The values of a group (the common values for group -1).
inline Values valuesOf(CAudioParam &param, int32_t group) {
    CAudioParamLock lock(param, nullptr);
    const CAudioParamStorage &s = param.valueSnapshot;
    if (group < 0)
        return Values(s.getDefaultValues(), s.getDefaultValues() + s.getDefaultElementCount());
    if (group >= s.getGroupCount())
        return {};
    const double *v = s.getValues(group);
    return v != nullptr ? Values(v, v + s.getElementCount(group)) : Values();
}

} // namespace tarn::test
