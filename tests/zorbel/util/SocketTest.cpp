/*
 * Checks who closes a descriptor wrapped in a Socket, and when. Each test works on fresh pipe ends
 * and asks the kernel whether a descriptor is still open, rather than trusting the Socket's own
 * state. The Pipe is declared before the sockets, so it is destroyed after them and closes
 * whatever they left open.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "util/Socket.h"

using namespace zorbel;

namespace {

// F_GETFD only reads the descriptor's flags and fails on a closed one, so the probe changes
// nothing.
bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

struct Pipe {
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    for (int fd : fds)
      if (IsOpen(fd)) close(fd);
  }
  int fds[2];
};

}  // namespace

TEST(Socket, InvalidDescriptorGivesNullOrInvalidSocket) {
  EXPECT_TRUE(GetSocketRefFromPool(-1, true, true).IsNull());
  const ConstSocketRef kept = GetSocketRefFromPool(-1, true, false);
  ASSERT_TRUE(kept.IsValid());
  EXPECT_EQ(kept()->GetFileDescriptor(), -1);

  const ConstSocketRef& invalid = GetInvalidSocketRef();
  ASSERT_TRUE(invalid.IsValid());
  EXPECT_FALSE(invalid.IsRefCounting());
  EXPECT_EQ(invalid()->GetFileDescriptor(), -1);
  EXPECT_EQ(&GetInvalidSocketRef(), &invalid);
}

TEST(Socket, OwnedDescriptorClosesWithLastReferenceAndIsNotInherited) {
  Pipe p;
  {
    ConstSocketRef a = GetSocketRefFromPool(p.fds[0]);
    ASSERT_TRUE(a.IsValid());
    // pipe() leaves close-on-exec unset, so the flag seen here was set while the Socket was made.
    EXPECT_TRUE(fcntl(p.fds[0], F_GETFD) & FD_CLOEXEC);
    ConstSocketRef b = a;
    a.Reset();
    EXPECT_TRUE(IsOpen(p.fds[0]));  // b still holds it
  }
  EXPECT_FALSE(IsOpen(p.fds[0]));

  { ConstSocketRef borrowed = GetSocketRefFromPool(p.fds[1], false); }
  EXPECT_TRUE(IsOpen(p.fds[1]));  // not ours to close
}

TEST(Socket, SetFileDescriptorClosesOnlyAReplacedOwnedDescriptor) {
  Pipe p;
  Socket s(p.fds[0], true);
  s.SetFileDescriptor(p.fds[0], false);  // same descriptor: only the flag changes
  EXPECT_TRUE(IsOpen(p.fds[0]));
  EXPECT_FALSE(s.IsOkayToClose());
  s.SetFileDescriptor(p.fds[0], true);
  s.SetFileDescriptor(p.fds[1], false);  // a different one: the owned old one is closed
  EXPECT_FALSE(IsOpen(p.fds[0]));
  EXPECT_EQ(s.GetFileDescriptor(), p.fds[1]);
  s.SetFileDescriptor(-1, false);
  EXPECT_TRUE(IsOpen(p.fds[1]));
}
