/*
 * Turns a component into a flat byte record and back. WriteComponent puts the signature first and
 * lets the object write its names, properties and end bytes through WriteState; ReadComponent
 * checks the signature, makes an object from the class name through the registry and hands the
 * rest to ReadState. Writer and reader mirror each other byte for byte, so a change to one needs
 * the same change in the other. The registry is one process-wide map, and a class must be in it
 * before a stream naming it is read.
 */
#include "drawing/component_stream.h"

#include "drawing/shape_stamp.h"

#include <cstring>
#include <map>
#include <mutex>

namespace {

constexpr char kSignature[4] = {'T', 'P', 'F', '0'};

struct RegisteredClass {
  AnsiString Parent;
  TComponentFactory Factory;
};

// The map has no lock of its own: callers hold RegistryMutex while they use it or an iterator into
// it.
std::map<AnsiString, RegisteredClass>& Registry() {
  static std::map<AnsiString, RegisteredClass> registry;
  return registry;
}

std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

// ---------------------------------------------------------------- TComponent

void TComponent::Assign(TComponent*) {}

// With class name CArc, an empty Name and no properties this would give 04 "CArc" 00 00 00: the
// first zero is the empty name's length, the other two end the lists.
void TComponent::WriteState(TWriter& writer) {
  writer.WriteStr(ClassName());
  writer.WriteStr(Name);
  WriteProperties(writer);
  writer.WriteListEnd();
  writer.WriteListEnd();  // no children
}

void TComponent::ReadState(TReader& reader) {
  while (!reader.EndOfList()) {
    const AnsiString name = reader.ReadStr();
    // Must consume the value exactly: the byte after it is taken as the next name's length, or as
    // the list end when zero.
    ReadProperty(reader, name);
  }
  reader.ReadListEnd();
  // Our classes have no child components; a stream that claims some is not ours.
  if (!reader.EndOfList())
    throw EReadError(AnsiString("Unexpected child component in ") + ClassName());
  reader.ReadListEnd();
}

void TComponent::WriteProperties(TWriter&) {}

void TComponent::ReadProperty(TReader&, const AnsiString& name) {
  throw EReadError("Property " + name + " does not exist");
}

// ---------------------------------------------------------------- TWriter

void TWriter::WriteSignature() { Write(kSignature, 4); }

void TWriter::WriteStr(const AnsiString& text) {
  // The length has one byte: 256 would wrap to 0 and read back as an empty string or a list end.
  if (text.size() > 255) throw EWriteError("Name too long for a component stream: " + text);
  const auto n = static_cast<std::uint8_t>(text.size());
  Write(&n, 1);
  if (n > 0) Write(text.data(), n);
}

void TWriter::WriteListEnd() {
  const std::uint8_t zero = vaNull;
  Write(&zero, 1);
}

// The tag byte comes first, so 127 takes two bytes, 128 three and 40000 five.
void TWriter::WriteInteger(std::int32_t value) {
  if (value >= -128 && value <= 127) {
    const std::uint8_t tag = vaInt8;
    const auto v = static_cast<std::int8_t>(value);
    Write(&tag, 1);
    Write(&v, 1);
  } else if (value >= -32768 && value <= 32767) {
    const std::uint8_t tag = vaInt16;
    const auto v = static_cast<std::int16_t>(value);
    Write(&tag, 1);
    Write(&v, 2);
  } else {
    const std::uint8_t tag = vaInt32;
    Write(&tag, 1);
    Write(&value, 4);
  }
}

void TWriter::WriteIntegerProperty(const AnsiString& name, std::int32_t value) {
  WriteStr(name);
  WriteInteger(value);
}

void TWriter::WriteRootComponent(TComponent& component) {
  WriteSignature();
  component.WriteState(*this);
}

// ---------------------------------------------------------------- TReader

void TReader::ReadSignature() {
  char sig[4] = {};
  if (Stream.Read(sig, 4) != 4 || std::memcmp(sig, kSignature, 4) != 0)
    throw EReadError("Invalid stream format");
}

AnsiString TReader::ReadStr() {
  std::uint8_t n = 0;
  Read(&n, 1);
  AnsiString text(n, '\0');
  if (n > 0) Read(text.data(), n);
  return text;
}

bool TReader::EndOfList() {
  std::uint8_t b = 0;
  // Running out of data throws instead of answering true, so a truncated stream can't pass for a
  // finished list.
  if (Stream.Read(&b, 1) != 1) throw EReadError("Stream read error");
  Stream.Seek(-1, soFromCurrent);
  return b == vaNull;
}

void TReader::ReadListEnd() {
  std::uint8_t b = 0;
  Read(&b, 1);
  if (b != vaNull) throw EReadError("Invalid stream format");
}

// Goes by the tag alone, so a small number stored in a wider encoding is accepted too; narrow
// values keep their sign (Int8 FF gives -1).
std::int32_t TReader::ReadInteger() {
  std::uint8_t tag = 0;
  Read(&tag, 1);
  switch (tag) {
    case vaInt8: {
      std::int8_t v = 0;
      Read(&v, 1);
      return v;
    }
    case vaInt16: {
      std::int16_t v = 0;
      Read(&v, 2);
      return v;
    }
    case vaInt32: {
      std::int32_t v = 0;
      Read(&v, 4);
      return v;
    }
    default:
      throw EReadError("Invalid property value");
  }
}

std::unique_ptr<TComponent> TReader::ReadRootComponent() {
  ReadSignature();
  const AnsiString className = ReadStr();
  std::unique_ptr<TComponent> object = CreateComponentByName(className, nullptr);
  object->Name = ReadStr();
  // If this throws, the unique_ptr frees the half-read object.
  object->ReadState(*this);
  return object;
}

// ---------------------------------------------------------------- registry

void RegisterComponentClass(const AnsiString& name, const AnsiString& parentName,
                            TComponentFactory factory) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  Registry()[name] = RegisteredClass{parentName, std::move(factory)};
}

