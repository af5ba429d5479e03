// Design files for the preview tests: a small valid design with a known extent, one without
// items, and damaged files made by hand from the layout of the drawing section (magic and
// version "QWDRW29\0", lock byte, int32-prefixed program version, int32 view count, views).
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/streams.h"

namespace design_files {

using Bytes = std::vector<std::uint8_t>;

// View 0 holds an L: (10, 20)-(70, 20)-(70, 50); the other five views are empty.
inline Bytes SmallDesign() {
  RegisterDrawingClasses();
  CMachineCollectionDrawingContainer design;
  for (int v = 0; v < 6; ++v) design.AddContainer();
  CDrawingContainer* top = design.GetContainer(0);
  top->AddStraight(true, T2DPoint{10, 20}, T2DPoint{70, 20});
  top->AddStraight(true, T2DPoint{70, 20}, T2DPoint{70, 50});
  TMemoryStream out;
  design.SaveToStream(&out, false);
  return out.Bytes();
}

inline Bytes EmptyDesign() {
  RegisterDrawingClasses();
  CMachineCollectionDrawingContainer design;
  for (int v = 0; v < 6; ++v) design.AddContainer();
  TMemoryStream out;
  design.SaveToStream(&out, false);
  return out.Bytes();
}

// Files that are not readable designs, each with what is wrong with it.
inline std::vector<std::pair<std::string, Bytes>> DamagedDesigns() {
  const Bytes good = SmallDesign();
  std::vector<std::pair<std::string, Bytes>> out;
  out.emplace_back("empty", Bytes{});
  out.emplace_back("header only", Bytes(good.begin(), good.begin() + 8));
  out.emplace_back("cut in half", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2)));
  out.emplace_back("cut before the end", Bytes(good.begin(), good.end() - 3));
  Bytes magic = good;
  std::memcpy(magic.data(), "XQDRW", 5);
  out.emplace_back("foreign magic", magic);
  Bytes newer = good;
  newer[5] = '3';
  newer[6] = '4';
  out.emplace_back("newer version", newer);
  Bytes noVersion = good;
  noVersion[5] = 'x';
  noVersion[6] = 'y';
  out.emplace_back("no version", noVersion);
  // After the 8-byte head, the lock byte and the program version "1.10" (4 + 4 bytes).
  Bytes views = good;
  const std::int32_t huge = 0x7fffffff;
  std::memcpy(views.data() + 17, &huge, 4);
  out.emplace_back("absurd view count", views);
  Bytes text(400);
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<std::uint8_t>("lorem ipsum "[i % 12]);
  out.emplace_back("a text file", text);
  return out;
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A fresh, empty folder for the calling test.
inline std::filesystem::path FreshFolder(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / ("app_" + name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace design_files
