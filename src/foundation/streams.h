// Byte streams: the stream contract the binary files are written through, a growable memory
// stream, a file stream, the small undo-snapshot stream, and the two string encodings.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <type_traits>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/types.h"

static_assert(std::endian::native == std::endian::little,
              "the binary formats are little-endian and are written by copying memory");

enum TSeekOrigin : std::uint16_t { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

class TStream {
public:
  virtual ~TStream() = default;

  // Reads up to count bytes; returns how many were read (fewer at the end of the stream).
  virtual std::int32_t Read(void* buffer, std::int32_t count) = 0;
  // Writes count bytes; returns how many were written.
  virtual std::int32_t Write(const void* buffer, std::int32_t count) = 0;
  // Moves the position; soFromEnd counts from the end (Position = Size + offset).
  virtual std::int64_t Seek(std::int64_t offset, std::uint16_t origin) = 0;
  virtual std::int64_t GetSize();
  virtual void SetSize(std::int64_t size);

  std::int64_t GetPosition() { return Seek(0, soFromCurrent); }
  void SetPosition(std::int64_t pos) { Seek(pos, soFromBeginning); }
  // Bytes left between the position and the end.
  std::int64_t Remaining();

  // Exact transfers: throw EReadError ("Stream read error") / EWriteError ("Stream write error").
  void ReadBuffer(void* buffer, std::int32_t count);
  void WriteBuffer(const void* buffer, std::int32_t count);
  // Copies count bytes from source (all of it from its start when count is 0).
  std::int64_t CopyFrom(TStream& source, std::int64_t count);

  template <typename T>
  T ReadValue() {
    static_assert(std::is_trivially_copyable_v<T>);
    T v{};
    ReadBuffer(&v, static_cast<std::int32_t>(sizeof(T)));
    return v;
  }
  template <typename T>
  void WriteValue(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    WriteBuffer(&v, static_cast<std::int32_t>(sizeof(T)));
  }
};

// A memory stream over a growable byte vector.
class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<std::uint8_t> bytes) : data_(std::move(bytes)) {}

  std::int32_t Read(void* buffer, std::int32_t count) override;
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  std::int64_t Seek(std::int64_t offset, std::uint16_t origin) override;
  std::int64_t GetSize() override { return static_cast<std::int64_t>(data_.size()); }
  void SetSize(std::int64_t size) override;

  void Clear() { data_.clear(); pos_ = 0; }
  const std::uint8_t* Memory() const { return data_.data(); }
  const std::vector<std::uint8_t>& Bytes() const { return data_; }
  std::vector<std::uint8_t> TakeBytes() { pos_ = 0; return std::move(data_); }
  void LoadFromFile(const AnsiString& path);
  void SaveToFile(const AnsiString& path) const;  // written whole through a temporary file

private:
  std::vector<std::uint8_t> data_;
  std::int64_t pos_ = 0;
};

enum TFileMode : std::uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmCreate = 0xFF00,
};

// A file stream. Opening failures throw EFOpenError with the file name.
class TFileStream : public TStream {
public:
  TFileStream(const AnsiString& path, std::uint16_t mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::int32_t Read(void* buffer, std::int32_t count) override;
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  std::int64_t Seek(std::int64_t offset, std::uint16_t origin) override;
  void SetSize(std::int64_t size) override;
  // Flushes the library buffers and the file to the disk; bytes that cannot be written throw
  // EWriteError.
  void Flush();

private:
  std::FILE* file_ = nullptr;
};

// The small memory stream in which undo snapshots are kept.
class CTinyMemoryStream : public TStream {
public:
  CTinyMemoryStream() = default;
  ~CTinyMemoryStream() override;
  CTinyMemoryStream(const CTinyMemoryStream&) = delete;
  CTinyMemoryStream& operator=(const CTinyMemoryStream&) = delete;

  std::int32_t Read(void* buffer, std::int32_t count) override;
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  // Origin 2 counts back from the end: the new position is Size - offset. A position past the
  // end grows the buffer, not Size; a negative one becomes 0; one beyond 32 bits throws.
  std::int64_t Seek(std::int64_t offset, std::uint16_t origin) override;
  std::int64_t GetSize() override { return Size; }
  // Cuts the data or extends it with zero bytes; the position stays within the data.
  void SetSize(std::int64_t size) override;
  // Grows the buffer to hold at least bytes: 128 first, then by a third at a time.
  void Reserve(std::int32_t bytes);

  std::uint8_t* Data = nullptr;
  std::int32_t Size = 0;
  std::int32_t Position = 0;
  std::int32_t Capacity = 0;
};

// The long-string encoding: int32 little-endian length, then the bytes, no terminator.
void WriteStringToStream(const AnsiString& text, TStream& stream);
// Reads a long string. A negative length, or one larger than what the stream still holds,
// throws EReadError instead of reading garbage.
AnsiString ReadStringFromStream(TStream& stream);
// The short-string encoding: one length byte (0..255), then the bytes. Longer texts are
// refused with EWriteError rather than silently cut.
void WriteShortStringToStream(const AnsiString& text, TStream& stream);
AnsiString ReadShortStringFromStream(TStream& stream);
