// The machine layer of a view: which manufacturing process each top-level item belongs to,
// and region maps that record for every region of the view the region around it and one
// region inside it, per machine and for all machines. Lists and maps are built on first demand
// and dropped on every structural change; a map whose regions moved since it was built
// (a key-point drag, a move of the selection) is rebuilt before it is read. Whether they moved
// is told by the shape stamp and the versions of the view's item lists, which the edits move;
// only when one of them has moved is the map compared with the lines again.
//
// Every query takes the view's map lock, so a worker thread reading the regions of a view
// while the main thread reads them too never sees a half-built map.
#pragma once

#include <atomic>
#include <cfloat>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "drawing/drawing_container.h"
#include "drawing/machine_drawing_prim.h"
#include "drawing/pointer_index.h"
#include "foundation/common.h"
#include "foundation/lists.h"

class CPolygon;
class CChainGroupingEditor;
struct TViewOffset;
struct TWriteBackResult;
class TOutermostRegions;

// The marker in front of the machine view's own fields in the view record.
inline constexpr std::int32_t kMachineViewMarker = 1001;
// A view kind not set yet.
inline constexpr std::uint8_t kViewKindNotSet = 255;

// One entry of a region map.
class CRegionMapItem {
public:
  explicit CRegionMapItem(CDrawingPrim* region);
  virtual ~CRegionMapItem();
  CRegionMapItem(const CRegionMapItem&) = delete;
  CRegionMapItem& operator=(const CRegionMapItem&) = delete;

  float MinX = 0.0f, MinY = 0.0f, MaxX = 0.0f, MaxY = 0.0f;
  CDrawingPrim* Region = nullptr;  // not owned
  CDrawingPrim* Outer = nullptr;   // the region directly around this one
  CDrawingPrim* Inner = nullptr;   // one region directly inside this one
  // The entry's own copy of the region's outline: an item may replace its polygon when it is
  // asked again, and the map must never point at a freed one. Null for an open single line.
  std::unique_ptr<CPolygon> Polygon;
  // Open regions only, and only while the map is being built.
  std::unique_ptr<TListT<CPolygon>> MemberPolygons;
  float Area = 0.0f;
  std::uint8_t MachineType = 255;
  bool HasCurvedMembers = false;
  bool Closed = false;
  // Whether the region was a side view's boundary (nesting with nothing) when the entry was made,
  // and the serial of the item's outline the entry copied.
  bool Boundary = false;
  std::uint64_t PolygonSerial = 0;
  // Where the map's nesting was found to be a tree (see the maps brought up to date): the entry
  // directly around this one and every entry around it, in address order. Not copied by Clone.
  CRegionMapItem* ParentEntry = nullptr;
  std::vector<CRegionMapItem*> Ancestors;

  // A copy for another map of the same regions: the outline copied, the nesting as it is.
  std::unique_ptr<CRegionMapItem> Clone() const;

private:
  struct TBare {};
  CRegionMapItem(CDrawingPrim* region, TBare);
};

using CRegionMapItemList = TListT<CRegionMapItem>;

// Builds a region's outline after a tool pass against its bounding regions (region analysis,
// installed at start-up): a new group of the region's view, or null.
using TUpdatedRegionBuilder = CGroup* (*)(CDrawingPrim* region, TListT<CDrawingPrim>* boundingRegions,
                                          double toolOffset);

void SetUpdatedRegionBuilder(TUpdatedRegionBuilder builder);
TUpdatedRegionBuilder GetUpdatedRegionBuilder();

class CMachineDrawingContainer : public CDrawingContainer, public CMachineViewCallbacks {
public:
  explicit CMachineDrawingContainer(TComponent* owner);
  ~CMachineDrawingContainer() override;
  const char* ClassName() const override { return "CMachineDrawingContainer"; }

