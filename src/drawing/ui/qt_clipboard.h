// The system clipboard of the running program for drawing items: the private format as a MIME
// type of its own beside text/plain, on the toolkit's clipboard.
#pragma once

#include "drawing/clipboard.h"

class TQtClipboard : public CClipboardService {
public:
  bool SetContents(const std::vector<std::uint8_t>& data, const AnsiString& text) override;
  bool GetPrivateData(std::vector<std::uint8_t>& data) override;
  bool GetText(AnsiString& text) override;
  bool HasPrivateData() override;
};

// Makes the views copy to and paste from the toolkit's clipboard (the application must exist);
// RemoveQtClipboard before it goes.
void InstallQtClipboard();
void RemoveQtClipboard();
