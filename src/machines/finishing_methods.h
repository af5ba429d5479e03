// What the machine framework and the job model need of the finisher's methods: a finishing
// method's record, the finisher's type of a method, its list of used methods and its offers (one
// fabricator's offer of one method, each priced as a single-fab record of its own). The finisher
// kind (forming, molding, tapping and finishing machines) implements IFinisherMethods beside its
// machine; the shop's machine of code 3 is asked for it. Tests use plain finishers.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/common.h"
#include "foundation/types.h"

// One finishing method of the price file (a FINISHING_TABLE record). A finisher process points
// at its method.
struct TFinishingMethod {
  TFinishingMethod() = default;
  TFinishingMethod(std::int32_t id, std::uint8_t type, const AnsiString& name) : ID(id), Type(type), Name(name) {}

  std::int32_t ID = 0;
  std::uint8_t Type = 0;
  AnsiString Name;  // the record's "Names"
  std::int32_t BaseMetalCode = 0;
  bool DefaultForMostFabs = false;
  AnsiString FullName;  // the type's name and the name joined by " - "
};

// One fabricator's offer of a finishing method with its figures. The finisher owns its offers
// and keeps them as long as it lives.
struct TFinPricingRecord {
  virtual ~TFinPricingRecord() = default;
  std::int32_t FabID = 0;     // the fabricator that offers the method
  std::int32_t MethodID = 0;  // the finishing method
  // The method in the finisher's catalogue; null when the catalogue lacks it.
  const TFinishingMethod* FinProcessID = nullptr;
  // The largest part the fabricator finishes this way (metres, as stored), and a lower and an
  // upper limit of the method's parameter (millimetres; the corner radius of round corners).
  double MaxX = 0, MaxY = 0, GenericMin1 = 0, GenericMax1 = 0;
  // Dollars per job, per piece, per cubic metre, per square metre, per metre, per kilogram.
  double CostPerJob = 0, CostPerPart = 0, PricePerVolume = 0, PriceForArea = 0, CostPerPerimeter = 0,
         PricePerWeightKg = 0;
  // Days; working hours per day; hours per job; seconds per part; minutes per cubic and square metre.
  double Min_days = 0, HoursPerDay = 0, HrsPerJob = 0, SecPerPart = 0, MinPerVolume = 0, MinPerArea = 0;
};

// The sides of a finishing method: the first bit Top, the second Bottom.
inline constexpr std::uint8_t kFinishTopSide = 1;
inline constexpr std::uint8_t kFinishBottomSide = 2;

// One used method of the finisher: the method and the sides it treats (only methods with
// selectable sides keep any).
struct TFinishingProcessCustomSpecifications {
  std::int32_t MethodID = 0;
  std::uint32_t Sides = 0;

  // Top, then Bottom.
  std::vector<TViewEnum> GetSides() const {
    std::vector<TViewEnum> sides;
    if ((Sides & kFinishTopSide) != 0) sides.push_back(vTop);
    if ((Sides & kFinishBottomSide) != 0) sides.push_back(vBottom);
    return sides;
  }
  int GetSidesCount() const { return static_cast<int>(GetSides().size()); }
  // "Top", "Bottom" or "Top, Bottom"; empty for no side.
  AnsiString GetSidesText() const { return SidesText(Sides); }
  // The first side left untreated: Top, else Bottom, else vUndefined.
  TViewEnum GetUnprocessedView() const {
    if ((Sides & kFinishTopSide) == 0) return vTop;
    if ((Sides & kFinishBottomSide) == 0) return vBottom;
    return vUndefined;
  }
  static AnsiString SidesText(std::uint32_t sides) {
    AnsiString text;
    if ((sides & kFinishTopSide) != 0) text = "Top";
    if ((sides & kFinishBottomSide) != 0) text += text.empty() ? "Bottom" : ", Bottom";
    return text;
  }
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
  // Removes the method from the used methods when it is there (the mill takes away the
  // quenching it added when the material no longer needs it).
  virtual void RemoveUsedMethod(std::int32_t methodID, bool markChanged) = 0;

  // The offers of the fabricators, in the finisher's order; a bad index is an internal error
  // ("_Index >= 0 && _Index < FPricingRecordsList->Count").
  virtual int GetPricingRecordsCount() = 0;
  virtual TFinPricingRecord* GetPricingRecord(int index) = 0;
};

// The finisher's table of methods that may not be chosen together. The finisher kind implements
// it beside its machine; a finisher without it forbids no pair.
class IFinisherCompatibility {
public:
  virtual ~IFinisherCompatibility() = default;
  virtual bool AreMethodsCompatible(std::int32_t firstMethodID, std::int32_t secondMethodID) = 0;
};

class TDataTable;

// What the job settings' Finishing page reads and writes of the finisher beyond its used
// methods: the methods' table, its offers and compatibility verdicts, the sides of a method,
// the powder-coat colour and the round-corner radius. The finisher kind implements it beside
// IFinisherMethods; without it the page offers no methods.
class IFinisherChoices {
public:
  virtual ~IFinisherChoices() = default;

  // FINISHING_TABLE, loaded on first use; null when the price file has none.
  virtual TDataTable* GetFinishingTable() = 0;
  // The method's record; null when the finisher does not know the identifier.
  virtual const TFinishingMethod* FindMethod(std::int32_t methodID) = 0;
  // The name of a finishing type code ("Brush", "Powder coat", ...).
  virtual AnsiString GetTypeName(std::uint8_t type) = 0;
  // Type 2 or 6 and a FinishSubType other than 1.
  virtual bool HasSelectableSides(std::int32_t methodID) = 0;
  // Some FINISHING_PRICING row of the method belongs to an active fabricator (status 3 or 4).
  virtual bool IsMethodOffered(std::int32_t methodID) = 0;
  // The finisher's compatibility rules for the method against the part's raw material; the part
  // must have one.
  virtual bool IsMethodCompatible(std::int32_t methodID) = 0;

  // A bad index is an internal error ("_UsedMethodIndex < UsedMethodsCount").
  virtual void SetUsedMethodSides(int index, std::uint32_t sides) = 0;

  // The stock powder-coat colours (StockPowderCoatColorsTable's "RALCOLOR"), in table order.
  virtual void GetStockColors(std::vector<AnsiString>& colors) = 0;
  virtual AnsiString GetPowderCoatColor() = 0;
  virtual void SetPowderCoatColor(const AnsiString& color) = 0;
  // Millimetres.
  virtual double GetRoundCornerRadius() = 0;
  virtual void SetRoundCornerRadius(double mm) = 0;
};

// The round-corner method, the only one with a radius.
inline constexpr std::int32_t kRoundCornerMethodID = 93;

// The sides a finishing method's specification names (kFinishTopSide, kFinishBottomSide).
struct TFinishingMethodSpecification {
  std::uint8_t Sides = 0;
};

// What the job's checks read of the chosen methods beyond their types: a method's number in
// the finisher's table (for Brush surface the highest part it brushes, in metres) and the
// method's specification. The finisher kind implements it beside its machine; a finisher
// without it gives no checks that need them.
class IFinisherMethodDetails {
public:
  virtual ~IFinisherMethodDetails() = default;
  // A method that is not chosen is an internal error ("HasMethod( iMethodID )").
  virtual double GetMethodValue(std::int32_t methodID) = 0;
  // Null when the method has no specification.
  virtual const TFinishingMethodSpecification* GetMethodSpecification(std::int32_t methodID) = 0;
};
