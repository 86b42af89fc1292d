/*
 * Keeps one normalised value as the parameter's state and derives real values and texts from it on
 * request, through the taper and then the display; parsing a text runs the other way.
 * SetValueWithFloat ends in SetNormalizedValue, which stores and then tells the delegate, while
 * UpdateNormalizedValue just stores. Value and delegate are atomics; a mutex covers the names.
 */
#include "aax/sdk/AAX_CParameter.h"

// mNormalized can start from mNormalizedDefault because the class declares that member earlier,
// and members are initialised in declaration order.
template <typename T>
AAX_CParameter<T>::AAX_CParameter(const std::string& identifier, const std::string& name, T defaultValue,
                                  const AAX_CLinearTaper<T>& taper, const AAX_CNumberDisplay<T>& display,
                                  bool automatable)
    : mIdentifier(identifier),
      mTaper(taper),
      mDisplay(display),
      mAutomatable(automatable),
      mNormalizedDefault(taper.RealToNormalized(defaultValue)),
      mName(name),
      mNormalized(mNormalizedDefault) {}

template <typename T>
void AAX_CParameter<T>::SetValueWithFloat(T value) {
  SetNormalizedValue(mTaper.RealToNormalized(value));
}

template <typename T>
T AAX_CParameter<T>::GetValueAsFloat() const {
  return mTaper.NormalizedToReal(mNormalized.load());
}

template <typename T>
std::string AAX_CParameter<T>::Name() const {
  std::lock_guard<std::mutex> lock(mNamesLock);
  return mName;
}

template <typename T>
void AAX_CParameter<T>::SetName(const std::string& name) {
  std::lock_guard<std::mutex> lock(mNamesLock);
  mName = name;
}

template <typename T>
void AAX_CParameter<T>::AddShortenedName(const std::string& name) {
  std::lock_guard<std::mutex> lock(mNamesLock);
  mShortenedNames.push_back(name);
}

// The full name wins if it fits; otherwise the longest short name that fits, the first added on a
// tie, and failing that a cut of the full name. With "Gain" and the short names "G" and "Gn", a
// length of 3 gives "Gn".
template <typename T>
std::string AAX_CParameter<T>::ShortenedName(int32_t maxLength) const {
  if (maxLength < 1) return std::string();
  const size_t length = static_cast<size_t>(maxLength);
  std::lock_guard<std::mutex> lock(mNamesLock);
  if (mName.size() <= length) return mName;
  const std::string* best = nullptr;
  for (const std::string& shortened : mShortenedNames)
    if ((shortened.size() <= length) && ((best == nullptr) || (shortened.size() > best->size()))) best = &shortened;
  return best ? *best : mName.substr(0, length);
}

template <typename T>
void AAX_CParameter<T>::SetNormalizedValue(double normalized) {
  const double value = Constrained(normalized);
  mNormalized.store(value);
  // The delegate is loaded once, so a detach on another thread cannot turn it null between the
  // test and the call. It receives the constrained value, not the caller's.
  if (AAX_IAutomationDelegate* delegate = mDelegate.load()) delegate->PostSetValueRequest(mIdentifier.c_str(), value);
}

template <typename T>
void AAX_CParameter<T>::UpdateNormalizedValue(double normalized) {
  mNormalized.store(Constrained(normalized));
}

template <typename T>
std::string AAX_CParameter<T>::GetValueString(int32_t maxLength) const {
  return mDisplay.ValueToString(mTaper.NormalizedToReal(mNormalized.load()), maxLength);
}

template <typename T>
std::string AAX_CParameter<T>::GetValueStringFromNormalized(double normalized, int32_t maxLength) const {
  return mDisplay.ValueToString(mTaper.NormalizedToReal(normalized), maxLength);
}

template <typename T>
bool AAX_CParameter<T>::GetNormalizedValueFromString(const std::string& text, double* outNormalized) const {
  T value{};
  if (!mDisplay.StringToValue(text, &value)) return false;
  *outNormalized = mTaper.RealToNormalized(value);
  return true;
}

template <typename T>
void AAX_CParameter<T>::Touch() {
  if (AAX_IAutomationDelegate* delegate = mDelegate.load()) delegate->PostTouchRequest(mIdentifier.c_str());
}

template <typename T>
void AAX_CParameter<T>::Release() {
  if (AAX_IAutomationDelegate* delegate = mDelegate.load()) delegate->PostReleaseRequest(mIdentifier.c_str());
}

// The member definitions live in this source file, so another value type needs its own
// instantiation here to link.
template class AAX_CParameter<float>;
