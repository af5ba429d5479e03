// The cost breakdown of one price calculation: a tree of named nodes, and under each node the
// elements that explain it, above all grids whose rows give quantity, parameter, unit, value,
// time and cost of every step. Every price step writes into it, top-down in one pass: it
// reserves its row in the parent grid and opens its node, opens a grid, adds rows, adds a total
// row, appends the total to the node's caption, fills the reserved row and closes the node.
//
// The collection holds no widgets: its grids, static texts, memos and link labels are plain
// records, and pricing/ui makes widgets from them whenever a window shows a node. Widgets never
// own the records, so a window may drop its widgets at any time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/lists.h"
#include "foundation/types.h"

class CInfoCollection;
class CInfoGrid;
class TInfoControl;
class TInfoNode;

// Collection modes: every node and grid is made, or nodes deeper than the level limit are not
// made and their rows go flat into the deepest grid that exists.
inline constexpr std::uint8_t kInfoModeFullTree = 0;
inline constexpr std::uint8_t kInfoModeLimitedDepth = 1;

// The channels a collection writes on; writers use channel 0.
inline constexpr int kInfoChannelCount = 4;

enum TInfoControlType : std::uint8_t {
  ictStaticText = 0,
  ictGrid = 2,
  ictMemo = 3,
  ictShortCut = 5,
};

// Column types of a breakdown grid; valid ones lie strictly between igcUnknown and igcAll.
enum TInfoGridColumnType : std::int32_t {
  igcUnknown = 0,
  igcQty = 2,
  igcCaption = 3,  // the parameter column
  igcValue = 4,
  igcAmount = 5,
  igcTime = 6,
  igcCost = 7,
  igcUnit = 8,
  igcMarker = 9,  // a narrow first column without caption
  igcGraph = 10,
  igcAll = 11,
};

enum TInfoValueKind : std::uint8_t {
  ivkNone = 1,  // not a money or time text
  ivkAny = 2,   // only as a filter
  ivkMoney = 3,
  ivkTime = 4,
};

// A cell text read as money (dollars) or time (hours).
struct TInfoValue {
  TInfoValueKind Kind = ivkNone;
  double Value = 0.0;
};

// Reads a cell text: the marks of constant and calculated inputs are dropped; "$" makes money;
// " hrs" (" hr" for exactly one), " min" and " sec" make a time in hours. Anything else, a
// plain number too, is kind none with value 0. A number that does not read gives 0; "." and ","
// are both read as the decimal separator, so texts formatted in any locale read back.
TInfoValue ParseInfoValue(const AnsiString& text);

// ---------------------------------------------------------------- elements

// What a window shows for a control: the records the collection makes in place of widgets.
class CInfoElement {
public:
  virtual ~CInfoElement() = default;
};

class TGridElemInfo;

// A grid of texts in place of the string grid: row 0 holds the column captions and becomes the
// one fixed row once a data row exists.
class CInfoGrid : public CInfoElement {
public:
  CInfoGrid() = default;
  CInfoGrid(const CInfoGrid&) = delete;
  CInfoGrid& operator=(const CInfoGrid&) = delete;
  ~CInfoGrid() override;

  std::int32_t GetColCount() const { return FColCount; }
  void SetColCount(std::int32_t count);
  std::int32_t GetRowCount() const { return std::int32_t(FRows.size()); }
  void SetRowCount(std::int32_t count);
  std::int32_t GetFixedRows() const { return FFixedRows; }
  void SetFixedRows(std::int32_t count) { FFixedRows = count; }
  // A cell outside the grid reads empty; writing one changes nothing.
  const AnsiString& GetCell(std::int32_t col, std::int32_t row) const;
  void SetCell(std::int32_t col, std::int32_t row, const AnsiString& text);

  // The row's record (the object of cell (1, row)); null for row 0 and rows without one.
  TGridElemInfo* GetRowInfo(std::int32_t row) const;
  // The node that explains the row (the object of cell (0, row) of a data row); null when none.
  TInfoNode* GetLinkedNode(std::int32_t row) const;
  void SetLinkedNode(std::int32_t row, TInfoNode* node);
  // The control that holds the grid (the object of cell (0, 0)).
  TInfoControl* GetInfoControl() const { return FInfoControl; }
  void SetInfoControl(TInfoControl* control) { FInfoControl = control; }

private:
  friend class CInfoCollection;
  // The grid owns the row's record from here on.
  void SetRowInfo(std::int32_t row, std::unique_ptr<TGridElemInfo> info);

