// Component streaming: the binary form in which drawing items, groups, views and parameter
// objects travel inside design files, the clipboard and undo snapshots.
//
// A component stream is the signature "TPF0", the class name and the component name as short
// strings (one length byte), the published properties (each a short-string name followed by a
// typed value), a zero byte ending the property list and a zero byte ending the (always empty)
// child list. Classes may append raw fields of their own behind it (WriteState/ReadState).
// Readers create only classes registered by name; any other name is a load error.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/exceptions.h"
#include "foundation/streams.h"
#include "foundation/types.h"

class TComponent;
class TWriter;
class TReader;

// A class name in a stream that no registered class answers to.
class EClassNotFound : public EReadError {
public:
  using EReadError::EReadError;
};

// The value-type tags of the property values we read and write.
enum TValueType : std::uint8_t {
  vaNull = 0,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
};

// The root of every streamed class. The owner is only recorded: ownership of the object
// itself is always explicit (the view, the line or the parameter object deletes it).
class TComponent {
public:
  explicit TComponent(TComponent* owner = nullptr) : Owner(owner) {}
  virtual ~TComponent() = default;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  // The registered class name written to and matched in streams.
  virtual const char* ClassName() const = 0;
  // Copies another object's state; the base copies nothing.
  virtual void Assign(TComponent* source);

  // Writes the class name, the component name, the properties and both list ends.
  virtual void WriteState(TWriter& writer);
  // Reads the properties and both list ends (the class and component names are already read).
  virtual void ReadState(TReader& reader);

  // Published properties. The base publishes none.
  virtual void WriteProperties(TWriter& writer);
  // Reads one property whose name was just read; the base knows none and refuses.
  virtual void ReadProperty(TReader& reader, const AnsiString& name);

  TComponent* GetOwner() const { return Owner; }
  AnsiString Name;

protected:
  TComponent* Owner;
};

// Writes component streams onto a stream, byte by byte (no buffering of its own).
class TWriter {
public:
  explicit TWriter(TStream& stream) : Stream(stream) {}
  void Write(const void* buffer, std::int32_t count) { Stream.WriteBuffer(buffer, count); }
  void WriteSignature();
  void WriteStr(const AnsiString& text);
  void WriteListEnd();
  // An integer in the smallest of the three integer encodings.
  void WriteInteger(std::int32_t value);
  void WriteIntegerProperty(const AnsiString& name, std::int32_t value);
  // Signature, then the component's state.
  void WriteRootComponent(TComponent& component);
  std::int64_t GetPosition() { return Stream.GetPosition(); }
  TStream& GetStream() { return Stream; }

private:
  TStream& Stream;
};

// Reads component streams from a stream; every length and tag is checked.
class TReader {
public:
  explicit TReader(TStream& stream) : Stream(stream) {}
  void Read(void* buffer, std::int32_t count) { Stream.ReadBuffer(buffer, count); }
  void ReadSignature();
  AnsiString ReadStr();
  // True when the next byte ends a list (the byte is not consumed).
  bool EndOfList();
  void ReadListEnd();
  std::int32_t ReadInteger();
  // Reads a whole component stream and returns the new object (the caller owns it).
  std::unique_ptr<TComponent> ReadRootComponent();
  std::int64_t GetPosition() { return Stream.GetPosition(); }
  void SetPosition(std::int64_t pos) { Stream.SetPosition(pos); }
  TStream& GetStream() { return Stream; }

private:
  TStream& Stream;
};

// The class registry: name -> constructor with an owner argument.
using TComponentFactory = std::function<TComponent*(TComponent* owner)>;
// Registers (or re-registers) a class; parentName names its registered base ("" for none),
// so that class tests by name can follow the chain.
void RegisterComponentClass(const AnsiString& name, const AnsiString& parentName,
                            TComponentFactory factory);
bool IsComponentClassRegistered(const AnsiString& name);
// Creates a registered class; throws EClassNotFound for any other name.
std::unique_ptr<TComponent> CreateComponentByName(const AnsiString& name, TComponent* owner);
// Whether the object's class is the named class or registered as derived from it.
bool InheritsFromClassName(const TComponent* object, const AnsiString& className);

// The stream-level entry points: the whole component stream of one object.
void WriteComponent(TStream& stream, TComponent& component);
std::unique_ptr<TComponent> ReadComponent(TStream& stream);

// Reads a component and checks that it is of the expected C++ type; anything else is a
// load error naming the class found.
template <typename T>
std::unique_ptr<T> ReadComponentAs(TStream& stream) {
  std::unique_ptr<TComponent> object = ReadComponent(stream);
  T* typed = dynamic_cast<T*>(object.get());
  if (typed == nullptr)
    throw EReadError(AnsiString("Unexpected class ") + object->ClassName() + " in stream");
  object.release();
  return std::unique_ptr<T>(typed);
}
