// A finisher's used methods kept as the real finisher keeps them: one entry per method in the
// order added, a change counted only when the caller marks it, and the finisher takes part in a
// part while it has used methods. Finisher is a machine that implements IFinisherMethods.
#pragma once

#include <cstddef>
#include <vector>

#include "foundation/assertion.h"
#include "machines/finishing_methods.h"

template <class Finisher>
class UsedMethodsFinisher : public Finisher {
public:
  using Finisher::Finisher;

  int GetUsedMethodsCount() override { return static_cast<int>(Used.size()); }
  TFinishingProcessCustomSpecifications GetUsedMethod(int index) override {
    ZASSERT_TEXT(index >= 0 && index < GetUsedMethodsCount(), "_Index < UsedMethodsCount");
    return Used[static_cast<std::size_t>(index)];
  }
  void ClearUsedMethods(bool markChanged) override {
    Used.clear();
    if (markChanged) ++ChangeMarks;
  }
  int AddUsedMethod(const TFinishingProcessCustomSpecifications& entry, bool markChanged) override {
    for (std::size_t i = 0; i < Used.size(); ++i)
      if (Used[i].MethodID == entry.MethodID) return static_cast<int>(i);
    Used.push_back(entry);
    if (markChanged) ++ChangeMarks;
    return static_cast<int>(Used.size()) - 1;
  }
  void RemoveUsedMethod(std::int32_t methodID, bool markChanged) override {
    for (auto it = Used.begin(); it != Used.end(); ++it)
      if (it->MethodID == methodID) {
        Used.erase(it);
        if (markChanged) ++ChangeMarks;
        return;
      }
  }
  bool HasLines() override { return !Used.empty(); }

  std::vector<TFinishingProcessCustomSpecifications> Used;
  int ChangeMarks = 0;
};
