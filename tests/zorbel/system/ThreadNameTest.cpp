// Thread names: the calling thread's name is what the system lists for it, cut to the 15
// characters Linux keeps rather than refused; a null name changes nothing.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <thread>

#include "system/ThreadName.h"

namespace {

std::string CurrentThreadName() {
  char name[64] = {};
  pthread_getname_np(pthread_self(), name, sizeof(name));
  return name;
}

}  // namespace

TEST(ThreadName, NamesTheCallingThreadOnly) {
  struct Case {
    const char* given;
    const char* listed;  // null: the name the thread had before
  } const cases[] = {
      {"zgl pulse", "zgl pulse"},
      {"exactly15chars!", "exactly15chars!"},
      {"a name longer than fifteen", "a name longer t"},
      {nullptr, nullptr},
  };
  const std::string mainName = CurrentThreadName();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given ? c.given : "null");
    std::string listed, before;
    std::thread([&] {
      before = CurrentThreadName();
      zorbel::SetCurrentThreadName(c.given);
      listed = CurrentThreadName();
    }).join();
    EXPECT_EQ(listed, c.listed ? std::string(c.listed) : before);
  }
  EXPECT_EQ(CurrentThreadName(), mainName);
}
