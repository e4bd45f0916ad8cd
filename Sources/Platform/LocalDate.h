#pragma once
// Today's date in the user's local time (Windows: GetLocalTime; POSIX: localtime_r). Tests that need a fixed
// day install a source of their own.
namespace tarn::platform {

struct LocalDate {
    int year;
    int month; // 1 to 12
    int day;   // 1 to 31
};

// False when the system cannot tell the date; date is then left as it was.
using LocalDateSource = bool (*)(LocalDate &date);

bool localDate(LocalDate &date);
// The system's own date, whatever source is installed.
bool systemLocalDate(LocalDate &date);
// Replaces the system's date for every thread; null restores it.
void setLocalDateSource(LocalDateSource source);

} // namespace tarn::platform
