/*
 * Judges the network namespace by its default route first and its links second. It stops at the
 * first finding, so retReason names one cause even where several apply, and on success retReason
 * is left as it was.
 */
#include "NetworkSafetyCheck.h"

namespace zonegramsim {

using zorbel::status_t;
using zorbel::String;

const status_t kNotInPrivateNamespace("not inside a private network namespace");

namespace {

constexpr char kVethKind[] = "veth";
// Starts with a space because it is appended directly to a finished sentence.
constexpr char kAdvice[] =
    " Multicast and non-loopback addresses are used only inside a private network namespace (no "
    "default route, no link but loopback and veth), for example under `unshare -n` or `ip netns exec`.";

}  // namespace

status_t CheckPrivateNetworkNamespace(IHostNetworkFacts& facts, String& retReason) {
  bool hasDefaultRoute = false;
  const status_t routes = facts.HasDefaultRoute(hasDefaultRoute);
  // Tested before the flag, which is still false after a failed read and would pass for "no
  // default route".
  if (routes.IsError()) {
    retReason = String("The routes of this network namespace cannot be read (") + routes.GetText() + ")." + kAdvice;
    return kNotInPrivateNamespace;
  }
  if (hasDefaultRoute) {
    retReason = String("This network namespace has a default route.") + kAdvice;
    return kNotInPrivateNamespace;
  }
  zorbel::Queue<HostLink> links;
  const status_t listed = facts.ListLinks(links);
  if (listed.IsError()) {
    retReason = String("The links of this network namespace cannot be listed (") + listed.GetText() + ")." + kAdvice;
    return kNotInPrivateNamespace;
  }
  for (zorbel::uint32 i = 0; i < links.GetNumItems(); i++) {
    const HostLink& link = links[i];
    // Loopback is recognised by its flag, veth by its exact kind. A link eth0 of empty kind is
    // refused and reported as "eth0 (a device)".
    if (link.isLoopback || (link.kind == kVethKind)) continue;
    retReason = String("This network namespace has the link ") + link.name + " (" +
                (link.kind.HasChars() ? link.kind : String("a device")) + "), which is neither loopback nor veth." +
                kAdvice;
    return kNotInPrivateNamespace;
  }
  return zorbel::kOK;
}

}  // namespace zonegramsim
