// orvacommon::IAccessPolicyProvider: the yes/no question a gateway asks before it lets an operation
// through. Every gateway is one (its second base, after the reference count); a gateway built with a
// provider passes the question on to it unchanged, every other one answers yes. Nothing in the
// plug-in builds a gateway with a provider, so in practice the answer is always yes.
//
// Lives on the thread of the gateway that asks (the message thread); takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_GATEWAYS_IACCESSPOLICYPROVIDER_H
#define ORVACOMMON_CONTROLPOINTS_GATEWAYS_IACCESSPOLICYPROVIDER_H

namespace orvacommon {

class IAccessPolicyProvider {
 public:
  IAccessPolicyProvider() = default;
  virtual ~IAccessPolicyProvider() = default;

  /** Whether the operation is allowed. operation names it in free text (may be null); it is passed
   *  on unchanged, never interpreted by the gateways themselves. Yes by default. */
  virtual bool IsAccessAllowed(const char* operation) const {
    (void)operation;
    return true;
  }

 protected:
  IAccessPolicyProvider(const IAccessPolicyProvider&) = default;
  IAccessPolicyProvider& operator=(const IAccessPolicyProvider&) = default;
};

}  // namespace orvacommon

#endif
