// The result codes of the host interface: every call between the host and the plug-in library
// answers one of them. Zero is success; negative codes are failures; a positive code says that
// nothing was done without anything having gone wrong.
#ifndef AAX_SDK_AAX_RESULT_H
#define AAX_SDK_AAX_RESULT_H

#include <cstdint>

typedef int32_t AAX_Result;

enum : AAX_Result {
  AAX_SUCCESS = 0,
  /** The object asked for does not exist (no view yet, no effect descriptor, unknown id). */
  AAX_ERROR_NULL_OBJECT = -20004,
  /** The operation is not implemented for this case, or the instance could not be prepared. */
  AAX_ERROR_UNIMPLEMENTED = -20009,
  /** A pointer argument that must be given was null. */
  AAX_ERROR_NULL_ARGUMENT = -20043,
  /** A chunk was asked for on a thread that has no chunk data pending (no size query first). */
  AAX_RESULT_NO_PENDING_CHUNK_DATA = 20700,
  /** The message-loop service was called on a thread that is not the message thread. */
  AAX_ERROR_NOT_MESSAGE_THREAD = -20900,
  /** A parameter with the same identifier is already registered. */
  AAX_ERROR_DUPLICATE_PARAMETER_ID = -20901,
  /** Chunk data handed back by the host are not a chunk of this kind. */
  AAX_ERROR_INVALID_CHUNK_DATA = -20902,
  /** No chunk has this id. */
  AAX_ERROR_INVALID_CHUNK_ID = -20903,
  /** No chunk has this index. */
  AAX_ERROR_INVALID_CHUNK_INDEX = -20904,
  /** No host parameter has this identifier (or index). */
  AAX_ERROR_INVALID_PARAMETER_ID = -20905,
  /** A text that is not a value of the parameter's display. */
  AAX_ERROR_INVALID_STRING_VALUE = -20906,
  /** Diagnostics: no component (or none of the kind asked for) at the path given. */
  AAX_ERROR_NO_SUCH_COMPONENT = -20907,
  /** Diagnostics: the component, or one of its parents, is hidden or disabled. */
  AAX_ERROR_COMPONENT_UNAVAILABLE = -20908,
  /** Diagnostics: the buffer given cannot hold the answer (its length is given). */
  AAX_ERROR_BUFFER_TOO_SMALL = -20909,
  /** Diagnostics: an argument outside what the call takes (a snapshot scale other than 1 or 2). */
  AAX_ERROR_INVALID_ARGUMENT = -20910,
  /** Diagnostics: the file could not be written. */
  AAX_ERROR_WRITE_FAILED = -20911,
  /** Diagnostics: a file outside the snapshot folder, or no snapshot folder named yet. */
  AAX_ERROR_PATH_REFUSED = -20912,
  /** ACFCanUnloadNow: objects of the library are still alive, or the framework is still started. */
  AAX_RESULT_OBJECTS_ALIVE = 1,
  /** An exception escaped the library's entry: the host's "unexpected failure". */
  AAX_RESULT_UNEXPECTED = static_cast<AAX_Result>(0x8000FFFFu),
};

#endif
