// The named constants of a machine: a constants manager on the price file's store, in the
// machine's section, behind the interface the machines read through.
#pragma once

#include <memory>

#include "machines/machine_constants.h"
#include "pricing/named_constants.h"

class CMachineConstantsManager : public IMachineConstants {
public:
  CMachineConstantsManager(TCryptIniFile* store, const AnsiString& section) : FManager(store, section) {}

  void SetSection(const AnsiString& section) override { FManager.SetSection(section); }
  AnsiString GetSection() override { return FManager.GetSection(); }
  void AddConst(const AnsiString& name, const AnsiString& category, const AnsiString& caption,
                const AnsiString& unit, double defaultValue, std::uint8_t type,
                const AnsiString& description, bool firstFlag, bool secondFlag) override {
    FManager.AddConst(name, category, caption, unit, defaultValue, type, description, firstFlag, secondFlag);
  }
  double GetRealConst(const AnsiString& name) override { return FManager.GetRealConst(name); }
  std::int32_t GetIntConst(const AnsiString& name) override { return FManager.GetIntConst(name); }

  const CDizuConstantsManager& GetManager() const { return FManager; }

private:
  CDizuConstantsManager FManager;
};

// A machine's manager on the store of the general constants (none when the price file was not
// valid, so that every constant takes its default). What start-up installs with
// SetMachineConstantsFactory while the general manager exists.
std::unique_ptr<IMachineConstants> MakeMachineConstants(const AnsiString& section);
