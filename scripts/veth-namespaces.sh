# Sourced by scripts/demo.sh and scripts/soak.sh: make_veth_namespaces makes the two private network
# namespaces $ns_system and $ns_host and the veth pair $veth_system / $veth_host between them, and
# waits until both ends carry traffic. Nothing of it ever exists in the machine's own namespace.
# It sets made_system and made_host to 1 as it makes each namespace (so that the caller's trap
# removes them with remove_veth_namespaces), and calls the caller's refuse function with the
# reason when a step fails.
#
#   make_veth_namespaces [tries of 50 ms for the link, default 100]
#   remove_veth_namespaces
make_veth_namespaces() {
  local tries="${1:-100}" err ns
  if ! command -v ip >/dev/null 2>&1; then refuse "the ip program (iproute2) is missing"; fi
  if ! err="$(ip netns add "$ns_system" 2>&1)"; then refuse "cannot make a network namespace: $err"; fi
  made_system=1
  if ! err="$(ip netns add "$ns_host" 2>&1)"; then refuse "cannot make a network namespace: $err"; fi
  made_host=1
  for ns in "$ns_system" "$ns_host"; do
    # Without duplicate address detection a new link-local address is usable at once (it would be
    # tentative for a second or two, and sends fail with EADDRNOTAVAIL meanwhile).
    ip netns exec "$ns" sh -c 'echo 0 > /proc/sys/net/ipv6/conf/all/accept_dad; echo 0 > /proc/sys/net/ipv6/conf/default/accept_dad' ||
      refuse "cannot set up the namespace $ns"
    ip -n "$ns" link set lo up
  done
  # Both ends are made inside their namespaces: the pair never exists in the machine's own.
  if ! err="$(ip link add "$veth_system" netns "$ns_system" type veth peer name "$veth_host" netns "$ns_host" 2>&1)"; then
    refuse "cannot make a veth pair between the namespaces: $err"
  fi
  ip -n "$ns_system" link set "$veth_system" up
  ip -n "$ns_host" link set "$veth_host" up
  # A new link carries traffic only once the kernel has taken its carrier in (its operational
  # state up, some hundreds of milliseconds later) and given it a link-local address; until then a
  # send fails (ENETUNREACH), and a plug-in that starts discovery then finds nothing for seconds.
  for _ in $(seq "$tries"); do
    veth_link_ready "$ns_system" "$veth_system" && veth_link_ready "$ns_host" "$veth_host" && return 0
    sleep 0.05
  done
  veth_link_ready "$ns_system" "$veth_system" && veth_link_ready "$ns_host" "$veth_host" ||
    refuse "the link between the namespaces did not come up"
}

# veth_link_ready NAMESPACE DEVICE: whether the device is up with a link-local address.
veth_link_ready() {
  ip -n "$1" -o link show dev "$2" | grep -q "state UP" &&
    ip -n "$1" -6 -o addr show dev "$2" scope link | grep -q "inet6 fe80::"
}

# remove_veth_namespaces: deletes the namespaces that make_veth_namespaces made. Deleting a
# namespace deletes the veth end inside it, and with it the pair.
remove_veth_namespaces() {
  [ "$made_host" = 1 ] && ip netns delete "$ns_host" 2>/dev/null || true
  [ "$made_system" = 1 ] && ip netns delete "$ns_system" 2>/dev/null || true
}
