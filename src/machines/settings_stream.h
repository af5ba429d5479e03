// Reads of the machines' settings blocks that report a block cut short by the end of the
// stream instead of throwing, so that the block keeps its defaults and ends the machine list.
#pragma once

#include <type_traits>

#include "foundation/exceptions.h"
#include "foundation/streams.h"

// The value only when the stream holds all of it; otherwise the value is left as it was.
template <typename T>
bool TryReadValue(TStream& stream, T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  T read{};
  if (stream.Read(&read, static_cast<std::int32_t>(sizeof(T))) != static_cast<std::int32_t>(sizeof(T)))
    return false;
  value = read;
  return true;
}

// A length-prefixed text; a length the stream cannot hold counts as cut short.
inline bool TryReadString(TStream& stream, AnsiString& text) {
  try {
    text = ReadStringFromStream(stream);
    return true;
  } catch (const EReadError&) {
    return false;  // the caller ends the block and the machine list
  }
}

// Skips the rest of a block of `length` bytes whose first `readBytes` were read, never beyond
// the end of the stream. True when the block claimed more than the stream holds: the stream is
// left at its end, which ends the machine list.
inline bool SkipRestOfBlock(TStream& stream, std::int64_t length, std::int64_t readBytes) {
  const std::int64_t rest = length - readBytes;
  const std::int64_t position = stream.GetPosition();
  const std::int64_t size = stream.GetSize();
  if (rest <= 0) return false;
  if (rest > size - position) {
    stream.SetPosition(size);
    return true;
  }
  stream.SetPosition(position + rest);
  return false;
}
