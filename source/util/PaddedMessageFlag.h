// PaddedMessageFlag: the message field of the log line, left-aligned and padded with blanks to 100
// characters, a longer message written whole. The logging library caps the width of its own
// padding at 64 ("%-100v" pads to 64 only), so the log line pattern uses this flag instead.
// Stateless; cloned into every logger's formatter.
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
