// What the job model asks of the mill's region questions through its hooks
// (jobs/machine_facts.h): the part's outline in a view, for the analysis of turned and milled
// parts, and the regions below a height, for the job expert's holes that stand too close.
// Installed at start-up; tests install them where they need the real answers.
#pragma once

// Fills SetPartOuterRegionFinder with FindPartOuterRegion and SetRegionsBelowHeightCollector with
// CollectRegionsBelowHeight (not inclusive; CollectRegionsBelowHeightAmong with candidates).
void InstallMillRegionHooks();
// Empties both hooks again.
void RemoveMillRegionHooks();
