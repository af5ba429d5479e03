// The mill line records of a design from outside: the first byte chooses the reader.
//  0: the line parameters' record (edges, grooves, flags, the operation sets of the line's own
//     record; every version and the oldest layout);
//  1: an operation set's record (a zone count, then kind and record per zone);
//  2: the direct stream copy of a line's two operation sets (components with the marker between).
// Whatever the bytes, the read accepts or refuses with our own error, never a crash, an internal
// check or a huge allocation; a refused operation set keeps its zones. What was accepted writes a
// record that reads back and writes the same bytes.
#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/drawing_classes.h"
#include "foundation/streams.h"
#include "fuzz_support.h"
#include "mill/mill_params.h"
#include "millops/mill_operation_params.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ParamsRecord(CMillParams& params) {
  TMemoryStream out;
  params.SaveToStream(&out);
  return out.TakeBytes();
}

Bytes OwnRecord(CMillParams& params) {
  TMemoryStream out;
  WriteComponent(out, params);
  return out.TakeBytes();
}

Bytes OperationsRecord(CMillOperationParams& ops) {
  TMemoryStream out;
  ops.SaveToStream(&out);
  return out.TakeBytes();
}

Bytes StreamCopy(CMillParams& params) {
  TMemoryStream out;
  params.SaveOperationParams(&out);
  return out.TakeBytes();
}

void LineParams(const Bytes& bytes) {
  CMillParams params;
  TMemoryStream in(bytes);
  if (!fuzz::ReadsOrRefuses([&] { params.LoadFromStream(&in); }, "mill line record")) return;
  const Bytes record = ParamsRecord(params);
  CMillParams copy;
  TMemoryStream back(record);
  fuzz::MustWork([&] { copy.LoadFromStream(&back); }, "mill line record written again");
  FUZZ_CHECK(ParamsRecord(copy) == record, "a written mill line record reads back differently");
  // Streamed with its line, the record carries the operation sets too.
  const Bytes own = OwnRecord(params);
  TMemoryStream ownBack(own);
  std::unique_ptr<CMillParams> ownCopy;
  fuzz::MustWork([&] { ownCopy = ReadComponentAs<CMillParams>(ownBack); }, "line's own record written again");
  FUZZ_CHECK(OwnRecord(*ownCopy) == own, "a written line's own record reads back differently");
  fuzz::MustWork(
      [&] {
        T2DCoordDef min, max;
        params.BuildEdgeProfilePolygon(min, max, 0.5, 10.0, false, true, 1.0);
        params.SwapSides();
      },
      "edge profile of an accepted record");
}

void Operations(const Bytes& bytes) {
  CMillOperationParams ops;
  ops.InsertZone(ops.CreateZone(mzGroove), -1);
  const Bytes before = OperationsRecord(ops);
  TMemoryStream in(bytes);
  if (!fuzz::ReadsOrRefuses([&] { ops.LoadFromStream(&in); }, "mill operations record")) {
    FUZZ_CHECK(OperationsRecord(ops) == before, "a refused operations record changed the zones");
    return;
  }
  const Bytes record = OperationsRecord(ops);
  CMillOperationParams copy;
  TMemoryStream back(record);
  fuzz::MustWork([&] { copy.LoadFromStream(&back); }, "operations record written again");
  FUZZ_CHECK(OperationsRecord(copy) == record, "a written operations record reads back differently");
  fuzz::MustWork(
      [&] {
        for (int i = 0; i < copy.GetZoneCount(); ++i) {
          CBaseTreatmentZone* zone = copy.GetZoneAt(i);
          (void)zone->GetName();
          for (int p = 0; p < zone->GetPropertyCount(); ++p) (void)zone->GetPropertyName(p);
        }
        (void)copy.GetPrincipalZone();
      },
      "zones of an accepted record");
}

void OperationSets(const Bytes& bytes) {
  CMillParams params;
  TMemoryStream in(bytes);
  if (!fuzz::ReadsOrRefuses([&] { params.LoadOperationParams(&in); }, "mill operation sets")) return;
  const Bytes record = StreamCopy(params);
  CMillParams copy;
  TMemoryStream back(record);
  fuzz::MustWork([&] { copy.LoadOperationParams(&back); }, "operation sets written again");
  FUZZ_CHECK(StreamCopy(copy) == record, "written operation sets read back differently");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  RegisterDrawingClasses();
  RegisterMillParamsClass();
  InstallMillOperationParams();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Bytes bytes(data + 1, data + size);
  switch (data[0] % 3) {
    case 0: LineParams(bytes); break;
    case 1: Operations(bytes); break;
    default: OperationSets(bytes); break;
  }
  return 0;
}
