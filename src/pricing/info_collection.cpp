/*
 * Collects a price breakdown as a tree of nodes holding grids, texts and links. Callers open a
 * node, begin a grid in it, add rows and close the node; rows go to the newest grid of the current
 * node. Each channel has its own current node and depth, and in limited mode nodes beyond the
 * level limit are counted but not made, so opening and closing must stay paired. Rows can be
 * linked to the node that explains them, or reserved first and filled once their figures are
 * known, latest first within a channel.
 */
#include "pricing/info_collection.h"

#include <utility>

#include "foundation/assertion.h"
#include "foundation/message_dialog.h"
#include "foundation/number_text.h"
#include "foundation/system_helpers.h"

namespace {

// GetCell returns a reference, so its answer for a cell outside the grid must be an object that
// outlives the call.
const AnsiString kNoText;

// Removes the first occurrence of part; true when there was one.
bool RemoveFirst(AnsiString& text, const AnsiString& part) {
  const std::size_t at = text.find(part);
  if (at == AnsiString::npos) return false;
  text.erase(at, part.size());
  return true;
}

bool RemoveSuffix(AnsiString& text, const AnsiString& suffix) {
  // The size test comes first because the subtraction in the comparison is unsigned and would wrap
  // for a text shorter than the suffix.
  if (text.size() < suffix.size() || text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  text.erase(text.size() - suffix.size());
  return true;
}

struct TColumnDef {
  TInfoGridColumnType Type;
  const char* Caption;
  std::int32_t Width;
};

// The columns of a set from left to right; the unit column where the set has one.
std::vector<TColumnDef> ColumnSetDefs(std::int32_t set, bool unitColumn) {
  // The set number is also its column count without the unit column, which BeginGrid relies on.
  // The unit column of sets 4 and 5 goes in before the value; set 7 has one already. An unknown
  // set gives no columns.
  switch (set) {
    case 2:
      return {{igcCaption, "Parameter", 150}, {igcValue, "Value", 250}};
    case 3:
      return {{igcMarker, "", 20}, {igcCaption, "Parameter", 150}, {igcValue, "Value", 250}};
    case 4: {
      std::vector<TColumnDef> defs{{igcQty, "Qty", 50}, {igcCaption, "Parameter", 150}};
      if (unitColumn) defs.push_back({igcUnit, "Unit", 30});
      defs.push_back({igcValue, "Value", 100});
      defs.push_back({igcAmount, "Amount", 100});
      return defs;
    }
    case 5: {
      std::vector<TColumnDef> defs{{igcMarker, "", 15}, {igcQty, "Qty", 40}, {igcCaption, "Parameter", 230}};
      if (unitColumn) defs.push_back({igcUnit, "Unit", 20});
      defs.push_back({igcValue, "Value", 75});
      defs.push_back({igcAmount, "Amount", 85});
      return defs;
    }
    case 7:
      return {{igcQty, "Qty", 70},     {igcCaption, "Parameter", 250}, {igcUnit, "Unit", 40},
              {igcValue, "Value", 120}, {igcTime, "Time", 120},          {igcCost, "Cost", 120},
              {igcGraph, "Graph", 100}};
    default:
      return {};
  }
}

// A column type is used as an index into ColIndex, so both end markers of the enumeration are
// refused.
void CheckColumnType(TInfoGridColumnType type) {
  ZASSERT_TEXT(type > igcUnknown, "_IGCT > igcUnknown");
  ZASSERT_TEXT(type < igcAll, "_IGCT < igcAll");
}

}  // namespace

// ---------------------------------------------------------------- values

TInfoValue ParseInfoValue(const AnsiString& text) {
  // The constant and calculation marks are dropped first, since they would spoil the number that
  // follows. They may stand before or after it.
  AnsiString s = text;
  RemoveFirst(s, " (const)");
  RemoveFirst(s, "(const) ");
  RemoveFirst(s, " (calc)");
  RemoveFirst(s, "(calc) ");
  TInfoValue result;
  // Money is tested before the durations, so a text with a dollar sign is money whatever else it
  // holds. Text that is no number counts as 0.
  if (RemoveFirst(s, "$")) {
    result.Kind = ivkMoney;
    result.Value = StrToFloatDefault(s, 0.0);
  } else if (RemoveFirst(s, " hrs") || RemoveSuffix(s, " hr")) {
    // The durations say "1 hr" for exactly one hour.
    result.Kind = ivkTime;
    result.Value = StrToFloatDefault(s, 0.0);
  } else if (RemoveFirst(s, " min")) {
    // Times are returned in hours: "30 min" gives 0.5 and "(const) 90 sec" gives 0.025. Text with
    // neither a dollar sign nor a time unit keeps the default kind, which AddRow treats as a cost.
    result.Kind = ivkTime;
    result.Value = StrToFloatDefault(s, 0.0) / 60.0;
  } else if (RemoveFirst(s, " sec")) {
    result.Kind = ivkTime;
    result.Value = StrToFloatDefault(s, 0.0) / 3600.0;
  }
  return result;
}

// ---------------------------------------------------------------- grid

CInfoGrid::~CInfoGrid() = default;

// Keeps the rule that each row has exactly FColCount cells; GetCell and SetCell check the column
// against that count and then index the row directly. Narrowing drops the cells on the right.
void CInfoGrid::SetColCount(std::int32_t count) {
  FColCount = count < 0 ? 0 : count;
  for (TRow& row : FRows) row.Cells.resize(std::size_t(FColCount));
}

void CInfoGrid::SetRowCount(std::int32_t count) {
  if (count < 0) count = 0;
  const std::size_t old = FRows.size();
  FRows.resize(std::size_t(count));
  // Rows that were there keep their cells; new ones start without any and must be widened to the
  // column count before they can be read.
  for (std::size_t r = old; r < FRows.size(); ++r) FRows[r].Cells.resize(std::size_t(FColCount));
}

const AnsiString& CInfoGrid::GetCell(std::int32_t col, std::int32_t row) const {
  if (row < 0 || row >= GetRowCount() || col < 0 || col >= FColCount) return kNoText;
  return FRows[std::size_t(row)].Cells[std::size_t(col)];
}

void CInfoGrid::SetCell(std::int32_t col, std::int32_t row, const AnsiString& text) {
  // Writes outside the grid are ignored, which lets callers pass more texts than there are
  // columns.
  if (row < 0 || row >= GetRowCount() || col < 0 || col >= FColCount) return;
  FRows[std::size_t(row)].Cells[std::size_t(col)] = text;
}

TGridElemInfo* CInfoGrid::GetRowInfo(std::int32_t row) const {
  if (row < 0 || row >= GetRowCount()) return nullptr;
  return FRows[std::size_t(row)].Info.get();
}

// The row owns its information. It lives on the heap, so the pointers that nodes and controls keep
// to it stay valid when the row list grows and moves, but not when the row is removed or gets new
// information.
void CInfoGrid::SetRowInfo(std::int32_t row, std::unique_ptr<TGridElemInfo> info) {
  if (row < 0 || row >= GetRowCount()) return;
  FRows[std::size_t(row)].Info = std::move(info);
}

TInfoNode* CInfoGrid::GetLinkedNode(std::int32_t row) const {
  // Row 0 is the header and cannot be linked, unlike GetRowInfo, which accepts it.
  if (row <= 0 || row >= GetRowCount()) return nullptr;
  return FRows[std::size_t(row)].LinkedNode;
}

void CInfoGrid::SetLinkedNode(std::int32_t row, TInfoNode* node) {
  if (row <= 0 || row >= GetRowCount()) return;
  FRows[std::size_t(row)].LinkedNode = node;
}

// ---------------------------------------------------------------- records

TInfoGridProp::TInfoGridProp() {
  // An index of -1 means that the grid lacks the column. A custom grid keeps it for every type,
  // because its columns are listed in Columns instead.
  ColIndex.fill(-1);
  ColWidth.fill(100);
}

bool TInfoGridProp::HasColumn(TInfoGridColumnType type) const {
  CheckColumnType(type);
  return ColIndex[std::size_t(type)] != -1;
}

// The first of amount, cost and value that the grid has: set 5 gives its amount column, set 7 its
// cost column and set 2 its value column; -1 when there is none.
std::int32_t TInfoGridProp::SumColumn() const {
  for (TInfoGridColumnType type : {igcAmount, igcCost, igcValue})
    if (HasColumn(type)) return ColIndex[std::size_t(type)];
  return -1;
}

TInfoControl::TInfoControl(std::int32_t nodeId, TInfoControlType type,
                           std::unique_ptr<CInfoElement> control,
                           std::unique_ptr<CInfoElement> companion,
                           std::unique_ptr<TInfoControlProperties> properties)
    : NodeId(nodeId),
      ControlType(type),
      Control(std::move(control)),
      Companion(std::move(companion)),
      Properties(std::move(properties)) {}

// Null for a control of another type, so callers can test the result instead of the type.
CInfoGrid* TInfoControl::Grid() const {
  return ControlType == ictGrid ? dynamic_cast<CInfoGrid*>(Control.get()) : nullptr;
}

TInfoGridProp* TInfoControl::GridProp() const { return dynamic_cast<TInfoGridProp*>(Properties.get()); }

TInfoShortCutProp* TInfoControl::ShortCutProp() const {
  return dynamic_cast<TInfoShortCutProp*>(Properties.get());
}

// The way from a grid back to its column data. It works only after MakeGrid has set the grid's
// control, so a grid made elsewhere fails the assertion.
TInfoGridProp& GetGridProp(const CInfoGrid& grid) {
  TInfoControl* control = grid.GetInfoControl();
  ZASSERT_TEXT(control != nullptr, "InfoControl != NULL");
  TInfoGridProp* prop = control->GridProp();
  ZASSERT_TEXT(prop != nullptr, "InfoGridProp != NULL");
  return *prop;
}

// ---------------------------------------------------------------- collection: structure

CInfoCollection::CInfoCollection(std::uint8_t mode) : FMode(mode) {}

CInfoCollection::~CInfoCollection() = default;

TInfoNode* CInfoCollection::CurrentNode() const {
  // Id 0 (no node open) fails on the list's index check.
  TInfoNode* node = FNodes[FCurrentNodeId[FChannel] - 1];
  ZASSERT_TEXT(node != nullptr, "INode != NULL");
  return node;
}

TInfoNode* CInfoCollection::AddNode(const AnsiString& caption, bool linkLastRow,
                                    std::int32_t imageIndex) {
  const std::uint8_t ch = FChannel;
  TInfoNode* node = nullptr;
  // With a limit of 1, nodes are made at depths 0 and 1. At depth 2 the call returns null and the
  // current node stays the outer one.
  if (!Limited() || FDepth[ch] <= FLevelLimit) {
    auto made = std::make_unique<TInfoNode>();
    made->Owner = this;
    made->Id = ++FNodeCount;
    made->ParentId = FCurrentNodeId[ch];
    made->Caption = caption;
    made->Channel = ch;
    made->Depth = FDepth[ch];
    made->ImageIndex = imageIndex;
    node = made.release();
    FNodes.Add(node);
    // The new node becomes current in its own channel only; other channels go on where they were.
    FCurrentNodeId[ch] = FNodeCount;
  }
  // Counted even when no node was made, so that CloseNode can tell a suppressed level from a real
  // one.
  ++FDepth[ch];
  // The link goes to the last row written in whatever channel, so the row must be written just
  // before its node is opened.
  if (node != nullptr && linkLastRow) LinkRowToNode(FLastRow, node);
  return node;
}

void CInfoCollection::CloseNode() {
  const std::uint8_t ch = FChannel;
  // A suppressed level had not changed the current node, so closing it must not move to the
  // parent. With a limit of 1, closing from depth 3 only lowers the depth, while closing from
  // depth 2 goes back up.
  if (!Limited() || FDepth[ch] <= FLevelLimit + 1) FCurrentNodeId[ch] = GetParentId(FCurrentNodeId[ch]);
  --FDepth[ch];
}

void CInfoCollection::AppendToNodeCaption(const AnsiString& text) {
  // Inside a suppressed level the current node is an outer one, and the text would end up in the
  // wrong caption.
  if (Limited() && Depth() > FLevelLimit + 1) return;
  TInfoNode* node = CurrentNode();
  node->Caption += ", " + text;
}

void CInfoCollection::SetNodeMark(std::uint8_t mark) { CurrentNode()->Mark = mark; }

void CInfoCollection::ClearNodeListed() { CurrentNode()->Listed = 0; }

void CInfoCollection::SetChannel(std::uint8_t channel) {
  // The channel indexes the arrays of current nodes and depths, so a value out of range must stop
  // here.
  ZASSERT_TEXT(channel < kInfoChannelCount, "Channel < 4");
  FChannel = channel;
}

void CInfoCollection::ForwardLastNode() {
  // Works from channel 0 alone and does nothing elsewhere. The other channels then continue under
  // the node made last, even when that node has been closed since.
  if (FNodes.GetCount() == 0 || FChannel != 0) return;
  for (int ch = 1; ch < kInfoChannelCount; ++ch) FCurrentNodeId[std::size_t(ch)] = FNodes.Last()->Id;
}

std::int32_t CInfoCollection::GetParentId(std::int32_t id) const {
  for (TInfoNode* node : FNodes)
    if (node->Id == id) return node->ParentId;
  // An unknown id gives -1, which is no valid node id.
  return -1;
}

// ---------------------------------------------------------------- collection: grids

CInfoGrid* CInfoCollection::MakeGrid(std::int32_t columnCount, std::unique_ptr<TInfoGridProp> prop) {
  auto grid = std::make_unique<CInfoGrid>();
  grid->SetColCount(columnCount);
  // The one row is the header; data rows are added after it.
  grid->SetRowCount(1);
  // The plain pointer is taken before ownership moves into the control, which the collection then
  // holds.
  CInfoGrid* made = grid.get();
  TInfoControl* control = AddControl(ictGrid, false, std::move(grid), nullptr, std::move(prop));
  // Without this link GetGridProp could not find the column data, and adding a row would fail.
  made->SetInfoControl(control);
  return made;
}

CInfoGrid* CInfoCollection::BeginGrid(std::int32_t columnSet, bool graphColumn, bool unitColumn) {
  // In limited mode no grid is made inside a suppressed level, and sets above 3 all become the
  // seven-column set with separate time and cost. Without a limit set 7 is shown as set 5. Callers
  // must be ready for a null result.
  if (Limited()) {
    if (Depth() > FLevelLimit + 1) return nullptr;
    if (columnSet > 3) columnSet = 7;
  } else if (columnSet == 7) {
    columnSet = 5;
  }
  // Set 4 with unit and graph columns comes to 4 + 1 + 1 = 6. Set 7 already holds both, so its
  // count is fixed.
  std::int32_t count = columnSet + (unitColumn ? 1 : 0) + (graphColumn ? 1 : 0);
  if (columnSet == 7) count = 7;

  auto prop = std::make_unique<TInfoGridProp>();
  prop->Custom = false;
  // True for a grid in a node at the last permitted level, below which no further nodes are made.
  prop->Deepest = Depth() == FLevelLimit + 1;
  std::vector<TColumnDef> defs = ColumnSetDefs(columnSet, unitColumn);
  // Kept because prop is moved into the control on the next line; the object itself stays alive
  // there and is filled in below.
  TInfoGridProp* props = prop.get();
  CInfoGrid* grid = MakeGrid(count, std::move(prop));
  std::int32_t col = 0;
  for (const TColumnDef& def : defs) {
    grid->SetCell(col, 0, def.Caption);
    props->ColIndex[std::size_t(def.Type)] = col;
    props->ColWidth[std::size_t(def.Type)] = def.Width;
    ++col;
  }
  // Outside set 7 the graph column is placed last and its header cell stays empty.
  if (columnSet != 7 && graphColumn && count > 0) {
    props->ColIndex[igcGraph] = count - 1;
    props->ColWidth[igcGraph] = 50;
  }
  return grid;
}

CInfoGrid* CInfoCollection::BeginCustomGrid() {
  auto prop = std::make_unique<TInfoGridProp>();
  prop->Custom = true;
  prop->Deepest = false;
  // Starts with one column, since a row needs a cell; the first AddGridColumn call names that
  // column instead of adding another.
  return MakeGrid(1, std::move(prop));
}

CInfoGrid& CInfoCollection::CurrentGrid(TInfoGridProp** prop) const {
  TInfoNode* node = CurrentNode();
  // The newest grid of this very node. A parent's grid is not used, so a node without a grid of
  // its own fails here when a row is added.
  TInfoControl* control = node->LastGridControl;
  ZASSERT_TEXT(control != nullptr, "LAControl != NULL");
  ZASSERT_TEXT(control->ControlType == ictGrid, "LAControl->ControlType == ictGrid");
  CInfoGrid* grid = control->Grid();
  ZASSERT_TEXT(grid != nullptr, "InfoControl != NULL");
  if (prop != nullptr) *prop = &GetGridProp(*grid);
  return *grid;
}

void CInfoCollection::AddGridColumn(const AnsiString& caption, std::int32_t width) {
  TInfoGridProp* prop = nullptr;
  CInfoGrid& grid = CurrentGrid(&prop);
  // Only from the second column on does the grid grow; the first takes the column that came with
  // it.
  if (!prop->Columns.empty()) grid.SetColCount(grid.GetColCount() + 1);
  prop->Columns.push_back({caption, width});
  grid.SetCell(grid.GetColCount() - 1, 0, caption);
}

std::int32_t CInfoCollection::AppendGridRow(CInfoGrid& grid, TInfoControl& control, TInfoGridProp& prop) {
  // One tooltip entry per data row, added together with the row, keeps the count at rows minus one
  // as LastRowIndex asserts.
  prop.ElemToolTips.emplace_back();
  const std::int32_t r = grid.GetRowCount();
  grid.SetRowCount(r + 1);
  // Remembered for AddNode, which can link this row to the node opened next.
  FLastRow.Row = r;
  FLastRow.GridControl = &control;
  if (grid.GetRowCount() == 2) grid.SetFixedRows(1);
  return r;
}

void CInfoCollection::AddRowInfo(CInfoGrid& grid, std::int32_t row) {
  auto info = std::make_unique<TGridElemInfo>();
  info->Grid = &grid;
  info->Row = row;
  info->Level = Depth();
  TInfoNode* node = CurrentNode();
  // The node remembers its latest row so that AddControl can tie an explanation to it. The row
  // owns the information; the node only points to it.
  node->LastRowInfo = info.get();
  grid.SetRowInfo(row, std::move(info));
}

std::int32_t CInfoCollection::AddCellsRow(const std::vector<AnsiString>& texts) {
  TInfoGridProp* prop = nullptr;
  CInfoGrid& grid = CurrentGrid(&prop);
  const std::int32_t r = AppendGridRow(grid, *grid.GetInfoControl(), *prop);
  // Texts go in from the left; missing ones leave their cells empty and surplus ones are dropped
  // by SetCell.
  for (std::size_t i = 0; i < texts.size(); ++i) grid.SetCell(std::int32_t(i), r, texts[i]);
  AddRowInfo(grid, r);
  return r;
}

std::int32_t CInfoCollection::AddFullRow(const AnsiString& quantity, const AnsiString& caption,
                                         const AnsiString& unit, const AnsiString& value,
                                         const AnsiString& time, const AnsiString& cost) {
  TInfoGridProp* prop = nullptr;
  CInfoGrid& grid = CurrentGrid(&prop);
  const std::int32_t r = AppendGridRow(grid, *grid.GetInfoControl(), *prop);
  // Grids without separate time and cost columns have one amount to show: the cost if given, else
  // the time.
  const AnsiString& amount = !cost.empty() ? cost : time;
  const std::int32_t cols = grid.GetColCount();
  if (cols == 2) {
    grid.SetCell(0, r, caption);
    // With two columns there is one cell for the figures. AddParameterRow passes its text as the
    // amount, with quantity and value empty, so that text is shown here.
    grid.SetCell(1, r, quantity.empty() && value.empty() ? amount : value);
  } else if (cols >= 4 && cols <= 6) {
    // By position: in a set with a marker column the quantity lands in the marker column.
    std::int32_t c = 0;
    grid.SetCell(c++, r, quantity);
    grid.SetCell(c++, r, caption);
    if (prop->HasColumn(igcUnit)) grid.SetCell(c++, r, unit);
    grid.SetCell(c++, r, value);
    grid.SetCell(c, r, amount);
  } else if (cols == 7) {
    const AnsiString* texts[6] = {&quantity, &caption, &unit, &value, &time, &cost};
    // The seventh column, the graph, gets no text.
    for (std::int32_t c = 0; c < 6; ++c) grid.SetCell(c, r, *texts[c]);
  }
  AddRowInfo(grid, r);
  return r;
}

std::int32_t CInfoCollection::AddRow(const AnsiString& quantity, const AnsiString& caption,
                                     const AnsiString& value, const AnsiString& amount,
                                     const AnsiString& unit) {
  // The text of the amount decides its column: "2 hrs" goes to time, while "$3.00" and text of no
  // known kind go to cost.
  if (ParseInfoValue(amount).Kind == ivkTime) return AddFullRow(quantity, caption, unit, value, amount, "");
  return AddFullRow(quantity, caption, unit, value, "", amount);
}

std::int32_t CInfoCollection::AddParameterRow(const AnsiString& caption, const AnsiString& amount,
                                              const AnsiString& unit) {
  return AddRow("", caption, "", amount, unit);
}

std::int32_t CInfoCollection::AddConstantRow(const AnsiString& caption, double quantity,
                                             double constantHours) {
  // The value shows the constant for one and the amount the constant times the quantity: 0.5 hours
  // for 4 pieces is an amount of 2 hours, which AddRow places by its unit.
  return AddRow(FormatNumber(quantity, 0, -1), caption, "(const) " + FormatDuration(constantHours),
                FormatDuration(constantHours * quantity), "");
}

std::int32_t CInfoCollection::AddEmptyRow() { return AddRow("", "", "", "", ""); }

std::int32_t CInfoCollection::AddColumnsRow(const AnsiString& quantity, const AnsiString& caption,
                                            const AnsiString& value, const AnsiString& time,
                                            const AnsiString& cost) {
  AnsiString rowCaption = caption;
  AnsiString rowCost = cost;
  if (Limited()) {
    // In limited mode the summary row takes the caption of the channel's latest reserved row. The
    // reservation is only read here and stays until FillReservedElem uses it up.
    const TReservedGridElem* reserved = FindReservedElem();
    if (reserved != nullptr && reserved->GridControl != nullptr &&
        reserved->GridControl->ControlType == ictGrid)
      rowCaption = reserved->Caption;
  } else {
    // Without a limit a blank row sets the summary apart, and a given value displaces the cost so
    // that the row does not show both.
    AddEmptyRow();
    if (!value.empty()) rowCost.clear();
  }
  const std::int32_t r = AddFullRow(quantity, rowCaption, "", value, time, rowCost);
  CInfoGrid& grid = CurrentGrid();
  grid.GetRowInfo(r)->Summary = true;
  return r;
}

std::int32_t CInfoCollection::AddTotalRow(const AnsiString& caption, const AnsiString& valueText) {
  if (ParseInfoValue(valueText).Kind == ivkTime) return AddColumnsRow("", caption, "", valueText, "");
  return AddColumnsRow("", caption, "", "", valueText);
}

// Finds the last data row for the functions that change its caption, after checking that there is
// one. Custom grids have no caption column and fail the last assertion.
std::int32_t CInfoCollection::LastRowIndex(CInfoGrid*& grid, TInfoGridProp*& prop) const {
  grid = &CurrentGrid(&prop);
  ZASSERT_TEXT(std::int32_t(prop->ElemToolTips.size()) == grid->GetRowCount() - 1,
               "SGProp->ElemToolTips->Count == SG->RowCount - 1");
  ZASSERT_TEXT(grid->GetRowCount() > 1, "SG->RowCount > 1");
  ZASSERT_TEXT(prop->ColIndex[igcCaption] != -1, "CaptionColIndex != -1");
  return grid->GetRowCount() - 1;
}

void CInfoCollection::AppendToCaptionCell(CInfoGrid& grid, TInfoGridProp& prop, std::int32_t row,
                                          const AnsiString& text) {
  const std::int32_t col = prop.ColIndex[igcCaption];
  const AnsiString& caption = grid.GetCell(col, row);
  // A single-character mark is not put twice in a row: adding "~" to "Setup~" changes nothing.
  // Longer text is appended without this check.
  if (text.size() == 1 && !caption.empty() && caption.back() == text[0]) return;
  grid.SetCell(col, row, caption + text);
}

void CInfoCollection::SetRowHint(const AnsiString& hint) {
  CInfoGrid* grid = nullptr;
  TInfoGridProp* prop = nullptr;
  const std::int32_t r = LastRowIndex(grid, prop);
  const std::int32_t col = prop->ColIndex[igcCaption];
  grid->SetCell(col, r, grid->GetCell(col, r) + "*");
  // The header has no tooltip, so row 1 uses entry 0. The asterisk in the caption shows that there
  // is a hint to read.
  prop->ElemToolTips[std::size_t(r - 1)] = hint;
}

void CInfoCollection::AppendToRowCaption(const AnsiString& text) {
  CInfoGrid* grid = nullptr;
  TInfoGridProp* prop = nullptr;
  const std::int32_t r = LastRowIndex(grid, prop);
  AppendToCaptionCell(*grid, *prop, r, text);
}

void CInfoCollection::EmphasizeLastRow() {
  CInfoGrid& grid = CurrentGrid();
  ZASSERT_TEXT(grid.GetRowCount() > 1, "SG->RowCount > 1");
  // The row information exists because the functions that append a row call AddRowInfo before they
  // return.
  grid.GetRowInfo(grid.GetRowCount() - 1)->Bold = true;
}

// ---------------------------------------------------------------- collection: reserved rows

TReservedGridElem* CInfoCollection::ReserveGridElem(const AnsiString& caption, const AnsiString& unit) {
  TInfoNode* node = CurrentNode();
  auto elem = std::make_unique<TReservedGridElem>();
  elem->Caption = caption;
  elem->Channel = FChannel;
  elem->GridControl = node->LastGridControl;
  // At the last permitted level of limited mode no row is written; the reservation then serves for
  // its caption, and the figures have no row to go to. Elsewhere a row with quantity 1 and zeros
  // holds the place.
  if (!Limited() || Depth() < FLevelLimit + 1) elem->Row = AddRow("1", caption, "0", "0", unit);
  TReservedGridElem* made = elem.release();
  // The list keeps the reservation until FillReservedElem deletes it, so the returned pointer must
  // not be used after that.
  FReserved.Add(made);
  return made;
}

// Has no grid, so FillReservedElem removes it without writing a cell, and AddColumnsRow keeps its
// own caption while this reservation is the latest of the channel.
TReservedGridElem* CInfoCollection::ReserveCaption(const AnsiString& caption) {
  auto elem = std::make_unique<TReservedGridElem>();
  elem->Caption = caption;
  elem->Channel = FChannel;
  TReservedGridElem* made = elem.release();
  FReserved.Add(made);
  return made;
}

void CInfoCollection::AddReservedNode(const AnsiString& rowCaption, const AnsiString& nodeCaption,
                                      const AnsiString&) {
  // Reserved before the node is opened, because afterwards the current node would be the new one,
  // which has no grid yet.
  TReservedGridElem* elem = ReserveGridElem(rowCaption, "");
  TInfoNode* node = AddNode(nodeCaption, false, -1);
  LinkRowToNode(*elem, node);
}

TReservedGridElem* CInfoCollection::FindReservedElem() const {
  // Searched from the end, so nested reservations are filled from the inside out, and those of
  // other channels are passed over.
  for (std::int32_t i = FReserved.GetCount() - 1; i >= 0; --i)
    if (FReserved[i]->Channel == FChannel) return FReserved[i];
  return nullptr;
}

void CInfoCollection::FillReservedElem(const AnsiString& quantity, const AnsiString& value,
                                       const AnsiString& amount) {
  TReservedGridElem* elem = FindReservedElem();
  if (elem == nullptr) {
    // A writer that fills more rows than it reserved loses only that row's figures.
    ShowError("Internal info error: Can't find reserved elem for \"" + quantity + "\" quantity, \"" +
              value + "\" value, \"" + amount + "\" amount");
    return;
  }
  CInfoGrid* grid = elem->GridControl != nullptr ? elem->GridControl->Grid() : nullptr;
  // A reservation without a grid or a row is still removed below, which keeps the later ones in
  // step with their fills.
  if (grid != nullptr && elem->Row > 0) {
    const TInfoGridProp& prop = GetGridProp(*grid);
    const std::int32_t r = elem->Row;
    const std::int32_t cols = grid->GetColCount();
    if (cols == 2) {
      // Same choice as in AddFullRow, so a filled row reads like one written at once.
      grid->SetCell(1, r, quantity.empty() && value.empty() ? amount : value);
    } else if (cols >= 4 && cols <= 6) {
      std::int32_t p = prop.HasColumn(igcMarker) ? 1 : 0;
      grid->SetCell(p, r, quantity);
      // Steps over the quantity just written and over the caption, which has stood there since the
      // row was reserved.
      p += 2;
      if (prop.HasColumn(igcUnit)) ++p;
      grid->SetCell(p, r, value);
      grid->SetCell(p + 1, r, amount);
    } else if (cols == 7) {
      grid->SetCell(prop.ColIndex[igcQty], r, quantity);
      grid->SetCell(prop.ColIndex[igcValue], r, value);
      grid->SetCell(prop.ColIndex[igcCost], r, amount);
    }
  }
  // Taken off the list before it is deleted, so the list does not hold a pointer to freed memory.
  FReserved.Remove(elem);
  delete elem;
}

void CInfoCollection::LinkRowToNode(const TReservedGridElem& rowReference, TInfoNode* node) {
  if (Limited() && Depth() > FLevelLimit + 1) return;
  CInfoGrid* grid = rowReference.GridControl != nullptr ? rowReference.GridControl->Grid() : nullptr;
  // A suppressed node is null and a reference without a row has nothing to link, so both are
  // passed over without an error.
  if (grid == nullptr || rowReference.Row <= 0 || node == nullptr) return;
  grid->SetLinkedNode(rowReference.Row, node);
  // The caption is the first column of a two-column grid and is taken as the second in others. The
  // dots show that the row leads to a node.
  const std::int32_t col = grid->GetColCount() == 2 ? 0 : 1;
  grid->SetCell(col, rowReference.Row, grid->GetCell(col, rowReference.Row) + "...");
}

// ---------------------------------------------------------------- collection: other elements

TInfoControl* CInfoCollection::AddControl(TInfoControlType type, bool link,
                                          std::unique_ptr<CInfoElement> control,
                                          std::unique_ptr<CInfoElement> companion,
                                          std::unique_ptr<TInfoControlProperties> properties) {
  // Rows are tied to their explanations only in limited mode; elsewhere the request is ignored.
  if (!Limited()) link = false;
  TInfoNode* node = CurrentNode();
  auto made = std::make_unique<TInfoControl>(FCurrentNodeId[FChannel], type, std::move(control),
                                             std::move(companion), std::move(properties));
  TInfoControl* added = made.release();
  FControls.Add(added);
  // From here on new rows of this node go to this grid; earlier grids of the node get no more.
  if (type == ictGrid) node->LastGridControl = added;
  if (link && node->LastRowInfo != nullptr) {
    TGridElemInfo* row = node->LastRowInfo;
    added->LinkedRow = row;
    // The row explained is the one marked, even when a newer grid has no row yet.
    AppendToCaptionCell(*row->Grid, GetGridProp(*row->Grid), row->Row, "~");
  }
  return added;
}

CInfoStaticText* CInfoCollection::AddStaticText(const AnsiString& caption, const AnsiString& text,
                                                bool link) {
  auto control = std::make_unique<CInfoStaticText>(caption);
  CInfoStaticText* made = control.get();
  std::unique_ptr<CInfoElement> companion;
  // The companion holds the text beside the caption and is left out when there is none. The
  // collection owns both elements; the returned pointer is for changing the caption's element.
  if (!text.empty()) companion = std::make_unique<CInfoStaticText>(text, true);
  AddControl(ictStaticText, link, std::move(control), std::move(companion), nullptr);
  return made;
}

CInfoMemo* CInfoCollection::AddMemo(const AnsiString& text, bool link) {
  auto control = std::make_unique<CInfoMemo>(text);
  CInfoMemo* made = control.get();
  AddControl(ictMemo, link, std::move(control), nullptr, nullptr);
  return made;
}

CInfoLinkLabel* CInfoCollection::AddShortCut(const AnsiString& caption, const AnsiString& command,
                                             std::int32_t tag, std::uint8_t flag, bool link) {
  auto control = std::make_unique<CInfoLinkLabel>(caption, command, tag);
  CInfoLinkLabel* made = control.get();
  // Command and tag are stored in the label and again in the properties, where ShortCutProp finds
  // them together with the flag.
  AddControl(ictShortCut, link, std::move(control), nullptr,
             std::make_unique<TInfoShortCutProp>(command, tag, flag));
  return made;
}
