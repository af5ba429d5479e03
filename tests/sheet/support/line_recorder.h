// A fabricator-information composer that keeps the lines written through it, with their
// formats and the machine-details switch at each line, so price tests can read back what a
// calculator wrote without a view.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/exceptions.h"
#include "machines/costing_texts.h"

class LineRecorder : public IFabInfoComposer {
public:
  LineRecorder() { SetFabInfoComposer(this); }
  ~LineRecorder() override { SetFabInfoComposer(nullptr); }
  CInfoRE& GetInfoRE() override { throw Exception("no view"); }
  std::int32_t AddLine(const AnsiString& name, const AnsiString& format, std::int32_t, double amount) override {
    Lines.push_back({name, amount, Details});
    Formats.push_back(format);
    return static_cast<std::int32_t>(Lines.size()) - 1;
  }
  bool AddComponentLine(const AnsiString&, std::int32_t, std::int32_t*, bool, double) override { return true; }
  void SetMachineDetailsMode(bool on) override {
    Details = on;
    ++Switches;
  }
  bool IsMachineDetailsMode() const override { return Details; }

  struct TLine {
    AnsiString Text;
    double Amount;
    bool Details;
  };
  std::vector<TLine> Lines;
  std::vector<AnsiString> Formats;
  bool Details = false;
  int Switches = 0;
};
