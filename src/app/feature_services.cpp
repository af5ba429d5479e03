/*
 * Keeps one process-wide set of service slots; the setter swaps the whole set, the getter reads
 * it.
 */
#include "app/feature_services.h"

#include <utility>

namespace {
TFeatureServices& Installed() {
  static TFeatureServices services;
  return services;
}
}  // namespace

TFeatureServices SetFeatureServices(TFeatureServices services) {
  std::swap(Installed(), services);
  return services;
}

const TFeatureServices& FeatureServices() { return Installed(); }