  // ---- overrides of the view (machine_drawing_container.cpp: set-up, groups, the view record)
  void Init(CCollectionDrawingContainer* collection) override;
  CGroup* NewGroup(bool takeIdent) override;
  void DrawingChanged() override;
  // Scratch items come and go without dropping the lists and maps (TScratchLines).
  void ItemChanged(CDrawingPrim* item, TItemChange change) override {
    // Outside a scratch build, with nothing derived since the last change, there is nothing to
    // clear: a chamfer or a trajectory makes and deletes lines by the ten thousand, and taking
    // the lock for each of them cost more than the rest of the notice. A build that runs
    // meanwhile clears the flag first, under the lock; until then this change comes before it.
    // Answered here, apart from the rest, so that these notices cost no more than the test.
    if (NoticesClearNothing()) return;
    NoticeItemChange(item, change);
  }
  // A trajectory sets the machine type of each of its lines: when the notice has nothing to
  // clear, the line is not even looked up as a view item.
  void MachineTypeChanged(CMachineDrawingPrim* item) override {
    if (!NoticesClearNothing()) NoticeMachineTypeChange(item);
  }
  // An item made while scratch is kept apart that stands in for a region meanwhile (the
  // spline-free copy of a line a toolpath is built on): the lists and maps take it in.
  void AdmitScratchItem(CDrawingPrim* item);
  void SaveViewToStream(TStream* stream, bool renumber) override;
  void LoadViewFromStream(TStream* stream, CCollectionDrawingContainer* collection) override;
  CDrawingContainer* CreateCopy() override;
  // The traced lines take the text's settings with the height of the region around the text.
  CDrawingPrim* ConvertTTFTextToLines(bool recordUndo, COutLineTTFText* text, bool outerOnly,
                                      bool groupAll, bool noCharGroups, bool groupContours) override;
  CMachineViewCallbacks* AsMachineView() override { return this; }

protected:
  // The lines of the view's own machine, without generated copies and without the Top view's
  // outermost outline, at a fixed fine resolution and with wide lines as plain lines.
  void RecordDisplayList(CItemPainter& painter) override;

public:

  // ---- machine lists and top-level items
  int GetRegionCount(std::uint8_t mtt);
  int CountRegionsOfMachine(std::uint8_t mtt, bool includeAux);
  CDrawingPrim* GetRegion(std::uint8_t mtt, int index);
  int GetTopLevelItemCount(bool includeAux);
  CDrawingPrim* GetTopLevelItem(int index);
  bool IsEmpty();
  TListT<CDrawingPrim>* GetTopLevelItemsOfMachine(std::uint8_t mtt);
  CDrawingPrim* FindTopLevelItemByCopySource(std::int32_t ident);
  bool HasLinesOfMachine(std::uint8_t mtt);
  int CountLinesOfMachine(std::uint8_t mtt, bool includeAux = true);
  CGraphic* GetLineOfMachine(std::uint8_t mtt, int n);
  TListT<CGraphic>* GetLinesOfMachine(std::uint8_t mtt);
  int CountMachineLines();
  TListT<CGraphic>* GetMachineLines();
  CGraphic* GetMachineLine(int n);
  CGraphic* FindLineByIdent(std::int32_t ident);
  CDrawingPrim* FindRegionByIdent(std::int32_t ident);
  bool HasBendLines();
  bool HasSeveralBendLines();
  // Some top-level comment item (type 14) whose comment parameters have their second flag set.
  bool HasFlaggedCommentItem();
  bool HasThroughItem();
  CStraight* AddStraightForMachine(std::uint8_t mtt, bool add, double x0, double y0, double x1, double y1);
  CCircle* AddCircleForMachine(std::uint8_t mtt, bool add, double cx, double cy, double radius);
  CArc* AddArcForMachine(std::uint8_t mtt, bool add, double cx, double cy, double radius, double start,
                         double sweep);
  void DeleteRegionGroup(CDrawingPrim* item);

  // ---- region maps
  CDrawingPrim* FindFirstRegion(std::uint8_t mtt) override;
  CDrawingPrim* GetFirstClosedRegion();
  // The all-machines map, brought up to date. The entries stay valid until the next change or
  // the next query of this view; a reader on another thread holds GetMapLock meanwhile.
  CRegionMapItemList* GetRegionItemList();
  // A fresh map into the caller's list (its entries are deleted first); mtt 254 is all machines.
  void FillRegionList(bool acceptOpen, CRegionMapItemList* list, std::uint8_t mtt);
  void BuildRegionMap(bool acceptOpen, CRegionMapItemList* returnList, std::uint8_t mtt);
  void ClearRegionItemList();
  void ClearMachineRegionMap(std::uint8_t mtt);
  void ClearAllMachineRegionMaps();
  void UpdateMachineLists();
  void UpdateMachineRegionMap(std::uint8_t mtt);
  // One lock for the maps of every view of a design: the queries of one view reach into its
  // opposite and the Top view, so per-view locks would be taken in both orders.
  std::recursive_mutex& GetMapLock();

