/*
 * Moves the data of parameter objects to or from whichever target is bound at the moment, a plain
 * stream or a component writer or reader. The save, load and state entry points bind that target
 * first and then call WriteData or ReadData, whose value, string and buffer helpers all go through
 * the binding. The binding stays in the object afterwards, so the helpers may be used only while
 * that target is alive. The rest creates operation parameters on demand, ties them to their owning
 * set and its line, and registers the classes by name.
 */
#include "drawing/machine_params.h"

#include "drawing/machine_drawing_prim.h"
#include "drawing/machine_services.h"

namespace {
TExpertErrorFactory gExpertErrorFactory = nullptr;
}

void SetExpertErrorFactory(TExpertErrorFactory factory) { gExpertErrorFactory = factory; }

// ---------------------------------------------------------------- TStreamWritableComponent

TStream& TStreamWritableComponent::CurrentStream() {
  if (FilerMode == 1) {
    if (FilerWriter != nullptr) return FilerWriter->GetStream();
    if (FilerReader != nullptr) return FilerReader->GetStream();
  }
  // Also reached in mode 1 when neither filer is set, because BindFiler has nulled the stream for
  // that mode.
  if (FilerStream == nullptr) throw EStreamError("Parameter object has no stream");
  return *FilerStream;
}

void TStreamWritableComponent::WriteBuffer(const void* buffer, std::int32_t count) {
  if (FilerMode == 1 && FilerWriter != nullptr) FilerWriter->Write(buffer, count);
  else CurrentStream().WriteBuffer(buffer, count);
}

void TStreamWritableComponent::ReadBuffer(void* buffer, std::int32_t count) {
  if (FilerMode == 1 && FilerReader != nullptr) FilerReader->Read(buffer, count);
  else CurrentStream().ReadBuffer(buffer, count);
}

void TStreamWritableComponent::WriteString(const AnsiString& text) {
  // "abc" takes 7 bytes, four for the length and three characters; an empty text is just the
  // four-byte zero.
  const auto n = static_cast<std::int32_t>(text.size());
  WriteValue<std::int32_t>(n);
  if (n > 0) WriteBuffer(text.data(), n);
}

AnsiString TStreamWritableComponent::ReadString() {
  const auto n = ReadValue<std::int32_t>();
  // Checked before the allocation, so a damaged length cannot demand a huge buffer: a length of 10
  // with 6 bytes left throws here.
  if (n < 0 || n > CurrentStream().Remaining()) throw EReadError("Stream read error");
  AnsiString text(static_cast<std::size_t>(n), '\0');
  if (n > 0) ReadBuffer(text.data(), n);
  return text;
}

void TStreamWritableComponent::BindFiler(std::uint8_t mode, TStream* stream, TWriter* writer, TReader* reader) {
  // All four fields are replaced together, so no pointer from an earlier binding survives into the
  // next one.
  FilerMode = mode;
  FilerStream = stream;
  FilerWriter = writer;
  FilerReader = reader;
}

void TStreamWritableComponent::SaveToStream(TStream* stream) {
  BindFiler(0, stream, nullptr, nullptr);
  WriteData();
}

void TStreamWritableComponent::LoadFromStream(TStream* stream) {
  BindFiler(0, stream, nullptr, nullptr);
  ReadData();
}

void TStreamWritableComponent::Assign(TComponent*) {}

void TStreamWritableComponent::WriteState(TWriter& writer) {
  // The base state goes first; ReadState must keep the same order or the fields would be read from
  // the wrong place.
  TComponent::WriteState(writer);
  BindFiler(1, nullptr, &writer, nullptr);
  WriteData();
}

void TStreamWritableComponent::ReadState(TReader& reader) {
  TComponent::ReadState(reader);
  BindFiler(1, nullptr, nullptr, &reader);
  ReadData();
}

std::int64_t TStreamWritableComponent::GetPosition() {
  if (FilerMode == 1 && FilerReader != nullptr) return FilerReader->GetPosition();
  if (FilerMode == 1 && FilerWriter != nullptr) return FilerWriter->GetPosition();
  if (FilerMode == 0 && FilerStream != nullptr) return FilerStream->GetPosition();
  return 0;
}

void TStreamWritableComponent::SetPosition(std::int64_t pos) {
  // A bound writer is not repositioned: in that case the call does nothing, although GetPosition
  // does answer for a writer.
  if (FilerMode == 0 && FilerStream != nullptr) FilerStream->SetPosition(pos);
  else if (FilerMode == 1 && FilerReader != nullptr) FilerReader->SetPosition(pos);
}

// ---------------------------------------------------------------- CMachineOperationParams

CMachineOperationParams::CMachineOperationParams(TComponent* owner)
    : TStreamWritableComponent(owner), OwnerParams(dynamic_cast<CMachineParams*>(owner)) {
  // An object built before the factory is installed is not given a record later, which is why
  // Assign tests both sides.
  if (gExpertErrorFactory != nullptr) ExpertError = gExpertErrorFactory();
}

void CMachineOperationParams::Assign(TComponent* source) {
  // Null, an object of another class and the object itself are ignored. OwnerParams is not copied,
  // so the target stays with its own line.
  auto* other = dynamic_cast<CMachineOperationParams*>(source);
  if (other == nullptr || other == this) return;
  if (ExpertError && other->ExpertError) ExpertError->CopyFrom(*other->ExpertError);
}

CMachineDrawingPrim* CMachineOperationParams::GetLine() const {
  return OwnerParams != nullptr ? OwnerParams->OwnerLine : nullptr;
}

CLineMachine* CMachineOperationParams::GetOperationMachine() {
  CMachineWorks* works = GetMachineWorks();
  if (works == nullptr) return nullptr;
  CMachineDrawingPrim* line = GetLine();
  CLineMachine* machine = works->MachineToolByMTT(line != nullptr ? line->GetLineMachineTool() : 0);
  if (machine != nullptr && machine->GetToolMachine() != nullptr) return machine->GetToolMachine();
  return machine;
}

// ---------------------------------------------------------------- CMachineParams

CMachineParams::~CMachineParams() { delete OperationParams; }

CMachineOperationParams* CMachineParams::GetOperationParams() {
  if (OperationParams == nullptr) OperationParams = new CMachineOperationParams(this);
  return OperationParams;
}

void CMachineParams::SaveOperationParams(TStream* stream) {
  // Creates the parameters if there are none yet, so a component is written for
  // LoadOperationParams to read back.
  WriteComponent(*stream, *GetOperationParams());
}

void CMachineParams::LoadOperationParams(TStream* stream) {
  delete OperationParams;
  // Cleared before the read: if that throws, the destructor does not delete the old object twice.
  OperationParams = nullptr;
  std::unique_ptr<CMachineOperationParams> loaded = ReadComponentAs<CMachineOperationParams>(*stream);
  OperationParams = loaded.release();
  // The read is given no owner, so the link that GetLine follows is set here.
  OperationParams->OwnerParams = this;
}

AnsiString CMachineParams::GetPropertyText(int) { return AnsiString(); }

void RegisterMachineParamClasses() {
  RegisterComponentClass("TStreamWritableComponent", "", nullptr);
  RegisterComponentClass("CMachineParams", "TStreamWritableComponent",
                         [](TComponent* owner) { return new CMachineParams(owner); });
  RegisterComponentClass("CMachineOperationParams", "TStreamWritableComponent",
                         [](TComponent* owner) { return new CMachineOperationParams(owner); });
}
