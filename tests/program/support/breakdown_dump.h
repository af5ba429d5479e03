// The job's cost breakdown written out as plain lines for a checker of its own: one line per
// node, grid row, static text and memo, tab-separated, the texts as the pricing information
// window shows them.
//   N <id> <parent id> <caption>
//   R <node id> <cell 0> <cell 1> ... (every row of a grid, the column captions first)
//   T <node id> <caption> <text>
//   M <node id> <text>
// Tabs and line breaks inside a text become blanks and " | ".
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "pricing/info_collection.h"

namespace program_test {

inline std::string DumpText(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\t') {
      out += ' ';
    } else if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += " | ";
    } else if (c == '\n') {
      out += " | ";
    } else {
      out += c;
    }
  }
  return out;
}

// Appends the collection to the stream; false without a collection.
inline bool DumpBreakdown(const CInfoCollection* info, std::ostream& out) {
  if (info == nullptr) return false;
  for (std::int32_t i = 0; i < info->NodeCount(); ++i) {
    const TInfoNode* node = info->GetNode(i);
    out << "N\t" << node->Id << '\t' << node->ParentId << '\t' << DumpText(node->Caption) << '\n';
  }
  for (std::int32_t i = 0; i < info->ControlCount(); ++i) {
    const TInfoControl* control = info->GetControl(i);
    if (const CInfoGrid* grid = control->Grid()) {
      for (std::int32_t row = 0; row < grid->GetRowCount(); ++row) {
        out << "R\t" << control->NodeId;
        for (std::int32_t col = 0; col < grid->GetColCount(); ++col) out << '\t' << DumpText(grid->GetCell(col, row));
        out << '\n';
      }
    } else if (auto* text = dynamic_cast<const CInfoStaticText*>(control->Control.get())) {
      out << "T\t" << control->NodeId << '\t' << DumpText(text->Caption) << '\n';
    } else if (auto* memo = dynamic_cast<const CInfoMemo*>(control->Control.get())) {
      out << "M\t" << control->NodeId << '\t' << DumpText(memo->Text) << '\n';
    }
  }
  return true;
}

// The value of the first grid row of the collection whose first cell is the caption; empty when
// there is none.
inline std::string BreakdownValue(const CInfoCollection* info, const std::string& caption) {
  for (std::int32_t i = 0; info != nullptr && i < info->ControlCount(); ++i)
    if (const CInfoGrid* grid = info->GetControl(i)->Grid())
      for (std::int32_t row = 0; row < grid->GetRowCount(); ++row)
        if (grid->GetColCount() > 1 && std::string(grid->GetCell(0, row)) == caption) return grid->GetCell(1, row);
  return std::string();
}

}  // namespace program_test
