/*
 * Moves bytes between callers and memory or files through one set of virtual calls. The stream
 * classes supply Read, Write and Seek, which may transfer less than asked; the base class builds
 * exact transfers and copying on them, and the string functions build on the exact transfers.
 * Transfers start at the stream's current position and advance it, so values have to be read back
 * in the order and with the widths they were written.
 */
#include "foundation/streams.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

std::int64_t TStream::GetSize() {
  const std::int64_t pos = Seek(0, soFromCurrent);
  const std::int64_t size = Seek(0, soFromEnd);
  Seek(pos, soFromBeginning);
  return size;
}

void TStream::SetSize(std::int64_t) { throw EStreamError("Stream size cannot be changed"); }

std::int64_t TStream::Remaining() {
  const std::int64_t left = GetSize() - GetPosition();
  return left > 0 ? left : 0;
}

void TStream::ReadBuffer(void* buffer, std::int32_t count) {
  // A short transfer throws after the position has already moved past the bytes that were
  // transferred.
  if (count < 0 || Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::int32_t count) {
  if (count < 0 || Write(buffer, count) != count) throw EWriteError("Stream write error");
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.GetSize();
  }
  std::vector<std::uint8_t> buf(64 * 1024);
  // Copying goes in blocks of at most 65536 bytes: 150000 bytes move as 65536, 65536 and 18928. If
  // the source ends early, ReadBuffer throws and the blocks already written stay in the target.
  std::int64_t left = count;
  while (left > 0) {
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(left, buf.size()));
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    left -= n;
  }
  return count;
}

// ---------------------------------------------------------------- TMemoryStream

std::int32_t TMemoryStream::Read(void* buffer, std::int32_t count) {
  if (count <= 0 || pos_ < 0 || pos_ >= static_cast<std::int64_t>(data_.size())) return 0;
  const auto n = static_cast<std::int32_t>(
      std::min<std::int64_t>(count, static_cast<std::int64_t>(data_.size()) - pos_));
  std::memcpy(buffer, data_.data() + pos_, static_cast<std::size_t>(n));
  pos_ += n;
  return n;
}

std::int32_t TMemoryStream::Write(const void* buffer, std::int32_t count) {
  if (count <= 0 || pos_ < 0) return 0;
  const std::int64_t end = pos_ + count;
  if (end > static_cast<std::int64_t>(data_.size())) {
    // A writing is made of many small values: appended bytes are copied once rather than zeroed
    // first, into room that doubles as it fills.
    if (static_cast<std::size_t>(end) > data_.capacity())
      data_.reserve(std::max(static_cast<std::size_t>(end), data_.capacity() * 2));
    if (pos_ == static_cast<std::int64_t>(data_.size())) {
      const auto* from = static_cast<const std::uint8_t*>(buffer);
      data_.insert(data_.end(), from, from + count);
      pos_ = end;
      return count;
    }
    // Reached when the write overlaps the old end or starts beyond it. With 10 bytes held and 4
    // written at position 14, the size becomes 18 and bytes 10 to 13 are zero.
    data_.resize(static_cast<std::size_t>(end));
  }
  std::memcpy(data_.data() + pos_, buffer, static_cast<std::size_t>(count));
  pos_ = end;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, std::uint16_t origin) {
  switch (origin) {
    case soFromBeginning: pos_ = offset; break;
    case soFromCurrent: pos_ += offset; break;
    case soFromEnd: pos_ = static_cast<std::int64_t>(data_.size()) + offset; break;
    default: break;
  }
  // Only the lower side is clamped: a position past the end is kept, where Read returns 0 and
  // Write fills the gap with zeros.
  if (pos_ < 0) pos_ = 0;
  return pos_;
}

void TMemoryStream::SetSize(std::int64_t size) {
  if (size < 0) size = 0;
  data_.resize(static_cast<std::size_t>(size));
  if (pos_ > size) pos_ = size;
}

void TMemoryStream::LoadFromFile(const AnsiString& path) {
  TFileStream f(path, fmOpenRead);
  const std::int64_t size = f.GetSize();
  if (size < 0 || size > INT32_MAX) throw EReadError("File too large: " + path);
  data_.assign(static_cast<std::size_t>(size), 0);
  if (size > 0) f.ReadBuffer(data_.data(), static_cast<std::int32_t>(size));
  pos_ = 0;
}