  // ---- region nesting, all machines (region_nesting.cpp)
  CDrawingPrim* GetOuterRegionOfAny(CDrawingPrim* startRegion);
  CDrawingPrim* GetInnerRegionOfAny(CDrawingPrim* startRegion);
  CDrawingPrim* GetRootRegionOfAny(CDrawingPrim* startRegion);
  CDrawingPrim* GetDesignOutermostRegion();
  int GetOuterRegions(TListT<CDrawingPrim>* outerRegions, bool includeAux);
  TListT<CDrawingPrim>* GetInnerRegionsOfAny(CDrawingPrim* startRegion);
  bool IsInsideRegion(CDrawingPrim* region, CDrawingPrim* outer) override;
  CDrawingPrim* FindEnclosingRegionOfMachines(CDrawingPrim* startRegion, std::vector<std::uint8_t> machineTypes);

  // ---- region nesting, per machine
  CDrawingPrim* GetOuterRegionOfMachine(std::uint8_t mtt, CDrawingPrim* startRegion);
  CDrawingPrim* GetInnerRegionOfMachine(std::uint8_t mtt, CDrawingPrim* startRegion);
  CDrawingPrim* GetOuterRegionOf(CDrawingPrim* startRegion);
  CDrawingPrim* GetInnerRegionOf(CDrawingPrim* startRegion);
  CDrawingPrim* GetSolidOuterRegionOf(std::uint8_t mtt, CDrawingPrim* startRegion);
  CDrawingPrim* GetRootRegionOfMachine(std::uint8_t mtt, CDrawingPrim* startRegion);
  CDrawingPrim* GetOutermostRegion(std::uint8_t mtt) override;
  CDrawingPrim* GetOutermostVisibleRegion(std::uint8_t mtt);
  TListT<CDrawingPrim>* GetInnerRegions(std::uint8_t mtt, CDrawingPrim* startRegion);
  bool IsInnerRegionOf(std::uint8_t mtt, CDrawingPrim* possibleInner, CDrawingPrim* possibleOuter);
  bool IsInsideRegionOfMachine(std::uint8_t mtt, CDrawingPrim* possibleInner, CDrawingPrim* possibleOuter);
  CDrawingPrim* FindMarkedRegion(std::uint8_t mtt);
  // The region's role from where it lies and its heights: 2 for a cut through the part inside
  // another region of its machine, 1 for a region standing above the one around it, 0 for the
  // others; the part's outline and a side view's boundary (role 3) keep theirs.
  void UpdateRegionRole(CDrawingPrim* region);
  CDrawingPrim* FindLinkedOuterRegion(std::uint8_t mtt, CDrawingPrim* region);
  CDrawingPrim* GetOutermostLinkedRegion(std::uint8_t mtt);

  // ---- tests between two regions
  bool FindRegionsIntersection(CDrawingPrim* a, CDrawingPrim* b, double& y, double& x);
  bool RegionsTouch(CDrawingPrim* a, CDrawingPrim* b);
  bool RegionsNested(CDrawingPrim* a, CDrawingPrim* b);
  // The region's outline after a tool pass of the given offset along the regions that bound
  // it: at the first bounding region that counts (it nests with the region and shares a
  // stretch of line with it), the installed builder (SetUpdatedRegionBuilder) makes it from the
  // region and the whole list. A new group of the view that the caller owns; null when no
  // bounding region counts, no builder is installed or it builds nothing.
  CGroup* BuildUpdatedRegion(CDrawingPrim* region, TListT<CDrawingPrim>* boundingRegions, double toolOffset);

