/*
 * Reads today's date in the local time zone into a LocalDate; it has no failure path, so it always
 * returns true.
 */
#include "Platform/LocalDate.h"
#include "Platform/win32/Win32.h"

namespace tarn::platform {

bool systemLocalDate(LocalDate &date) {
    SYSTEMTIME local;
    ::GetLocalTime(&local);
    date.year = local.wYear;
    date.month = local.wMonth;
    date.day = local.wDay;
    return true;
}

} // namespace tarn::platform
