#pragma once
// Shared pieces of the filter-generator tests: named values as a module hands them over, generators loaded from
// a description into the shared tree, and the responses of the sets they make.
#include "Audio/Filters/CAudioFilterGen.h"

#include "Support/CaseName.h"
#include "Support/SharedTreeLoader.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace tarn::test {

// Values by name, in the order given, as a filter module passes its parameters.
class DesignValues {
public:
    DesignValues(std::initializer_list<std::pair<const char *, double>> entries) {
        for (const auto &[name, value] : entries) {
            names.findOrInsert(CString(name))->value = static_cast<int32_t>(values.size());
            values.push_back(value);
        }
    }
    const double *data() const { return values.data(); }
    int32_t count() const { return static_cast<int32_t>(values.size()); }

    CAudioFilterValueNames names;
    std::vector<double> values;
};

// Makes a design into the list with a null context and extra argument.
inline void makeInto(const CAudioFilterGen &generator, CAudioFilterCoeffList &list, double rate,
                     const DesignValues &values, CORVELContext *context = nullptr) {
    generator.make(list, rate, values.data(), values.count(), values.names, context, nullptr);
}

inline std::vector<double> numeratorOf(const CAudioFilterCoeffSet &set) {
    return {set.numerator.begin(), set.numerator.end()};
}
inline std::vector<double> denominatorOf(const CAudioFilterCoeffSet &set) {
    return {set.denominator.begin(), set.denominator.end()};
}

// The frequency response of a set (numerator over 1 + denominator) at w radians per sample.
inline std::complex<double> responseAt(const CAudioFilterCoeffSet &set, double w) {
    const std::complex<double> z = std::polar(1.0, -w);
    std::complex<double> num = 0.0, den = 1.0, power = 1.0;
    for (double b : set.numerator) {
        num += b * power;
        power *= z;
    }
    power = z;
    for (double a : set.denominator) {
        den += a * power;
        power *= z;
    }
    return num / den;
}

// A generator of the shared tree's "audio.flt" folder, loaded from a description.
class FilterGenTree : public ObjectTree {
protected:
    // Loads "audio" with the given children into the shared root; returns the load's message ("" on success).
    std::string load(std::vector<TestElement> audioChildren) {
        TestElement description;
        description.children = {element("core:object", "audio", {}, std::move(audioChildren))};
        return errorMessage(loader.load(shared, description));
    }
    // A single generator "audio.flt.<name>" of a type with attributes.
    std::string loadGenerator(const char *type, std::vector<std::pair<std::string, std::string>> attrs = {}) {
        return load({element("core:object", "flt", {}, {element(type, "gen", std::move(attrs))})});
    }
    template <class T>
    T *find(const char *path) const {
        return dynamic_cast<T *>(shared->findObject(path));
    }
    // A generator of a type with attributes in a folder of its own under the shared root, so that the
    // generators a test makes one after another live side by side; null when the load fails.
    template <class T>
    T *makeGenerator(const char *type, std::vector<std::pair<std::string, std::string>> attrs) {
        const std::string folder = "made" + std::to_string(++m_made);
        TestElement description;
        description.children = {element("core:object", folder.c_str(), {}, {element(type, "gen", std::move(attrs))})};
        if (!errorMessage(loader.load(shared, description)).empty())
            return nullptr;
        return find<T>((folder + ".gen").c_str());
    }

    DescriptionLoader loader;

private:
    int32_t m_made = 0;
};

// A "type" attribute (none for null), what the load of a generator with it says, and for a load that succeeds
// the type the generator read.
struct TypeCase {
    const char *type;
    const char *message;
    int32_t read;
};

inline std::string typeCaseName(const ::testing::TestParamInfo<TypeCase> &info) {
    return caseName(info.param.type != nullptr ? info.param.type : "none");
}

// The generators of one class loaded with the type attributes of a table.
template <class T>
class GeneratorTypes : public FilterGenTree, public ::testing::WithParamInterface<TypeCase> {
protected:
    // Loads a generator of the registry type with the case's attribute and checks the load's message and the
    // type read; the generator when the load succeeded, else null.
    T *loadCase(const char *registryType) {
        const TypeCase &c = GetParam();
        std::vector<std::pair<std::string, std::string>> attrs;
        if (c.type != nullptr)
            attrs.emplace_back("type", c.type);
        EXPECT_EQ(loadGenerator(registryType, std::move(attrs)), c.message);
        if (*c.message != '\0')
            return nullptr;
        T *generator = find<T>("audio.flt.gen");
        EXPECT_NE(generator, nullptr);
        if (generator != nullptr) {
            EXPECT_EQ(generator->getType(), c.read);
        }
        return generator;
    }
};

} // namespace tarn::test

namespace tarn::test {

// A number printed to some decimals in a worked example: the value must round to it.
inline ::testing::AssertionResult matchesPrinted(double actual, const char *printed) {
    const std::string text(printed);
    const size_t point = text.find('.');
    const int decimals = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
    const double expected = std::stod(text);
    const double tolerance = 0.5 * std::pow(10.0, -decimals) + 1e-15;
    if (std::fabs(actual - expected) <= tolerance)
        return ::testing::AssertionSuccess();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", actual);
    return ::testing::AssertionFailure() << buffer << " does not print as " << printed;
}

inline void expectPrinted(const std::vector<double> &actual, const std::vector<const char *> &printed) {
    ASSERT_EQ(actual.size(), printed.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_TRUE(matchesPrinted(actual[i], printed[i])) << "value " << i;
}

} // namespace tarn::test
