// Calendar dates as TDateTime day numbers (day 0 is 1899-12-30, the time of day the fraction):
// building and splitting them, weekdays, today's date, the user's short date text and the
// month/day/year texts of the price file.
#pragma once

#include <cstdint>

#include "foundation/types.h"

// The day number of a civil date of the proleptic Gregorian calendar (no range checks).
std::int64_t DayNumberOfCivilDate(std::int64_t year, unsigned month, unsigned day);
// The civil date of a day number.
void CivilDateOfDayNumber(std::int64_t dayNumber, std::int64_t& year, unsigned& month,
                          unsigned& day);

// False when the date does not exist (month 1..12, day within the month, year 1..9999).
bool TryEncodeDate(std::int32_t year, std::int32_t month, std::int32_t day, TDateTime& date);
// The same; a date that does not exist throws EConvertError.
TDateTime EncodeDate(std::int32_t year, std::int32_t month, std::int32_t day);
// The date part of a date-time (the fraction is the time of day, also before 1899-12-30).
void DecodeDate(TDateTime date, std::int32_t& year, std::int32_t& month, std::int32_t& day);

// 1 Sunday through 7 Saturday.
std::int32_t DayOfWeek(TDateTime date);

// The local date of today, without the time of day.
TDateTime Today();

// The date part in the short date form of the user's locale (the C library's, which the
// program sets from the environment at start).
AnsiString FormatShortDate(TDateTime date);
// The local date and time of day now.
TDateTime Now();
// The time of day in the user's locale's time form (the C library's "%X").
AnsiString FormatLongTime(TDateTime date);

// Reads "mm/dd/yyyy" (one or two digits for month and day, four for the year, blanks around
// the text allowed), the way the price file writes dates whatever the user's locale. Anything
// else, or a date that does not exist, throws EConvertError "'<text>' is not a valid date".
TDateTime ParseMonthDayYear(const AnsiString& text);
