// TouchSubject: the controls that can be touched, by the numbers the system's address layout and the
// client's listeners use (the Scratch Enable index ranges of the channel subscriber are numbered the
// same way). The names are the ones log texts show.
#ifndef UTIL_TOUCHSUBJECT_H
#define UTIL_TOUCHSUBJECT_H

enum class TouchSubject : int {
  INVALID = 0,
  XY = 1,         // the position, X and Y together
  CROSSFADE = 2,  // the crossfade between map A and map B
  SPREAD = 3,
  RATE = 4,      // the trajectory rate
  MIXLEVEL = 5,  // the system's mix level: one per system, always counted on channel 0
};

/** "INVALID", "XY", "CROSSFADE", "SPREAD", "RATE", "MIXLEVEL"; "INVALID" for any other number. */
inline const char* getTouchSubjectName(TouchSubject subject) {
  switch (subject) {
    case TouchSubject::XY: return "XY";
    case TouchSubject::CROSSFADE: return "CROSSFADE";
    case TouchSubject::SPREAD: return "SPREAD";
    case TouchSubject::RATE: return "RATE";
    case TouchSubject::MIXLEVEL: return "MIXLEVEL";
    default: return "INVALID";
  }
}

#endif
