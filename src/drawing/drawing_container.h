// One view of a design: its primitives and persistent groups, the selection group, the ident
// counters, the view settings, the undo history and the view data record of the design file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "drawing/group.h"
#include "drawing/view_item_list.h"
#include "drawing/view_timer.h"
#include "foundation/lists.h"
#include "foundation/streams.h"

class CStraight;
class CCircle;
class CArc;
class CSpline;
class CCollectionDrawingContainer;
class CText;
class COutLineTTFText;
class COutLineTTFClass;
class CViewEditor;
class CItemPainter;
struct CViewPrimitiveIndex;
struct StrokeFontRec;

// Ident ranges of a view.
inline constexpr std::int32_t kMaxPrimitiveIdent = 999899;
inline constexpr std::int32_t kFirstGroupIdent = 1000001;
// Group idents of files before version 24 started at 10001.
inline constexpr std::int32_t kOldGroupIdentShift = 990000;
// The highest group counter a file may bring: above it, raising an old ident or handing out
// new ones would overflow.
inline constexpr std::int32_t kMaxGroupCounter = INT32_MAX - kOldGroupIdentShift;
// Saving renumbers a view whose primitive counter passed this value.
inline constexpr std::int32_t kRenumberThreshold = 749925;

// Undo entry kinds.
enum : std::uint8_t {
  ukTransaction = 0,
  ukModified = 2,
  ukAdded = 3,
  ukDeleted = 4,
  ukPending = 5,
  ukMoved = 6,
  ukRotated = 7,
  ukScaled = 8,
  ukJoinedGroup = 9,
  ukLeftGroup = 10,
  ukJoin = 11,
  // A straight's ends (its position, delta and centre) before they moved: all a straight cut
  // back in place changes, kept without a copy of the whole item.
  ukStraightEnds = 12,
};

struct UndoStuctType {
  std::uint8_t EntryKind = ukTransaction;
  std::int32_t EntryIdent = -1;
  std::unique_ptr<CTinyMemoryStream> EntrySnapshot;
  // The state of the view once this entry is applied: two moments with the same value show
  // the same drawing, whatever the list lengths say.
  std::uint64_t StateId = 0;
};

class TUndoStuctTypeList : public TListT<UndoStuctType> {
public:
  explicit TUndoStuctTypeList(bool owns) : TListT<UndoStuctType>(owns, true) {}
  void Clear() {
    if (OwnsItems) FreeAll();
    else SetCount(0);
  }
};

// Lists of items of the same shape. The outer list owns the class lists, never the items.
using TShapeClasses = TListT<TListT<CDrawingPrim>>;

// A selection saved by idents. The generation tells which numbering the idents belong to.
struct TSaveSelectObjects {
  std::vector<std::int32_t> Idents;
  std::uint32_t Generation = 0;
};

class CDrawingContainer : public TComponent, public CDrawingViewCallbacks {
public:
  explicit CDrawingContainer(TComponent* owner);
  ~CDrawingContainer() override;
  const char* ClassName() const override { return "CDrawingContainer"; }

  // ---- virtual operations
  virtual void Init(CCollectionDrawingContainer* collection);
  virtual void DrawingChanged() {}
  virtual CGroup* NewGroup(bool takeIdent);
  virtual void ResetViewSettings();
  virtual CGroup* GroupSelection();
  virtual CGroup* NewGroupFromItems(CGraphic* const* items, int count);
  virtual void SaveViewToStream(TStream* stream, bool renumber);
  virtual void LoadViewFromStream(TStream* stream, CCollectionDrawingContainer* collection);
  virtual CDrawingContainer* CreateCopy();
  virtual CStraight* CreateStraight(std::int32_t ident);
  virtual CSpline* CreateSpline(std::int32_t ident);
  virtual CCircle* CreateCircle(std::int32_t ident);
  virtual CArc* CreateArc(std::int32_t ident);
  // Records the view's primitives into one display list of the editor's drawing context (the
  // given editor, else the bound one), with ColourFlag off so that the caller's colour applies.
  // A list name of 0 gets a new list; a view without primitives deletes the list and gives 0.
  virtual void BuildDisplayList(std::uint32_t& list, CViewEditor* editor);

