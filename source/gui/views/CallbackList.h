// CallbackList: an ordered list of callbacks taking one T, each added with add(), which returns
// the remover of that one callback. A holder keeps the remover and calls it when it goes away:
//
//   CallbackList<int> list;
//   std::function<void()> remove = list.add([](int v) { ... });
//   ...
//   remove();  // the callback is gone
//
// Callbacks are called in the order they were added. A callback may remove itself or any other
// while the list is calling them: a removed one is not called again, and its function is destroyed
// once the calls are over, never while it runs. A remover called twice, or after the list is gone,
// does nothing.
//
// Message thread only; no locks.
#ifndef GUI_VIEWS_CALLBACKLIST_H
#define GUI_VIEWS_CALLBACKLIST_H

#include <cstdint>
#include <functional>
#include <iterator>
#include <list>
#include <memory>
#include <utility>

template <typename T>
class CallbackList {
 public:
  using Callback = std::function<void(T)>;
  using Remover = std::function<void()>;

  CallbackList() : mState(std::make_shared<State>()) {}
  virtual ~CallbackList() = default;
  CallbackList(const CallbackList&) = delete;
  CallbackList& operator=(const CallbackList&) = delete;

  /** Appends a copy of callback (an empty one too) and returns its remover. */
  virtual Remover add(Callback callback) {
    const std::uint64_t id = ++mState->lastId;
    mState->entries.push_back(Entry{id, std::move(callback), false});
    mState->count++;
    std::weak_ptr<State> weak = mState;
    return [weak, id] {
      if (auto state = weak.lock()) state->remove(id);
    };
  }

  /** Number of callbacks stored (removed ones not counted). */
  int size() const { return mState->count; }

 protected:
  /** Calls every callback stored when the call begins, in order, with value. */
  void callAll(const T& value) {
    const std::shared_ptr<State> state = mState;  // outlives this list if a callback deletes it
    if (state->entries.empty()) return;
    const auto last = std::prev(state->entries.end());
    state->callDepth++;
    for (auto it = state->entries.begin();; ++it) {
      if (!it->removed && it->callback) it->callback(value);
      if (it == last) break;
    }
    if (--state->callDepth == 0) state->eraseRemoved();
  }

 private:
  struct Entry {
    std::uint64_t id;
    Callback callback;
    bool removed;
  };

  struct State {
    std::list<Entry> entries;
    int count = 0;
    int callDepth = 0;
    std::uint64_t lastId = 0;

    void remove(std::uint64_t id) {
      for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->id != id || it->removed) continue;
        it->removed = true;
        count--;
        if (callDepth == 0) entries.erase(it);
        return;
      }
    }
    void eraseRemoved() {
      entries.remove_if([](const Entry& e) { return e.removed; });
    }
  };

  std::shared_ptr<State> mState;
};

#endif
