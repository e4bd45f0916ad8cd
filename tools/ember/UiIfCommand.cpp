// ember ui if: reads a state condition as a state switch would, lists its groups and tells whether it holds
// for the bridge readings given on the command line.
#include "COptionParser.h"
#include "EmberCommands.h"
#include "ToolText.h"

#include "Core/CError.h"
#include "Core/DebugLog.h"
#include "UI/CStateExpression.h"
#include "UI/CStateReadings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace tarn;
using ember::errorText;
using ember::fromUtf8;
using ember::utf8;

// NAME[OFFSET]=VALUE: the value a number ("nan" and "inf" too) or "inactive" for a UI parameter that is not.
bool addReading(const char *text, CStateReadings &readings) {
    // strrchr takes the last '=', so the value is whatever follows it; "=5", which has an empty
    // name, is refused.
    const char *equals = std::strrchr(text, '=');
    if (equals == nullptr || equals == text)
        return false;
    std::string name(text, static_cast<size_t>(equals - text));
    int32_t element = 0;
    // An offset in brackets is split off the name: "gain[2]=0.5" gives name "gain" and element 2.
    // The digits must end right at ']' and lie from 0 to kMaxElements-1; without brackets the
    // element is 0.
    if (name.back() == ']') {
        const size_t open = name.find('[');
        if (open == std::string::npos || open == 0)
            return false;
        char *end = nullptr;
        const long parsed = std::strtol(name.c_str() + open + 1, &end, 10);
        if (end != name.c_str() + name.size() - 1 || parsed < 0 || parsed >= CStateReadings::kMaxElements)
            return false;
        element = static_cast<int32_t>(parsed);
        name.resize(open);
    }
    const char *valueText = equals + 1;
    // "inactive" only marks the name as not active, and any offset given is ignored.
    if (std::strcmp(valueText, "inactive") == 0) {
        readings.setActive(fromUtf8(name), false);
        return true;
    }
    char *end = nullptr;
    // strtod also accepts "nan" and "inf". Any trailing text, as in "1.5x", refuses the reading.
    const double value = std::strtod(valueText, &end);
    if (end == valueText || *end != '\0')
        return false;
    readings.setReading(fromUtf8(name), element, value);
    return true;
}

void printLogLine(void *, const CString &line) { std::printf("log: %s\n", utf8(line).c_str()); }

// Prints each group on one line, numbered from 1, with its conditions joined by " & ", e.g. "group
// 1: mode[0] = 1 2 & gain[0] != 0".
void printGroups(const CStateExpression &expression) {
    int32_t number = 0;
    for (const CStateExpression::CGroup *group : expression.groups()) {
        std::printf("group %d:", static_cast<int>(++number));
        const char *joint = " ";
        for (const CStateExpression::CCondition *condition : group->conditions) {
            std::printf("%s%s[%d] %s", joint, utf8(condition->name).c_str(), static_cast<int>(condition->elementOffset),
                        condition->isNegated ? "!=" : "=");
            for (int32_t value : condition->values)
                std::printf(" %d", static_cast<int>(value));
            joint = " & ";
        }
        std::printf("\n");
    }
}

} // namespace

namespace ember {

// Reads every reading first and refuses the first bad one. It then parses the expression and, on a
// parse error, prints the error to stderr and exits with 1. Otherwise it prints the groups and the
// verdict, exiting with 0 whether the condition holds or fails.
int runUiIf(int argc, char **argv) {
    COptionParser options("ember ui if");
    options.option("--bridge", "DEFAULT", "the bridge of the readings that name none");
    options.repeated("--reading", "NAME[OFFSET]=VALUE|inactive",
                     "a reading's value (a number), or a UI parameter "
                     "that is not active");
    options.argument("TEXT", "the state expression");
    // argv[0] "ui", argv[1] "if"
    if (!options.parse(argc - 2, argv + 2))
        return options.exitCode();
    const char *text = options.positional(0);
    // Without --bridge the default bridge is the empty string.
    const CString defaultBridge = fromUtf8(options.value("--bridge", ""));
    CStateReadings readings;
    for (const char *reading : options.values("--reading"))
        if (!addReading(reading, readings))
            return options.refuse("--reading", reading, "a reading reads NAME[OFFSET]=VALUE or NAME=inactive");
    CStateExpression expression;
    if (CError *error = expression.parse(fromUtf8(text), defaultBridge, nullptr, emptyString)) {
        std::fprintf(stderr, "ember ui if: %s\n", errorText(error, false).c_str());
        return 1;
    }
    printGroups(expression);
    // The hook is active only during evaluation, so log lines appear between the groups and the
    // verdict.
    setDebugLogHook(&printLogLine, nullptr);
    const bool holds = expression.holds(readings, emptyString);
    setDebugLogHook(nullptr, nullptr);
    std::printf("%s\n", holds ? "holds" : "fails");
    return 0;
}

} // namespace ember
