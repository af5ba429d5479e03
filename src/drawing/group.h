// Groups: a tree of the drawing items of one view. A group lists its direct primitives and
// its direct sub-groups; each member points back to it. Groups never own their members.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "drawing/graphic.h"
#include "foundation/lists.h"
#include "foundation/pointer_set.h"
#include "geometry/point.h"

class CGroup;
class CDrawingContainer;
using CGroupsList = TListT<CGroup>;

// Sets a flag (such as a group's BeingLoaded) for a scope and restores it when the scope ends,
// also on an exception.
class FlagGuard {
public:
  FlagGuard(bool& flag, bool value) : flag_(flag), old_(flag) { flag_ = value; }
  ~FlagGuard() { flag_ = old_; }
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;

private:
  bool& flag_;
  bool old_;
};

// Holds a group's update lock for a scope: the box of the group (and of the groups above it) is
// worked out once, when the scope ends, instead of after every change of membership.
class CGroupUpdateLock {
public:
  explicit CGroupUpdateLock(CGroup* group);
  ~CGroupUpdateLock();
  CGroupUpdateLock(const CGroupUpdateLock&) = delete;
  CGroupUpdateLock& operator=(const CGroupUpdateLock&) = delete;

private:
  CGroup* group_;
};

class CGroup : public CDrawingPrim, public CGroupCallbacks {
public:
  using TGroupEvent = std::function<void(CGroup* group)>;
  using TObjLookup = std::function<CGraphic*(std::int32_t ident)>;
  using TGroupLookup = std::function<CGroup*(std::int32_t ident)>;

  CGroup(std::int32_t ident, bool simpleList, CDrawingContainer* view);
  ~CGroup() override;
  const char* ClassName() const override { return "CGroup"; }

  // The published ident ("GroupIdent"), written when not 0.
  void WriteProperties(TWriter& writer) override;
  void ReadProperty(TReader& reader, const AnsiString& name) override;

  // ---- membership (true when the group changed)
  bool Insert(CDrawingPrim* item, int insertIndex = -1);
  bool InsertObj(CGraphic* item, int insertIndex = -1);
  // Appends the lines, as InsertObj(line) for each in turn would. Lines in no group, put in
  // while the group's box waits for an update lock, go in together with one notice of the
  // change (a chamfer puts its tens of thousands of lines into the selection so).
  void InsertObjs(const std::vector<CGraphic*>& items);
  bool InsertGroup(CGroup* group, int insertIndex = -1);
  bool Remove(CDrawingPrim* item, bool deleteEmptyTexts = false);
  bool RemoveObj(CGraphic* item, bool deleteEmptyTexts);
  bool RemoveGroup(CGroup* group);
  // Takes the given members out of the list in one pass; for members that left (or were deleted)
  // while the lists were held.
  void DropMembers(const TPointerSet& gone);
  void Clear();
  void UngroupAll();
  void DeleteContents(bool all);
  void RemoveEmptyGroups();
  CGroup* NestContents();

  // What a dying member asks of its group.
  void RemoveObj(CDrawingPrim* item) override;
  bool HasOnlyMember(CDrawingPrim* item) override;
  void RecalculateBoundsAndCentre() override;

  // ---- enumeration (primitives at all depths: own first, then each sub-group's)
  CDrawingPrim* GetItem(int index) override;
  int GetItemsCount() override;
  int GetNestedGroupCount();
  CGroup* GetNestedGroup(int index);
  void AddGraphicsTo(TListT<CGraphic>* list);
  void CollectPrimitives(TListT<CDrawingPrim>* list) override;
  TListT<CGraphic>* GetAllGraphics();
  CGroupsList* GetAllSubGroups();
  bool ContainsGraphic(CGraphic* item);
  static CGroup* GetRootGroup(CGroup* group);
  static bool IsInGroup(CGroup* group, CDrawingPrim* item, bool directOnly);
  CGroup* GetChildTowards(CGroup* descendant);
  static void GetRootBounds(CDrawingPrim* item, double& minX, double& minY, double& maxX, double& maxY);
  // Whether the group is the given group or lies below it.
  bool IsSameOrBelow(const CGroup* ancestor) const;

  int GetObjCount() const { return GroupObj.GetCount(); }
  int GetGroupCount() const { return GroupGr.GetCount(); }
  CGraphic* GetObj(int i) const { return GroupObj[i]; }
  CGroup* GetSubGroup(int i) const { return GroupGr[i]; }
  bool IsEmpty() const { return GroupObj.GetCount() == 0 && GroupGr.GetCount() == 0; }

