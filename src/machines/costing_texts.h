// Where a machine reports what it will do and what it costs, beyond its own lines: the job's
// pricing-information tree (filled while one single-fab record is priced in information mode),
// the fabricator information (a purchase-order text composed into a rich-text view while a
// composer exists) and the shared specification controls of the property panels. The pricing
// engine, the job model and the machines' panels implement these; tests install recorders.
#pragma once

#include <cstdint>

#include "foundation/types.h"
#include "machines/machine_companions.h"

class CInfoRE;

// The job's pricing-information tree as a machine writes into it.
class IPricingInfo {
public:
  virtual ~IPricingInfo() = default;
  // Reserves a row in the open grid and opens a node below it.
  virtual void BeginCostNode(const AnsiString& reservedRowCaption, const AnsiString& nodeCaption) = 0;
  virtual void AddStaticText(const AnsiString& caption, const AnsiString& text) = 0;
  // Opens a breakdown grid of a column set, with or without the graph and the unit column.
  virtual void BeginGrid(std::int32_t columnSet, bool graphColumn, bool unitColumn) = 0;
  virtual void MarkCurrentNode(bool mark) = 0;
  virtual void AddTotalRow(const AnsiString& caption, const AnsiString& valueText) = 0;
  // Appends ", " and the text to the open node's caption.
  virtual void AppendToNodeCaption(const AnsiString& text) = 0;
  // The amount of the row reserved by BeginCostNode.
  virtual void FillReservedAmount(const AnsiString& text) = 0;
  virtual void CloseNode() = 0;
  // A row of a caption and its value (the amount), with a unit text.
  virtual void AddParameterRow(const AnsiString& caption, const AnsiString& value, const AnsiString& unit) = 0;
};

// The composer of the fabricator information, as machines write through it.
class IFabInfoComposer {
public:
  virtual ~IFabInfoComposer() = default;
  // The view the text goes into.
  virtual CInfoRE& GetInfoRE() = 0;
  // Writes Format(format, [money text of the amount with 2 decimals, name]) at the line index
  // (-1 appends); returns the index of the line.
  virtual std::int32_t AddLine(const AnsiString& name, const AnsiString& format, std::int32_t lineIndex,
                               double amount) = 0;
  // A price-component line of a fabricator: written when the component belongs to the text
  // being composed (merged into the shown component at *existingIndex when merge is set);
  // answers whether it belongs. existingIndex may be null; a new component stores its index
  // there, or -1 when its amount shows no cent and no line was written (a merge into -1 then
  // starts the line).
  virtual bool AddComponentLine(const AnsiString& name, std::int32_t fabricatorID, std::int32_t* existingIndex,
                                bool merge, double amount) = 0;
  // What the fabricator price calculation asks at its end: a payment the primary fabricator
  // makes to another fabricator of the plan (for the processes described), and whether the
  // section of a supervised vendor is being composed.
  virtual void AddExtraPayment(const AnsiString& /*description*/, std::int32_t /*fabricatorID*/, double /*amount*/) {}
  virtual bool IsComposingSupervisedFab() const { return false; }
  // Set by a machine while its price calculator may add per-operation detail lines.
  virtual void SetMachineDetailsMode(bool /*on*/) {}
  virtual bool IsMachineDetailsMode() const { return false; }
};

// The composer exists only while the fabricator information is composed: it installs itself
// when made and removes itself when it goes; machines write only while one is installed. Only
// the thread that installed it sees it: calculations of other threads write nothing into it.
void SetFabInfoComposer(IFabInfoComposer* composer);
IFabInfoComposer* GetFabInfoComposer();

// The format of the fabricator information's money lines: the amount right-aligned in ten
// places, then the text.
inline constexpr const char* kFabInfoAmountFormat = "       %10s   %s";

// The specification controls several machine kinds share (one form, made with the main
// window): the sheet-curvature panel and its value label.
class ICommonSpecControls {
public:
  virtual ~ICommonSpecControls() = default;
  virtual void SetSheetCurvatureValue(const AnsiString& text) = 0;
  virtual TControlRef GetSheetCurvaturePanel() = 0;
};

// Null (the default) where no window exists: the value text then goes nowhere and the
// specification line has no control.
void SetCommonSpecControls(ICommonSpecControls* controls);
ICommonSpecControls* GetCommonSpecControls();
