// A sheet machine's expert with a way to run one of its checks in a mode as a validation runs
// it, and to read what it registered.
#pragma once

#include <cstdint>
#include <vector>

#include "experts/common_expert.h"
#include "experts/expert_checks.h"

template <class Base>
class CRunnableExpert : public Base {
public:
  using Base::Base;

  template <class E>
  CExpertCheck* FindCheck(bool (E::*method)()) {
    if (!this->ChecksRegistered()) this->RegisterAllChecks();
    const TExpertCheckMethod wanted = CheckMethod(static_cast<E*>(this), method);
    for (int i = 0; i < this->GetChecksCount(); ++i)
      if (this->GetCheck(i)->FMethod == wanted) return this->GetCheck(i);
    return nullptr;
  }
  // Runs the check (registered on the design level first when the expert does not register it)
  // and answers its errors; passed tells the result.
  template <class E>
  std::vector<TExpertError*> Run(bool (E::*method)(), std::uint8_t mode, bool* passed = nullptr) {
    CExpertCheck* check = FindCheck(method);
    if (check == nullptr)
      check = this->AddCheck(elDesign, TExpertModes{memNormal, memPrice, mem3DCanBeShown, memAnalyze},
                             CheckMethod(static_cast<E*>(this), method), ecError, 0, false);
    check->ForgetResult();
    this->ResetError();
    this->FMode = mode;
    this->PrepareRun();
    const bool result = this->RunChecks({check});
    this->FinishRun();
    this->FMode = kNoExpertRun;
    if (passed != nullptr) *passed = result && !this->HasError();
    std::vector<TExpertError*> errors;
    for (int i = 0; i < check->GetErrorsCount(); ++i) errors.push_back(check->GetError(i));
    return errors;
  }
  // The design-level checks with their modes and class, in the order of registration.
  struct TRegistered {
    TExpertCheckMethod Method;
    TExpertModes Modes;
    std::uint8_t Class;
  };
  std::vector<TRegistered> DesignRegistrations() {
    if (!this->ChecksRegistered()) this->RegisterAllChecks();
    std::vector<TRegistered> found;
    for (int i = 0; i < this->GetChecksCount(); ++i) {
      CExpertCheck* check = this->GetCheck(i);
      if (check->FLevel == elDesign) found.push_back({check->FMethod, check->FModes, check->FErrorClass});
    }
    return found;
  }
};
