#pragma once
// A run-time template of a description built in a test.
#include "Support/ObjectTreeFixture.h"

#include <utility>

namespace tarn::test {

// The template "name" of registry type "type" whose root element is rootElement.
inline TestElement templateElement(const char *name, const char *type, TestElement rootElement) {
    TestElement e;
    e.tag = "template";
    e.name = name;
    e.isTemplate = true;
    e.templateType = type;
    e.children.push_back(std::move(rootElement));
    return e;
}

} // namespace tarn::test
