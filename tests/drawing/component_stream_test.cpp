// Component streams and streamed parameter objects: golden bytes, the registry, and refusal
// of streams that are not ours.
#include <gtest/gtest.h>

#include "drawing/component_stream.h"
#include "drawing/machine_params.h"
#include "support/test_view.h"

namespace {

// A parameter class with its own versioned fields, as the machines write them.
class TestParams : public CMachineParams {
public:
  explicit TestParams(TComponent* owner = nullptr) : CMachineParams(owner) {}
  const char* ClassName() const override { return "TestParams"; }
  void WriteData() override {
    WriteValue<std::int32_t>(1002);
    WriteValue<double>(Depth);
    WriteString(Label);
  }
  void ReadData() override {
    const auto marker = ReadValue<std::int32_t>();
    if (marker < 1001 || marker > 1002) SetPosition(GetPosition() - 4);  // oldest layout
    Depth = ReadValue<double>();
    if (marker == 1002) Label = ReadString();
  }
  double Depth = 0.0;
  AnsiString Label;
};

// A component with one published integer property (default 0, not written).
class TestIdentComponent : public TComponent {
public:
  explicit TestIdentComponent(TComponent* owner = nullptr) : TComponent(owner) {}
  const char* ClassName() const override { return "TestIdent"; }
  void WriteProperties(TWriter& writer) override {
    if (Ident != 0) writer.WriteIntegerProperty("GroupIdent", Ident);
  }
  void ReadProperty(TReader& reader, const AnsiString& name) override {
    if (name == "GroupIdent") Ident = reader.ReadInteger();
    else TComponent::ReadProperty(reader, name);
  }
  std::int32_t Ident = 0;
};

void RegisterTestClasses() {
  RegisterMachineParamClasses();
  RegisterComponentClass("TestParams", "CMachineParams", [](TComponent* o) { return new TestParams(o); });
  RegisterComponentClass("TestIdent", "", [](TComponent* o) { return new TestIdentComponent(o); });
}

std::vector<std::uint8_t> Written(TComponent& c) {
  TMemoryStream stream;
  WriteComponent(stream, c);
  return stream.Bytes();
}

}  // namespace

TEST(ComponentStream, PlainParameterObjectIsHeaderOnly) {
  RegisterTestClasses();
  CMachineParams params;
  const auto expected = ByteBuilder().Component("CMachineParams").Bytes;
  ASSERT_EQ(Written(params), expected);
  EXPECT_EQ(expected.size(), 4u + 1u + 14u + 3u);

  TMemoryStream in(expected);
  auto read = ReadComponentAs<CMachineParams>(in);
  EXPECT_STREQ(read->ClassName(), "CMachineParams");
  EXPECT_EQ(in.GetPosition(), in.GetSize());
}

TEST(ComponentStream, RawFieldsFollowTheHeaderAndMatchTheDirectPath) {
  RegisterTestClasses();
  TestParams params;
  params.Depth = 2.5;
  params.Label = "ab";
  const auto raw = ByteBuilder().I32(1002).F64(2.5).I32(2).Text("ab").Bytes;
  ByteBuilder component;
  component.Component("TestParams").Raw(raw.data(), raw.size());
  ASSERT_EQ(Written(params), component.Bytes);

  TMemoryStream direct;
  params.SaveToStream(&direct);
  EXPECT_EQ(direct.Bytes(), raw);

  TMemoryStream in(component.Bytes);
  auto read = ReadComponentAs<TestParams>(in);
  EXPECT_EQ(read->Depth, 2.5);
  EXPECT_EQ(read->Label, "ab");
}

TEST(ComponentStream, OldLayoutWithoutMarkerGivesTheFourBytesBack) {
  RegisterTestClasses();
  const auto bytes = ByteBuilder().F64(7.25).Bytes;  // low word of 7.25 is 0: not a marker
  TMemoryStream in(bytes);
  TestParams params;
  params.LoadFromStream(&in);
  EXPECT_EQ(params.Depth, 7.25);
  EXPECT_EQ(params.Label, "");
  EXPECT_EQ(in.GetPosition(), 8);
}

TEST(ComponentStream, EmptyStringIsOnlyItsLength) {
  TestParams params;
  params.Label = "";
  TMemoryStream out;
  params.SaveToStream(&out);
  EXPECT_EQ(out.GetSize(), 4 + 8 + 4);
}

