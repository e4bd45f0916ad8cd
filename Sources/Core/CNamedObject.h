#pragma once

#include <cstddef>

#include "Core/CCheckedObject.h"
#include "Core/CString.h"

namespace tarn {

// A name with an object that the record owns; deleting the record deletes the object through its virtual
// destructor, then the name. Heap records live in the pooled allocator.
class CNamedObject {
public:
    CNamedObject() = default;
    CNamedObject(const CString &name, CCheckedObject *object) : name(name), object(object) {}
    ~CNamedObject() { delete object; }

    CNamedObject(const CNamedObject &) = delete;
    CNamedObject &operator=(const CNamedObject &) = delete;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *block) noexcept;
    static void *operator new(std::size_t, void *place) noexcept { return place; }
    static void operator delete(void *, void *) noexcept {}

    CString name;
    CCheckedObject *object = nullptr;
};

} // namespace tarn
