// zorbel::FileDataIO: a seekable byte stream over an open runtime-library file (FILE).
//
// Owns its file and closes it on Shutdown, on SetFile and on destruction. A file cannot be waited
// on, so both select sockets are null. Not synchronised: the file logger uses its one under the log
// mutex, every other user keeps its own.
#ifndef ZORBEL_DATAIO_FILEDATAIO_H
#define ZORBEL_DATAIO_FILEDATAIO_H

#include <cstdio>

#include "dataio/SeekableDataIO.h"

namespace zorbel {

class FileDataIO : public SeekableDataIO {
 public:
  /** Takes ownership of file (null: no file open). */
  explicit FileDataIO(FILE* file = nullptr) : mFile(file) {}
  ~FileDataIO() override;

  /** Closes the current file, then takes ownership of the new one. */
  void SetFile(FILE* file);
  /** The open file, or null; still owned by this stream. */
  FILE* GetFile() const { return mFile; }

  /** fread: the count read, -1 without a file or when nothing was read (end of file too). */
  int32 Read(void* buffer, uint32 size) override;
  /** fwrite: the count written, -1 without a file or when nothing was written. */
  int32 Write(const void* buffer, uint32 size) override;
  void FlushOutput() override;
  /** Closes the file and forgets it. */
  void Shutdown() override;
  const ConstSocketRef& GetReadSelectSocket() const override { return mNullSocket; }
  const ConstSocketRef& GetWriteSelectSocket() const override { return mNullSocket; }

  /** kBadObject without a file, kBadArgument for a whence other than 0, 1 or 2, the operating-system
   *  status when the seek fails. Offsets are 64-bit on this platform. */
  status_t Seek(int64 offset, int32 whence) override;
  int64 GetPosition() const override;

 private:
  FILE* mFile;                // owned; null when closed
  ConstSocketRef mNullSocket;  // always null
};

typedef Ref<FileDataIO> FileDataIORef;

}  // namespace zorbel

#endif
