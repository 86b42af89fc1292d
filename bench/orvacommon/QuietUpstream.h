// A connected upstream for the hub's benchmarks: it takes every request, answers success and does
// nothing, so that a benchmark measures the hub alone. Lives on the benchmark's thread.
#ifndef BENCH_ORVACOMMON_QUIETUPSTREAM_H
#define BENCH_ORVACOMMON_QUIETUPSTREAM_H

#include "controlpoints/gateways/ProxyControlPointValueUpdateGateway.h"

namespace benchsupport {

class QuietUpstream : public orvacommon::ProxyControlPointValueUpdateGateway {
 public:
  QuietUpstream()
      : orvacommon::ProxyControlPointValueUpdateGateway(orvacommon::ControlPointValueUpdateGatewayRef(), zorbel::kOK) {}
  bool IsConnected() const override { return true; }
};

}  // namespace benchsupport

#endif