  // ---- bounds, centre, update brackets
  void UpdateBounds(bool propagateUp);
  void GetBounds(double& minX, double& minY, double& maxX, double& maxY) override;
  double GetCentreX();
  double GetCentreY();
  void SetCentreX(double x);
  void SetCentreY(double y);
  void UpdateCentre();
  void BeginUpdate() { ++UpdateLockCount; }
  void EndUpdate();
  // Ends the update with the box its caller measured over the group's own lines (count lines,
  // folded in list order as UpdateBounds folds them; foldExact false when the fold cannot stand
  // for the group's, as when a number that is no number came after the first line), instead of
  // reading every line again: a caller that has just made or read tens of thousands of lines
  // lying scattered in memory measures them as it goes. Wherever the group's own measure would
  // read more than those lines (a sub-group, a group above, a lock held further out, the group
  // being loaded) or another count of them, it measures itself as EndUpdate does.
  void EndUpdateMeasured(std::size_t count, bool foldExact, double minX, double minY, double maxX, double maxY);
  // Whether the group holds its lists and its box: a member leaving then only loses its link
  // (ReleaseHeld), as RemoveObj would leave the lists and the box alone.
  bool HoldsMembers() const { return ListsHeld && UpdateLockCount > 0; }
  // A direct line of the group leaves it while HoldsMembers() (the caller's to make sure): what
  // RemoveObj does then, without the search of the line's group by its class nor a test per
  // line (lines leave by the ten thousand).
  void ReleaseHeld(CGraphic* line) {
    line->InGroup = false;
    line->Group = nullptr;
  }

  // ---- streams and copies
  void SaveToStream(TStream* stream) override;
  int LoadFromStream(TStream* stream) override;
  void ReadMembers(TStream* stream, const TObjLookup& findObj, const TGroupLookup& findGroup);
  void WriteItems(TStream* stream, bool withAuxiliary) override;
  CDrawingPrim* Duplicate() override;

  // ---- change detection
  void StoreGeometry() override;
  bool IsGeometryChanged() override;
  void MarkChanged() override;

  // ---- geometry of the whole group (counts of primitives changed)
  int Move(double dx, double dy);
  int Rotate(double cx, double cy, double angle);
  int Scale(std::uint8_t mode, double x0, double y0, double factor);
  void Reverse() override;

  // ---- drawing
  // The group's outline polygon filled in its fill colour, when its fill mode is 1.
  virtual void DrawFill(CItemPainter& painter, unsigned renderMode);
  // Every primitive from the last to the first (each under its ident when picking), then
  // every sub-group from the last to the first.
  virtual void DrawMembers(CItemPainter& painter, unsigned renderMode);

  // ---- outline and measures
  bool IsClosed(double& x, double& y) override;
  bool GetOpenEnds(T2DPoint& first, T2DPoint& second);
  // Why the members make no closed outline: a member crossing itself or two members crossing
  // away from their ends; a member's end lying on itself, an end of one member lying on
  // another, or two members sharing a stretch. Both answer false when the members make one
  // closed polygon.
  bool FindSelfIntersection(double& x, double& y) override;
  bool IsEndOnItself(double& x, double& y) override;
  // The same walks whatever the polygon says: a closed outline may still touch itself or run
  // along itself (a neck offset to no width), which no region may do.
  bool FindMemberCrossing(double& x, double& y);
  bool FindMemberEndTouch(double& x, double& y);
  double GetArea() override;
  double GetLength() override;
  bool GetCircle(double& radius, T2DPoint& centre) override;
  bool IsPointOn(double x, double y) override;
  bool HasRoundMember();
  // One vertex per member of a closed outline, in chain order: the member's end shared with
  // the next member. Empty when the members do not make one closed polygon.
  std::vector<T2DPoint> GetContourVertices();

  // ---- attributes and texts
  void SetAuxiliary(bool value) override;
  void SetHidden(bool value) override;
  TDrawAttributes* GetDrawAttributes() override;
  void SetDrawAttributes(const TDrawAttributes& attributes) override;
  void SetFillAttributes(const TFillAttributes& attributes) override;
  bool IsStyled() override;
  std::int32_t GetSerial() override;
  AnsiString GetTypeName() override { return "Group"; }
  // The selection shows its one primitive or its one sub-group as that item would, and nothing
  // when empty; any other group (or a selection of several items) shows the group bar with its
  // first member.
  TNumericBar GetNumericBar(TNumericBarAnswer& answer) override;
  AnsiString GetDescription() override;
  AnsiString GetPropertyText(int index, const AnsiString& arg) override;

