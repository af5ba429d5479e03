/*
 * Checks the index or the count by assertion before the list is read or extended; neither method
 * trims or replaces entries.
 */
#include "ordering/mail_params.h"

#include "foundation/assertion.h"

const TFileAttachment& TFileAttachments::Get(std::int32_t index) const {
  ZASSERT_TEXT(index >= 0 && index < Qty(), "_Index >= 0 && _Index < Qty");
  return FItems[static_cast<std::size_t>(index)];
}

void TFileAttachments::Add(const AnsiString& fileName, const AnsiString& path) {
  ZASSERT_TEXT(Qty() < kMaxFileAttachmentsQty, "Qty < MAX_FILE_ATTACHMENTS_QTY");
  FItems.push_back({fileName, path});
}