  // Every item made or destroyed, every group whose members change and every group whose
  // machine type changes comes to ItemChanged; the plain view only drops what it derived.
  enum class TItemChange : std::uint8_t { Made, Destroyed, Changed };
  virtual void ItemChanged(CDrawingPrim* /*item*/, TItemChange /*change*/) { DrawingChanged(); }
  void GraphicCreated(CGraphic* item) { ItemChanged(item, TItemChange::Made); }
  void GraphicDestroyed(CGraphic* item) { ItemChanged(item, TItemChange::Destroyed); }
  void LineMachineToolChanged(CMachineDrawingPrim* item);
  void GroupCreated(CGroup* item) { ItemChanged(item, TItemChange::Made); }
  void GroupDestroyed(CGroup* item) { ItemChanged(item, TItemChange::Destroyed); }
  void GroupChanged(CGroup* item) { ItemChanged(item, TItemChange::Changed); }

  // ---- what items ask of their view
  void ItemCreated(CDrawingPrim* item) override;
  void ItemRemoved(CDrawingPrim* item) override;
  void MachineTypeChanged(CMachineDrawingPrim* item) override { LineMachineToolChanged(item); }
  void DetachGraphObj(CGraphic* item) override;
  void UndoRecordItemDestroyed(CGraphic* item) override;
  bool UsesItemColours() override { return ColourFlag; }
  bool IsHighlighted(const CGraphic* item) override;
  bool HasHighlights() override { return HighlightList.GetCount() > 0; }
  bool IsCompilingDisplayList() override { return CompilingDisplayList; }
  void ReleaseDisplayList(std::uint32_t list) override;
  TColorRef GetDefaultItemColour() override { return DefaultItemColour; }
  std::int32_t TakeSerialNumber() override { return NextSerial++; }
  int GetFileVersion() override;
  CStraight* AddStraight(double x0, double y0, double x1, double y1) override;
  CCircle* AddCircle(double cx, double cy, double radius) override;
  CArc* AddArc(double cx, double cy, double radius, double start, double sweep) override;
  CSpline* AddSpline(const double xs[4], const double ys[4]) override;

  // ---- the editor that shows the view
  // Binds another editor (null: none). The items of the view first free their drawing-system
  // objects in the old editor's context; a failure there does not keep the new one out.
  void SetEditor(CViewEditor* editor);
  CViewEditor* GetEditor() const { return Editor; }

  // ---- lists and idents
  CGraphic* GetGraphObj(int index);
  CGroup* GetGroupObj(int index);
  int GetGraphObjCount() const { return GraphObjList->GetCount(); }
  int GetGroupObjCount() const { return GroupObjList->GetCount(); }
  CGraphic* FindObjByIdent(std::int32_t ident);
  CGroup* FindGroupByIdent(std::int32_t ident);
  CGraphic* FindObjByKey(std::int32_t sourceIdent);
  CGroup* FindGroupByKey(std::int32_t sourceIdent);
  // A primitive, the selection group or a persistent group by ident.
  CDrawingPrim* FindItemByIdent(std::int32_t ident);
  bool Contains(CDrawingPrim* item);
  void SelectAllObjects();
  void DetachGroupObj(CGroup* group);
  void GetDrawingExtent(double& minX, double& minY, double& maxX, double& maxY);
  // The width and height of the box of every primitive that is neither a comment (14) nor an
  // export line (15); 0 and 0 when there is none.
  void GetLinesExtentSize(double& width, double& height);
  void ClearAll();
  void DeleteEmptyGroups();
  void DeleteInvalidLines();
  void DeleteInvalidItems();
  void UnGroupPersistentGroup(bool selectFirstOnly);
  void UngroupSingleCharText(COutLineTTFText* text, std::vector<CGraphic*>& reselect);
  void SplitTextIntoCharacters(COutLineTTFText* text, std::vector<CGraphic*>& reselect);
  void ReadObjects(TStream* stream, CGroupsList* groups, bool needRecalcIdents,
                   TListT<CGraphic>* primitives);
  // Deletes an item of this view, recording its deletion for undo first when it is tracked
  // (a destructor can no longer write the whole item).
  void DeleteItem(CDrawingPrim* item);
  // Deletes many primitives of this view (each once), recording each deletion for undo as
  // DeleteItem would, in one pass over the primitive list and over each of their groups' lists
  // rather than a search of them per primitive.
  void DeleteGraphics(const std::vector<CGraphic*>& items);