  struct TRow {
    std::vector<AnsiString> Cells;
    std::unique_ptr<TGridElemInfo> Info;
    TInfoNode* LinkedNode = nullptr;
  };
  std::vector<TRow> FRows;
  std::int32_t FColCount = 0;
  std::int32_t FFixedRows = 0;
  TInfoControl* FInfoControl = nullptr;
};

// A static text: a caption, sized to its content when it is a companion.
class CInfoStaticText : public CInfoElement {
public:
  explicit CInfoStaticText(const AnsiString& caption, bool autoSize = false)
      : Caption(caption), AutoSize(autoSize) {}
  AnsiString Caption;
  bool AutoSize;
};

// A read-only text box with a single border on the button-face colour.
class CInfoMemo : public CInfoElement {
public:
  explicit CInfoMemo(const AnsiString& text) : Text(text) {}
  AnsiString Text;
};

// A link: blue, underlined, with the hand cursor; its hint is the command it stands for.
class CInfoLinkLabel : public CInfoElement {
public:
  CInfoLinkLabel(const AnsiString& caption, const AnsiString& hint, std::int32_t tag)
      : Caption(caption), Hint(hint), Tag(tag) {}
  AnsiString Caption;
  AnsiString Hint;
  std::int32_t Tag;
};

// ---------------------------------------------------------------- records

// The properties a control carries besides its element.
class TInfoControlProperties {
public:
  virtual ~TInfoControlProperties() = default;
};

struct TInfoGridColumn {
  AnsiString Caption;
  std::int32_t Width = 0;
};

// One per grid: where each column type sits and what each row explains.
class TInfoGridProp : public TInfoControlProperties {
public:
  TInfoGridProp();

  // Whether the grid has a column of that type; a type outside the valid range is an internal
  // error.
  bool HasColumn(TInfoGridColumnType type) const;
  // The column that totals sum: the amount column, else the cost column, else the value
  // column; -1 when there is none.
  std::int32_t SumColumn() const;

  // Indexed by column type: the column that holds it, -1 where there is none.
  std::array<std::int32_t, igcAll> ColIndex;
  // Indexed by column type: preferred widths in pixels.
  std::array<std::int32_t, igcAll> ColWidth;
  // One entry per data row: entry i explains row i + 1.
  std::vector<AnsiString> ElemToolTips;
  // The columns of a grid built column by column.
  std::vector<TInfoGridColumn> Columns;
  bool Custom = false;
  // The grid was opened one level below the deepest node of a limited collection.
  bool Deepest = false;
};

struct TInfoShortCutProp : public TInfoControlProperties {
  TInfoShortCutProp(const AnsiString& command, std::int32_t tag, std::uint8_t flag)
      : Command(command), Tag(tag), Flag(flag) {}
  AnsiString Command;
  std::int32_t Tag;
  std::uint8_t Flag;
};

// One data row of a grid.
class TGridElemInfo {
public:
  CInfoGrid* Grid = nullptr;
  std::int32_t Row = 0;
  // The channel's depth when the row was added.
  std::int32_t Level = 0;
  bool Summary = false;  // a total row
  bool Bold = false;
};

// A row of a grid, kept to be filled later: the one a step reserves in its parent's grid.
struct TReservedGridElem {
  std::int32_t Row = 0;  // 0: no row was added
  AnsiString Caption;
  std::uint8_t Channel = 0;
  TInfoControl* GridControl = nullptr;
};

class TInfoNode {
public:
  CInfoCollection* Owner = nullptr;
  std::int32_t Id = 0;
  std::int32_t ParentId = 0;  // 0 for a top node
  AnsiString Caption;
  std::uint8_t Channel = 0;
  std::int32_t Depth = 0;
  // For the display: -1 none; 7 a machine node with a simulator link, 1 the schedule.
  std::int32_t ImageIndex = -1;
  TInfoControl* LastGridControl = nullptr;
  TGridElemInfo* LastRowInfo = nullptr;
  std::uint8_t Mark = 0;
  std::uint8_t Listed = 1;
};

class TInfoControl {
public:
  TInfoControl(std::int32_t nodeId, TInfoControlType type, std::unique_ptr<CInfoElement> control,
               std::unique_ptr<CInfoElement> companion,
               std::unique_ptr<TInfoControlProperties> properties);

  std::int32_t NodeId;
  TInfoControlType ControlType;
  std::unique_ptr<CInfoElement> Control;
  std::unique_ptr<CInfoElement> Companion;  // may be null
  std::unique_ptr<TInfoControlProperties> Properties;
  // The grid row this control explains; null when none.
  TGridElemInfo* LinkedRow = nullptr;

