#pragma once
// What a ruler and the control surface read of a range source: the range's ends, whether it is logarithmic
// and the exponent that shapes it. An object of the tree offers it beside CObject; it sends "min-max-update"
// when these change. No class of the editor offers it yet, so links to it find nothing and their holders
// keep their defaults (0 to 1, linear, exponent 1).
namespace tarn {

class CMinMax {
public:
    virtual ~CMinMax() = default;
    virtual bool isLogarithmic() const = 0;
    virtual double getMinValue() const = 0;
    virtual double getMaxValue() const = 0;
    virtual double getExponent() const = 0;
};

} // namespace tarn
