/*
 * Checks the streams and the two string encodings written on them: a four-byte length or a
 * one-byte length, followed by the characters. The tests write, set the position back and read,
 * because a stream has one position for both directions. They compare exact bytes as well as
 * results, and they feed in lengths that do not fit the remaining data, which must end in an
 * exception.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <unistd.h>

#include "foundation/streams.h"

namespace {

std::vector<std::uint8_t> Bytes(TMemoryStream& s) { return s.Bytes(); }

// The first write reserves 128 bytes. After that the buffer grows by a third, rounded down, until
// the data fits: 128 + 42 = 170 is still below 200, and 170 + 56 = 226 is enough.
TEST(TinyMemoryStream, ReserveSequence) {
  CTinyMemoryStream s;
  EXPECT_EQ(s.Capacity, 0);
  char buf[256] = {};
  s.Write(buf, 10);
  EXPECT_EQ(s.Capacity, 128);
  // Going back to the start makes the second write cover the first, so the size ends at 200 and
  // not 210.
  s.Seek(0, soFromBeginning);
  s.Write(buf, 200);
  EXPECT_EQ(s.Capacity, 226);  // 128 -> 170 -> 226
  EXPECT_EQ(s.Size, 200);
}

TEST(TinyMemoryStream, SeekFromEndCountsBackAndPastEndGrowsOnlyTheBuffer) {
  CTinyMemoryStream s;
  char buf[20] = {};
  s.Write(buf, 20);
  EXPECT_EQ(s.Seek(0, soFromEnd), 20);
  // The offset from the end counts backwards, so 4 gives 20 - 4 = 16. A positive offset from the
  // end does not go past it.
  EXPECT_EQ(s.Seek(4, soFromEnd), 16);
  EXPECT_EQ(s.Seek(500, soFromBeginning), 500);
  EXPECT_EQ(s.Size, 20);
  EXPECT_GE(s.Capacity, 500);
  EXPECT_EQ(s.Seek(0, 7), 500);  // unknown origin keeps the position
  s.Seek(18, soFromBeginning);
  // Two bytes are left between position 18 and size 20, and a short read returns that number
  // without an error.
  EXPECT_EQ(s.Read(buf, 10), 2);
}

TEST(StringEncodings, LongStringBytes) {
  TMemoryStream s;
  WriteStringToStream("", s);
  EXPECT_EQ(Bytes(s), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  TMemoryStream t;
  WriteStringToStream("abc", t);
  // The length comes first, lowest byte first.
  EXPECT_EQ(Bytes(t), (std::vector<std::uint8_t>{3, 0, 0, 0, 'a', 'b', 'c'}));
  t.SetPosition(0);
  EXPECT_EQ(ReadStringFromStream(t), "abc");
}

TEST(StringEncodings, ShortStringBytesAndLimit) {
  TMemoryStream s;
  WriteShortStringToStream("Hi", s);
  EXPECT_EQ(Bytes(s), (std::vector<std::uint8_t>{2, 'H', 'i'}));
  s.SetPosition(0);
  EXPECT_EQ(ReadShortStringFromStream(s), "Hi");
  // 255 is the most that a one-byte length can say, so 256 characters are refused.
  EXPECT_THROW(WriteShortStringToStream(std::string(256, 'x'), s), EWriteError);
}

TEST(StringEncodings, BadLengthsAreClearErrors) {
  struct Case { std::vector<std::uint8_t> bytes; };
  const Case cases[] = {
      {{0xFF, 0xFF, 0xFF, 0xFF}},                // -1
      {{0x05, 0x00, 0x00, 0x00, 'a', 'b'}},      // longer than what is left
      {{0xFF, 0xFF, 0xFF, 0x7F}},                // 2 GiB
      {{0x01, 0x00}},                            // the length itself is cut short
  };
  // A length is checked before it is used: negative, too long and cut short all give the same
  // exception.
  for (const auto& c : cases) {
    TMemoryStream s(c.bytes);
    EXPECT_THROW(ReadStringFromStream(s), EReadError);
  }
  TMemoryStream shortCut(std::vector<std::uint8_t>{5, 'a'});
  EXPECT_THROW(ReadShortStringFromStream(shortCut), EReadError);
}

TEST(MemoryStream, ReadValueAtEndThrows) {
  TMemoryStream s;
  s.WriteValue<std::int32_t>(7);
  s.SetPosition(0);
  EXPECT_EQ(s.ReadValue<std::int32_t>(), 7);
  EXPECT_THROW(s.ReadValue<std::int32_t>(), EReadError);
}

TEST(TinyMemoryStream, OutOfRangeSeeksAndSizes) {
  CTinyMemoryStream s;
  char buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  s.Write(buf, 8);
  // An offset of 2^40 does not fit a 32-bit position. The seek throws and leaves the position at
  // 8.
  EXPECT_THROW(s.Seek(std::int64_t{1} << 40, soFromBeginning), EStreamError);
  EXPECT_EQ(s.Position, 8);
  // 8 - 100 would be negative, so the position stops at 0.
  EXPECT_EQ(s.Seek(-100, soFromCurrent), 0);
  // A count near the 32-bit limit reads only what there is.
  EXPECT_EQ(s.Read(buf, INT32_MAX), 8);
  // Shrinking pulls the position back from 8 to the new end.
  s.SetSize(3);
  EXPECT_EQ(s.Size, 3);
  EXPECT_EQ(s.Position, 3);
  // Growing again fills with zeros; the old bytes 4, 5 and 6 do not come back.
  s.SetSize(6);
  s.SetPosition(0);
  char back[6];
  ASSERT_EQ(s.Read(back, 6), 6);
  EXPECT_EQ(std::vector<char>(back, back + 6), (std::vector<char>{1, 2, 3, 0, 0, 0}));
}

TEST(StringEncodings, RoundTripThroughTinyStreamKeepsEveryByte) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  CTinyMemoryStream s;
  WriteStringToStream(all, s);
  WriteShortStringToStream(all.substr(0, 255), s);
  WriteStringToStream("", s);
  EXPECT_EQ(s.Size, 4 + 256 + 1 + 255 + 4);
  EXPECT_EQ(s.Data[0], 0x00);
  EXPECT_EQ(s.Data[1], 0x01);  // 256 = 00 01 00 00
  // Offset 260 is 4 length bytes plus 256 characters, where the short string's own length byte
  // begins.
  EXPECT_EQ(s.Data[260], 255);
  s.SetPosition(0);
  EXPECT_EQ(ReadStringFromStream(s), all);
  EXPECT_EQ(ReadShortStringFromStream(s), all.substr(0, 255));
  EXPECT_EQ(ReadStringFromStream(s), "");
  EXPECT_THROW(ReadStringFromStream(s), EReadError);  // nothing left
}

TEST(StringEncodings, BadLengthInAFileIsAClearError) {
  char dir[] = "/tmp/tess-streams-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/bad.bin";
  {
    // The inner block closes the file, so the bytes are written out before it is opened again for
    // reading.
    TFileStream f(path, fmCreate);
    const std::uint8_t bytes[] = {0x10, 0x00, 0x00, 0x00, 'a', 'b'};  // says 16, holds 2
    f.WriteBuffer(bytes, sizeof bytes);
  }
  {
    TFileStream f(path, fmOpenRead);
    EXPECT_THROW(ReadStringFromStream(f), EReadError);
  }
  std::remove(path.c_str());
  ::rmdir(dir);
}

TEST(FileStream, BytesThatCannotReachTheDiskFailTheFlush) {
  // Writing to /dev/full fails as on a disk without space. The sixteen bytes still fit the buffer,
  // so the error comes with the flush.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  TFileStream full("/dev/full", fmOpenWrite);
  const char bytes[16] = {};
  full.WriteBuffer(bytes, sizeof bytes);  // buffered by the library
  EXPECT_THROW(full.Flush(), EWriteError);
}

}  // namespace
