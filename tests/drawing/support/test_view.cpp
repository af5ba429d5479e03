/*
 * Appends a string as one length byte followed by its characters.
 */
#include "test_view.h"

#include <cstring>

ByteBuilder& ByteBuilder::Short(const char* s) {
  const auto n = static_cast<std::uint8_t>(std::strlen(s));
  Bytes.push_back(n);
  return Text(s);
}
