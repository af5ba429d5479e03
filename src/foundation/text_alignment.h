// How a line of text sits in the width it is given: the editor's painted labels and the markup
// panel's text both align this way. One type, so that the two can be used in one file.
#pragma once

#include <cstdint>

enum TTextAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };
