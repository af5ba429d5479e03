// dynamic_cast for drawing items and their settings in inner loops, remembered per dynamic type.
//
// A cast of an item answers the same for every item of one dynamic type, but each one walks the
// class hierarchy and compares type names as strings on the way: in the loops that intersect,
// chain and approximate thousands of lines it costs more than the geometry. The answer is kept
// for the last few types seen on the calling thread, so that a cast is a lookup among them.
#pragma once

#include <cstddef>
#include <typeinfo>

#include "drawing/drawing_prim.h"

// dynamic_cast<T*>(p), null for a null p, for any polymorphic base B (drawing items, their
// machine settings): the answer is kept per (T, B) for the last few dynamic types seen.
template <class T, class B>
T* RememberedCast(B* p) {
  if (p == nullptr) return nullptr;
  struct TSeen {
    const std::type_info* Type;
    bool Is;
  };
  constexpr std::size_t kKept = 8;
  thread_local TSeen seen[kKept] = {};
  thread_local std::size_t next = 0;
  const std::type_info* type = &typeid(*p);
  for (const TSeen& s : seen)
    if (s.Type == type) return s.Is ? static_cast<T*>(p) : nullptr;
  T* cast = dynamic_cast<T*>(p);
  seen[next] = TSeen{type, cast != nullptr};
  next = (next + 1) % kKept;
  return cast;
}

// dynamic_cast<T*>(item), null for a null item.
template <class T>
T* ItemCast(CDrawingPrim* item) {
  return RememberedCast<T>(item);
}