void TMemoryStream::SaveToFile(const AnsiString& path) const {
  const AnsiString tmp = path + ".tmp~";
  // The data goes to a temporary file beside the target, which is replaced only after Flush
  // succeeds and the file is closed. A failure before that leaves the earlier file at path as it
  // was.
  try {
    TFileStream f(tmp, fmCreate);
    if (!data_.empty()) f.WriteBuffer(data_.data(), static_cast<std::int32_t>(data_.size()));
    f.Flush();
  } catch (const EFOpenError&) {
    throw;  // nothing was made
  } catch (...) {
    // A half-written temporary file (a full disk) is nobody's.
    std::error_code ignored;
    std::filesystem::remove(tmp, ignored);
    throw;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    throw EWriteError("Cannot save file " + path);
  }
}

// ---------------------------------------------------------------- TFileStream

TFileStream::TFileStream(const AnsiString& path, std::uint16_t mode) {
  const char* how = "rb";
  // fmCreate is compared whole and first, because its low two bits are 0 like those of fmOpenRead.
  // The r+b modes need an existing file and keep its contents, while w+b empties it.
  if (mode == fmCreate) how = "w+b";
  else if ((mode & 3) == fmOpenWrite || (mode & 3) == fmOpenReadWrite) how = "r+b";
  file_ = std::fopen(path.c_str(), how);
  if (!file_) {
    const char* what = mode == fmCreate ? "Cannot create file " : "Cannot open file ";
    throw EFOpenError(what + AnsiString("\"") + path + "\". " + std::strerror(errno));
  }
}

TFileStream::~TFileStream() {
  if (file_) std::fclose(file_);
}

std::int32_t TFileStream::Read(void* buffer, std::int32_t count) {
  if (count <= 0) return 0;
  return static_cast<std::int32_t>(std::fread(buffer, 1, static_cast<std::size_t>(count), file_));
}

// On a file opened for both, the C library needs a Seek or Flush between a write and a read that
// follows it.
std::int32_t TFileStream::Write(const void* buffer, std::int32_t count) {
  if (count <= 0) return 0;
  return static_cast<std::int32_t>(std::fwrite(buffer, 1, static_cast<std::size_t>(count), file_));
}

std::int64_t TFileStream::Seek(std::int64_t offset, std::uint16_t origin) {
  int whence = SEEK_SET;
  if (origin == soFromCurrent) whence = SEEK_CUR;
  else if (origin == soFromEnd) whence = SEEK_END;
  else if (origin != soFromBeginning) return ftello(file_);
  // A refused move, such as one before the start, leaves the position alone, and ftello reports
  // where it really is.
  fseeko(file_, static_cast<off_t>(offset), whence);
  return ftello(file_);
}

void TFileStream::SetSize(std::int64_t size) {
  // Buffered writes have to reach the file before it is cut, or a later flush could extend it
  // again.
  std::fflush(file_);
  if (ftruncate(fileno(file_), static_cast<off_t>(size)) != 0)
    throw EWriteError("Cannot change the file size");
}

void TFileStream::Flush() {
  // Buffered bytes that cannot be written (a full disk) fail here, not silently at the close.
  if (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0) throw EWriteError("Stream write error");
}

// ---------------------------------------------------------------- CTinyMemoryStream

CTinyMemoryStream::~CTinyMemoryStream() { std::free(Data); }

void CTinyMemoryStream::Reserve(std::int32_t bytes) {
  if (bytes <= Capacity) return;
  // Each step adds a third, rounded down: a request for 200 bytes goes 128, 170, 226. An empty
  // buffer starts at 128 because 0 would never grow.
  std::int64_t cap = Capacity == 0 ? 128 : Capacity;
  while (cap < bytes) cap = cap * 4 / 3;
  if (cap > INT32_MAX) cap = bytes;  // the last step would leave the 32-bit range
  // realloc leaves the old block valid when it fails, so Data is replaced only after the check.
  auto* grown = static_cast<std::uint8_t*>(std::realloc(Data, static_cast<std::size_t>(cap)));
  if (!grown) throw EWriteError("Out of memory");
  Data = grown;
  Capacity = static_cast<std::int32_t>(cap);
}

