// Little-endian bytes written by hand, field by field, for golden fixtures of the design file's
// blocks.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace block_test {

class Bytes {
public:
  Bytes& I32(std::int32_t v) { return Raw(&v, 4); }
  Bytes& U8(std::uint8_t v) { return Raw(&v, 1); }
  Bytes& F64(double v) { return Raw(&v, 8); }
  // int32 length, then the text without terminator.
  Bytes& Str(const std::string& text) {
    I32(static_cast<std::int32_t>(text.size()));
    return Text(text);
  }
  Bytes& Text(const std::string& text) { return Raw(text.data(), text.size()); }
  Bytes& Append(const Bytes& other) {
    data.insert(data.end(), other.data.begin(), other.data.end());
    return *this;
  }
  std::size_t Size() const { return data.size(); }

  std::vector<std::uint8_t> data;

private:
  Bytes& Raw(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    data.insert(data.end(), b, b + n);
    return *this;
  }
};

}  // namespace block_test
