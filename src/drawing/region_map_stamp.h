// A stamp of a view's machine lists and region maps, for whoever keeps something made from them
// across queries: it changes whenever a list or a map of the view is dropped or built again (a
// structural change, or a map found stale against the geometry it was built from), and no two
// views, nor a view and one made later at the same address, ever share a value.
//
// A query of the view brings its lists and maps up to date first; the stamp read after the
// queries a keeper depends on, under the view's map lock, says whether what it made still holds.
#pragma once

#include <cstdint>

class CMachineDrawingContainer;

std::uint64_t RegionMapsStamp(const CMachineDrawingContainer& view);
