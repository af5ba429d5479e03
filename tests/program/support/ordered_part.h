// The job of a design ready for the checks that come before its lines: a customer in
// Springfield, Illinois, and the part in a material of the sample price file.
#pragma once

#include "jobs/job.h"
#include "jobs/part.h"

namespace program_test {

inline void GiveJobCustomerAndMaterial(CJob& job, double thickness, std::int32_t material = 3) {
  TShippingAddress address = job.GetShippingAddress();
  address.FirstName = "Ada";
  address.LastName = "Byron";
  address.Email = "ada@example.org";
  address.Phone = "555 0100";
  address.Address1 = "1 Main St";
  address.City = "Springfield";
  address.State = "IL";
  address.Country = "U.S.A.";
  address.ZipCode = "62701";
  job.SetShippingAddress(address);
  CPart& part = *job.GetPart();
  part.FRawMaterialCode = material;
  part.SetThickness(thickness);
  part.SetMachineMaterialCode(material);
}

}  // namespace program_test
