// The clipboard of drawing items: the private format in which views copy their selection, with
// the texts' strings as plain text beside it, and the seam to the system clipboard. The
// toolkit's clipboard is installed at start-up (drawing/ui); tests install a plain one.
//
// The private data: the int32 position of the copying view in its design (-1 without one),
// then the selection record of the copied group (primitive count, group count, centre x and y,
// the primitives' component streams each followed by its record, the groups' component
// streams, the groups' records), all little-endian.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/streams.h"
#include "foundation/types.h"

// The name under which the private data travels (also between running copies of the program).
inline constexpr const char* kDrawingClipboardFormat = "Remote Zov CAD Component";
inline constexpr const char* kPasteFailedText =
    "Error: The clipboard is empty or contains data that could not be pasted to Tessaline.";
// Plain text longer than this is cut before it is pasted.
inline constexpr std::size_t kMaxPastedTextLength = 16383;

class CClipboardService {
public:
  virtual ~CClipboardService() = default;
  // Replaces the clipboard's contents by the private data and, when the text is not empty,
  // the text beside it; false when the clipboard refused them.
  virtual bool SetContents(const std::vector<std::uint8_t>& data, const AnsiString& text) = 0;
  // The private data; false when the clipboard holds none.
  virtual bool GetPrivateData(std::vector<std::uint8_t>& data) = 0;
  // The plain text; false when the clipboard holds none (or only an empty one).
  virtual bool GetText(AnsiString& text) = 0;
  virtual bool HasPrivateData() = 0;
};

// The clipboard in use; null (the start) means none: copies fail and pastes find nothing.
CClipboardService* GetClipboardService();
void SetClipboardService(CClipboardService* service);

// A read-only stream over bytes that the caller owns and keeps alive; writing writes nothing.
class TTemplateMemoryStream : public TStream {
public:
  TTemplateMemoryStream(const void* data, std::int64_t size)
      : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}
  std::int32_t Read(void* buffer, std::int32_t count) override;
  std::int32_t Write(const void*, std::int32_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, std::uint16_t origin) override;
  std::int64_t GetSize() override { return size_; }

private:
  const std::uint8_t* data_;
  std::int64_t size_;
  std::int64_t pos_ = 0;
};

// The plain text's lines as pasting reads them: split at CR, LF or CR LF, a break at the very
// end ending the last line rather than starting another; cut to kMaxPastedTextLength bytes
// first (never inside a character).
std::vector<AnsiString> SplitPastedText(const AnsiString& text);
