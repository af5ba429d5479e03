// The molds on the plain shop of the sheet tests: the molds' machines entered into the shop and
// the works object (and taken out again when the test ends), and the shop's mill, which mills the
// molds, made on first ask.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "mill/mill.h"
#include "sheet/support/sheet_fixture.h"

class MoldShopTest : public SheetTest {
protected:
  ~MoldShopTest() override {
    for (std::uint8_t type : shopTypes) {
      owner.Shop.erase(type);
      works.Machines.erase(type);
    }
    owner.Shop.erase(mtMill);
  }

  // The machine is the shop's and the works object's machine of its type.
  void PutInShop(std::uint8_t type, CMachineTool* machine) {
    owner.Shop[type] = machine;
    works.Machines[type] = machine;
    shopTypes.push_back(type);
  }
  // The shop's mill, made on the first ask.
  CMill& Mill() {
    if (mill == nullptr) {
      mill = NewMachine<CMill>(owner, 1);
      owner.Shop[mtMill] = mill.get();
    }
    return *mill;
  }

  std::unique_ptr<CMill> mill;

private:
  std::vector<std::uint8_t> shopTypes;
};
