// Basic types shared by every subsystem.
#pragma once

#include <cstdint>
#include <string>

// The program's text type. Texts are byte strings (the design and price files store bytes).
using AnsiString = std::string;

// Dates and times as the days since 1899-12-30 with the time of day as the fraction,
// the form the price file and the settings store keep them in.
using TDateTime = double;

// 32-bit colour, 0x00BBGGRR.
using TColorRef = std::uint32_t;
