#pragma once
// The statements by which an object's operation passes the error of one of its steps on as its own result.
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

// The same with a fixed line in place of the line where the macro stands: for a step whose location stored
// error texts carry. The class keeps such lines in its one table of named constants (k<Step>Line):
//   TARN_PASS_ON_AT(CObject::init(), kInitLine);
// stands for
//   if (CError *error = CObject::init())
//       return withLocation(error, kUnit, kInitLine, getFullName());
#define TARN_PASS_ON_AT(step, line)                                                                                    \
    do {                                                                                                               \
        if (::tarn::CError *tarnStepError = (step))                                                                    \
            return ::tarn::withLocation(tarnStepError, kUnit, (line), getFullName());                                  \
    } while (false)
