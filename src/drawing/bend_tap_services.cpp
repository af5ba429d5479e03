/*
 * Holds two process-wide pointers, swapped atomically so that the installer gets back exactly the
 * one it replaced; nothing here deletes them, so an installed object must outlive its use.
 */
#include "drawing/bend_tap_services.h"

#include <atomic>

namespace {

std::atomic<IBendTapServices*> installed{nullptr};
std::atomic<ITapCircleQuery*> installedTapQuery{nullptr};

}  // namespace

IBendTapServices* GetBendTapServices() { return installed.load(); }

IBendTapServices* SetBendTapServices(IBendTapServices* services) { return installed.exchange(services); }

ITapCircleQuery* GetTapCircleQuery() { return installedTapQuery.load(); }

ITapCircleQuery* SetTapCircleQuery(ITapCircleQuery* query) { return installedTapQuery.exchange(query); }
