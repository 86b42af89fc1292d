// What tests and benchmarks of hostile peers send with: a compressed frame that inflates to 1 GiB
// (the deflate bomb), large frames that the gateway takes (many nested Messages, 16 MiB of small
// fields, many tiny items), a TCP connection that hardly reads (so that answers pile up on the
// other side), a writer of all bytes to a non-blocking socket, and a scope with a process budget
// of its own for the gateways. Usable on any thread.
#ifndef TESTS_SUPPORT_HOSTILEPEER_H
#define TESTS_SUPPORT_HOSTILEPEER_H

#include <netinet/in.h>
#include <sys/socket.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <vector>

#include "iogateway/GatewayMemoryBudget.h"
#include "iogateway/MessageIOGateway.h"
#include "net/SocketFunctions.h"
#include "support/ByteOrder.h"
#include "system/TimeUtilityFunctions.h"

namespace testsupport {

/** A compressed frame ('Enc9', a 'zlib' block stating statedLength) of a deflate stream that
 *  inflates to inflatedMiB MiB of zeros (1 GiB by default: about a megabyte; a kilobyte per MiB).
 *  Made from one 1 MiB block of the stream repeated, which a full flush makes the same every time,
 *  so that it costs milliseconds to build. Empty where zlib refuses. */
inline std::vector<zorbel::uint8> DeflateBombFrame(zorbel::uint32 statedLength, zorbel::uint32 inflatedMiB = 1024) {
  std::vector<zorbel::uint8> frame(16, 0);
  z_stream z = {};
  if (deflateInit(&z, 9) != Z_OK) return {};
  const std::vector<zorbel::uint8> zeros(1 << 20, 0);
  std::vector<zorbel::uint8> first, repeated;
  for (std::vector<zorbel::uint8>* out : {&first, &repeated}) {
    std::vector<zorbel::uint8> room(deflateBound(&z, uLong(zeros.size())) + 64);
    z.next_in = const_cast<Bytef*>(zeros.data());
    z.avail_in = uInt(zeros.size());
    z.next_out = room.data();
    z.avail_out = uInt(room.size());
    if (deflate(&z, Z_FULL_FLUSH) != Z_OK) {
      (void)deflateEnd(&z);
      return {};
    }
    room.resize(room.size() - z.avail_out);
    *out = room;
  }
  (void)deflateEnd(&z);
  frame.insert(frame.end(), first.begin(), first.end());
  for (zorbel::uint32 i = 1; i < inflatedMiB; i++) frame.insert(frame.end(), repeated.begin(), repeated.end());
  zorbel::WriteLittleEndian32(frame.data(), zorbel::uint32(frame.size() - 8));
  zorbel::WriteLittleEndian32(frame.data() + 4, zorbel::kMessageEncodingLevel9);
  zorbel::WriteLittleEndian32(frame.data() + 8, 0x7A6C6962);  // 'zlib'
  zorbel::WriteLittleEndian32(frame.data() + 12, statedLength);
  return frame;
}

// ---- Large frames that the gateway takes (under its bounds), read over several turns ----------

/** The frame of a plain body ('Enc0'). */
inline std::vector<zorbel::uint8> PlainFrame(const std::vector<zorbel::uint8>& body) {
  std::vector<zorbel::uint8> frame(zorbel::MessageIOGateway::kFrameHeaderSize);
  zorbel::WriteLittleEndian32(frame.data(), zorbel::uint32(body.size()));
  zorbel::WriteLittleEndian32(frame.data() + 4, zorbel::kMessageEncodingPlain);
  frame.insert(frame.end(), body.begin(), body.end());
  return frame;
}

/** Little-endian words at the end of bytes. */
inline void AppendWord(std::vector<zorbel::uint8>& bytes, zorbel::uint32 word) {
  for (int i = 0; i < 4; i++) bytes.push_back(zorbel::uint8(word >> (8 * i)));
}

/** A frame of 16,000 nested Messages of 21 int32 fields each in one field "n" of a Message of
 *  what code what: about 7 MB, under the nesting bound. */
inline std::vector<zorbel::uint8> NestedMessagesFrame(zorbel::uint32 what) {
  zorbel::MessageRef item = zorbel::GetMessageFromPool(0x6E657374);  // 'nest'
  char name[4] = {'f', '0', '0', 0};
  for (int f = 0; f < 21; f++) {
    name[1] = char('0' + f / 10);
    name[2] = char('0' + f % 10);
    (void)item()->AddInt32(name, f);
  }
  zorbel::MessageRef outer = zorbel::GetMessageFromPool(what);
  for (int i = 0; i < 16000; i++) (void)outer()->AddMessage("n", item);
  zorbel::MessageIOGateway framer;
  const zorbel::ByteBufferRef frame = framer.FlattenHeaderAndMessage(outer);
  if (frame() == nullptr) return {};
  return std::vector<zorbel::uint8>(frame()->GetBuffer(), frame()->GetBuffer() + frame()->GetNumBytes());
}

/** A frame of a Message of what code what whose body of 16 MiB is int32 fields of names of their
 *  own ("f000000" on): about 700,000 fields of 24 bytes each. */
inline std::vector<zorbel::uint8> SmallFieldsFrame(zorbel::uint32 what) {
  constexpr zorbel::uint32 kBodyBytes = 16 * 1024 * 1024;
  constexpr zorbel::uint32 kEntryBytes = 24;  // name length, 8 name bytes, type code, data length, value
  const zorbel::uint32 count = (kBodyBytes - 12) / kEntryBytes;
  std::vector<zorbel::uint8> body;
  body.reserve(kBodyBytes);
  AppendWord(body, zorbel::FourCC("PM00"));
  AppendWord(body, what);
  AppendWord(body, count);
  char name[8];
  for (zorbel::uint32 i = 0; i < count; i++) {
    snprintf(name, sizeof(name), "f%06u", i % 1000000);
    AppendWord(body, 8);
    body.insert(body.end(), name, name + 8);
    AppendWord(body, zorbel::FourCC("LONG"));
    AppendWord(body, 4);
    AppendWord(body, i);
  }
  return PlainFrame(body);
}

/** A frame of a Message of what code what with one raw-data field of count empty items (4 bytes
 *  each). */
inline std::vector<zorbel::uint8> TinyItemsFrame(zorbel::uint32 what, zorbel::uint32 count) {
  std::vector<zorbel::uint8> body;
  AppendWord(body, zorbel::FourCC("PM00"));
  AppendWord(body, what);
  AppendWord(body, 1);
  AppendWord(body, 2);
  body.push_back('r');
  body.push_back(0);
  AppendWord(body, zorbel::FourCC("RAWT"));
  AppendWord(body, 4 + 4 * count);
  AppendWord(body, count);
  body.resize(body.size() + size_t(4) * count, 0);
  return PlainFrame(body);
}

/** A non-blocking TCP connection to the port on ::1 whose receive buffer is small (set before the
 *  connect, so that the window stays small): what the peer answers piles up on its side. */
inline zorbel::ConstSocketRef ConnectDeaf(zorbel::uint16 port) {
  const int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return zorbel::ConstSocketRef();
  zorbel::ConstSocketRef s = zorbel::GetSocketRefFromPool(fd);
  const int small = 4096;
  sockaddr_in6 to = {};
  to.sin6_family = AF_INET6;
  to.sin6_port = htons(port);
  to.sin6_addr = in6addr_loopback;
  if ((setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small)) != 0) ||
      (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) != 0) ||
      zorbel::SetSocketBlockingEnabled(s, false).IsError())
    return zorbel::ConstSocketRef();
  return s;
}

