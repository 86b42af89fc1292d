// orvacommon::INetworkDataGenerator: how the connection lets a gateway stack send data that it
// holds back. The value stack coalesces control point writes instead of sending each one; when it
// starts holding writes it asks its transmitter for a data-generation callback, and at that
// dispatch the connection asks HasDataToSend and, on yes, calls GenerateData, before it delivers
// what the session received in the same dispatch.
//
// Called on the message thread only.
#ifndef ORVACOMMON_CONTROLPOINTS_GATEWAYS_INETWORKDATAGENERATOR_H
#define ORVACOMMON_CONTROLPOINTS_GATEWAYS_INETWORKDATAGENERATOR_H

namespace orvacommon {

class INetworkDataGenerator {
 public:
  INetworkDataGenerator() = default;
  virtual ~INetworkDataGenerator() = default;

  /** Whether anything is held back. */
  virtual bool HasDataToSend() const = 0;
  /** Sends what is held back, when the transmitter is ready for it. */
  virtual void GenerateData() = 0;

 protected:
  INetworkDataGenerator(const INetworkDataGenerator&) = default;
  INetworkDataGenerator& operator=(const INetworkDataGenerator&) = default;
};

}  // namespace orvacommon

#endif
