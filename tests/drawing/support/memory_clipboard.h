// A clipboard in memory for tests: it holds what was last set (the private data, the text), can
// be told to refuse, and is installed for the lifetime of the object.
#pragma once

#include <vector>

#include "drawing/clipboard.h"

class TMemoryClipboard : public CClipboardService {
public:
  TMemoryClipboard() { SetClipboardService(this); }
  ~TMemoryClipboard() override { SetClipboardService(nullptr); }
  bool SetContents(const std::vector<std::uint8_t>& data, const AnsiString& text) override {
    ++Sets;
    if (Refuse) return false;
    Data = data;
    HasData = true;
    Text = text;
    return true;
  }
  bool GetPrivateData(std::vector<std::uint8_t>& data) override {
    if (!HasData) return false;
    data = Data;
    return true;
  }
  bool GetText(AnsiString& text) override {
    text = Text;
    return !Text.empty();
  }
  bool HasPrivateData() override { return HasData; }
  void Clear() {
    Data.clear();
    HasData = false;
    Text.clear();
  }

  std::vector<std::uint8_t> Data;
  bool HasData = false;
  AnsiString Text;
  bool Refuse = false;
  int Sets = 0;
};
