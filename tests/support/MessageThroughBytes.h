// testsupport::ThroughBytes: an archive as it comes back from the wire, flattened and read into a
// new Message, so that archive tests see what a receiver sees (typed items as their byte forms,
// objects as raw data). Failures of either step are test failures.
#ifndef TESTS_SUPPORT_MESSAGETHROUGHBYTES_H
#define TESTS_SUPPORT_MESSAGETHROUGHBYTES_H

#include <gtest/gtest.h>

#include "message/Message.h"
#include "util/ByteBuffer.h"

namespace testsupport {

inline zorbel::Message ThroughBytes(const zorbel::Message& archive) {
  zorbel::Message out;
  const zorbel::ByteBufferRef bytes = zorbel::FlattenToByteBuffer(archive);
  EXPECT_TRUE(bytes());
  if (bytes()) {
    EXPECT_EQ(out.UnflattenFromByteBuffer(bytes), zorbel::kOK);
  }
  return out;
}

}  // namespace testsupport

#endif
