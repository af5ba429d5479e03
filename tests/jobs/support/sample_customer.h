// The customer the tests' jobs ship to: Ada Byron in Springfield, Illinois, with an e-mail
// address and a phone number, as a checked order needs.
#pragma once

#include "jobs/job.h"

namespace works_test {

inline void GiveJobCustomer(CJob& job) {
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
}

}  // namespace works_test