  // The element and properties by their kinds; null for a control of another kind.
  CInfoGrid* Grid() const;
  TInfoGridProp* GridProp() const;
  TInfoShortCutProp* ShortCutProp() const;
};

// The properties of a grid, found through the control that holds it: a grid or a control that
// the collection did not make is an internal error.
TInfoGridProp& GetGridProp(const CInfoGrid& grid);

// ---------------------------------------------------------------- the collection

// Where the text of a node goes: the clipboard text, a printer, a list of lines.
class IInfoTextOutput {
public:
  virtual ~IInfoTextOutput() = default;
  virtual void BeginOutput() {}
  // One line at x on line position y (10 for the first line, 60 more for each next one).
  virtual void OutputText(const AnsiString& text, std::int32_t x, std::int32_t y) = 0;
  virtual void EndOutput() {}
};

class CInfoCollection {
public:
  explicit CInfoCollection(std::uint8_t mode);
  CInfoCollection(const CInfoCollection&) = delete;
  CInfoCollection& operator=(const CInfoCollection&) = delete;
  ~CInfoCollection();

  std::uint8_t Mode() const { return FMode; }
  std::int32_t LevelLimit() const { return FLevelLimit; }
  void SetLevelLimit(std::int32_t limit) { FLevelLimit = limit; }

  // ----- structure
  // Makes and opens a node; none is made in the limited mode below the level limit, but the
  // depth still grows so that every AddNode is balanced by one CloseNode. With linkLastRow the
  // newest row of any grid is linked to the new node.
  TInfoNode* AddNode(const AnsiString& caption, bool linkLastRow, std::int32_t imageIndex);
  void CloseNode();
  // The current node's caption becomes caption + ", " + text.
  void AppendToNodeCaption(const AnsiString& text);
  void SetNodeMark(std::uint8_t mark);
  void ClearNodeListed();
  void SetChannel(std::uint8_t channel);
  std::uint8_t Channel() const { return FChannel; }
  // On channel 0: the other channels continue at the newest node.
  void ForwardLastNode();

  // The node that receives elements and rows. None open: the list's index error.
  TInfoNode* CurrentNode() const;
  std::int32_t Depth() const { return FDepth[FChannel]; }
  std::int32_t CurrentNodeId() const { return FCurrentNodeId[FChannel]; }
  std::int32_t NodeCount() const { return FNodes.GetCount(); }
  TInfoNode* GetNode(std::int32_t index) const { return FNodes[index]; }
  std::int32_t ControlCount() const { return FControls.GetCount(); }
  TInfoControl* GetControl(std::int32_t index) const { return FControls[index]; }
  // The parent of the node with that id, -1 when no node has it.
  std::int32_t GetParentId(std::int32_t id) const;
  std::int32_t ReservedCount() const { return FReserved.GetCount(); }
  const TReservedGridElem& LastRow() const { return FLastRow; }

  // ----- grids
  // Opens a grid of column set 2, 3, 4, 5 or 7 in the current node; none in the limited mode
  // below the deepest grid level, where rows keep going into the current grid.
  CInfoGrid* BeginGrid(std::int32_t columnSet, bool graphColumn, bool unitColumn);
  // A grid of one column without caption, to be built with AddGridColumn.
  CInfoGrid* BeginCustomGrid();
  void AddGridColumn(const AnsiString& caption, std::int32_t width);
  // A row whose first cells are the texts in order; returns its index.
  std::int32_t AddCellsRow(const std::vector<AnsiString>& texts);
  std::int32_t AddFullRow(const AnsiString& quantity, const AnsiString& caption,
                          const AnsiString& unit, const AnsiString& value, const AnsiString& time,
                          const AnsiString& cost);
  // A time amount goes to the time place, anything else to the cost place.
  std::int32_t AddRow(const AnsiString& quantity, const AnsiString& caption,
                      const AnsiString& value, const AnsiString& amount, const AnsiString& unit);
  std::int32_t AddParameterRow(const AnsiString& caption, const AnsiString& amount,
                               const AnsiString& unit);
  // A constant duration per piece: "(const) " and the duration as the value, the duration for
  // the quantity as the time.
  std::int32_t AddConstantRow(const AnsiString& caption, double quantity, double constantHours);
  std::int32_t AddEmptyRow();
  // A total row; in the limited mode it carries the caption of the row reserved for the step.
  std::int32_t AddColumnsRow(const AnsiString& quantity, const AnsiString& caption,
                             const AnsiString& value, const AnsiString& time,
                             const AnsiString& cost);
  std::int32_t AddTotalRow(const AnsiString& caption, const AnsiString& valueText);
  // Appends "*" to the last row's caption and keeps the hint as the row's tool tip.
  void SetRowHint(const AnsiString& hint);
  // A one-character text equal to the caption's last character is not appended again.
  void AppendToRowCaption(const AnsiString& text);
  void EmphasizeLastRow();

