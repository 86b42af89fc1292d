/*
 * Passes the host's network facts to the simulator's namespace check and, on refusal only, fills
 * reason.
 */
#include "NetworkSafety.h"

#include "NetworkSafetyCheck.h"

namespace aaxhost {

bool CheckPrivateNetwork(std::string& reason) {
  zorbel::String why;
  if (zonegramsim::CheckPrivateNetworkNamespace(zonegramsim::GetSystemHostNetworkFacts(), why).IsOK()) return true;
  reason = why.GetChars();
  return false;
}

}  // namespace aaxhost
