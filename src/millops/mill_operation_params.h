// The machining operations planned for one mill line: an ordered list of treatment zones per
// fabricator machine entry of the mill (the tools, and so the zones, differ between the
// fabricators' machines), every query on the list of the mill's current entry. The line's
// parameters (CMillParams) carry two of these: the line's own set and the far-side set.
//
// The record streams only the current list: the zone count, then per zone its kind and its
// record. A record is checked against what is left of the stream before anything is made for it;
// an unknown kind is a load error.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/machine_params.h"
#include "foundation/lists.h"
#include "mill/mill_services.h"
#include "millops/treatment_zone.h"

class CMill;
class IMachineProperties;
class TRawMaterial;

using TTreatmentZoneList = TDGListT<CBaseTreatmentZone>;

// The operations panel as planning sees it: one panel for the whole program, which shows the
// zones of one operation set and may have drawn the toolpath of one of them in the set's view.
// The mill's UI installs it at start-up; without it a set has no panel.
class IMillOperationsDisplay {
public:
  virtual ~IMillOperationsDisplay() = default;
  // Shows the set and answers the panel's widget.
  virtual void* ShowOperations(CMillOperationParams& params) = 0;
  // The set shown (any set when null) is about to change or go: the panel deletes the toolpath
  // it drew and forgets the set and its zone.
  virtual void ReleaseDisplay(CMillOperationParams* params) = 0;
  // The same, but the toolpaths drawn stay in their views and are handed to the caller, who
  // deletes them once nothing maps lines onto them any more.
  virtual void DetachDisplay(std::vector<TDetachedToolpath>& toolpaths) = 0;
};
// Answers the display it replaced.
IMillOperationsDisplay* SetMillOperationsDisplay(IMillOperationsDisplay* display);
// Tells the installed display (if any) to release the set (null: whatever it shows).
void ReleaseMillOperationsDisplay(CMillOperationParams* params);
// Lets the display forget what it shows, its toolpaths handed over (see DetachDisplay).
void DetachMillOperationsDisplay(std::vector<TDetachedToolpath>& toolpaths);

class CMillOperationParams : public CMachineOperationParams, public IMillRegionOperations {
public:
  explicit CMillOperationParams(TComponent* owner = nullptr);
  ~CMillOperationParams() override;
  const char* ClassName() const override { return "CMillOperationParams"; }

  // ---- zone lists and zones (the current list unless said otherwise)
  // Empties everything and makes one empty list per machine entry of the mill (at least one).
  void RebuildZoneLists();
  // Rebuilds the lists first when there are none, or when the mill has entries and their number
  // differs from the lists'.
  TTreatmentZoneList* GetCurrentZoneList();
  int GetListCount() const { return FZoneLists->GetCount(); }
  // Null past the end; a negative index is the list's index error.
  CBaseTreatmentZone* GetZoneAt(int index);
  // Takes the zone (owner set to this object); inserted at an index inside the list, appended
  // otherwise. Its position, or -1 without a list.
  int InsertZone(CBaseTreatmentZone* zone, int index);
  int IndexOfZoneKind(std::uint8_t kind);
  CBaseTreatmentZone* FindZoneByKind(std::uint8_t kind);
  int IndexOfZone(const CBaseTreatmentZone* zone);
  // Removing a zone frees it: the list owned it and nothing else keeps it.
  bool RemoveZoneByKind(std::uint8_t kind);
  bool RemoveZone(CBaseTreatmentZone* zone);
  bool RemoveZoneAt(int index);
  // A new zone of the kind (owner this object), reset; null for a code outside 0..12.
  CBaseTreatmentZone* CreateZone(std::uint8_t kind);
  // The zone that stands for the region: drill, else inner contour, else outer contour, else
  // volume roughing, else edge effect; null without one.
  CBaseTreatmentZone* GetPrincipalZone();
  void DiscardToolpaths();
  // Every zone of the current list forgets its toolpath, which is added to the list.
  void DetachToolpaths(std::vector<TDetachedToolpath>& toolpaths);
  // The operations panel showing this set (null without one).
  void* GetPropertiesPanel() override;
  // The panel no longer shows a toolpath of this set; the set's toolpaths are deleted.
  void ReleaseDisplay();
  void ClearZonePasses();
  int FirstUnsequencedZone();
  bool AllZonesSequenced() { return FirstUnsequencedZone() < 0; }
  bool AreRequiredZonesSequenced();
  // Copies the zones of the list at the index into every other list.
  void CopyZonesToAllEntries(int entryIndex);
  // The lists and zones of the source, copied zone by zone; this object's error stays.
  void CopyZoneLists(CMillOperationParams& source);

  // ---- region classification
  bool IsRaisedRegion();
  bool IsRecessedRegion();
  bool IsDrilledHole();
  bool IsInsideRemoved();

  // ---- the machine entries the lists follow: the mill's, unless a caller says otherwise
  virtual int GetMachineEntryCount();
  virtual int GetCurrentEntryIndex();
  CMill* GetMill();
  // Whether the planner left an error on the line.
  bool HasPlannerError();

  // ---- what the zones' figures and times read of the mill (tests give their own)
  // The job's raw material as the line's machine reports it; null without one.
  virtual TRawMaterial* GetJobMaterial();
  // A named real constant of the mill; 0 without a mill.
  virtual double GetMillConstant(const char* name);
  // The fabricator machine the mill is bound to, else its current entry; null without one.
  virtual IMachineProperties* GetCurrentFabricatorMachine();
  // The mill's cutting-tool library: feed (in/min), speed (rpm) and power (hp) of the tool on
  // the fabricator machine; false without a library.
  virtual bool CalcToolSpeedAndFeed(std::int32_t machineID, std::int32_t toolCode, std::int32_t materialCode,
                                    double depthInches, double widthInches, bool finishing, double& feed,
                                    double& speed, double& power);
  // The mill may clamp the part's stock on its current entry (CMill::IsStockWithinLimits).
  virtual bool IsStockWithinLimits();
  // The blank the part is cut from (CMill::GetPartBlank); unknown without a mill.
  virtual TMillBlank GetPartBlank();

  // ---- the component
  void Assign(TComponent* source) override;
  void WriteData() override;
  void ReadData() override;
  // Empties every list, clears the error, nothing planned.
  void Reset();
  void SetDefaults() override { Reset(); }
  bool HasOperations() override { return GetZoneCount() > 0; }

  // ---- IMillRegionOperations
  int GetZoneCount() override;
  TMillZone GetZone(int index) override;
  // Before anything is planned for the line, a region that does not stand up is machined from
  // its inside; an island marked machined with the pocket around it, from its outside.
  bool IsMachinedInside() override;
  AnsiString GetPlannerError() override;
  // The lines the planner's error names (the region and the line it concerns), as lines of the
  // line's own view.
  void GetPlannerErrorPrimitives(std::vector<CDrawingPrim*>& primitives) override;

  std::unique_ptr<TDGListT<TTreatmentZoneList>> FZoneLists;
  std::uint8_t FToolView = 255;
  std::uint8_t FMainKind = kNoZoneKind;
  bool FMachined = false;

private:
  CBaseTreatmentZone* CopyOfZone(const CBaseTreatmentZone& zone);
  // The line's region and the enclosing mill region (null when none).
  CDrawingPrim* RegionLine();
  CDrawingPrim* EnclosingRegion(CDrawingPrim* line);
  CMillOperationParams* FarSideSet();
};

// Registers CMillOperationParams for streaming and makes it the operation set of every mill
// line (the mill parameters' maker); RemoveMillOperationParams takes the maker away.
void InstallMillOperationParams();
void RemoveMillOperationParams();
