// The machine layer of every drawing item: the manufacturing process of a line (its
// machine-tool type and parameter object), its height, links to items of other views and
// the machine record of the item stream.
#pragma once

#include <cfloat>
#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/abstract_drawing_prim.h"
#include "drawing/machine_params.h"
#include "drawing/machine_services.h"
#include "drawing/shape_stamp.h"

inline constexpr double UndefinedHeight = -999999.999999;
inline constexpr double MaxLineHeight = 1.0e10;

// The markers of the machine record; a value outside them means the record has none.
inline constexpr std::int32_t kMachineRecordFirstMarker = 1001;
inline constexpr std::int32_t kMachineRecordMarker = 1008;

// Remembered settings of the last edited line (two per machine view).
struct TMachineSettingsRecord {
  std::uint8_t HeightMode = 1;
  double Height = 0.0;
  TMemoryStream Params;
  // The class of the parameters in Params (they are read back only into one of that class).
  AnsiString ParamsClass;
  std::uint8_t MachineType = mttUndefined;
  TDrawAttributes DrawAttributes;
};

// What a through question of a top or bottom face takes from the opposite view, asked with the
// item's copy there (and the outline's, for the top face): the solid region around the copy and,
// when asked for, the opposite view's outermost region.
struct TOppositeFacts {
  bool Outer = false;
  double OuterHeight = 0.0;
  bool Outermost = false;
  double OutermostHeight = 0.0;
};

// The opposite view as a through question reads it (opposite_views.cpp).
struct TOppositeViewWriting;

// What the through questions of a top or bottom face keep on an item (opposite_views.cpp). As an
// item asked about: what the opposite view answered last, with the inputs it was worked out from
// written out, the question (what was asked, the item's copy and the outline's copy) and the
// opposite view as they stood; the answer holds while they write the same. Equal writings of a
// view are held as one shared object, so that the view is compared by address. As an item of an
// opposite view: its own writing there, held once for equal bytes as well.
struct TKeptOppositeAnswer {
  std::vector<std::uint8_t> Question;
  std::shared_ptr<const TOppositeViewWriting> OppositeView;
  TOppositeFacts Facts;
  // The inputs written as one stream, kept only while the kept answers are checked.
  std::vector<std::uint8_t> CheckedInputs;
  // The item's writing as an item of an opposite view, and the steady run (CSteadyOppositeViews)
  // it was taken in, 0 for none: within that run it is not written again.
  std::shared_ptr<const std::vector<std::uint8_t>> Written;
  std::uint64_t WrittenInRun = 0;
};

// What a view's region maps read of a region's role: whether it is 3, a side view's boundary,
// which nests in nothing and holds nothing.
struct TBoundaryRole {
  bool operator()(std::uint8_t role) const { return role == 3; }
};

class CMachineDrawingPrim : public CAbstractDrawingPrim {
public:
  explicit CMachineDrawingPrim(CDrawingViewCallbacks* parent);
  ~CMachineDrawingPrim() override;

  void SaveToStream(TStream* stream) override;
  int LoadFromStream(TStream* stream) override;
  AnsiString GetPropertyText(int index, const AnsiString& arg) override;