  // ---- families and measures
  // Families of nested regions: the outer list owns the inner lists, never the regions.
  TListT<TListT<CDrawingPrim>>* GetClosedRegionsList();
  void GetMachineExtent(std::uint8_t mtt, double& minX, double& maxY, double& maxX, double& minY);
  void GetMachineSize(std::uint8_t mtt, double& width, double& height);
  void GetMachineLinesExtent(double& minX, double& minY, double& maxY, double& maxX);
  void GetMachineLinesSize(double& width, double& height);
  double GetTotalLengthOfMachine(std::uint8_t mtt);
  double GetMaxLineHeight(std::uint8_t mtt, bool includeAux);
  double GetMaxViewHeight();
  // (machine_view_counts.cpp) The closed regions of the machine other than the outermost one,
  // turned by angle about the centre of the outermost region's box: their box's width and
  // height. An angle of DBL_MAX turns them as the outermost region's smallest box lies.
  void GetInnerRegionsSize(std::uint8_t mtt, double& width, double& height, double angle = DBL_MAX);
  // How many classes of equal-shape primitives, and of matching regions, hold an item of the
  // machine.
  int CountUniqueLinesOfMachine(std::uint8_t mtt, bool includeAux);
  int CountUniqueRegionsOfMachine(std::uint8_t mtt, bool includeAux);
  static void SortDoubles(double* values, int first, int last);

  // ---- opposite views and linked copies (opposite_views.cpp)
  // The machine the view's 3D work is done with: on the Top view the machine of the first
  // top-level item whose machine works in depth (mill, molding tools), 0 when none; the other
  // views take the Top view's.
  std::uint8_t GetViewMachineTool();
  // Copies an item of any view into this view with new idents; keeps the modified state and
  // records nothing for undo.
  CDrawingPrim* InsertCopyOfPrim(CDrawingPrim* item);
  void MoveItemToFront(CDrawingPrim* item);
  void MoveItemToEnd(CDrawingPrim* item);
  void ImportOutlineFromView(std::uint8_t sourceView);
  void ImportInnerRegionsFromView(std::uint8_t sourceView);
  void ImportOutlineUnlessCopied(std::uint8_t sourceView);
  TWriteBackResult WriteBackImportedCopies(std::uint8_t sourceView);
  CDrawingPrim* GetCopyPrimOrigin(CDrawingPrim* copyPrim);
  CDrawingPrim* FindCopyBySource(std::int32_t ident);
  CDrawingPrim* FindCopyOf(CDrawingPrim* item);
  CDrawingPrim* FindTopOutlineCounterpart(std::uint8_t mtt);
  CDrawingPrim* GetLinkedOutline(std::uint8_t mtt);
  bool HasLinkedOutlineCopy();
  bool HasImportedCopies();
  void CopyOperationParamsFromCopy(CMachineDrawingContainer& other);
  void CopyParamsFromOpposite();
  // Prepared copies: a copy of the view outside the design with its texts traced into lines, and
  // (prepared) with the view's profile regions and the opposite view's outline, through holes and
  // inner regions brought in, so that experts and the 3D model work on it and never on the view.
  // Null when the view cannot be copied.
  std::unique_ptr<CMachineDrawingContainer> CreateCopyWithTextsAsLines();
  std::unique_ptr<CMachineDrawingContainer> CreatePreparedCopy();
  // Traces every TrueType text and then every stroke text of the view into lines and deletes the
  // text; records nothing for undo. A TrueType text with a glyph that cannot be traced stays.
  // Returns the number of texts converted.
  int ConvertTextsToLines();
  // A new group of the view holding duplicates of the lines with their machine settings; null for
  // an empty list. Lines of other views are left out: their duplicates would land there.
  CGroup* MakeGroupOfCopies(const std::vector<CGraphic*>& lines);
  // The lines of the view's boundary region of the machine that do not lie on the view's linked
  // outline, as a new group of kind 2; null when the view has no boundary region. A view without a
  // linked outline of the machine fails "Region != NULL". The linked outline is deleted.
  CGroup* BuildRegionRemainder(std::uint8_t mtt);
  void DeleteLinkedOutlineCopies();
  void DeleteAllCopies();
  void RemoveLinesOfMachine(std::uint8_t mtt);

