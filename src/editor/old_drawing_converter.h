// Designs written by older versions of the program use three features that the model now
// expresses otherwise: TrueType texts as comments (now stroke texts), laser engraving (no longer
// offered: the lines become comments) and threads cut into the edges of milled holes (now tapping
// lines of the tapper). After a design file has been read in full, the loader updates a drawing
// section of version 27 or older in place. Engraving is no longer offered whichever version
// wrote the design, so the engrave lines of a newer design become comments too; nothing else of
// a newer design changes.
//
// The converter sits with the editor, not the drawing model: texts are converted through the
// editor's text conversion and the editor is bound to the views it works in. It also works on a
// design that no editor shows (a batch run). What it needs of the machines comes through the
// drawing model's interfaces: the sheet lines' cut kind (ISheetLineParams), the mill lines' edge
// records (IMillLineParams) and the tapper (IBendTapServices); without the tapper's services the
// threaded edges are left as they are.
#pragma once

class C2DEditor;
class CCollectionDrawingContainer;
class CDrawingPrim;
class CCircle;
class CMachineDrawingContainer;
class IBendTapServices;
struct TMillEdgeParams;

// The newest drawing-section version that needs updating.
inline constexpr int kLastOldDrawingVersion = 27;
inline constexpr const char* kEngraveLinesConvertedText =
    "Laser engraving is not currently supported.\nAll engrave lines in your design were converted into comments.";

class COldDrawingConverter {
public:
  // Updates the design when the drawing section just read (its LoadedVersion) is of version 27
  // or older, and turns the engrave lines of any design into comments; editor, when given, ends
  // bound to view 0 after the update of an old design.
  COldDrawingConverter(CCollectionDrawingContainer* design, C2DEditor* editor);
  COldDrawingConverter(const COldDrawingConverter&) = delete;
  COldDrawingConverter& operator=(const COldDrawingConverter&) = delete;

private:
  // Comment TrueType texts of every view become comment stroke texts with the same letters,
  // position and height, in the group they stood in.
  void ConvertCommentTTFTexts();
  // Laser engrave lines of view 0 become comment lines, with one warning.
  void ConvertEngraveLines();
  // Each threaded edge of a mill hole becomes a tapping circle of the thread's nominal size
  // (the far edge's at the hole's copy in the opposite view), and the hole takes the tap drill's
  // size; every threaded edge loses its mark.
  void ConvertTappedHoles();
  void AddTapCircle(CMachineDrawingContainer& view, CDrawingPrim* hole, TMillEdgeParams& edge, bool sameSide);
  CCircle* AddOppositeTapCircle(CMachineDrawingContainer& view, CDrawingPrim* hole, double radius);
  void FillTapParams(CCircle* tapCircle, const TMillEdgeParams& edge);
  void BindEditor(int viewIndex);

  CCollectionDrawingContainer* FDesign;
  C2DEditor* FEditor;
  IBendTapServices* FServices = nullptr;
};
