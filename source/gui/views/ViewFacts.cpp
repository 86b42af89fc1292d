/*
 * Turns typed values into key and text pairs, appended in call order to one list that get and has
 * search from the front. Adding a key twice keeps both entries. The quoted flag is stored beside
 * the raw value, so escaping is left to whoever writes the facts out.
 */
#include "gui/views/ViewFacts.h"

#include <cstdio>

void ViewFacts::text(const juce::String& key, const juce::String& value) { mFacts.push_back({key, value, true}); }

void ViewFacts::word(const juce::String& key, const juce::String& value) { mFacts.push_back({key, value, false}); }

void ViewFacts::flag(const juce::String& key, bool value) { mFacts.push_back({key, value ? "1" : "0", false}); }

void ViewFacts::number(const juce::String& key, double value) { mFacts.push_back({key, formatNumber(value), false}); }

void ViewFacts::colour(const juce::String& key, juce::Colour value) {
  mFacts.push_back({key, value.toDisplayString(true), false});
}

void ViewFacts::point(const juce::String& key, juce::Point<float> value) {
  mFacts.push_back({key, formatNumber(value.x) + "," + formatNumber(value.y), false});
}

void ViewFacts::rectangle(const juce::String& key, juce::Rectangle<int> value) {
  mFacts.push_back({key,
                    juce::String(value.getX()) + "," + juce::String(value.getY()) + "," +
                        juce::String(value.getWidth()) + "," + juce::String(value.getHeight()),
                    false});
}

// The first entry wins for a repeated key. An empty result can also be a stored empty value; has
// tells the two apart.
juce::String ViewFacts::get(const juce::String& key) const {
  for (const Fact& f : mFacts)
    if (f.key == key) return f.value;
  return {};
}

bool ViewFacts::has(const juce::String& key) const {
  for (const Fact& f : mFacts)
    if (f.key == key) return true;
  return false;
}

juce::String ViewFacts::formatNumber(double value) {
  if (value == 0.0) value = 0.0;  // no "-0"
  char text[32];
  // Six digits hide the noise of a widened float: 0.1f prints as 0.1. Large values turn to
  // exponent form, 1234567 to 1.23457e+06, and the longest results fit easily in 32 characters.
  std::snprintf(text, sizeof(text), "%.6g", value);
  return text;
}
