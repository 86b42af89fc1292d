// AAX_SPlugInChunk: the host's record of one chunk of an instance's state, a fixed header followed
// by the data bytes. The host allocates it with room for the size the plug-in announced
// (AAX_SPlugInChunk::RecordSize); the plug-in fills the size, and the data through Data().
// Version, manufacturer, product, plug-in id and name belong to the host.
#ifndef AAX_SDK_AAX_SPLUGINCHUNK_H
#define AAX_SDK_AAX_SPLUGINCHUNK_H

#include <cstddef>
#include <cstdint>

struct AAX_SPlugInChunkHeader {
  /** Bytes of data after the header; signed, as the host keeps it. */
  int32_t fSize = 0;
  int32_t fVersion = 0;
  uint32_t fManufacturerID = 0;
  uint32_t fProductID = 0;
  uint32_t fPlugInID = 0;
  /** Four-character id of the chunk. */
  uint32_t fChunkID = 0;
  char fName[32] = {};
};

struct AAX_SPlugInChunk : AAX_SPlugInChunkHeader {
  /** The data bytes, fSize of them, right after the header. */
  char* Data() { return reinterpret_cast<char*>(this) + sizeof(AAX_SPlugInChunkHeader); }
  const char* Data() const { return reinterpret_cast<const char*>(this) + sizeof(AAX_SPlugInChunkHeader); }

  /** The bytes a record with dataSize bytes of data takes. */
  static size_t RecordSize(size_t dataSize) { return sizeof(AAX_SPlugInChunkHeader) + dataSize; }
};

static_assert(sizeof(AAX_SPlugInChunk) == sizeof(AAX_SPlugInChunkHeader), "the record adds no member");

#endif
