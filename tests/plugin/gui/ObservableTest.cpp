// CallbackList, Observable and WindowContext: order of calls, removers, the immediate call of a new
// observer, no comparison on set, and removal during a call.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/views/CallbackList.h"
#include "gui/views/Observable.h"
#include "gui/views/WindowContext.h"

namespace {

/** A CallbackList whose calls a test can trigger. */
class CallableList : public CallbackList<int> {
 public:
  using CallbackList<int>::callAll;
};

TEST(CallbackListTest, CallsInInsertionOrderUntilRemoved) {
  CallableList list;
  std::vector<std::string> calls;
  auto removeA = list.add([&](int v) { calls.push_back("a" + std::to_string(v)); });
  auto removeEmpty = list.add({});  // stored, and skipped when called
  auto removeB = list.add([&](int v) { calls.push_back("b" + std::to_string(v)); });
  // The empty function takes an entry like the others, so the size is 3 although only two can be
  // called.
  EXPECT_EQ(list.size(), 3);

  list.callAll(1);
  removeA();
  removeA();  // a second call changes nothing
  list.callAll(2);
  // callAll(1) gives a1, passes over the empty entry and gives b1; with A removed, callAll(2)
  // gives only b2.
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "b2"}));
  EXPECT_EQ(list.size(), 2);
  removeEmpty();
  removeB();
  EXPECT_EQ(list.size(), 0);
}

TEST(CallbackListTest, RemovalDuringACallIsSafe) {
  CallableList list;
  std::vector<std::string> calls;
  // Declared before the callbacks because the first one captures both by reference; each is filled
  // in when its add returns, in time for callAll.
  std::function<void()> removeSelf, removeNext;
  removeSelf = list.add([&](int) {
    calls.push_back("self");
    removeSelf();
    // Read through the lambda's captures after removeSelf has taken the lambda off the list, so
    // the list has to keep a callback alive until its call returns.
    removeNext();
  });
  removeNext = list.add([&](int) { calls.push_back("next"); });
  auto removeLast = list.add([&](int) { calls.push_back("last"); });
  list.callAll(0);
  list.callAll(0);
  // First pass: self takes itself and next off, so next misses its turn, yet last is still
  // reached. Second pass: only last is left.
  EXPECT_EQ(calls, (std::vector<std::string>{"self", "last", "last"}));
  EXPECT_EQ(list.size(), 1);
  removeLast();
}

TEST(CallbackListTest, RemoverOutlivingItsListDoesNothing) {
  std::function<void()> remove;
  {
    CallableList list;
    remove = list.add([](int) {});
  }
  // No expectation follows: the test passes when calling a remover whose list is destroyed neither
  // crashes nor throws.
  remove();
}

TEST(ObservableTest, NewCallbackIsCalledAtOnceAndEverySetCallsAgain) {
  Observable<juce::String> name;
  std::vector<juce::String> seen;
  auto remove = name.add([&](juce::String n) { seen.push_back(n); });
  ASSERT_EQ(seen.size(), 1u);  // before add returned
  EXPECT_EQ(seen[0], "");

  name.set("Stage");
  name.set("Stage");  // the same value calls again: there is no comparison
  EXPECT_EQ(seen, (std::vector<juce::String>{"", "Stage", "Stage"}));
  EXPECT_EQ(name.get(), "Stage");

  remove();
  name.set("Other");
  EXPECT_EQ(seen.size(), 3u);
}

TEST(ObservableTest, EmptyCallbackIsNotStored) {
  Observable<int> value(7);
  auto remover = value.add({});
  // CallbackList stores an empty function and returns a usable remover; here the remover itself is
  // empty, so test it before calling it.
  EXPECT_FALSE(remover);
  EXPECT_EQ(value.size(), 0);
  value.set(8);  // nothing to call
  EXPECT_EQ(value.get(), 8);
}

TEST(ObservableTest, CallbackSettingAgainIsCalledWithEachValueInTurn) {
  Observable<int> value;
  std::vector<int> seen;
  auto remove = value.add([&](int v) {
    seen.push_back(v);
    // The guard ends the recursion: the call with 1 sets 2, and the call with 2 sets nothing. The
    // leading 0 comes from add.
    if (v == 1) value.set(2);
  });
  value.set(1);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

TEST(WindowContextTest, StartsOnTheDiscoveryPageWithNoName) {
  WindowContext context;
  std::vector<WindowContext::SelectedPage> pages;
  auto removePage = context.selectedPage.add([&](WindowContext::SelectedPage p) { pages.push_back(p); });
  context.selectedPage.set(WindowContext::SelectedPage::SingleChannel);
  context.selectedPage.set(WindowContext::SelectedPage::SingleChannel);
  // Discovery comes from add's immediate call, the two SingleChannel entries from the two sets.
  EXPECT_EQ(pages, (std::vector<WindowContext::SelectedPage>{WindowContext::SelectedPage::Discovery,
                                                              WindowContext::SelectedPage::SingleChannel,
                                                              WindowContext::SelectedPage::SingleChannel}));
  // Pins the enumerator's number, so reordering the pages fails here.
  EXPECT_EQ(int(WindowContext::SelectedPage::SingleChannel), 1);
  EXPECT_TRUE(context.connectedSystemName.get().isEmpty());
}

}  // namespace