  // ---- line heights and view-wide machine operations (line_heights.cpp)
  void ClassifyLineHeight(CDrawingPrim* item);
  // The same within a pass, with the Top view's outermost regions looked up once for the pass.
  void ClassifyLineHeight(CDrawingPrim* item, TOutermostRegions& topOutlines);
  CMachineDrawingContainer* HeightClassOutlineView();
  void RefreshHeightClasses();
  void StoreHeights();
  double GetFullHeight(std::uint8_t mtt);
  bool HasVisibleLines();
  void ScaleLineHeights(double minimum, double factor);
  void ResetFarEdges();
  void ClearRegionErrors();
  bool OppositeHasShapedEdges();
  void FlagRegionsWithInner();
  // Replaces the splines of every non-auxiliary top-level item that holds one by arcs and
  // straights; the number of items changed.
  int ApproximateRegionSplines();
  // Groups closed chains of the machine's loose lines, one at a time, until none is left; the
  // editor (may be null) brackets each regrouping. The number of chains grouped.
  int ChainLinesOfMachine(std::uint8_t mtt, CChainGroupingEditor* editor);
  // A view outside a design fails "FParent != NULL".
  void GetViewOffset(std::uint8_t mtt, TViewOffset& offset);

  // ---- what the items' machine data asks of the view
  std::uint8_t GetViewKind() override;
  bool UsesStoredHeights() override { return StoredHeights; }
  CMachineDrawingPrim* GetSolidOuterRegionOf(std::uint8_t machineType, CMachineDrawingPrim* item) override;
  CMachineDrawingPrim* GetOuterRegionOf(CMachineDrawingPrim* item) override;
  CMachineDrawingPrim* GetOuterRegionOfMachine(CMachineDrawingPrim* item) override;
  TMachineSettingsRecord* GetLineSettingsRecord(bool second) override { return &MachineSettings[second ? 1 : 0]; }
  CMachineDrawingPrim* FindItemInView(std::uint8_t view, std::int32_t ident) override;
  bool GetThroughHeight(CMachineDrawingPrim* item, double& height) override;
  bool IsOppositeThrough(CMachineDrawingPrim* item) override;
  CMachineDrawingPrim* FindItemInOppositeView(std::int32_t ident) override;

  // ---- fields
  bool RegionItemListValid = false;
  CRegionMapItemList RegionItemList{true, true};
  bool MachineListsValid = false;
  TListT<CDrawingPrim> MachineItemLists[kMachineToolTypeCount];
  bool MachineMapValid[kMachineToolTypeCount] = {};
  std::unique_ptr<CRegionMapItemList> MachineRegionItemList[kMachineToolTypeCount];
  // The last map of each machine before its view changed, and whether each current map is known
  // to nest as a tree (-1 unknown, 0 no, 1 yes): a query copy put in or taken out, or a region
  // imported, makes the next map from the last one (UpdateMapFromPrevious).
  struct TPreviousMap {
    std::vector<std::unique_ptr<CRegionMapItem>> Entries;
    int TreeNesting = -1;
  };
  std::unique_ptr<TPreviousMap> PreviousMaps[kMachineToolTypeCount];
  int MapTreeNesting[kMachineToolTypeCount] = {};
  TMachineSettingsRecord MachineSettings[2];
  bool StoredHeights = false;
  std::uint8_t ViewKind = kViewKindNotSet;

  // Several queries taken as one: the maps are compared with the geometry they were built from
  // once for all of them, under the map lock held meanwhile. The view must not change while the
  // batch lasts, and the holder must not wait for another thread that may query the view.
  class TQueryBatch;

  // A run that moves no line of the view in place: it may add, delete and regroup lines (the
  // view is told of those) but drags none, the design being locked against editing meanwhile.
  // While one lasts, each map is compared with the geometry it was built from once, at the
  // first query, instead of once per outermost query: mill planning asks thousands of
  // questions of a view and would otherwise walk every line for each. Holds no lock.
  class TSteadyGeometry;
  // Whether a TSteadyGeometry of the view lasts.
  bool IsGeometrySteady() const { return SteadyDepth > 0; }

  // Lines built only to be measured and taken away again (a zone's toolpath): the lines and
  // groups made in the view while one lasts are its scratch. The lists and maps leave them out,
  // and their making, regrouping and deleting drops neither, so the view's regions are not
  // found afresh for every toolpath built; any other change drops them as always. Scratch
  // still in the view when the outermost one ends becomes ordinary lines, and the lists and
  // maps are dropped then. Holds the map lock meanwhile.
  class TScratchLines;

protected:
  // A query in progress: holds the map lock; the outermost one starts a new check round, in
  // which each map is compared once with the geometry it was built from.
  class TQueryScope {
  public:
    explicit TQueryScope(CMachineDrawingContainer& view);
    ~TQueryScope();
    TQueryScope(const TQueryScope&) = delete;
    TQueryScope& operator=(const TQueryScope&) = delete;

