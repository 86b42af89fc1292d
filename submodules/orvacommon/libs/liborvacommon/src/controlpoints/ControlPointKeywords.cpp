/*
 * Maps a keyword's index to its text through one constant table, so a lookup is a single array
 * access with no search. An entry's place decides which token it names, so inserting or removing
 * an entry in the middle shifts the name of every later token. The same constant sizes the array
 * and bounds the lookup, so the count and the list have to change together: a longer list fails to
 * compile, while a shorter one leaves null names at the end.
 */
#include "controlpoints/ControlPointKeywords.h"

namespace orvacommon {

namespace {

// In token order: entry k names token 0x8000 + k.
const char* const kKeywordNames[kNumControlPointKeywords] = {
    /*   0 */ "Minimum", "Maximum", "Average", "Unknown", "Info",
    /*   5 */ "Set", "Master", "WaitTime", "FadeTime", "System",
    /*  10 */ "Input", "Output", "Aux", "VGroup", "Bus",
    /*  15 */ "ZoneGram", "TimeCode", "CueListPlayer", "Processor", "QREV",
    /*  20 */ "FreeReels", "PageGroup", "Analog", "Geometry", "Level",
    /*  25 */ "Trim", "Solo", "Mute", "Invert", "Crossfade",
    /*  30 */ "Meter", "Clip", "EffectPre", "Isolate", "Parametric",
    /*  35 */ "Dynamics", "Assign", "Trajectory", "Name", "Select",
    /*  40 */ "Reverb", "EarlyReflection", "Listen", "Deck", "Drive",
    /*  45 */ "Loop", "Count", "Phantom", "LowLevel", "Script",
    /*  50 */ "Command", "Bypass", "TimeBase", "Position", "PositionPercent",
    /*  55 */ "Repetitions", "Duration", "Offset", "Scale", "Spread",
    /*  60 */ "Rotation", "Rate", "X", "Y", "Z",
    /*  65 */ "Delay", "Settings", "Active", "Next", "A",
    /*  70 */ "B", "ID", "Index", "Size", "Hold",
    /*  75 */ "GPIO", "MIDI", "Enable", "Channel", "BandBypass",
    /*  80 */ "Type", "Frequency", "Q", "Threshold", "Attack",
    /*  85 */ "Release", "Ratio", "MakeupGain", "CPU", "Memory",
    /*  90 */ "Link", "NoiseGate", "Compressor", "Temperature", "Voltage",
    /*  95 */ "Checksum", "Damping", "DeltaMax", "ShapeFactor", "Attenuation",
    /* 100 */ "CueList", "CueEntry", "Cue", "SubcueEntry", "Subcue",
    /* 105 */ "Server", "Subscription", "Path", "Media", "Track",
    /* 110 */ "Status", "Recording", "Patch", "Range", "Limiter",
    /* 115 */ "Expander", "Color", "Touched", "Scratch", "Dropout",
    /* 120 */ "Hint", "Left", "Right", "Freewheel", "Diffusion",
    /* 125 */ "Pad", "Preamp", "Gain", "Digital", "Hysteresis",
    /* 130 */ "RS232", "RS422", "AVB", "Failover", "Taper",
    /* 135 */ "Test", "Merge", "Network", "Triset", "Safe",
    /* 140 */ "Module", "Filter", "Location", "OSC", "ASCII",
    /* 145 */ "Reply", "Log", "UDP", "Address", "Source",
    /* 150 */ "Sink", "Control", "Clock", "Processed", "AES",
    /* 155 */ "Transmit", "Receive", "External", "Pair", "Card",
    /* 160 */ "Converter", "Button", "Row", "Column", "Tiltbend",
    /* 165 */ "Slope", "Effective", "AllPass", "EQ", "Comment",
    /* 170 */ "MatrixRow", "Mode", "Unit", "Asterisk", "Preset",
    /* 175 */ "KRL", "Stellix", "Torvan", "ANZ5", "Console",
    /* 180 */ "Probe", "Point", "Normalized", "Display", "Lock",
    /* 185 */ "ASRC", "Atmospheric", "Altitude", "Humidity", "Distance",
    /* 190 */ "LowPass", "HighPass", "DelayIntegration", "Verdawave", "Splay",
    /* 195 */ "Product", "Element", "Moving", "Fault", "Crosspoint",
    /* 200 */ "Pan", "MapFrom", "Listener", "Talker", "PresentationTime",
    /* 205 */ "Pulse", "Deviance", "PolarPosition", "Radius", "Angle",
};

}  // namespace

// Takes the entry number k, not the token: for token 0x8018 the caller takes off 0x8000 and passes
// 24, which gives "Level". The result points to a string literal, so it stays valid for the whole
// run and must not be freed.
const char* GetControlPointKeywordName(zorbel::uint32 keywordNumber) {
  // The number is unsigned, so this single test also turns away a negative value converted on the
  // way in. Numbers out of range give nullptr, which callers have to test before using the text.
  return (keywordNumber < kNumControlPointKeywords) ? kKeywordNames[keywordNumber] : nullptr;
}

}  // namespace orvacommon
