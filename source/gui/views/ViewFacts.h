// ViewFacts: the facts a view tells about itself for its line in a view-tree description (see
// ViewTreeDescription): what it keeps and draws that the framework's component state does not
// show, such as a rim colour or the text in a header. Each fact is a key and a value in text form;
// keys keep the order they were added in.
//
//   void describeFacts(ViewFacts& facts) const override {
//     facts.colour("rimColour", rimColour);
//     facts.point("position", position);
//   }
//
// Message thread only.
#ifndef GUI_VIEWS_VIEWFACTS_H
#define GUI_VIEWS_VIEWFACTS_H

#include <juce_graphics/juce_graphics.h>

#include <vector>

class ViewFacts {
 public:
  struct Fact {
    juce::String key;
    juce::String value;  // text form, without quotes
    bool quoted;         // a text: written in double quotes
  };

  /** A text, written in double quotes with \" \\ \n escaped. */
  void text(const juce::String& key, const juce::String& value);
  /** A name without blanks (an icon, a mode), written as it is. */
  void word(const juce::String& key, const juce::String& value);
  /** 1 or 0. */
  void flag(const juce::String& key, bool value);
  /** Up to 6 significant digits, no trailing zeros: 25, -0.4, 0.00125. */
  void number(const juce::String& key, double value);
  /** AARRGGBB in upper-case hex. */
  void colour(const juce::String& key, juce::Colour value);
  /** x,y as two numbers. */
  void point(const juce::String& key, juce::Point<float> value);
  /** x,y,w,h. */
  void rectangle(const juce::String& key, juce::Rectangle<int> value);

  const std::vector<Fact>& all() const { return mFacts; }
  /** The value of key (without quotes); empty when there is none. */
  juce::String get(const juce::String& key) const;
  bool has(const juce::String& key) const;

  static juce::String formatNumber(double value);

 private:
  std::vector<Fact> mFacts;
};

#endif
