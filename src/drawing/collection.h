// A design: its six views in view order, the drawing lock, the 3D preview state and the
// editor mode, and the drawing section of the design file that holds them.
#pragma once

#include <cfloat>
#include <cstdint>
#include <memory>
#include <mutex>

#include "drawing/drawing_container.h"

#include "foundation/common.h"

class CChainGroupingEditor;
class IPartMachineFlags;

inline constexpr char kDesignMagic[] = "QWDRW";
inline constexpr const char* kProgramVersionText = "1.10";
inline constexpr const char* kInvalidDesignText = "This file is not a valid Tessaline design.";

// What the editor tells the design when it is saved; the editor installs itself.
class CDesignEditorState {
public:
  virtual ~CDesignEditorState() = default;
  virtual std::uint8_t GetEditorMode() = 0;
  virtual bool GetNodeEditing() = 0;
};

class CCollectionDrawingContainer : public TComponent {
public:
  explicit CCollectionDrawingContainer(TComponent* owner = nullptr);
  ~CCollectionDrawingContainer() override;
  // The lock the views' region maps share (see CMachineDrawingContainer::GetMapLock).
  std::recursive_mutex& GetViewsMapLock() { return ViewsMapLock; }
  const char* ClassName() const override { return "CCollectionDrawingContainer"; }

  virtual CDrawingContainer* AddContainer();
  virtual CCollectionDrawingContainer* NewCollection();
  virtual CDrawingContainer* NewContainer(TComponent* owner);

  CDrawingContainer* GetContainer(int index);
  int GetCount() const { return Views.GetCount(); }
  int IndexOfContainer(CDrawingContainer* view);
  void Clear();
  void ClearViews();
  // Merges continued lines in every view, in order.
  void MergeContinuedLines(bool recordUndo);

  void SaveToStream(TStream* stream, bool renumber);
  // 0 read, 1 version 0 (or no number), 3 newer version. A damaged section throws and leaves
  // the design as it was.
  std::uint8_t LoadFromStream(TStream* stream);
  std::uint8_t LoadDesignFromStream(TStream* stream);
  // Takes over the views of a design read whole elsewhere (a scratch design), with the settings
  // its section carried; the other design is left without views.
  void TakeDesignFrom(CCollectionDrawingContainer& other);
  // Writes the section alone through a temporary file that replaces the old one only when
  // complete.
  bool SaveToFile(const AnsiString& fileName);
  bool LoadFromFile(const AnsiString& fileName, bool showErrors);
  CCollectionDrawingContainer* CreateCopy(bool renumber);
  // What SaveToStream(stream, false) writes, but each view's ident counters written as one past
  // the largest ident it writes (the least a reader takes): drawings alike but for the idents
  // handed out and dropped on their way write the same bytes, and the copies read from them
  // give what is made in them the same idents. The drawing itself keeps its counters.
  std::vector<std::uint8_t> WriteWithLeastCounters();
  // A design of this design's kind read from what SaveToStream wrote; null when it cannot be read.
  // CreateCopy is this of the design's own writing.
  CCollectionDrawingContainer* CopyFromWriting(const std::vector<std::uint8_t>& written);

  bool IsModified();
  void SetUnmodified();
  void SetUndoEnabled(bool enabled);
  void DeleteInvalidLines();
  void DeleteInvalidItems();
  void DissolveSingleItemGroups();

  // ---- machine operations over the six views (collection_operations.cpp); the views are
  // Top, Bottom, Left, Right, Front, Back, and the opposite pairs 0/1, 2/3, 4/5.
  CDrawingContainer* GetOppositeContainer(CDrawingContainer* view);
  // The position of the view in the design; -1 when it is not one of its views.
  int GetViewIndex(CDrawingContainer* view);
  CDrawingPrim* GetTopOutermostRegion(std::uint8_t mtt);
  bool HasLinesOfMachine(std::uint8_t mtt);
  // Whether some item of one of the six views cuts through the part.
  bool HasThroughItem();
  // Whether one of the six views holds a comment item with its second flag set.
  bool HasFlaggedCommentItem();
  int GetRegionCount(std::uint8_t mtt);
  std::uint8_t GetDesignMachineTool();
  void SetUseStoredHeights(bool value);
  void ClearMachineFromViews(std::uint8_t mtt);
  void MarkRegionsWithInnerRegions();
  void ResetRegionParams();
  void ClearRegionErrors();
  void RefreshLinkedOutlines();
  void PrepareProfileRegions();
  void RemoveLinkedCopies();
  void BuildProfileRegions(bool argument);
  void SyncOutlinesOfOppositeViews();
  void LinkOppositeViews();
  void SetSideBoundaryHeights();
  // Empties views 1 to 5 unless the part works on more faces than the Top one.
  void ClearViewsBesideTop(IPartMachineFlags& part);
  // Texts of every view into lines (no undo); the number of texts converted.
  int ConvertTextsToLines();
  void ConvertSplinesToArcs();
  void RefreshLinkedCopies();
  // View i takes over the parameters of its items' counterparts in view i of the other design.
  void CopyMachineParamsFrom(CCollectionDrawingContainer& other);
  void TakeMachineDataFrom(CCollectionDrawingContainer& other);
  void ChainLinesOfMachine(std::uint8_t mtt, CChainGroupingEditor* editor);
  // Profile regions for the side views (2 to 5) that have no outermost mill region.
  void BuildMissingSideProfiles();
  bool MoveTopAndBottomToOrigin();
  // The factor applied; 1.0 when nothing was changed (no closed outline, a size within 20 % of
  // the outline's larger side, a size of 0 or an outline without extent).
  double ScaleToSize(double size);
  // The converted copy of the design for manufacturing (see TManufacturingHooks); the caller owns
  // it.
  CCollectionDrawingContainer* CreateManufacturingCopy(int argument, bool firstOption);

private:
  // Declared before the views, which take it while they are freed.
  std::recursive_mutex ViewsMapLock;

public:
  bool Locked = false;
  std::uint8_t EditorMode = 0;
  bool NodeEditing = false;
  bool DryRunFirst = true;
  std::int32_t Version = kCurrentFileVersion;
  std::int32_t LoadedVersion = kCurrentFileVersion;
  AnsiString ProgramVersionText;
  TListT<CDrawingContainer> Views{true, true};
  float PreviewRotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float PreviewScale = FLT_MAX;
  // The editor whose mode is saved with the design, or null.
  CDesignEditorState* EditorState = nullptr;
  // Whether undo recording is on for the views (views read later take it over).
  bool UndoEnabledAll = false;

protected:
  // Reads the whole section into this (empty) collection; throws on damage.
  std::uint8_t ReadSection(TStream* stream);
  // Gives the views of another collection to this one.
  void AdoptViews(CCollectionDrawingContainer& from);
  // Renumbers the views that need it and keeps links from other views pointing right.
  void RenumberViews();
};

class CMachineCollectionDrawingContainer : public CCollectionDrawingContainer {
public:
  using CCollectionDrawingContainer::CCollectionDrawingContainer;
  const char* ClassName() const override { return "CMachineCollectionDrawingContainer"; }
  CCollectionDrawingContainer* NewCollection() override;
  CDrawingContainer* NewContainer(TComponent* owner) override;
};

// Registers the streamed group and view classes.
void RegisterGroupAndViewClasses();
