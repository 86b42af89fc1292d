// demosummary::SystemLog: the simulated system's log read back ("<seconds> <kind> <rest>", one
// line per Message received or sent and per event), with the searches the summary makes in it:
// the Messages of one what code on one channel, sessions opened, scripted actions, and the
// positions that writes and changes carry.
//
// The times are seconds of the clock the log was written with (the simulator's --log-clock
// monotonic gives the steady clock that the test host's times read too). Plain values; one thread.
#ifndef DEMOSUMMARY_SYSTEMLOG_H
#define DEMOSUMMARY_SYSTEMLOG_H

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace demosummary {

struct SystemLine {
  double time = 0.0;
  std::string kind;  // recv, send, open, close, listen, action, info, warn
  /** What follows the kind: "cp#7 'qnt4' a=[...] v=[...]", "cp#7 from fe80::1@2", ... */
  std::string rest;

  /** The first word of rest: the channel of a Message line ("cp#7", "disc"), the action's name. */
  std::string FirstWord() const;
  /** The what code of a Message line ("qnt4"); empty for other lines. */
  std::string What() const;
  /** The first position the line carries ("pt=(x,y)" of a time base, "value(p)=x,y" of a
   *  point); none when it carries none. */
  std::optional<std::pair<double, double>> Position() const;
};

class SystemLog {
 public:
  /** Reads the lines; lines not of the form are passed over. */
  void Read(const std::vector<std::string>& lines);
  const std::vector<SystemLine>& Lines() const { return mLines; }

  /** Lines of this kind from the time on (inclusive), whose rest contains the text. */
  std::vector<const SystemLine*> Find(const std::string& kind, double from, const std::string& text = std::string()) const;
  /** The first such line; null when none. */
  const SystemLine* First(const std::string& kind, double from, const std::string& text = std::string()) const;
  /** The first line of this kind from the time on whose first word is exactly word ("cp#7"). */
  const SystemLine* FirstOn(const std::string& kind, double from, const std::string& word) const;

 private:
  std::vector<SystemLine> mLines;
};

}  // namespace demosummary

#endif