  // ---- factory
  CStraight* AddStraight(bool add, const T2DPoint& start, const T2DPoint& end);
  // Room in the item list for that many new items to be added one after the other (a
  // chamfer's tens of thousands of lines): the list grows once instead of by doubling as
  // they come. Nothing else changes.
  void ReserveNewItems(std::size_t count) {
    GraphObjList->Reserve(static_cast<std::int32_t>(std::min<std::size_t>(count, INT32_MAX / 2)));
  }
  CCircle* AddCircle(bool add, const T2DPoint& centre, double radius);
  CArc* AddArc(bool add, const T2DPoint& centre, double radius, double start, double sweep);
  CArc* AddArcByPoints(bool add, const T2DPoint& centre, double radius, const T2DPoint& endPoint,
                       const T2DPoint& startPoint);
  CSpline* AddSpline(bool add, const T2DPoint points[4]);
  // Texts (at most 255 characters); a stroke text gets no angle, a TrueType text the angle
  // folded into 0..2 pi.
  CText* AddText(bool mirrorH, bool mirrorV, const T2DPoint& position, double height,
                 const AnsiString& text, const StrokeFontRec* font, bool add);
  COutLineTTFText* AddTTFText(bool mirrorH, bool mirrorV, const T2DPoint& position, double height,
                              double angle, const AnsiString& text, const AnsiString& fontName,
                              bool add);
  CGroup* AddRectangle(bool add, bool undo, const T2DPoint& a, const T2DPoint& b);
  CGroup* AddRotatedRectangle(bool add, bool undo, double width, double height, const T2DPoint& centre,
                              double angle);
  void AddGroupObj(CGroup* group);
  CDrawingPrim* InsertObjectsFromStream(TStream* stream, bool needRecalcIdents = true,
                                        bool forceGroup = false);
  void RepairGroupMembership();

  // ---- clipboard (view_clipboard.cpp, format in clipboard.h)
  // Copies the group's items (primitives and groups at every depth); false when there is
  // nothing to copy or the clipboard refused the data.
  bool CopyToClipboard(CGroup* selection, bool includeAuxiliary);
  // Pastes the clipboard's drawing items (new idents, the copy's grouping, the copy's centre
  // as PasteCentre; the lists receive them) or, when it has none, one stroke text per line of
  // its plain text. Nothing pastable shows the paste error; damaged data pastes nothing.
  bool PasteFromClipboard(CGroupsList* groups, TListT<CGraphic>* primitives);
  bool ClipboardHasObjects();

  // ---- selection, order, housekeeping
  std::unique_ptr<TSaveSelectObjects> SaveSelectObjects();
  void RestoreSelectObjects(const TSaveSelectObjects* saved);
  void SelectItem(CDrawingPrim* item);
  void ClearSelection();
  bool GetOutermostSelectable(CDrawingPrim*& item);
  void SendToBack(CGroup* group);
  void BringToFront(CGroup* group);
  void SendItemToBack(CGraphic* item);
  // Moves a primitive of this view to the end (front) or the start (back) of the drawing order.
  void RestackItem(CGraphic* item, bool toFront);
  void AddHighlight(CGraphic* item) { HighlightList.Add(item); }
  int CountVisibleObjects();
  int CountVisibleGroups();
  bool IsModified();
  void SetUnmodified();
  void DissolveSingleItemGroups();
  void RememberSubGroups(CGroup* group);
  void MarkAllChanged();
  // (view_tidying.cpp) Closes the outlines of the remembered sub-groups that no longer close
  // (after a scale), then forgets them.
  void RepairRememberedSubGroups();
  // Merges the continued straights and arcs of every group that has some.
  void MergeContinuedLines(bool recordUndo);
  // Cuts a straight, arc, circle or spline (exact classes) into n equal pieces; with addPieces
  // they join the view (the list does not own them), else the list owns them. Unless
  // keepSource, the divided primitive is deleted. Null for n < 2, another class, or no cut.
  std::unique_ptr<TListT<CGraphic>> DivideIntoEqualParts(CGraphic* prim, int n, bool keepSource,
                                                         bool recordUndo, bool addPieces);
  void NotifyChangeNow();
  // The state of the drawing as the undo history sees it (see UndoStuctType::StateId).
  std::uint64_t GetUndoStateId();

