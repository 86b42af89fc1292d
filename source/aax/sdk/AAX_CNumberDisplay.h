// AAX_CNumberDisplay: the text of a parameter's real value as a plain number with a fixed count of
// decimals ("0.250" with 3), and the value of such a text. A value type; any thread.
#ifndef AAX_SDK_AAX_CNUMBERDISPLAY_H
#define AAX_SDK_AAX_CNUMBERDISPLAY_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

template <typename T>
class AAX_CNumberDisplay {
 public:
  explicit AAX_CNumberDisplay(int decimals = 3) : mDecimals(decimals < 0 ? 0 : (decimals > 9 ? 9 : decimals)) {}

  int Decimals() const { return mDecimals; }

  /** The text, cut to maxLength characters (none for a length below 1). */
  std::string ValueToString(T value, int maxLength) const {
    if (maxLength < 1) return std::string();
    char text[64];
    std::snprintf(text, sizeof(text), "%.*f", mDecimals, static_cast<double>(value));
    std::string result(text);
    if (static_cast<int>(result.size()) > maxLength) result.resize(static_cast<size_t>(maxLength));
    return result;
  }

  /** True and the value when the whole text (spaces around it allowed) is a finite number. */
  bool StringToValue(const std::string& text, T* outValue) const {
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    if (end == begin) return false;
    while ((*end == ' ') || (*end == '\t')) end++;
    if ((*end != '\0') || !std::isfinite(value)) return false;
    *outValue = static_cast<T>(value);
    return true;
  }

 private:
  int mDecimals;
};

#endif
