// Named price-file constants as a machine keeps them. Every machine owns one constants
// manager on the section of its constants; the pricing engine's constants manager implements
// this interface and installs the factory at start-up. Tests install plain managers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/types.h"

class IMachineConstants {
public:
  virtual ~IMachineConstants() = default;

  // The price-file section that lookups read; it may change at any time.
  virtual void SetSection(const AnsiString& section) = 0;
  virtual AnsiString GetSection() = 0;
  // Registers one constant (type 0 integer, 1 real, 2 text) with its default value.
  virtual void AddConst(const AnsiString& name, const AnsiString& category, const AnsiString& caption,
                        const AnsiString& unit, double defaultValue, std::uint8_t type,
                        const AnsiString& description, bool firstFlag, bool secondFlag) = 0;
  // The value of a registered constant: the price file's entry in the current section, else
  // the registered default. An unregistered name and a value the price file marks missing
  // are failures of the implementation's own kind.
  virtual double GetRealConst(const AnsiString& name) = 0;
  virtual std::int32_t GetIntConst(const AnsiString& name) = 0;
};

// Makes a constants manager on the price file's store with the given section.
using TMachineConstantsFactory = std::function<std::unique_ptr<IMachineConstants>(const AnsiString& section)>;
// Installs the factory; returns the previous one. An empty factory removes it.
TMachineConstantsFactory SetMachineConstantsFactory(TMachineConstantsFactory factory);
// A new manager, or null while no factory is installed.
std::unique_ptr<IMachineConstants> CreateMachineConstants(const AnsiString& section);
