// The job's cost breakdown as the machines write into it while they price a record in
// information mode: the machines' small pricing-information interface over a CInfoCollection.
#pragma once

#include "machines/costing_texts.h"
#include "pricing/info_collection.h"

class CMachinePricingInfo : public IPricingInfo {
public:
  explicit CMachinePricingInfo(CInfoCollection& collection) : FCollection(collection) {}

  // A reserved row of the open grid linked to a new node.
  void BeginCostNode(const AnsiString& reservedRowCaption, const AnsiString& nodeCaption) override;
  // Without a link.
  void AddStaticText(const AnsiString& caption, const AnsiString& text) override;
  void BeginGrid(std::int32_t columnSet, bool graphColumn, bool unitColumn) override;
  // The current node's mark.
  void MarkCurrentNode(bool mark) override;
  void AddTotalRow(const AnsiString& caption, const AnsiString& valueText) override;
  void AppendToNodeCaption(const AnsiString& text) override;
  void FillReservedAmount(const AnsiString& text) override;
  void CloseNode() override;
  void AddParameterRow(const AnsiString& caption, const AnsiString& value, const AnsiString& unit) override;

private:
  CInfoCollection& FCollection;
};
