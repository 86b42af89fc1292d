/*
 * Copies a log message into spdlog's line buffer piece by piece through zorbel::PutLogText, then
 * fills short ones with blanks.
 */
#include "util/PaddedMessageFlag.h"

#include <cstdint>

#include "syslog/LogText.h"

namespace {

constexpr char kBlanks[PaddedMessageFlag::kWidth + 1] =
    "                                                                                                    ";
static_assert(sizeof(kBlanks) == PaddedMessageFlag::kWidth + 1, "one blank per column");

}  // namespace

void PaddedMessageFlag::format(const spdlog::details::log_msg& msg, const std::tm&,
                               spdlog::memory_buf_t& dest) {
  const spdlog::string_view_t text = msg.payload;
  const size_t written = zorbel::PutLogText(
      text.data(), text.size(), zorbel::LogTextEscapes::kInvalidUtf8Only, SIZE_MAX,
      [&dest](const char* piece, size_t length) { dest.append(piece, piece + length); });
  // A returned count of 30 adds 70 blanks; without the test, 120 would wrap the unsigned
  // subtraction.
  if (written < kWidth) dest.append(kBlanks, kBlanks + (kWidth - written));
}

// Carries no state, so a fresh object equals a copy.
std::unique_ptr<spdlog::custom_flag_formatter> PaddedMessageFlag::clone() const {
  return std::make_unique<PaddedMessageFlag>();
}
