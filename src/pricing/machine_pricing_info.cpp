/*
 * Passes the machines' calls straight on to the collection given at construction. The adapter
 * keeps nothing but a reference to it, so the collection must outlive the adapter, and rows and
 * captions land in whatever node and grid the collection has open.
 */
#include "pricing/machine_pricing_info.h"

void CMachinePricingInfo::BeginCostNode(const AnsiString& reservedRowCaption, const AnsiString& nodeCaption) {
  FCollection.AddReservedNode(reservedRowCaption, nodeCaption, AnsiString());
}

void CMachinePricingInfo::AddStaticText(const AnsiString& caption, const AnsiString& text) {
  FCollection.AddStaticText(caption, text, false);
}

void CMachinePricingInfo::BeginGrid(std::int32_t columnSet, bool graphColumn, bool unitColumn) {
  FCollection.BeginGrid(columnSet, graphColumn, unitColumn);
}

// The collection takes the mark as a number: true becomes 1 and false 0.
void CMachinePricingInfo::MarkCurrentNode(bool mark) { FCollection.SetNodeMark(mark ? 1 : 0); }

void CMachinePricingInfo::AddTotalRow(const AnsiString& caption, const AnsiString& valueText) {
  FCollection.AddTotalRow(caption, valueText);
}

void CMachinePricingInfo::AppendToNodeCaption(const AnsiString& text) { FCollection.AppendToNodeCaption(text); }
void CMachinePricingInfo::FillReservedAmount(const AnsiString& text) { FCollection.FillReservedAmount(text); }
void CMachinePricingInfo::CloseNode() { FCollection.CloseNode(); }

void CMachinePricingInfo::AddParameterRow(const AnsiString& caption, const AnsiString& value, const AnsiString& unit) {
  FCollection.AddParameterRow(caption, value, unit);
}
