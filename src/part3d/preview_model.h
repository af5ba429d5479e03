// The 3D preview's model: what the preview builds from a design, away from the window. The
// window's poll prepares a request on the main thread (the design copy, the part's machines'
// processing, every fact of the part the build needs), a worker builds the model from the request
// alone, and the window takes the finished result over on the main thread in one step. The build
// never reads the design, the part or the window.
#pragma once

#include <atomic>
#include <cfloat>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/types.h"
#include "geometry/transform_matrix.h"
#include "part3d/machine_primitive.h"
#include "part3d/solids_list.h"

class CCollectionDrawingContainer;
class CDrawingPrim;
class CPart;

// The builder kinds.
inline constexpr std::uint8_t kPreviewSheetModel = 0;
inline constexpr std::uint8_t kPreviewMachinedModel = 1;

// Every copy is built at about this size, whatever the size of the part.
inline constexpr double kPreviewDesignSize = 300.0;
// Deeper milled or extruded parts have their heights scaled down to this.
inline constexpr double kPreviewDeepestHeight = 4950.0;
// The grey of a model built without a part (the OpenGL self-test).
inline constexpr TColorRef kPreviewGreyColour = 168 | (161 << 8) | (165 << 16);
// Faces of one curved surface meeting under this angle share their normals.
inline constexpr double kPreviewSmoothingDegrees = 25.567;

inline constexpr const char* kThreadingNote = "Small disks symbolize threading";
inline constexpr const char* kOneEdgeNote = "1 edge is not displayed realistically";
inline constexpr const char* kEdgesNote = "%d edges are not displayed realistically";

// Everything a build reads, taken on the main thread.
struct TPreviewModelRequest {
  TPreviewModelRequest();
  ~TPreviewModelRequest();
  TPreviewModelRequest(const TPreviewModelRequest&) = delete;
  TPreviewModelRequest& operator=(const TPreviewModelRequest&) = delete;

  // The design copy for 3D (no comment or export lines, texts as lines), the build's own.
  std::unique_ptr<CCollectionDrawingContainer> Copy;
  // The bender's lines of the copy's Top view (items of the copy).
  std::vector<CDrawingPrim*> BendLines;
  std::uint8_t Kind = kPreviewMachinedModel;
  bool HasPart = false;
  bool UsesTapping = false;
  // A milled or extruded part: very deep ones are flattened.
  bool FlattenDeep = false;
  // The machine-tool type of the part's main fabrication machine, -1 without one.
  int MainMachineType = -1;
  TColorRef PartColour = kPreviewGreyColour;
  // The curves' approximation step; DBL_MAX lets the builders choose.
  double Step = DBL_MAX;
  // The camera as the window has it.
  bool ResetCamera = true;
  bool FirstZoom = true;
  double CameraDistance = 0.0;
  float SavedZoom = FLT_MAX;
  // The solid a machined build fills while it runs (its progress counters), for the progress
  // bar; null at other times.
  std::atomic<CMachine3DPrimitive*> ProgressSource{nullptr};
};

// What a build leaves for the window.
struct TPreviewModelResult {
  // The new model (owns its solids); null when the build failed and the window keeps its model.
  std::unique_ptr<C3DPrimitiveList> Model;
  // What a failed build made: deleted with the result, on the main thread, so that the progress
  // bar never reads a solid that is gone.
  std::unique_ptr<C3DPrimitiveList> Discarded;
  // Model bounds: min x, min y, max x, max y, min z, max z.
  double Bounds[6] = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX};
  TTransformMatrix Base;
  // False when the bent-sheet builder folded the part: the display list draws every solid in
  // the frame of the base piece.
  bool FlatLayout = true;
  double CameraDistance = 0.0;
  bool SetZoomRange = false;
  int ZoomMinimum = 0, ZoomMaximum = 0;
  bool SetZoomPosition = false;
  int ZoomPosition = 0;
  bool ClearFirstZoom = false;
  TColorRef PartColour = kPreviewGreyColour;
  // Status panel 1: the edge note or the threading note (empty: none).
  AnsiString Note;
  bool NoteSet = false;
  // What the model lacks, for the status bar (empty: nothing).
  AnsiString Warning;
  // The factor the copy was scaled by.
  double Scale = 1.0;
  // The items the machined builder built without their edge effect.
  int NotRealisticEdges = 0;
};

// The request for a design: the copy made and, with a part, its machines' regions processed in
// preview mode with the bend lines collected, and the part's facts taken. Main thread. Null when
// the design cannot be copied.
std::unique_ptr<TPreviewModelRequest> MakePreviewModelRequest(CCollectionDrawingContainer& design, CPart* part,
                                                              std::uint8_t kind);

// Builds the model of the request; any thread. The copy is used up.
TPreviewModelResult BuildPreviewModel(TPreviewModelRequest& request);
TPreviewModelResult BuildMachinedPreviewModel(TPreviewModelRequest& request);
TPreviewModelResult BuildSheetPreviewModel(TPreviewModelRequest& request);

// The model kind a part needs: the sheet model for a bent part, and for a part that no machine
// shapes in depth and that is neither vacuum molded nor tapped; the machined model otherwise.
std::uint8_t PreviewModelKindOf(CPart& part);

// The status text of the items built without their edge effect; empty for none.
AnsiString NotRealisticEdgesNote(int count);
