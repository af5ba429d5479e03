// What the machine framework needs of the finisher's methods: a finishing method's record, the
// finisher's type of a method and its list of used methods. The finisher kind (forming, molding,
// tapping and finishing machines) implements IFinisherMethods beside its machine; the shop's
// machine of code 3 is asked for it. Tests use plain finishers.
#pragma once

#include <cstdint>

#include "foundation/types.h"

// One finishing method of the price file. A finisher process points at its method.
struct TFinishingMethod {
  std::int32_t ID = 0;
  std::uint8_t Type = 0;
  AnsiString Name;
};

// One used method of the finisher: the method and its option word.
struct TFinishingProcessCustomSpecifications {
  std::int32_t MethodID = 0;
  std::uint32_t Option = 0;
};

class IFinisherMethods {
public:
  virtual ~IFinisherMethods() = default;

  // The finisher's type of a method; an identifier that is no finishing method is an internal
  // error ("FinProcessID != NULL").
  virtual std::uint8_t GetMethodType(std::int32_t methodID) = 0;
  // Whether the method's type is 2 or 6 (finishes that go before bending).
  virtual bool IsMethodOfType2Or6(std::int32_t methodID) = 0;

  // The used methods, in order; a bad index is an internal error ("_Index < UsedMethodsCount").
  virtual int GetUsedMethodsCount() = 0;
  virtual TFinishingProcessCustomSpecifications GetUsedMethod(int index) = 0;
  // markChanged: whether the part is marked changed.
  virtual void ClearUsedMethods(bool markChanged) = 0;
  // Adds the entry unless its identifier is used already; the index of the entry.
  virtual int AddUsedMethod(const TFinishingProcessCustomSpecifications& entry, bool markChanged) = 0;
};
