/*
 * Exercises the pointer lists and the vector helpers through their public calls. Most list tests
 * store addresses from one static array and compare the pointers, so the ints behind them do not
 * matter; the sort tests use local arrays because the comparison reads the values. Ownership shows
 * through objects that write their id to a log when destroyed, and failures through a helper that
 * turns a thrown string into a std::string.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/lists.h"

namespace {

// The destructor writes through the pointer, so the log has to outlive every Tracked that refers
// to it.
struct Tracked {
  explicit Tracked(std::vector<int>* log, int id) : log(log), id(id) {}
  ~Tracked() { log->push_back(id); }
  std::vector<int>* log;
  int id;
};

// Catches only const char*; an exception of another type passes through and fails the test.
// Returning std::string makes EXPECT_EQ compare the characters and not the addresses.
std::string Thrown(auto&& f) {
  try {
    f();
  } catch (const char* s) {
    return s;
  }
  return "";
}

int dummy[100];

TEST(TVoidList, GrowthRuleFromInlineBuffer) {
  TVoidList l;
  EXPECT_EQ(l.GetCapacity(), 8);
  EXPECT_TRUE(l.UsesInlineBuffer());
  std::vector<int> caps;
  for (int i = 0; i < 500; ++i) {
    l.Add(&dummy[i % 100]);
    // Records a capacity only when it changes. From 32 on, each expected value is twice the one
    // before plus 32, as in 2 * 32 + 32 = 96; 500 items no longer fit in 480, so the last step is
    // 992.
    if (caps.empty() || caps.back() != l.GetCapacity()) caps.push_back(l.GetCapacity());
  }
  EXPECT_EQ(caps, (std::vector<int>{8, 32, 96, 224, 480, 992}));
  EXPECT_EQ(l.GetCount(), 500);
}

TEST(TVoidList, InsertGrowsWhenItFillsTheArray) {
  TVoidList l;
  for (int i = 0; i < 7; ++i) l.Add(&dummy[i]);
  EXPECT_EQ(l.GetCapacity(), 8);
  // The eighth item fits exactly, yet the capacity goes to 32: growth happens when the array
  // becomes full, not when the next item lacks room.
  l.Insert(3, &dummy[50]);
  EXPECT_EQ(l.GetCapacity(), 32);
  EXPECT_EQ(l.Get(3), &dummy[50]);
  EXPECT_EQ(l.Get(4), &dummy[3]);
  EXPECT_EQ(Thrown([&] { l.Insert(9, &dummy[0]); }), kListIndexOverflow);
}

TEST(TVoidList, SetCountCapacities) {
  struct Case { int n; int capacity; bool inlineBuffer; };
  // Unlike Add, SetCount(8) stays in the inline buffer. Beyond it the capacity is the next
  // multiple of 32 above the count: 9 and 31 give 32, while 32 gives 64.
  for (Case c : {Case{8, 8, true}, Case{9, 32, false}, Case{32, 64, false}, Case{31, 32, false}}) {
    TVoidList l;
    l.SetCount(c.n);
    EXPECT_EQ(l.GetCapacity(), c.capacity) << c.n;
    EXPECT_EQ(l.UsesInlineBuffer(), c.inlineBuffer) << c.n;
    EXPECT_EQ(l.GetCount(), c.n);
    for (int i = 0; i < c.n; ++i) EXPECT_EQ(l.Get(i), nullptr);
  }
}

TEST(TVoidList, FailuresThrowPlainStringsAndLeaveTheListAlone) {
  TVoidList l;
  for (int i = 0; i < 5; ++i) l.Add(&dummy[i]);
  EXPECT_EQ(Thrown([&] { l.SetCount(-1); }), kListNegativeCount);
  EXPECT_EQ(l.GetCount(), 5);
  EXPECT_EQ(Thrown([&] { l.Delete(5); }), kListIndexOverflow);
  EXPECT_EQ(Thrown([&] { l.Get(-1); }), kListIndexOverflow);
  EXPECT_EQ(l.GetCount(), 5);
  l.SetCount(0);
  EXPECT_EQ(l.GetCount(), 0);
}

TEST(TVoidList, IndexOfSearchesFromTheEndAndDuplicatesAreRemoved) {
  TListT<int> l;
  int* a = &dummy[0]; int* b = &dummy[1]; int* c = &dummy[2];
  for (int* p : {a, b, c, b, c, a}) l.Add(p);
  EXPECT_EQ(l.IndexOf(a), 5);
  TListT<int> d;
  for (int* p : {a, b, a, c, b}) d.Add(p);
  // The first occurrence of each pointer stays, so a, b, a, c, b becomes a, b, c.
  d.RemoveDuplicates();
  ASSERT_EQ(d.GetCount(), 3);
  EXPECT_EQ(d[0], a); EXPECT_EQ(d[1], b); EXPECT_EQ(d[2], c);
  TListT<int> unique(false, false);
  unique.Add(a); unique.Add(a);
  EXPECT_EQ(unique.GetCount(), 1);
}

TEST(TListT, OwnershipDeletesLastFirst) {
  std::vector<int> log;
  {
    TListT<Tracked> owning(true);
    for (int i = 0; i < 3; ++i) owning.Add(new Tracked(&log, i));
    // A null item in an owning list must add nothing to the log and must not disturb the deletion
    // of the others.
    owning.Add(nullptr);
  }
  EXPECT_EQ(log, (std::vector<int>{2, 1, 0}));
  log.clear();
  // Lives on the stack, so a list that deleted it would destroy it twice. Its own entry, 7,
  // reaches the log only when the test ends, after the checks.
  Tracked keep(&log, 7);
  {
    TListT<Tracked> referring(false);
    referring.Add(&keep);
  }
  EXPECT_TRUE(log.empty());
  TDGListT<Tracked> notOwning(false);
  notOwning.Add(&keep);
  notOwning.Clear();
  EXPECT_EQ(notOwning.GetCount(), 0);
  EXPECT_TRUE(log.empty());
  TListT<Tracked> freed(false);
  freed.Add(new Tracked(&log, 1));
  freed.Add(new Tracked(&log, 2));
  // FreeAll deletes the objects even though the list was created as not owning them, again from
  // last to first.
  freed.FreeAll();
  EXPECT_EQ(log, (std::vector<int>{2, 1}));
}

int CompareInts(int* a, int* b) { return *a - *b; }

TEST(TListT, QuickSortTerminatesOnEqualsAndSorts) {
  int v[] = {5, 5, 5};
  TListT<int> l;
  for (int& x : v) l.Add(&x);
  l.Sort(CompareInts);
  EXPECT_EQ(l.GetCount(), 3);
  int w[] = {9, 3, 7, 1, 8, 2, 2, 6};
  TListT<int> m;
  for (int& x : w) m.Add(&x);
  m.Sort(CompareInts);
  for (int i = 1; i < m.GetCount(); ++i) EXPECT_LE(*m[i - 1], *m[i]);
  int two[] = {2, 1};
  TListT<int> t;
  t.Add(&two[0]); t.Add(&two[1]);
  t.Sort(CompareInts);
  EXPECT_EQ(*t[0], 1);
}

TEST(VectorHelpers, DoublesAndIntegers) {
  // Values match within a tolerance: 1.0000000005 is off by 5e-10 and is found before the exact
  // 1.0 at index 2, while a difference of 2e-9 in the next line is too large.
  EXPECT_EQ(IndexOfDouble(1.0, {0.5, 1.0000000005, 1.0}), 1);
  EXPECT_EQ(IndexOfDouble(1.0, {1.000000002, 0.999999998}), -1);
  std::vector<double> d{3, 1, 2};
  SortDoubles(d, true);
  EXPECT_EQ(d, (std::vector<double>{1, 2, 3}));
  SortDoubles(d, false);
  EXPECT_EQ(d, (std::vector<double>{3, 2, 1}));
  std::vector<std::int32_t> i{3, -1, 2};
  SortIntegers(i, true);
  EXPECT_EQ(i, (std::vector<std::int32_t>{-1, 2, 3}));
  EXPECT_TRUE(ContainsInteger(i, 2));
  EXPECT_FALSE(ContainsInteger(i, 5));
}

TEST(TVoidList, AppendToAnotherListAndToItself) {
  TVoidList a, b;
  for (int i = 0; i < 6; ++i) a.Add(&dummy[i]);
  b.Add(&dummy[50]);
  a.AppendTo(b);
  ASSERT_EQ(b.GetCount(), 7);
  EXPECT_EQ(b.Get(0), &dummy[50]);
  EXPECT_EQ(b.Get(6), &dummy[5]);
  // Appending a list to itself doubles it (and must not read past its old items).
  a.AppendTo(a);
  ASSERT_EQ(a.GetCount(), 12);
  // Twelve items exceed the inline capacity of 8, so the storage moves during the append. Index 6
  // must hold item 0 again, as 6 % 6 = 0.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(a.Get(i), &dummy[i % 6]) << i;
  TVoidList empty;
  empty.AppendTo(empty);
  EXPECT_EQ(empty.GetCount(), 0);
}

TEST(TVoidList, CountsBeyondTheAddressableRangeAreRefused) {
  TVoidList l;
  l.Add(&dummy[0]);
  EXPECT_EQ(Thrown([&] { l.SetCount(INT32_MAX); }), kListIndexOverflow);
  EXPECT_EQ(l.GetCount(), 1);
  EXPECT_EQ(l.Get(0), &dummy[0]);
}

TEST(TVoidList, ShrinkingKeepsTheObjectsAlive) {
  std::vector<int> log;
  std::vector<Tracked*> made;
  {
    TListT<Tracked> l(false);
    for (int i = 0; i < 5; ++i) {
      made.push_back(new Tracked(&log, i));
      l.Add(made.back());
    }
    // Only the pointers are dropped; the copies in made are what lets the test delete the objects
    // at the end.
    l.SetCount(0);
    EXPECT_EQ(l.GetCount(), 0);
  }
  EXPECT_TRUE(log.empty());
  for (Tracked* t : made) delete t;
}

}  // namespace

namespace {

TEST(TVoidList, ReverseSwapsAroundTheMiddle) {
  // Covers no swap (0 and 1), a single swap, an odd length whose middle item stays put, and a list
  // too long for the inline buffer.
  for (int n : {0, 1, 2, 5, 40}) {
    TListT<int> l;
    for (int i = 0; i < n; ++i) l.Add(&dummy[i]);
    l.Reverse();
    ASSERT_EQ(l.GetCount(), n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(l[i], &dummy[n - 1 - i]) << n << " " << i;
  }
}

}  // namespace
