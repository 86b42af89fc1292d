#include "util/PaddedMessageFlag.h"

namespace {

constexpr char kBlanks[PaddedMessageFlag::kWidth + 1] =
    "                                                                                                    ";
static_assert(sizeof(kBlanks) == PaddedMessageFlag::kWidth + 1, "one blank per column");

}  // namespace

void PaddedMessageFlag::format(const spdlog::details::log_msg& msg, const std::tm&,
                               spdlog::memory_buf_t& dest) {
  const spdlog::string_view_t text = msg.payload;
  dest.append(text.data(), text.data() + text.size());
  if (text.size() < kWidth) dest.append(kBlanks, kBlanks + (kWidth - text.size()));
}

std::unique_ptr<spdlog::custom_flag_formatter> PaddedMessageFlag::clone() const {
  return std::make_unique<PaddedMessageFlag>();
}