std::int32_t CTinyMemoryStream::Read(void* buffer, std::int32_t count) {
  // Positions outside 0..Size read nothing rather than reaching outside the buffer.
  if (count <= 0 || Position < 0 || Position >= Size) return 0;
  if (static_cast<std::int64_t>(Position) + count > Size) count = Size - Position;
  std::memcpy(buffer, Data + Position, static_cast<std::size_t>(count));
  Position += count;
  return count;
}

std::int32_t CTinyMemoryStream::Write(const void* buffer, std::int32_t count) {
  if (count <= 0 || Position < 0) return 0;
  // The sum is made in 64 bits, since two 32-bit values could overflow before the range check.
  const std::int64_t end = static_cast<std::int64_t>(Position) + count;
  if (end > INT32_MAX) throw EWriteError("Stream write error");
  if (end > Capacity) Reserve(static_cast<std::int32_t>(end));
  std::memcpy(Data + Position, buffer, static_cast<std::size_t>(count));
  Position += count;
  if (Size < Position) Size = Position;
  return count;
}

std::int64_t CTinyMemoryStream::Seek(std::int64_t offset, std::uint16_t origin) {
  std::int64_t pos;
  switch (origin) {
    case soFromBeginning: pos = offset; break;
    case soFromCurrent: pos = Position + offset; break;
    // With Size 100, an offset of 10 gives 90 here but 110 in TMemoryStream; an offset of 0 means
    // the end in both.
    case soFromEnd: pos = Size - offset; break;
    default: return Position;
  }
  if (pos < 0) pos = 0;  // a negative position is clamped to the start
  if (pos > INT32_MAX) throw EStreamError("Stream seek out of range");
  if (pos != Position) {
    Reserve(static_cast<std::int32_t>(pos));
    Position = static_cast<std::int32_t>(pos);
  }
  return Position;
}

void CTinyMemoryStream::SetSize(std::int64_t size) {
  if (size < 0) size = 0;
  if (size > INT32_MAX) throw EStreamError("Stream size out of range");
  const auto n = static_cast<std::int32_t>(size);
  Reserve(n);
  // Room beyond Size may hold old or unset bytes, so it is cleared before it counts as data.
  if (n > Size) std::memset(Data + Size, 0, static_cast<std::size_t>(n - Size));
  Size = n;
  if (Position > Size) Position = Size;
}

// ---------------------------------------------------------------- string encodings

void WriteStringToStream(const AnsiString& text, TStream& stream) {
  if (text.size() > static_cast<std::size_t>(INT32_MAX))
    throw EWriteError("Text too long for a stream string");
  const auto n = static_cast<std::int32_t>(text.size());
  // The text abc becomes 7 bytes: 3, 0, 0, 0, then the three letters.
  stream.WriteValue<std::int32_t>(n);
  if (n > 0) stream.WriteBuffer(text.data(), n);
}

AnsiString ReadStringFromStream(TStream& stream) {
  const auto n = stream.ReadValue<std::int32_t>();
  if (n == 0) return {};
  // The check comes before the allocation, so a damaged length cannot demand up to 2 GB.
  if (n < 0 || n > stream.Remaining())
    throw EReadError("Invalid string length " + std::to_string(n) + " in stream");
  AnsiString s(static_cast<std::size_t>(n), '\0');
  stream.ReadBuffer(s.data(), n);
  return s;
}

void WriteShortStringToStream(const AnsiString& text, TStream& stream) {
  if (text.size() > 255) throw EWriteError("Text too long for a short string");
  const auto n = static_cast<std::uint8_t>(text.size());
  stream.WriteValue<std::uint8_t>(n);
  if (n > 0) stream.WriteBuffer(text.data(), n);
}

AnsiString ReadShortStringFromStream(TStream& stream) {
  const auto n = stream.ReadValue<std::uint8_t>();
  AnsiString s(n, '\0');
  // The length byte limits the text to 255 bytes, so Remaining is not consulted; ReadBuffer throws
  // if the bytes are not there.
  if (n > 0) stream.ReadBuffer(s.data(), n);
  return s;
}
