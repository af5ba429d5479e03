#include "drawing/bend_tap_services.h"

#include <atomic>

namespace {

std::atomic<IBendTapServices*> installed{nullptr};

}  // namespace

IBendTapServices* GetBendTapServices() { return installed.load(); }

IBendTapServices* SetBendTapServices(IBendTapServices* services) { return installed.exchange(services); }