  // ---- texts and primitives into lines and splines (text_conversion_view.cpp)
  // Traces the text into the view; with groupContours each contour becomes a group, and
  // unless noCharGroups the contours of a character are grouped again. Returns the result
  // group, the selection group holding the results, or nullptr when a glyph is missing.
  virtual CDrawingPrim* ConvertTTFTextToLines(bool recordUndo, COutLineTTFText* text, bool outerOnly,
                                              bool groupAll, bool noCharGroups, bool groupContours);
  // The lines of one character (codes 0 to 127) in glyph units, grouped per contour.
  CGroup* ConvertTTFCharToLines(unsigned char code, COutLineTTFClass* font);
  // Adds the straights of the text's pen strokes; the caller stores the text's machine
  // settings in record 0 beforehand and opens the undo step.
  void ConvertStrokeTextToLines(CText* text);
  // Replaces a TrueType text, straight, circle or arc by splines (a text by its traced
  // lines) and deletes it; nullptr and no change for any other kind.
  CDrawingPrim* ConvertToSplines(bool recordUndo, CDrawingPrim* item, bool group);
  // Adds the arcs and straights that replace a spline, a TrueType text (traced, its splines
  // fitted with arcs, one group per contour; bit 0 of options traces the outer contours only)
  // or a stroke text (its pen strokes); they take the item's machine settings and its place in
  // a persistent group. The item itself is left to the caller. The additions join the undo step
  // that is open, or open one when NeedMakeNewTran. False and no change for any other kind.
  virtual bool ConvertToSimplePrimitives(bool recordUndo, CDrawingPrim* item, std::uint8_t options);

  // ---- geometric queries (kernel/view_queries.cpp); none of them changes the view
  // Meeting points of two primitives; x and y receive the point found.
  // A true crossing: a point that is an end point of neither primitive.
  static bool FindFirstCrossing(CDrawingPrim* a, CDrawingPrim* b, double& x, double& y);
  // A T-junction: a point that is an end point of exactly one of the two.
  static bool FindFirstEndTouch(CDrawingPrim* a, CDrawingPrim* b, double& x, double& y);
  // Where they meet end to end: a point that is an end point of both.
  static bool FindFirstIntersection(CDrawingPrim* a, CDrawingPrim* b, double& x, double& y);
  // Top-level items: the groups of the view, then its primitives, that have no parent group or
  // whose parent is the selection group. The caller owns the list, never the items.
  TListT<CDrawingPrim>* GetTopLevelItems(bool includeAux);
  void GetOpenTopLevelItems(bool includeAux, std::vector<CDrawingPrim*>& out);
  TListT<CDrawingPrim>* GetClosedTopLevelItems(bool includeAux);
  void GetAllPrimitives(bool includeAux, std::vector<CDrawingPrim*>& out);
  // Both hold as many primitives and each primitive of the first overlaps one of the second.
  static bool RegionsHaveSameOutline(CDrawingPrim* a, CDrawingPrim* b);
  static TShapeClasses* ClassifyBySameShape(const std::vector<CDrawingPrim*>& items);
  TShapeClasses* GetSameShapeClasses(bool includeAux);
  int CountDistinctShapes(bool includeAux);
  TShapeClasses* GetMatchingOutlineClasses(bool includeAux);
  TShapeClasses* GetDistinctItemClasses(bool includeAux);
  int CountDistinctItems(bool includeAux);

