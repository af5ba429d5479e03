// The job of a design ready for the checks that come before its lines: a customer in
// Springfield, Illinois, and the part in a material of the sample price file.
#pragma once

#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/support/sample_customer.h"

namespace program_test {

inline void GiveJobCustomerAndMaterial(CJob& job, double thickness, std::int32_t material = 3) {
  works_test::GiveJobCustomer(job);
  CPart& part = *job.GetPart();
  part.FRawMaterialCode = material;
  part.SetThickness(thickness);
  part.SetMachineMaterialCode(material);
}

}  // namespace program_test