  CDrawingContainer* GetView() const;
  CGroup* GetParentGroup() const;
  bool IsSelectionGroup() const { return Ident == kSelectionGroupIdent; }

  bool UndoTracked = false;
  bool ListsHeld = false;
  bool Reading = false;
  bool RemapIdents = false;
  bool BeingLoaded = false;
  TGroupEvent OnBeforeInsert;
  TGroupEvent OnClear;
  std::int32_t StoredItemCount = 0;
  std::int32_t StoredNestedGroupCount = 0;
  // The shape stamp at which the own lines (not the nested groups) last all answered
  // "unchanged", each by values that move the stamp; 0 when they must be asked again.
  std::uint64_t UnchangedLinesStamp = 0;
  bool SimpleList = false;
  std::int32_t UpdateLockCount = 0;
  bool DeepUpdate = false;
  double MinX = 0.0, MaxX = 0.0, MaxY = 0.0, MinY = 0.0;
  double CentreX = DBL_MAX, CentreY = DBL_MAX;
  TListT<CGraphic> GroupObj;
  CGroupsList GroupGr;
  // The lines the last RemoveShortLines deleted: compare with them, never dereference them.
  TListT<CGraphic> RemovedLines;
  T2DPoint FirstChainEnd{DBL_MAX, DBL_MAX};
  T2DPoint SecondChainEnd{DBL_MAX, DBL_MAX};

protected:
  // Sets the parent link of a member (and clears it with null).
  static void LinkToParent(CDrawingPrim* item, CGroup* parent);
  // Deletes a member through the view, so that an undo-tracked member records its deletion.
  void DestroyMember(CDrawingPrim* item);
  void NotifyChanged();
  bool HasLockedAncestorOrSelf() const;

private:
  // Rotate and Scale of a sub-group within the transformation of caller (null for the group
  // transformed): each sub-group measures its own box, and caller measures its own again where
  // its transformation reads it, instead of every sub-group measuring all the groups above it
  // (a group of many sub-groups would be measured once per sub-group, over all of them).
  int RotateWithin(double cx, double cy, double angle, CGroup* caller);
  int ScaleWithin(std::uint8_t mode, double x0, double y0, double factor, CGroup* caller);
  // The box measured at the end of a transformation within caller's: this group's, then the
  // groups above it unless caller is the next of them (it measures itself, and those above).
  void UpdateBoundsWithin(CGroup* caller);
  // Whether UpdateBounds measures the group at all (not loading, locked or empty), and so goes on
  // to the group above it when asked to.
  bool MeasuresBounds() const { return !BeingLoaded && !HasLockedAncestorOrSelf() && !IsEmpty(); }
};

// Whether a primitive is exactly one of the text classes and its string is empty (texts left
// empty by the user vanish when the selection is cleared).
bool IsEmptyPlainText(CDrawingPrim* item);
// Whether the item's exact class is one of the three text classes.
bool IsTextClass(const CDrawingPrim* item);

// The undo-tracked flag of any item (primitives and groups keep their own).
bool IsUndoTracked(CDrawingPrim* item);
void SetUndoTracked(CDrawingPrim* item, bool value);

// Lets many members leave their groups at once. A member leaving its group searches the group's
// list for itself, so removing most of a large group one by one costs the square of its size:
// while this lives, the members' groups hold their lists and keep their bounds, and on its end
// each list loses the members in one pass and the bounds are measured once.
class CBulkGroupLeave {
 public:
  // Every one of the members leaves its group, or is deleted, while this lives.
  explicit CBulkGroupLeave(const std::vector<CGraphic*>& members);
  // Every line of each of the groups leaves it (its sub-groups stay), while this lives: the
  // lists are emptied on its end without telling the lines that left from the ones that stay.
  // Members() is empty then.
  explicit CBulkGroupLeave(const std::vector<CGroup*>& emptied);
  ~CBulkGroupLeave();
  CBulkGroupLeave(const CBulkGroupLeave&) = delete;
  CBulkGroupLeave& operator=(const CBulkGroupLeave&) = delete;

  // The members leaving, each once.
  const TPointerSet& Members() const { return Leaving; }

 private:
  TPointerSet Leaving;
  std::vector<std::pair<CGroup*, bool>> Groups;  // each group and whether its lists were held
  bool WholeLists = false;                       // every line of the groups leaves
};

