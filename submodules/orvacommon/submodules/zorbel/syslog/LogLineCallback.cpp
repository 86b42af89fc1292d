#include "syslog/LogLineCallback.h"

#include <cstring>

namespace zorbel {

LogLineCallback::LogLineCallback() : mWritePos(mBuffer) {
  mBuffer[0] = '\0';
  mBuffer[kLineBufferSize - 1] = '\0';
}

void LogLineCallback::Log(const LogCallbackArgs& record) {
  char* const newText = mWritePos;
  // The last byte stays a terminator, so the format gets the space before it.
  const size_t space = size_t((mBuffer + kLineBufferSize - 1) - mWritePos);
  *mWritePos = '\0';
  const int wanted = record.FormatText(mWritePos, space);
  const bool truncated = (wanted < 0) || (size_t(wanted) >= space);
  char* const end = truncated ? (newText + strlen(newText)) : (newText + wanted);

  // Each line runs from the start of the buffer (pending text included) to a newline of new text.
  char* lineStart = mBuffer;
  for (char* p = newText; p < end; p++) {
    if (*p == '\n') {
      *p = '\0';
      LogLine(record.WithLiteralText(lineStart));
      lineStart = p + 1;
    }
  }

  if (truncated) {
    LogLine(record.WithLiteralText(lineStart));
    mWritePos = mBuffer;
    mBuffer[0] = '\0';
  } else {
    const size_t rest = size_t(end - lineStart);
    memmove(mBuffer, lineStart, rest + 1);  // with its terminator
    mWritePos = mBuffer + rest;
  }
  mLastLog = record.WithLiteralText("");
}

void LogLineCallback::Flush() {
  if (mWritePos == mBuffer) return;
  *mWritePos = '\0';
  LogLine(mLastLog.WithLiteralText(mBuffer));
  mWritePos = mBuffer;
  mBuffer[0] = '\0';
}

}  // namespace zorbel