  // ---- (kernel/selection_split.cpp) Cuts the selection's primitives at their intersections as
  // one undo step; the selection then holds the first piece. One selected item is cut where it
  // meets the other items of the view, several where they meet each other; TrueType texts take
  // part as their outline lines. Returns how many intersection records were found (0 when
  // nothing intersects). countOnly leaves the view unchanged; quiet suppresses the too-many
  // message of the several-items search.
  int SplitSelectionAtIntersections(bool countOnly, bool quiet);

  // (kernel/view_queries.cpp) The spatial index of the view's primitives (position k of the
  // primitive list under id k), made anew when the list or a box changed since it was made.
  // Safe from several threads at once while the view is not being changed: the main thread
  // and the editor's intersection worker share it under the view's index lock.
  std::shared_ptr<const CViewPrimitiveIndex> GetPrimitiveIndex();

  // (kernel/cut_order.cpp) Moves a primitive of the view to the end of the primitive list;
  // nothing when it is already last; one that is not listed raises "TVoidList - index overflow".
  void MoveToEnd(CGraphic* line);
  // (kernel/spline_arcs.cpp) Whether a and b cross at a point that is an end point of neither.
  static bool LinesCrossInside(CGraphic* a, CGraphic* b);

  // ---- undo (undo.cpp)
  void StartUndoTransaction();
  void UndoRecordObjAdded(CGraphic* item, bool newTransaction) override;
  void UndoRecordGroupAdded(CGroup* group, bool newTransaction);
  void UndoRecordItemAdded(CDrawingPrim* item);
  void UndoRecordModified(CDrawingPrim* item, bool newTransaction);
  // The straight's ends, about to move and nothing else of it (within an open modification
  // bracket, the whole item as UndoRecordModified keeps it).
  void UndoRecordStraightEnds(CStraight* line);
  void UndoRecordObjDeleted(CGraphic* item, bool newTransaction);
  void UndoRecordGroupDeleted(CGroup* group, bool newTransaction);
  void UndoRecordMove(bool newTransaction, double dx, double dy);
  void UndoRecordRotate(bool newTransaction, double angle, double cx, double cy);
  void UndoRecordScale(std::uint8_t mode, bool newTransaction, double factor, double cx, double cy);
  void UndoRecordGroupMembership(CDrawingPrim* item, bool newTransaction);
  void UndoRecordGroupLeft(CDrawingPrim* item, CGroup* group, bool newTransaction);
  void UndoJoinWithPrevious();
  void UndoJoinTransactionsSince(int position);
  void UndoBeginModify(CGroup* group, CDrawingPrim* item);
  void UndoEndModify(bool force, bool newTransaction);
  void ReplayUndoTransaction(TUndoStuctTypeList* source, TUndoStuctTypeList* target);
  void Undo() { ReplayUndoTransaction(UndoList.get(), RedoList.get()); }
  // Takes back what a command recorded since the undo list held count entries, when it failed
  // half way: its recorded step is undone and not offered for redo, a step it only opened is
  // dropped. The drawing is then as it was before the command.
  void RollBackUndoTo(int count);
  void Redo() { ReplayUndoTransaction(RedoList.get(), UndoList.get()); }
  void ClearUndo();
  void AddUndoEntryForObj(CGraphic* item, TUndoStuctTypeList* list, std::uint8_t kind);
  void AddUndoEntryForGroup(CGroup* group, TUndoStuctTypeList* list, std::uint8_t kind);
  bool IsPendingSnapshot(std::int32_t ident, int n);
  bool RecordingOn() const { return UndoEnabled && !UndoSuspended; }

