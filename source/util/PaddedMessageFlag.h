// PaddedMessageFlag: the message field of the log line, left-aligned and padded with blanks to 100
// characters, a longer message written whole. The logging library caps the width of its own
// padding at 64 ("%-100v" pads to 64 only), so the log line pattern uses this flag instead.
//
// It also keeps the log valid UTF-8: a byte of the message that is not part of a well-formed
// UTF-8 character is written as "\xHH" (zorbel's log text escaping), whichever way it came in (a
// network text that a line passed on as it was, a zorbel line cut inside a character). The
// message's own control characters stay: the information blocks are lines joined by CR LF, and
// the texts from the network have theirs escaped where they are formatted. A message of valid
// UTF-8 is written exactly as it is. Stateless; cloned into every logger's formatter.
#ifndef UTIL_PADDEDMESSAGEFLAG_H
#define UTIL_PADDEDMESSAGEFLAG_H

#include <spdlog/pattern_formatter.h>

#include <memory>

class PaddedMessageFlag : public spdlog::custom_flag_formatter {
 public:
  /** The flag character in a pattern ("%*"). */
  static constexpr char kFlag = '*';
  static constexpr std::size_t kWidth = 100;

  void format(const spdlog::details::log_msg& msg, const std::tm& time, spdlog::memory_buf_t& dest) override;
  std::unique_ptr<spdlog::custom_flag_formatter> clone() const override;
};

#endif
