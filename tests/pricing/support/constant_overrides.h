// The general constants with some of them overridden by a test: created on construction, the
// overrides read first, everything put back on destruction.
#pragma once

#include <map>

#include "foundation/app_info.h"
#include "foundation/types.h"
#include "pricing/named_constants.h"

class ConstantOverrides {
public:
  ConstantOverrides() {
    CreateGeneralConstants(nullptr);
    previous_ = SetRealConstantSource([this](const AnsiString& name) {
      auto it = Values.find(name);
      return it != Values.end() ? it->second : GeneralRealConst(name);
    });
  }
  ~ConstantOverrides() {
    SetRealConstantSource(std::move(previous_));
    FreeGeneralConstants();
  }
  ConstantOverrides(const ConstantOverrides&) = delete;
  ConstantOverrides& operator=(const ConstantOverrides&) = delete;

  double& operator[](const AnsiString& name) { return Values[name]; }

  std::map<AnsiString, double> Values;  // named constants that differ from the defaults

private:
  TRealConstantSource previous_;
};
