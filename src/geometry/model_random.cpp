#include "geometry/model_random.h"

namespace {

// The thread's own generator, for draws outside every build.
thread_local CModelRandom threadRandom;
// The generator of the innermost build running on this thread, or the thread's own.
thread_local CModelRandom* currentRandom = nullptr;

CModelRandom& Current() { return currentRandom != nullptr ? *currentRandom : threadRandom; }

}  // namespace

TModelRandomScope::TModelRandomScope(std::uint32_t seed) : own_(seed), outer_(currentRandom) { currentRandom = &own_; }

TModelRandomScope::~TModelRandomScope() { currentRandom = outer_; }

std::uint32_t NextSolidRandom() { return Current().Next(); }

bool InModelRandomScope() { return currentRandom != nullptr; }

std::uint32_t SolidRandomState() { return Current().State(); }

void SetSolidRandomState(std::uint32_t state) { Current().SetState(state); }

float SolidJitterAmount() { return 0.08888f + static_cast<float>(NextSolidRandom() % 1000) / 30000.0f; }
