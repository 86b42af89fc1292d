// Fuzzes the texts that name an address or an endpoint ("fe80::1@4", "[::1]:9999", "10.0.0.1:80"),
// as a user types them or a saved state holds them. Whatever the text, it must be read or refused
// with "Bad Argument", never crash or read past its end. Checked besides: a refused address leaves
// the address it was read into as it was; and what is read prints as a text that reads back as the
// same address or endpoint, so that no text is taken as something its printed form does not say.
//
// Input: byte 0 is the default port; the rest is the text, up to its first NUL.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/IPAddress.h"

using namespace zorbel;

namespace {

void Check(bool condition) {
  if (!condition) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint16 defaultPort = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const String text(bytes.c_str());

  const IPAddress before(0x1234, 0x5678, 9);
  IPAddress address = before;
  const status_t read = address.SetFromString(text);
  if (read.IsError()) {
    Check(read == kBadArgument);
    Check(address == before);
  } else {
    IPAddress back(0x1234, 0x5678, 9);
    Check(back.SetFromString(FormatIPAddress(address, false)).IsOK());
    Check(back == address);
  }

  IPAddressAndPort endpoint;
  const status_t readEndpoint = endpoint.SetFromString(text, defaultPort, false);
  if (readEndpoint.IsError()) {
    Check(readEndpoint == kBadArgument);
  } else {
    IPAddressAndPort back;
    Check(back.SetFromString(endpoint.ToString(true, false), 0, false).IsOK());
    Check(back == endpoint);
  }
  return 0;
}