/** Writes all bytes to a non-blocking socket, waiting while it is full; false once it breaks or
 *  stop is set. */
inline bool SendAll(const zorbel::ConstSocketRef& s, const std::vector<zorbel::uint8>& bytes,
                    const std::atomic<bool>& stop) {
  for (size_t sent = 0; sent < bytes.size();) {
    if (stop) return false;
    const zorbel::int32 n = zorbel::SendData(s, bytes.data() + sent, zorbel::uint32(bytes.size() - sent), false);
    if (n < 0) return false;
    sent += size_t(n);
    if (n == 0) zorbel::SleepMicros(1000);
  }
  return true;
}

/** The same without a stop. */
inline bool SendAll(const zorbel::ConstSocketRef& s, const std::vector<zorbel::uint8>& bytes) {
  const std::atomic<bool> never(false);
  return SendAll(s, bytes, never);
}

/** While it lives, the gateways' process budget has the given limit, and its peak counts from the
 *  scope's start; the limit before it comes back at its end. */
class ScopedGatewayBudget {
 public:
  explicit ScopedGatewayBudget(zorbel::uint64 limitBytes) : mOldLimit(zorbel::GatewayMemoryBudget::GetLimit()) {
    zorbel::GatewayMemoryBudget::SetLimit(limitBytes);
    zorbel::GatewayMemoryBudget::ResetPeakUsed();
  }
  ~ScopedGatewayBudget() { zorbel::GatewayMemoryBudget::SetLimit(mOldLimit); }
  ScopedGatewayBudget(const ScopedGatewayBudget&) = delete;
  ScopedGatewayBudget& operator=(const ScopedGatewayBudget&) = delete;

 private:
  zorbel::uint64 mOldLimit;
};

}  // namespace testsupport

#endif