bool IsComponentClassRegistered(const AnsiString& name) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  return Registry().count(name) != 0;
}

std::unique_ptr<TComponent> CreateComponentByName(const AnsiString& name, TComponent* owner) {
  TComponentFactory factory;
  {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto it = Registry().find(name);
    if (it == Registry().end()) throw EClassNotFound("Class " + name + " not found");
    // Copied out so that the factory runs after the lock is released; a constructor that used the
    // registry would otherwise deadlock on the non-recursive mutex.
    factory = it->second.Factory;
  }
  // Abstract classes are registered only so that class tests can follow the chain.
  if (!factory) throw EClassNotFound("Class " + name + " cannot be created");
  std::unique_ptr<TComponent> object(factory(owner));
  if (!object) throw EClassNotFound("Class " + name + " not found");
  return object;
}

// Starts from the object's own name, then follows the parent names: a CArc asked for CLine passes
// CCircular and matches at the third step.
bool InheritsFromClassName(const TComponent* object, const AnsiString& className) {
  if (object == nullptr) return false;
  std::lock_guard<std::mutex> lock(RegistryMutex());
  AnsiString current = object->ClassName();
  // The chain is short; the guard only protects against a registration cycle.
  for (int depth = 0; depth < 64 && !current.empty(); ++depth) {
    if (current == className) return true;
    auto it = Registry().find(current);
    if (it == Registry().end()) return false;
    current = it->second.Parent;
  }
  return false;
}

void WriteComponent(TStream& stream, TComponent& component) {
  TWriter writer(stream);
  writer.WriteRootComponent(component);
}

// Leaves the stream just behind what ReadState consumed, where ReadViewItems goes on with the
// item's raw fields.
std::unique_ptr<TComponent> ReadComponent(TStream& stream) {
  TReader reader(stream);
  // The component is made here and read into alone.
  const TNewItemsOnly fresh;
  return reader.ReadRootComponent();
}