  private:
    CMachineDrawingContainer& view_;
    std::lock_guard<std::recursive_mutex> lock_;
  };

  // The entry of a region in a map (null when it has none).
  CRegionMapItem* FindEntry(std::uint8_t map, CDrawingPrim* region);
  // The map of all machines (254) or of one machine, current.
  CRegionMapItemList* CurrentMap(std::uint8_t map);
  // What a map was last found to agree with: the shape stamp and the versions of the view's
  // two item lists at that moment, and whether every line it was made of keeps all that the
  // fingerprint reads of it in values that move the stamp (straights, arcs and circles; not
  // splines, texts or others). While all of them stand, so does the map: nothing it was made of
  // can have been written since, and its fingerprint is not taken again.
  struct TMapAgreement {
    std::uint64_t Stamp = 0;
    std::uint64_t Graphics = 0;
    std::uint64_t Groups = 0;
    bool Followed = false;
  };
  TMapAgreement CurrentAgreement(bool followed) const;
  bool StillAgrees(const TMapAgreement& agreement) const;
  // A fingerprint of the top-level items a map is built from and of their geometry; followed
  // tells whether each line's values all move the shape stamp (see TMapAgreement).
  std::uint64_t GeometryFingerprint(std::uint8_t map, bool* followed = nullptr);
  void IndexMap(std::uint8_t map);
  // The same with the fingerprint of the geometry and the agreement known already.
  void IndexMap(std::uint8_t map, std::uint64_t fingerprint, const TMapAgreement& agreement);
  // Where every item the maps take in is of one machine type, the map of that machine and the
  // map of all machines hold the same entries: the map is then copied from the other one when
  // that is current (compared with the geometry in this round) and holds closed regions only.
  // False when it is not, the map left as it was.
  bool CopyMapOfSameRegions(std::uint8_t map);
  // Makes the map of the machine from its previous one where the regions that came and went are
  // few and the nesting of both is a tree that holds the new ones in it, as the build would make
  // it; false, the map left empty, otherwise. Asks every region's outline in the build's order.
  bool UpdateMapFromPrevious(std::uint8_t mtt);
  // Moves the entries of the machine's map, if any, to its previous map.
  void KeepAsPrevious(std::uint8_t mtt);
  static bool IsValidMachineType(std::uint8_t mtt) { return mtt < kMachineToolTypeCount; }
  bool IsTopLevel(CDrawingPrim* item);
  bool IsLinkedOutlineCopy(CDrawingPrim* item);
  // Start-region checks of the per-machine lookups; false when the lookup answers null.
  bool PrepareMachineLookup(std::uint8_t& mtt, CDrawingPrim*& startRegion);
  // The entry of the start region in its machine's map; null when the lookup answers null or the
  // region has no entry (which asserts emptyMapCheck: the map must be empty then).
  CRegionMapItem* MachineEntry(std::uint8_t mtt, CDrawingPrim* startRegion, const char* emptyMapCheck);
  // The first closed region around (outward) or inside the start region in the map of all
  // machines; open outlines are passed over, and so are hidden ones around it.
  CDrawingPrim* NextClosedRegionOfAny(CDrawingPrim* startRegion, bool outward);
  // The entry at the top of the chain of outer regions above entry in the given map.
  CRegionMapItem* RootEntry(std::uint8_t map, CRegionMapItemList* list, CRegionMapItem* entry);
  // The one region of the machine that all others lie in, null when there are several;
  // skipLinkedCopies leaves linked outline copies out.
  CDrawingPrim* SingleOutermostRegion(std::uint8_t mtt, bool skipLinkedCopies);
  void CollectTopLevelItems();
  // ItemChanged for a change that may have something to clear or is scratch.
  void NoticeItemChange(CDrawingPrim* item, TItemChange change);
  // MachineTypeChanged for a notice that may have something to clear.
  void NoticeMachineTypeChange(CMachineDrawingPrim* item);
  // Whether a change notice finds nothing to clear and no scratch to keep apart (see ItemChanged).
  bool NoticesClearNothing() const { return ScratchDepth.load() == 0 && DerivedCleared.load(); }

