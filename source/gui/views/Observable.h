// Observable: a value and the callbacks that follow it. A callback added with add() is called at
// once with the current value, and then with every value set, in the order the callbacks were
// added. Setting a value calls every callback even when the value did not change: followers that
// act on each set (a page switch shown again) rely on that.
//
//   Observable<juce::String> name;
//   auto remove = name.add([this](juce::String n) { button.setButtonText(n); });  // called now
//   name.set("Stage");                                                             // and now
//
// An empty callback is not stored; its remover is empty. Message thread only; no locks.
#ifndef GUI_VIEWS_OBSERVABLE_H
#define GUI_VIEWS_OBSERVABLE_H

#include <utility>

#include "gui/views/CallbackList.h"

template <typename T>
class Observable : private CallbackList<T> {
 public:
  using typename CallbackList<T>::Callback;
  using typename CallbackList<T>::Remover;

  explicit Observable(T initial = T{}) : mValue(std::move(initial)) {}

  /** Calls callback with the current value, then stores it; returns its remover. */
  Remover add(Callback callback) override {
    if (!callback) return {};
    callback(mValue);
    return CallbackList<T>::add(std::move(callback));
  }

  /** Stores value, then calls every callback with it. */
  void set(T value) {
    mValue = std::move(value);
    const T current = mValue;  // the callbacks get this copy even if one of them sets again
    this->callAll(current);
  }

  const T& get() const { return mValue; }

  using CallbackList<T>::size;

 private:
  T mValue;
};

#endif
