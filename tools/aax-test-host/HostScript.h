// aaxhost::HostScript: a script of host steps, one a line; words are separated by spaces, a word
// name=value is an option, a '#' at the start of a word starts a comment, and double quotes keep
// spaces in a word (text="1: Vocals"; \" and \\ inside). The steps (ScriptRunner runs them):
//
//   startup                                   ACFStartup and the message-loop service
//   register [feature=none|info|nohost] [level=N] [property=CODE:VALUE ...] [throw]
//                                             a registration; prints its transcript
//   create [NAME]                             a new instance (procedure 0); becomes the current one
//   create N instances [system=NAME] [channel=FIRST] [prefix=P]
//                                             N instances P1..PN (P: "ch") made back to back, each
//                                             initialised stereo and given a saved state that
//                                             connects it by name to the system (default
//                                             "Zonegram Simulator"), and its channel parameter
//                                             set, FIRST (1) for P1 onwards, as a recalled show
//                                             does; past channel 32 (the parameter's last) the
//                                             channels start again at 1; PN becomes current
//   select NAME                               another current instance
//   samplerate HZ | audiosuite on|off         the controller's facts
//   transport [tempo=BPM] [meter=N/D] [playing=on|off] [sample=N] [selection=N|none] [ticks=N]
//             [loop=START:END|off] [timecode=RATE:ORIGIN|none]
//                                             the transport's facts (ticks: 960000 a quarter)
//   init IN OUT                               stem formats (names or codes), Initialize, field resets
//   set ID VALUE [thread=T]                   SetParameterNormalizedValue
//   update ID VALUE [thread=T]                UpdateParameterNormalizedValue
//   wait ID VALUE [timeout=MS]                pumps until the host record holds the value
//   notify TYPE [int=N] [text=T]              NotificationReceived ('AXtn' ... or a number)
//   coefficients [thread=T]                   GenerateCoefficients
//   render SAMPLES                            the native procedure over the instance's context
//   chunk save|restore [thread=T]             every chunk out to the host's store, or back
//   view open|close                           the GUI in an offscreen container, or closed
//   view size                                 GetViewSize
//   view scale FACTOR                         the framework's global scale factor (diagnostics)
//   view snapshot FILE [scale=1|2]            a PNG of the view (diagnostics), in the snapshot folder
//   view describe [FILE]                      the view-tree description, printed or written
//   view click PATH                           a click on the component at PATH (diagnostics); a
//                                             button is up again when the step ends
//   view type PATH TEXT                       TEXT typed into the text box at PATH, then Return
//   view wait PATH [FIELD=VALUE ...] [timeout=MS]
//                                             pumps until the component at PATH shows the fields
//   events [ID ...]                           the host record's events since the last events step
//                                             (of those parameters), with their times and threads
//   record all|latest                         the host record keeps every event (the default) or
//                                             only each parameter's latest value (a long run)
//   section NAME [TITLE ...]                  a heading: runs nothing (a reader groups the steps)
//   signal                                    SIGUSR1 to the process named by --signal-pid (the
//                                             simulated system's cue for its next scripted change)
//   pump MS                                   the message loop for MS milliseconds
//   memory                                    the host process's resident memory now and at its
//                                             peak, and its thread count (from /proc/self/status)
//   uninit                                    Uninitialize
//   destroy                                   the current instance deleted
//   shutdown                                  ACFShutdown
//
// The main thread runs the message loop briefly after every step, as the console's idle time does.
// Every step takes expect=CODE (the plug-in result it must answer, 0 when not given, any for
// none) and ifeffect (skipped unless the last registration added an effect). thread= names a host
// thread (made on first use); main, the default, is the host's main thread. Times are seconds of
// the steady clock (CLOCK_MONOTONIC, which other programs on the machine read too).
#ifndef AAXHOST_HOSTSCRIPT_H
#define AAXHOST_HOSTSCRIPT_H

#include <map>
#include <string>
#include <vector>

namespace aaxhost {

struct ScriptStep {
  int line;
  std::string text;
  std::string verb;
  std::vector<std::string> arguments;
  /** name=value options; a plain flag such as "throw" or "ifeffect" has an empty value. */
  std::map<std::string, std::string> options;

  bool Has(const std::string& option) const { return options.count(option) != 0; }
  std::string Option(const std::string& option, const std::string& fallback = std::string()) const;
};

/** The steps of a script text; false and the offending line in error for an unknown verb. */
bool ParseHostScript(const std::string& text, std::vector<ScriptStep>& out, std::string& error);

/** The demonstration the program runs without a script: start-up, registration, and when an
 *  effect was registered an instance's life (create, init stereo, view, chunks, pump, destroy),
 *  then shut-down. */
extern const char kDefaultHostScript[];

}  // namespace aaxhost

#endif