  std::recursive_mutex OwnMapLock;  // a view outside a design
  int QueryDepth = 0;
  std::uint64_t CheckRound = 0;
  std::vector<CDrawingPrim*> TopLevelItems;
  // Whether the lists, maps and indexes above are all empty, as DrawingChanged found or left
  // them, with nothing built since: every routine that fills one clears the flag. A build adds
  // thousands of lines one after the other, each a change with nothing to clear. Atomic, so that
  // such a change reads it without taking the map lock (see ItemChanged).
  std::atomic<bool> DerivedCleared{false};
  // Per map (index 0..22, 23 = all machines): fingerprint at build, round last checked, index.
  std::uint64_t MapFingerprint[kMachineToolTypeCount + 1] = {};
  std::uint64_t MapCheckedRound[kMachineToolTypeCount + 1] = {};
  TMapAgreement MapAgreement[kMachineToolTypeCount + 1];
  // Each map's entries by region, in address order, the first of a region's entries in the map
  // first: made again with every map, which a through question makes once.
  TPointerIndex<CDrawingPrim, CRegionMapItem*> MapIndex[kMachineToolTypeCount + 1];
  int SteadyDepth = 0;
  std::uint64_t MapsFromPrevious = 0;
  std::atomic<int> ScratchDepth{0};
  std::unordered_set<const CDrawingPrim*> ScratchItems;
  bool IsScratch(const CDrawingPrim* item) const { return !ScratchItems.empty() && ScratchItems.count(item) != 0; }
  // Calls visit(item, type) for each item a map takes in (254: all machines), groups first, in
  // the view's order; a visit answering false stops the walk, which then answers false.
  template <typename F>
  bool ForEachItemOfMap(std::uint8_t map, F&& visit) {
    const auto one = [&](CDrawingPrim* item) {
      if (!IsTopLevel(item) || IsScratch(item)) return true;
      const std::uint8_t type = item->GetLineMachineTool();
      return (map != mttAllMachines && type != map) || visit(item, type);
    };
    for (CGroup* g : *GroupObjList)
      if (!one(g)) return false;
    for (CGraphic* p : *GraphObjList)
      if (!one(p)) return false;
    return true;
  }

public:
  // A number no other view of the program's run ever has, not even one made later at the same
  // address: answers kept beyond a view's life are filed under it, never under its address.
  std::uint64_t InstanceNumber() const { return instanceNumber_; }
  // The number of machine maps made from their previous ones (for the tests and benchmarks).
  std::uint64_t MapsUpdatedFromPrevious() const { return MapsFromPrevious; }
  // A fingerprint of all the view's top-level lines and their geometry, as the maps are compared
  // with them: for the check that a run holding the view steady moved none of its lines.
  std::uint64_t LinesFingerprint() { return GeometryFingerprint(mttAllMachines); }
  // Whether the maps' checks are on (TESSALINE_CHECK_MAP_AGREEMENT set in the environment).
  static bool MapChecksOn();

private:
  std::uint64_t instanceNumber_;
};

class CMachineDrawingContainer::TSteadyGeometry {
public:
  explicit TSteadyGeometry(CMachineDrawingContainer& view);
  ~TSteadyGeometry();
  TSteadyGeometry(const TSteadyGeometry&) = delete;
  TSteadyGeometry& operator=(const TSteadyGeometry&) = delete;

private:
  CMachineDrawingContainer& view_;
};

class CMachineDrawingContainer::TScratchLines {
public:
  explicit TScratchLines(CMachineDrawingContainer& view);
  ~TScratchLines();
  TScratchLines(const TScratchLines&) = delete;
  TScratchLines& operator=(const TScratchLines&) = delete;

private:
  CMachineDrawingContainer& view_;
  std::lock_guard<std::recursive_mutex> lock_;
};

class CMachineDrawingContainer::TQueryBatch {
public:
  explicit TQueryBatch(CMachineDrawingContainer& view) : scope_(view) {}
  TQueryBatch(const TQueryBatch&) = delete;
  TQueryBatch& operator=(const TQueryBatch&) = delete;

private:
  TQueryScope scope_;
};