  // ----- reserved rows
  TReservedGridElem* ReserveGridElem(const AnsiString& caption, const AnsiString& unit);
  // A reserved element without a row, for an account written into a node of its own: in the
  // limited mode, where its rows join the deepest grid, its total row keeps its own caption
  // instead of taking the enclosing step's until the element is filled.
  TReservedGridElem* ReserveCaption(const AnsiString& caption);
  // Reserves a row, opens a node and links the two; extra is not used.
  void AddReservedNode(const AnsiString& rowCaption, const AnsiString& nodeCaption,
                       const AnsiString& extra);
  void AddReservedNode(const AnsiString& caption) { AddReservedNode(caption, caption, ""); }
  // Fills and drops the channel's newest reserved row. Without one the user is told and the
  // calculation goes on.
  void FillReservedElem(const AnsiString& quantity, const AnsiString& value,
                        const AnsiString& amount);
  void FillReservedAmount(const AnsiString& amount) { FillReservedElem("", "", amount); }
  // The newest reserved row of the current channel, or null.
  TReservedGridElem* FindReservedElem() const;
  // Makes a grid row point to the node and marks its caption with "...".
  void LinkRowToNode(const TReservedGridElem& rowReference, TInfoNode* node);

  // ----- other elements (each returns the element made)
  CInfoStaticText* AddStaticText(const AnsiString& caption, const AnsiString& text, bool link);
  CInfoMemo* AddMemo(const AnsiString& text, bool link);
  CInfoLinkLabel* AddShortCut(const AnsiString& caption, const AnsiString& command,
                              std::int32_t tag, std::uint8_t flag, bool link);
  TInfoControl* AddControl(TInfoControlType type, bool link, std::unique_ptr<CInfoElement> control,
                           std::unique_ptr<CInfoElement> companion,
                           std::unique_ptr<TInfoControlProperties> properties);

  // ----- text export
  // The node's caption, an empty line, then each of its grids, one line per row.
  void OutputNode(const TInfoNode& node, IInfoTextOutput& output) const;
  void OutputLine(IInfoTextOutput& output, const AnsiString& text, std::int32_t& y) const;
  // Every row as one line: for each column three blanks and the cell padded to the column's
  // width and cut to 35 characters; a column is as wide as its longest text of at most 35.
  void OutputGrid(IInfoTextOutput& output, const CInfoGrid& grid, std::int32_t& y) const;
  // The node's text, each line ended by a line feed.
  AnsiString NodeText(const TInfoNode& node) const;
  // The lines of every node in node order. The list must exist.
  void CopyAllToStrings(std::vector<AnsiString>* list) const;

  // Set by the window that shows the collection; the collection never calls it.
  std::function<void()> OnChange;

private:
  // The current node's newest grid and its properties, with the checks every row operation
  // makes.
  CInfoGrid& CurrentGrid(TInfoGridProp** prop = nullptr) const;
  // The last row of the current grid, with the checks of row edits; returns its index.
  std::int32_t LastRowIndex(CInfoGrid*& grid, TInfoGridProp*& prop) const;
  std::int32_t AppendGridRow(CInfoGrid& grid, TInfoControl& control, TInfoGridProp& prop);
  void AddRowInfo(CInfoGrid& grid, std::int32_t row);
  CInfoGrid* MakeGrid(std::int32_t columnCount, std::unique_ptr<TInfoGridProp> prop);
  void AppendToCaptionCell(CInfoGrid& grid, TInfoGridProp& prop, std::int32_t row,
                           const AnsiString& text);
  bool Limited() const { return FMode == kInfoModeLimitedDepth; }

  std::uint8_t FMode;
  std::int32_t FLevelLimit = -1;
  TListT<TInfoNode> FNodes{true};
  TListT<TInfoControl> FControls{true};
  TListT<TReservedGridElem> FReserved{true};
  std::int32_t FNodeCount = 0;
  std::uint8_t FChannel = 0;
  std::array<std::int32_t, kInfoChannelCount> FDepth{};
  std::array<std::int32_t, kInfoChannelCount> FCurrentNodeId{};
  TReservedGridElem FLastRow;
};
