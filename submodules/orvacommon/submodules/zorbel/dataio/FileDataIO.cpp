/*
 * Maps the stream interface onto C stdio calls on one FILE pointer, which is tested for null
 * before any of those calls uses it.
 */
#include "dataio/FileDataIO.h"

#include <sys/types.h>

namespace zorbel {

FileDataIO::~FileDataIO() { Shutdown(); }

void FileDataIO::SetFile(FILE* file) {
  // The file already held must not be passed in again: it is closed here before the pointer is
  // stored.
  Shutdown();
  mFile = file;
}

int32 FileDataIO::Read(void* buffer, uint32 size) {
  if (mFile == nullptr) return -1;
  const size_t n = fread(buffer, 1, size, mFile);
  // A short read counts as success: with 10 bytes left, a request for 64 returns 10 and the next
  // one -1.
  return (n > 0) ? int32(n) : -1;
}

int32 FileDataIO::Write(const void* buffer, uint32 size) {
  if (mFile == nullptr) return -1;
  const size_t n = fwrite(buffer, 1, size, mFile);
  return (n > 0) ? int32(n) : -1;
}

void FileDataIO::FlushOutput() {
  if (mFile) fflush(mFile);
}

void FileDataIO::Shutdown() {
  if (mFile) {
    fclose(mFile);
    mFile = nullptr;
  }
}

status_t FileDataIO::Seek(int64 offset, int32 whence) {
  if (mFile == nullptr) return kBadObject;
  int origin;
  // Mapped case by case, so the IO_SEEK values need not equal the C library's.
  switch (whence) {
    case IO_SEEK_SET: origin = SEEK_SET; break;
    case IO_SEEK_CUR: origin = SEEK_CUR; break;
    case IO_SEEK_END: origin = SEEK_END; break;
    default: return kBadArgument;
  }
  return (fseeko(mFile, off_t(offset), origin) == 0) ? kOK : OSErrorStatus();
}

int64 FileDataIO::GetPosition() const { return mFile ? int64(ftello(mFile)) : -1; }

}  // namespace zorbel
