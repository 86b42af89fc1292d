/*
 * Collects lines under one mutex and formats values for them. Text and Print work from the copy
 * that Lines returns, so the lock is not held while the text is joined or written out.
 */
#include "Transcript.h"

#include <cctype>

namespace aaxhost {

void Transcript::Add(const std::string& line) {
  std::lock_guard<std::mutex> lock(mLock);
  mLines.push_back(line);
}

std::vector<std::string> Transcript::Lines() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mLines;
}

std::string Transcript::Text() const {
  std::string text;
  for (const std::string& line : Lines()) text += line + "\n";
  return text;
}

void Transcript::Print(FILE* out) const {
  const std::string text = Text();
  std::fwrite(text.data(), 1, text.size(), out);
}

std::string Transcript::Quoted(const char* text) {
  if (text == nullptr) return "(null)";
  std::string quoted = "\"";
  for (const char* c = text; *c != '\0'; c++) {
    // Without the unsigned byte, a negative char such as 0x80 would be widened for %02X and print
    // as FFFFFF80.
    const unsigned char byte = static_cast<unsigned char>(*c);
    if ((byte == '"') || (byte == '\\')) {
      quoted += '\\';
      quoted += static_cast<char>(byte);
    } else if ((byte < 0x20) || (byte >= 0x7F)) {
      char escape[8];
      std::snprintf(escape, sizeof(escape), "\\x%02X", byte);
      quoted += escape;
    } else {
      quoted += static_cast<char>(byte);
    }
  }
  return quoted + "\"";
}

std::string Transcript::Value(int32_t value) {
  std::string text = std::to_string(value);
  const uint32_t bits = static_cast<uint32_t>(value);
  char code[5] = {static_cast<char>(bits >> 24), static_cast<char>(bits >> 16), static_cast<char>(bits >> 8),
                  static_cast<char>(bits), '\0'};
  // One byte that is no letter or digit drops the quoted form: 1633837924 (0x61626364) gives
  // 1633837924 'abcd', while 7 has three zero bytes and stays 7.
  for (int i = 0; i < 4; i++)
    if (!std::isalnum(static_cast<unsigned char>(code[i]))) return text;
  return text + " '" + code + "'";
}

}  // namespace aaxhost
