// How long it takes to pick up, move and put down one part: the price file's handling time by
// weight and by size, turned into one time in hours. One instance serves the whole program;
// the packing labour of the shipment legs and the machines' part-handling times ask it through
// the free functions below.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "geometry/interpolation.h"

class TDataTable;

class CPickupTimeInterpolator {
public:
  // Reads the two tables given, or, for a null one, the price file's global table of that
  // name ("MovingPartTimeOnWeightTable": "Weight" lb, "Time" s; "MovingPartTimeOnSizesTable":
  // "Size" sq in, "Time" s) at the time the data are loaded.
  explicit CPickupTimeInterpolator(TDataTable* weightTable = nullptr,
                                   TDataTable* sizeTable = nullptr);
  ~CPickupTimeInterpolator();
  CPickupTimeInterpolator(const CPickupTimeInterpolator&) = delete;
  CPickupTimeInterpolator& operator=(const CPickupTimeInterpolator&) = delete;

  // Hours to handle one part of the weight (lb) and size (sq in): the larger of the two table
  // times counts fully, the smaller one half. Loads the tables first when they are not loaded.
  double GetHandlingHours(double weight, double size);
  // Reads both tables, once: the data stay for the life of the object. A table that lacks a
  // field is the price file's error (EDataInvalid) and leaves nothing loaded.
  void LoadInterpolationData();
  bool IsLoaded() const { return FInterpolationDataLoaded.load(std::memory_order_acquire); }

private:
  void EnsureLoaded();
  // With FLoadMutex held.
  void LoadLocked();

  std::unique_ptr<CLinearInterpolator> FWeightInterpolator;
  std::unique_ptr<CLinearInterpolator> FSizeInterpolator;
  std::atomic<bool> FInterpolationDataLoaded{false};
  // The tables are walked once, by whichever thread asks first.
  std::mutex FLoadMutex;
  TDataTable* FWeightTable;
  TDataTable* FSizeTable;
};

// The one instance; null before CreateAppPickupTimeInterpolator and after
// DestroyAppPickupTimeInterpolator.
extern CPickupTimeInterpolator* AppPickupTimeInterpolator;

// Made at start-up once the price file is open, freed at shut-down. Creating loads the tables
// at once when they exist, so that the price-calculation threads only ever read the data.
// Creating twice or destroying without an instance is an internal error. The tables default
// to the price file's global ones (tests give their own).
void CreateAppPickupTimeInterpolator(TDataTable* weightTable = nullptr,
                                     TDataTable* sizeTable = nullptr);
void DestroyAppPickupTimeInterpolator();

// Handling hours of one part by its weight (lb) and size (an area in sq in) through the
// instance, which must exist; half of them; a tenth of them.
double GetPartHandlingHours(double weight, double size);
double HalfHandlingHours(double weight, double size);
double TenthHandlingHours(double weight, double size);