  virtual double GetLineHeight();
  virtual std::uint8_t GetHeightMode();
  virtual double GetHeightValue();
  virtual std::uint8_t GetLineMachineTool() { return MachineType; }
  // A type no line may carry (IsLineMachineType) is refused: the line keeps its type.
  virtual void SetLineMachineTool(std::uint8_t type);
  virtual CMachineParams* GetMachineParams() { return MachineParams; }
  virtual CMachineParams* GetLinkedMachineParams();
  virtual std::uint8_t GetRegionRole() { return RegionRole; }
  virtual void SetRegionRole(std::uint8_t role) { RegionRole = role; }
  virtual bool IsBoundary() { return Boundary; }
  virtual void SetBoundary(bool value) { Boundary = value; }
  virtual std::uint8_t GetGroupKind() { return GroupKind; }
  virtual void SetGroupKind(std::uint8_t kind) { GroupKind = kind; }
  virtual double GetDepthBelowOuter();
  virtual bool CanCutThrough();
  virtual bool IsOppositeThrough();
  virtual std::uint8_t GetProfileMode() { return ProfileMode; }
  virtual void SetProfileMode(std::uint8_t mode) { ProfileMode = mode; }
  virtual bool IsRaised();
  // Below the region around it (a relative height under -1e-10); never without one.
  bool IsRecess();
  virtual bool IsSourceNotThrough();
  virtual double GetRelativeHeight();
  // The height at which a closed item cuts fully through the part; the machine layer works
  // it out with the opposite view.
  virtual bool GetThroughHeight(double& height);
  // Whether the line is cut through the part to the opposite side: a plain cutout (no height of
  // its own), or one whose floor lies no higher than where the opposite view's surface begins.
  virtual bool IsCutThrough();
  virtual void SetHeight(std::uint8_t mode, double value);
  virtual void GetHeight(std::uint8_t& mode, double& value);
  virtual void StoreRelativeHeight();
  virtual void StoreReferenceHeight();
  virtual void LinkToCopySource(CMachineDrawingPrim* source);
  // Generated from the item (role 2 an outline of material, 3 a recess): linked to its ident in
  // its view, which is what LinkToOpposite keeps of it.
  void LinkToOppositeItem(CMachineDrawingPrim* item, std::uint8_t role);
  virtual void LinkToOpposite(std::int32_t ident, std::uint8_t viewKind, std::uint8_t role);
  virtual TMachineSettingsRecord* SaveMachineSettings(bool second, double height);
  virtual void RestoreMachineSettings(bool second);
  virtual void ApplyMachineSettings(CMachineViewCallbacks* view, bool second);
  // What ApplyMachineSettings does once it has the view's record: for a group of lines that
  // share one view, which looks the record up once for them all.
  void ApplySettingsRecord(TMachineSettingsRecord& record);
  virtual double GetArea() = 0;
  virtual void Reverse() { DirectionReversed = !DirectionReversed; }
  virtual void SetHeightAndLimit(double limit, double height);
  virtual void SetHeightLimit(double limit) { HeightLimit = limit; }

  void ResetMachineState();
  // Installs new parameters; returns the old object to the caller unless deleteOld.
  CMachineParams* ReplaceMachineParams(CMachineParams* params, bool deleteOld);
  void SetStoredRelativeHeight(double value) { StoredRelativeHeight = value; }
  void SetStoredReferenceHeight(double value) { StoredReferenceHeight = value; }
  double GetReferenceHeight();
  bool IsLinkedMillCopy() const { return CopySourceIdent != -1 && MachineType == mttMill; }
  double GetLinkedExtent();

  CMachineViewCallbacks* GetMachineView() const;

  // Ordered so that the small fields fill the room the base leaves behind its own.
  bool DirectionReversed = false;
  bool DrawingTest = false;
  std::uint8_t HeightMode = 1;
  std::uint8_t ProfileMode = 0;
  bool HeightGuard = false;
  // Both are compared by the view's region maps: their writes move the shape stamp (the role's
  // when it becomes or stops being 3, a side view's boundary, all that the maps read of it).
  TShapeField<std::uint8_t> MachineType{mttUndefined};
  std::uint8_t LinkView = 0;
  TShapeField<std::uint8_t, TBoundaryRole> RegionRole{0};
  bool Boundary = false;
  std::uint8_t GroupKind = 0;
  // What the 3D preview builds of the line (0: as its machine says); set only on the preview's
  // working copy, never stored.
  std::uint8_t BuildKind = 0;
  std::int32_t CopySourceIdent = -1;
  std::int32_t LinkIdent = -1;
  double HeightValue = 0.0;
  double HeightLimit = DBL_MAX;
  double StoredRelativeHeight = DBL_MAX;
  double StoredReferenceHeight = 0.0;
  CMachineParams* MachineParams = nullptr;  // owned
  // Kept by the through questions of a top or bottom face, made when the item is first asked
  // about or first read as an item of an opposite view; never stored.
  std::unique_ptr<TKeptOppositeAnswer> KeptOppositeAnswer;

protected:
  // The reset of the machine data; without classKnown the class-dependent default (stroke texts
  // are comment lines) is left to the class. A new item starts reset so, its fields initialised
  // to these values.
  void ResetMachineStateCore(bool classKnown);
  // Skips the lists of old design files, checking their counts against the stream.
  static void SkipOldList(TStream* stream);
  static void SkipOldBlock(TStream* stream);
};
