/*
 * Builds one arrow outline on first demand and hands it out with its length. The point table is
 * written to a memory stream and loaded back through the polygon's own reader, then measured. Both
 * getters run the set-up first, so callers need no prior call.
 */
#include "editor/editor_resources.h"

#include <memory>
#include <mutex>

#include "drawing/drawing_classes.h"
#include "foundation/streams.h"
#include "geometry/polygon.h"

namespace {

// The arrow of the rotation handles: a quarter turn with a head at each end, in the polygon
// stream's point order.
constexpr float kArrowPoints[][2] = {
    {-23.2023f, -10.7434f}, {-13.5731f, -1.1142f}, {-20.6542f, -1.1142f}, {-20.2216f, 3.0959f},
    {-18.9760f, 7.1407f},   {-16.9653f, 10.8648f}, {-14.2666f, 14.1250f}, {-10.9838f, 16.7962f},
    {-7.2429f, 18.7755f},   {-3.1877f, 19.9870f},  {1.0259f, 20.3841f},   {1.0259f, 13.3030f},
    {10.6550f, 22.9322f},   {1.0259f, 32.5614f},   {1.0259f, 26.0303f},   {-3.2358f, 25.7092f},
    {-7.3948f, 24.7253f},   {-11.3486f, 23.1030f}, {-15.0000f, 20.8822f}, {-18.2590f, 18.1174f},
    {-21.0454f, 14.8769f},  {-23.2906f, 11.2405f}, {-24.9393f, 7.2975f},  {-25.9508f, 3.1452f},
    {-26.3003f, -1.1142f},  {-32.8315f, -1.1142f}};

std::once_flag initOnce;
// Owned here until the process ends; callers get a bare pointer and must not delete it.
std::unique_ptr<CPolygon> arrow;
double arrowLength = 1.0;

}  // namespace

void InitEditorResources() {
  // Concurrent first callers wait until the set-up finishes; if it throws, the next call runs it
  // again.
  std::call_once(initOnce, [] {
    RegisterDrawingClasses();
    // The outline comes as the polygon stream holds it: count, points, reversed flag, placement.
    TMemoryStream stream;
    const auto n = static_cast<std::int32_t>(sizeof(kArrowPoints) / sizeof(kArrowPoints[0]));
    stream.WriteValue<std::int32_t>(n);
    for (const auto& p : kArrowPoints) {
      stream.WriteValue<float>(p[0]);
      stream.WriteValue<float>(p[1]);
    }
    stream.WriteValue<std::uint8_t>(0);
    const TTransformMatrix identity;
    for (double v : identity.M) stream.WriteValue<double>(v);
    // Writing left the position at the end, so loading must start from a rewound stream.
    stream.SetPosition(0);
    arrow = std::make_unique<CPolygon>();
    arrow->LoadFromStream(stream);
    arrow->UpdateProperties();
    arrow->Triangulate();
    T2DCoordDef min, max;
    arrow->GetBounds(min, max);
    // With the identity placement this is 10.6550 - (-32.8315), about 43.49.
    arrowLength = static_cast<double>(max.x) - min.x;
  });
}

CPolygon* GetArrowPolygon() {
  InitEditorResources();
  return arrow.get();
}

double GetArrowLength() {
  InitEditorResources();
  return arrowLength;
}
