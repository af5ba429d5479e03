/*
 * Keeps the installed geometry in one atomic pointer; nothing here ever deletes it.
 */
#include "forming/bend_geometry.h"

#include <atomic>

namespace {

std::atomic<IBendGeometry*> installed{nullptr};

}  // namespace

IBendGeometry* GetBendGeometry() { return installed.load(); }

IBendGeometry* SetBendGeometry(IBendGeometry* geometry) { return installed.exchange(geometry); }
