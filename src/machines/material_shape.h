// A block of material as machines, price calculators and experts describe it: a piece count
// and three sizes in inches (for stock, X and Y are the plan sizes and Z the thickness), with
// parts-per-stock counting, comparison, reorientation and sorting; and the mean radius of sheet
// wound on a roll.
#pragma once

#include <cstdint>

class CMaterialShape {
public:
  CMaterialShape() = default;
  // Sizes in inches, stored as given.
  CMaterialShape(double x, double y, double z, std::int32_t quantity)
      : Quantity(quantity), X(x), Y(y), Z(z) {}
  // Units 0: the sizes are millimetres and are converted to inches; 1: they are inches.
  CMaterialShape(std::uint8_t units, double x, double y, double z, std::int32_t quantity);

  // |X x Y x Z|.
  double GetVolume() const;
  // Axis 0: Z, 1: Y, 2: X, any other: 0.
  double GetSize(int axis) const;
  // Orientation 1 exchanges X and Y; 2 gives (Y, Z, X); 3 exchanges Y and Z; others copy.
  CMaterialShape Reoriented(int orientation) const;
  // Y grows by a, X by b, Z by c.
  void Enlarge(double a, double b, double c);
  // The sizes in descending order: X >= Y >= Z.
  CMaterialShape GetSorted() const;
  void Sort();
  // Whether, both sorted, a size of this shape is larger than the other's size of the same
  // rank by more than 0.001.
  bool ExceedsShape(const CMaterialShape& other) const;
  // Z in millimetres times the factor.
  double ScaledThicknessMm(double factor) const;

  // Pieces of partSize along stockSize: 1 when they differ by at most 0.001, else
  // floor(stockSize / partSize), not below 0.
  static std::int32_t PiecesAlong(double stockSize, double partSize);
  // 0 when a size of the part is exactly 0; else the pieces along Y, X and Z multiplied.
  static std::int32_t PartsPerStock(const CMaterialShape& stock, const CMaterialShape& part);
  // PartsPerStock of sorted copies times the stock's quantity; clears the flag when given.
  static std::int32_t PartsFromStock(const CMaterialShape& stock, const CMaterialShape& part,
                                     bool* flag = nullptr);
  // How many pieces fit in the stock, both sorted largest first and compared axis by axis:
  // PartsPerStock of the sorted shapes, the stock's quantity not counted.
  static std::int32_t CountPiecesFitting(const CMaterialShape& stock, const CMaterialShape& piece);
  // The mean radius of `length` of sheet `step` thick wound on a core of the diameter.
  static double MeanRollRadius(double step, double length, double coreDiameter);

  std::int32_t Quantity = 0;
  double X = 0;
  double Y = 0;
  double Z = 0;
};