  // ---- fields
  bool UndoSuspended = false;
  bool UndoEnabled = false;
  std::int32_t NextObjIdent = 1;
  std::int32_t NextGroupIdent = kFirstGroupIdent;
  bool ColourFlag = true;
  // The editor bound to the view, or null (not owned).
  CViewEditor* Editor = nullptr;
  bool Clearing = false;
  // Set while DeleteGraphics deletes primitives it took out of the list already.
  bool DetachingInBulk = false;
  bool SuppressDeleteRecording = false;
  double Xmin = 0.0, Xmax = 420.0, Ymin = 0.0, Ymax = 297.0;
  std::int32_t BckColor = -1;
  TColorRef DefaultItemColour = 0;
  double Zoom = 1000000.0;
  double zRotation = 0.0;
  double DeltaX = 1000000.0, DeltaY = 1000000.0;
  std::unique_ptr<TUndoStuctTypeList> UndoList;
  std::unique_ptr<TUndoStuctTypeList> PendingList;
  std::unique_ptr<TUndoStuctTypeList> RedoList;
  std::int32_t SavedUndoCount = 0, SavedObjCount = 0, SavedGroupCount = 0;
  std::uint64_t SavedStateId = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> IdentMap;
  bool NeedMakeNewTran = true;
  std::vector<std::int32_t> SubGroupIdents;
  std::function<void(CDrawingContainer* view)> OnChange;
  bool NotifyAllowed = true;
  std::unique_ptr<TViewTimer> ChangeTimer;
  TListT<CGraphic> HighlightList{false, false};
  T2DPoint PasteCentre{0.0, 0.0};
  std::unique_ptr<CGroup> ftmpGroup;
  CCollectionDrawingContainer* FParent = nullptr;
  // The view's primitives and persistent groups (see view_item_list.h).
  std::unique_ptr<TViewItemList<CGraphic>> GraphObjList;
  std::unique_ptr<TViewItemList<CGroup>> GroupObjList;
  bool CompilingDisplayList = false;
  std::int32_t NextSerial = 1;
  // Renumbering history: map of old to new idents per renumbering, so that selections saved
  // before a save can still be restored.
  std::uint32_t IdentGeneration = 0;
  std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> RenumberMaps;
  // The state of an empty undo list (a fresh value after every clearing of the history).
  std::uint64_t EmptyStateId = 0;
  // The index GetPrimitiveIndex hands out, and the lock under which it is checked and made.
  std::shared_ptr<const CViewPrimitiveIndex> FPrimitiveIndex;
  std::mutex FPrimitiveIndexLock;

  // Gives primitives 1..n and groups 1000001.. in list order; returns old-to-new pairs.
  std::vector<std::pair<std::int32_t, std::int32_t>> RenumberIdents();
  // Applies another view's renumbering to references into it (links of items of this view).
  void RemapLinksToView(std::uint8_t viewKind, const std::vector<std::pair<std::int32_t, std::int32_t>>& map,
                        bool copySources);

protected:
  // Draws what the view's display list holds (BuildDisplayList has the list open).
  virtual void RecordDisplayList(CItemPainter& painter);
  void DeferredNotify();
  void ReleaseContents();
  void RecordItemDestruction(CDrawingPrim* item);
  void AppendToUndoList(UndoStuctType* entry);
  void AddUndoEntryForItem(CDrawingPrim* item, TUndoStuctTypeList* list, std::uint8_t kind);
  void RecordSelectionTransform(std::uint8_t kind, bool newTransaction,
                                const std::function<void(TStream&)>& writeValues);
  void ReadViewItems(TStream* stream);
  // Writes the item's component stream and record.
  static void WriteItemState(CDrawingPrim* item, TStream* stream);
  // Checks that a count read from the stream can be honoured (each entry needs minBytes).
  static void CheckCount(std::int32_t count, TStream* stream, std::int64_t minBytes);
  void FinishItem(CGraphic* item, bool add);
  bool PastePrivateData(const std::vector<std::uint8_t>& data, CGroupsList* groups, TListT<CGraphic>* primitives);
};

// A process-wide source of undo state values.
std::uint64_t NewUndoStateId();

// Puts the view's ident counters back when it goes, as far as no item made meanwhile still holds
// an ident above them: items made for a passing purpose (copies for a query, linked outlines
// built for an answer) use up no idents, and the design saves to the same bytes afterwards.
class CKeepIdentCounters {
public:
  explicit CKeepIdentCounters(CDrawingContainer* view);
  ~CKeepIdentCounters();
  CKeepIdentCounters(const CKeepIdentCounters&) = delete;
  CKeepIdentCounters& operator=(const CKeepIdentCounters&) = delete;
  // The view has gone: there is nothing to put back.
  void Forget() { View = nullptr; }

private:
  CDrawingContainer* View;
  std::int32_t NextObj = 0;
  std::int32_t NextGroup = 0;
};
