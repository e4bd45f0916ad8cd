#pragma once
// The statement by which an object's operation passes the error of one of its steps on as its own result.
#include "Core/CError.h"

// Passes on the error of one step of an object's own operation, as its result, with the location of the step:
// the unit's kUnit, the line where the macro stands and the object's full name. A step that succeeds goes on.
// Used as a statement inside a member function of a CObject:
//   TARN_PASS_ON(CObject::init());
// stands for
//   if (CError *error = CObject::init())
//       return withLocation(error, kUnit, __LINE__, getFullName());
#define TARN_PASS_ON(step)                                                                                             \
    do {                                                                                                               \
        if (::tarn::CError *tarnStepError = (step))                                                                    \
            return ::tarn::withLocation(tarnStepError, kUnit, __LINE__, getFullName());                                \
    } while (false)
