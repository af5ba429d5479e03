// What one mail to the maker carries: the addresses, the subject and body, and the attached
// files; the order's own flags beside them; and the SMTP server entry a sending used.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/types.h"

inline constexpr int kMaxFileAttachmentsQty = 10;

struct TMailAddress {
  AnsiString Name;
  AnsiString Address;
};

// One attached file: its name in the mail and a second text (the path it is read from).
struct TFileAttachment {
  AnsiString FileName;
  AnsiString Path;
};

class TFileAttachments {
public:
  std::int32_t Qty() const { return static_cast<std::int32_t>(FItems.size()); }
  const TFileAttachment& Get(std::int32_t index) const;
  // An eleventh entry is an internal error ("Qty < MAX_FILE_ATTACHMENTS_QTY").
  void Add(const AnsiString& fileName, const AnsiString& path);
  void Clear() { FItems.clear(); }

private:
  std::vector<TFileAttachment> FItems;
};

struct TMailParams {
  TMailAddress From;
  TMailAddress Recipient;
  TMailAddress Third;  // a copy recipient, unused when its address is empty
  AnsiString Subject;
  AnsiString Body;
  TFileAttachments Attachments;
  void Clear() { *this = TMailParams(); }
};

// The order's mail: four flag bytes beside the mail. The second says whether the design enters
// the order file, the third whether its thumbnail does.
struct TOrderMailParams : TMailParams {
  std::uint8_t Flags[4] = {2, 1, 1, 0};
  bool IncludeDrawing() const { return Flags[1] != 0; }
  bool IncludeThumbnail() const { return Flags[2] != 0; }
  void SetIncludeDrawing(bool on) { Flags[1] = on ? 1 : 0; }
  void SetIncludeThumbnail(bool on) { Flags[2] = on ? 1 : 0; }
  void Clear() { *this = TOrderMailParams(); }
};

// One SMTP server entry.
struct TOrderingViaSMTPParams {
  AnsiString Host;
  std::int32_t Port = 0;
  bool NeedAuthentication = false;
  AnsiString Login;
  AnsiString Password;  // never logged, shown or written
  // The names of the price-file constants holding the recipients.
  AnsiString RecipientConstants;
  // The maker's server rather than the user's own (the preferences').
  bool MakerServer = false;
};
