// Streamed parameter objects: the machine parameters every machine line carries and the
// operation parameters they may carry. One set of WriteData/ReadData serves both paths: the
// component stream (design file, clipboard) and a plain stream (remembered line settings).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "drawing/component_stream.h"
#include "foundation/block_pool.h"

class CMachineDrawingPrim;
class CLineMachine;

// A component whose own fields go either through the component writer/reader or straight to
// a plain stream.
class TStreamWritableComponent : public TComponent {
public:
  explicit TStreamWritableComponent(TComponent* owner = nullptr) : TComponent(owner) {}

  virtual void WriteData() {}
  virtual void ReadData() {}
  virtual void WriteBuffer(const void* buffer, std::int32_t count);
  virtual void ReadBuffer(void* buffer, std::int32_t count);
  // int32 length, then the characters (no terminator).
  virtual void WriteString(const AnsiString& text);
  // Reads a length-prefixed text; a negative length or one beyond the stream is a read error.
  virtual AnsiString ReadString();
  virtual void SaveToStream(TStream* stream);
  virtual void LoadFromStream(TStream* stream);
  virtual void SetDefaults() {}

  void Assign(TComponent* source) override;
  void WriteState(TWriter& writer) override;
  void ReadState(TReader& reader) override;

  std::int64_t GetPosition();
  void SetPosition(std::int64_t pos);

  template <typename T>
  void WriteValue(const T& v) { WriteBuffer(&v, static_cast<std::int32_t>(sizeof(T))); }
  template <typename T>
  T ReadValue() {
    T v{};
    ReadBuffer(&v, static_cast<std::int32_t>(sizeof(T)));
    return v;
  }

protected:
  TStream& CurrentStream();

  // The writer or reader while streamed as a component (FilerMode 1), the stream otherwise.
  TWriter* FilerWriter = nullptr;
  TReader* FilerReader = nullptr;
  TStream* FilerStream = nullptr;
  std::uint8_t FilerMode = 0;

private:
  // Sets what the data is read from or written to: the stream (mode 0) or the component filer (1).
  void BindFiler(std::uint8_t mode, TStream* stream, TWriter* writer, TReader* reader);
};

// The expert message attached to operation parameters. The experts define the record; the
// drawing model only holds, copies and clears it.
class TExpertErrorRecord {
public:
  virtual ~TExpertErrorRecord() = default;
  virtual void CopyFrom(const TExpertErrorRecord& other) = 0;
  virtual void Clear() = 0;
};
using TExpertErrorFactory = std::unique_ptr<TExpertErrorRecord> (*)();
// Installed by the experts at start-up; without it operation parameters carry no record.
void SetExpertErrorFactory(TExpertErrorFactory factory);

class CMachineParams;

class CMachineOperationParams : public TStreamWritableComponent {
public:
  explicit CMachineOperationParams(TComponent* owner = nullptr);
  const char* ClassName() const override { return "CMachineOperationParams"; }

  void Assign(TComponent* source) override;
  virtual void* GetPropertiesPanel() { return nullptr; }
  virtual bool HasOperations() { return false; }
  // The machine of the owning line's type (type 0 without a line); a run-and-tool machine
  // answers with its tool machine.
  virtual CLineMachine* GetOperationMachine();
  virtual void RefreshOperations() {}

  CMachineDrawingPrim* GetLine() const;

  CMachineParams* OwnerParams;
  std::unique_ptr<TExpertErrorRecord> ExpertError;
  AnsiString Text;
};

class CMachineParams : public TStreamWritableComponent {
public:
  explicit CMachineParams(TComponent* owner = nullptr) : TStreamWritableComponent(owner) {}
  ~CMachineParams() override;
  const char* ClassName() const override { return "CMachineParams"; }

  // Every machine line is made with a set of its own: they come and go with the lines, from
  // the same block pool (the destructor is virtual, so the size given back is the set's own
  // class's).
  static void* operator new(std::size_t size) { return AllocatePoolBlock(size); }
  static void operator delete(void* block, std::size_t size) noexcept { FreePoolBlock(block, size); }

  // Created on first use; subclasses create their own class.
  virtual CMachineOperationParams* GetOperationParams();
  virtual void* GetPropertiesPanel() { return nullptr; }
  virtual void SaveOperationParams(TStream* stream);
  virtual void LoadOperationParams(TStream* stream);
  virtual AnsiString GetPropertyText(int index);
  // The comment lines' parameters answer their second flag (a comment addressed to the
  // machinist); every other machine's parameters have no such flag.
  virtual bool IsFlaggedComment() { return false; }

  CMachineDrawingPrim* OwnerLine = nullptr;
  CMachineOperationParams* OperationParams = nullptr;  // owned
};

// Registers the parameter classes with the class registry.
void RegisterMachineParamClasses();