TEST(ComponentStream, IntegerPropertiesUseTheSmallestEncoding) {
  RegisterTestClasses();
  struct Case {
    std::int32_t value;
    std::vector<std::uint8_t> encoded;
  };
  const Case cases[] = {
      {5, {vaInt8, 5}},
      {-2, {vaInt8, 0xFE}},
      {1000, {vaInt16, 0xE8, 0x03}},
      {1000001, {vaInt32, 0x41, 0x42, 0x0F, 0x00}},
  };
  for (const Case& c : cases) {
    TestIdentComponent component;
    component.Ident = c.value;
    ByteBuilder expected;
    expected.Text("TPF0").Short("TestIdent").U8(0).Short("GroupIdent");
    expected.Raw(c.encoded.data(), c.encoded.size()).U8(0).U8(0);
    ASSERT_EQ(Written(component), expected.Bytes) << c.value;
    TMemoryStream in(expected.Bytes);
    auto read = ReadComponentAs<TestIdentComponent>(in);
    EXPECT_EQ(read->Ident, c.value);
  }
  TestIdentComponent zero;
  EXPECT_EQ(Written(zero), ByteBuilder().Component("TestIdent").Bytes);
}

TEST(ComponentStream, OperationParamsTravelAsTheirOwnComponent) {
  RegisterTestClasses();
  CMachineParams params;
  EXPECT_EQ(params.GetOperationParams(), params.GetOperationParams());
  TMemoryStream out;
  params.SaveOperationParams(&out);
  EXPECT_EQ(out.Bytes(), ByteBuilder().Component("CMachineOperationParams").Bytes);
  out.SetPosition(0);
  CMachineParams other;
  other.LoadOperationParams(&out);
  ASSERT_NE(other.OperationParams, nullptr);
  EXPECT_EQ(other.OperationParams->OwnerParams, &other);
}

TEST(ComponentStream, ForeignOrDamagedStreamsAreRefused) {
  RegisterTestClasses();
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"bad signature", ByteBuilder().Text("TPF1").Short("CMachineParams").U8(0).U8(0).U8(0).Bytes},
      {"unknown class", ByteBuilder().Component("CEvilClass").Bytes},
      {"abstract class", ByteBuilder().Component("TStreamWritableComponent").Bytes},
      {"unknown property", ByteBuilder().Text("TPF0").Short("CMachineParams").U8(0).Short("Colour").U8(vaInt8).U8(1).U8(0).U8(0).Bytes},
      {"bad value tag", ByteBuilder().Text("TPF0").Short("TestIdent").U8(0).Short("GroupIdent").U8(9).U8(0).U8(0).Bytes},
      {"child component", ByteBuilder().Text("TPF0").Short("CMachineParams").U8(0).U8(0).Component("CMachineParams").U8(0).Bytes},
      {"class name cut short", ByteBuilder().Text("TPF0").U8(14).Text("CMach").Bytes},
      {"missing list ends", ByteBuilder().Text("TPF0").Short("CMachineParams").U8(0).Bytes},
      {"raw fields cut short", ByteBuilder().Component("TestParams").I32(1002).U8(1).Bytes},
      {"string longer than the stream", ByteBuilder().Component("TestParams").I32(1002).F64(1).I32(1000).Text("x").Bytes},
      {"negative string length", ByteBuilder().Component("TestParams").I32(1002).F64(1).I32(-5).Bytes},
  };
  for (const Case& c : cases) {
    TMemoryStream in(c.bytes);
    EXPECT_THROW(ReadComponent(in), EReadError) << c.what;
  }
  TMemoryStream unknown(ByteBuilder().Component("CEvilClass").Bytes);
  try {
    ReadComponent(unknown);
    FAIL();
  } catch (const EClassNotFound& e) {
    EXPECT_EQ(e.Message(), "Class CEvilClass not found");
  }
}

TEST(ComponentStream, ClassTestsFollowTheRegisteredChain) {
  RegisterTestClasses();
  TestParams params;
  EXPECT_TRUE(InheritsFromClassName(&params, "TestParams"));
  EXPECT_TRUE(InheritsFromClassName(&params, "CMachineParams"));
  EXPECT_TRUE(InheritsFromClassName(&params, "TStreamWritableComponent"));
  EXPECT_FALSE(InheritsFromClassName(&params, "CTapParams"));
  EXPECT_FALSE(InheritsFromClassName(nullptr, "CMachineParams"));
}
