/*
 * Answers the host's parameter calls from the parameter manager and saves and restores the values
 * as a flat list of bytes. Most calls look the parameter up by identifier, then pass the work to
 * it; the calls that set a value also raise the change count. One serialiser supplies the chunk's
 * size, its contents and the comparison, so the three agree as long as parameters and values stay
 * the same between calls. Restoring goes the other way: the bytes are parsed in full, then applied
 * through the virtual setter.
 */
#include "aax/sdk/AAX_CEffectParameters.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr size_t kValueBytes = 8;  // the value of a chunk entry: an IEEE double, little-endian

// Copies the double's bits into an integer and shifts them out lowest byte first, so the stored
// order does not depend on the machine. For example, 1.0 has the bits 0x3FF0000000000000 and is
// written as six zero bytes, then F0, then 3F.
void AppendValue(std::string& out, double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  for (size_t i = 0; i < kValueBytes; i++) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

double ReadValue(const char* bytes) {
  uint64_t bits = 0;
  // The cast to uint8_t comes before the widening: where char is signed, a byte such as F0 would
  // otherwise extend its sign and set all the bits above its own place.
  for (size_t i = 0; i < kValueBytes; i++) bits |= uint64_t(static_cast<uint8_t>(bytes[i])) << (8 * i);
  double value = 0.0;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

/** The entries of a base chunk (identifier, then its value after the terminating zero); false when
 *  the bytes are not such a list. */
bool ParseParameterChunk(const char* data, size_t size, std::vector<std::pair<std::string, double>>& out) {
  size_t pos = 0;
  while (pos < size) {
    // The search is limited to the bytes that are left, so an identifier without its terminator is
    // refused instead of being read past the block.
    const void* end = std::memchr(data + pos, '\0', size - pos);
    if (end == nullptr) return false;
    const size_t idLength = static_cast<size_t>(static_cast<const char*>(end) - (data + pos));
    // An empty identifier is refused, and a full value must follow the terminator. With "gain" at
    // position 0, a block of 13 bytes leaves 13 - 0 - 4 - 1 = 8 and passes, while 12 bytes leave 7
    // and fail. The unsigned subtraction cannot wrap, because the terminator was found inside the
    // block.
    if ((idLength == 0) || (size - pos - idLength - 1 < kValueBytes)) return false;
    const double value = ReadValue(data + pos + idLength + 1);
    // A NaN or an infinity rejects the whole chunk. Entries read before it stay in the output, so
    // a caller must drop the list when the result is false.
    if (!std::isfinite(value)) return false;
    out.emplace_back(std::string(data + pos, idLength), value);
    // Steps over identifier, terminator and value, 13 bytes for "gain". The check above keeps the
    // position from passing the size, so a well-formed list ends exactly on it, and an empty block
    // gives an empty list.
    pos += idLength + 1 + kValueBytes;
  }
  return true;
}

}  // namespace

AAX_CEffectParameters::AAX_CEffectParameters() = default;
AAX_CEffectParameters::~AAX_CEffectParameters() = default;

// ---- Life cycle

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* controller) {
  if (controller == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  mController = controller;
  mParameterManager.SetAutomationDelegate(controller->AutomationDelegate());
  mPacketDispatcher.Initialize(controller, &mParameterManager);
  // Comes last, so that a plug-in's override can already use the controller, the parameter manager
  // and the packet dispatcher.
  return EffectInit();
}

AAX_Result AAX_CEffectParameters::Uninitialize() {
  // The dispatcher was given a pointer to the parameter manager, so its registrations go before
  // the parameters do.
  mPacketDispatcher.Clear();
  mParameterManager.RemoveAllParameters();
  mParameterManager.SetAutomationDelegate(nullptr);
  mController = nullptr;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::NotificationReceived(uint32_t, const void*, uint32_t) { return AAX_SUCCESS; }

// ---- Host parameters

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(int32_t* outCount) {
  if (outCount == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  *outCount = mParameterManager.NumParameters();
  return AAX_SUCCESS;
}

// The identifier is a constant and is not looked up here; the other calls find it only if a
// parameter is registered under it.
AAX_Result AAX_CEffectParameters::GetMasterBypassParameter(std::string* outId) {
  if (outId == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  *outId = AAX_kMasterBypassID;
  return AAX_SUCCESS;
}

// Declares the parameter in the calling function and returns from that function on failure. The
// output is checked before the lookup, so a null output is reported even when the identifier is
// unknown too. It expands to several statements, so it must stand alone in a block and never under
// an if without braces; the semicolon at the point of use completes the last return.
#define AAX_FIND_PARAMETER_OR_RETURN(parameter, id, out)                    \
  if ((out) == nullptr) return AAX_ERROR_NULL_ARGUMENT;                     \
  AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);       \
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID

AAX_Result AAX_CEffectParameters::GetParameterIsAutomatable(AAX_CParamID id, bool* outAutomatable) {
  AAX_FIND_PARAMETER_OR_RETURN(parameter, id, outAutomatable);
  *outAutomatable = parameter->Automatable();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNumberOfSteps(AAX_CParamID id, int32_t* outSteps) {
  AAX_FIND_PARAMETER_OR_RETURN(parameter, id, outSteps);
  *outSteps = parameter->GetNumberOfSteps();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterName(AAX_CParamID id, std::string* outName) {
  AAX_FIND_PARAMETER_OR_RETURN(parameter, id, outName);
  *outName = parameter->Name();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNameOfLength(AAX_CParamID id, std::string* outName, int32_t maxLength) {
  AAX_FIND_PARAMETER_OR_RETURN(parameter, id, outName);
  *outName = parameter->ShortenedName(maxLength);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterDefaultNormalizedValue(AAX_CParamID id, double* outValue) {
  AAX_FIND_PARAMETER_OR_RETURN(parameter, id, outValue);
  *outValue = parameter->GetNormalizedDefaultValue();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterType(AAX_CParamID id, AAX_EParameterType* outType) {
  AAX_FIND_PARAMETER_OR_RETURN(parameter, id, outType);
  *outType = parameter->GetType();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterOrientation(AAX_CParamID id, AAX_EParameterOrientation* outOrientation) {
  AAX_FIND_PARAMETER_OR_RETURN(parameter, id, outOrientation);
  *outOrientation = parameter->GetOrientation();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIndex(AAX_CParamID id, int32_t* outIndex) {
  if (outIndex == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  *outIndex = mParameterManager.GetParameterIndex(id);
  // The manager's answer has been stored by now, so after this error the output holds the negative
  // index.
  return (*outIndex < 0) ? AAX_ERROR_INVALID_PARAMETER_ID : AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIDFromIndex(int32_t index, std::string* outId) {
  if (outId == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  const AAX_IParameter* parameter = mParameterManager.GetParameter(index);
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  *outId = parameter->Identifier();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterValueString(AAX_CParamID id, std::string* outText, int32_t maxLength) {
  AAX_FIND_PARAMETER_OR_RETURN(parameter, id, outText);
  *outText = parameter->GetValueString(maxLength);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterValueFromString(AAX_CParamID id, double* outValue,
                                                              const std::string& text) {
  AAX_FIND_PARAMETER_OR_RETURN(parameter, id, outValue);
  // The parameter writes the output itself, so the result code, not the output, tells the caller
  // whether the text was a value.
  return parameter->GetNormalizedValueFromString(text, outValue) ? AAX_SUCCESS : AAX_ERROR_INVALID_STRING_VALUE;
}

AAX_Result AAX_CEffectParameters::GetParameterStringFromValue(AAX_CParamID id, double value, std::string* outText,
                                                              int32_t maxLength) {
  AAX_FIND_PARAMETER_OR_RETURN(parameter, id, outText);
  *outText = parameter->GetValueStringFromNormalized(value, maxLength);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID id, double* outValue) {
  AAX_FIND_PARAMETER_OR_RETURN(parameter, id, outValue);
  *outValue = parameter->GetNormalizedValue();
  return AAX_SUCCESS;
}

#undef AAX_FIND_PARAMETER_OR_RETURN

// Virtual, and also the path by which SetChunk restores values. An override that does not call
// this version must raise the change count itself.
AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID id, double value) {
  AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  parameter->SetNormalizedValue(value);
  IncrementChangeCount();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedRelative(AAX_CParamID id, double delta) {
  AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  // The sum is passed on without being limited here: 0.9 with a delta of 0.2 hands 1.1 to the
  // parameter. The call goes straight to the parameter, so an override of
  // SetParameterNormalizedValue is not run.
  parameter->SetNormalizedValue(parameter->GetNormalizedValue() + delta);
  IncrementChangeCount();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource) {
  AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  parameter->UpdateNormalizedValue(value);
  // Counted on every successful call, even when the value is the one already held. The update
  // source is ignored.
  IncrementChangeCount();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::TouchParameter(AAX_CParamID id) {
  AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  // Touching and releasing leave the change count alone.
  parameter->Touch();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(AAX_CParamID id) {
  AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  parameter->Release();
  return AAX_SUCCESS;
}

// ---- Algorithm context

AAX_Result AAX_CEffectParameters::ResetFieldData(AAX_CFieldIndex, void* data, uint32_t size) {
  // Tested before the pointer, so an empty field may come with a null block.
  if (size == 0) return AAX_SUCCESS;
  if (data == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  std::memset(data, 0, size);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GenerateCoefficients() { return mPacketDispatcher.Dispatch(); }

// ---- State chunks

std::string AAX_CEffectParameters::SerializeParameterChunk() const {
  std::string bytes;
  for (int32_t i = 0; i < mParameterManager.NumParameters(); i++) {
    const AAX_IParameter* parameter = mParameterManager.GetParameter(i);
    bytes.append(parameter->Identifier());
    // The terminator is added by hand because appending a C string stops before it;
    // ParseParameterChunk needs it to find where the value starts.
    bytes.push_back('\0');
    AppendValue(bytes, parameter->GetNormalizedValue());
  }
  return bytes;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(int32_t* outCount) {
  if (outCount == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  *outCount = 1;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(int32_t index, uint32_t* outChunkId) {
  if (outChunkId == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  if (index != 0) return AAX_ERROR_INVALID_CHUNK_INDEX;
  *outChunkId = kParameterChunkID;
  return AAX_SUCCESS;
}

// Measures by building the whole chunk, so the size matches what GetChunk would write for the same
// set of parameters. With "gain" and "mix" that is 13 + 12 = 25 bytes.
AAX_Result AAX_CEffectParameters::GetChunkSize(uint32_t chunkId, uint32_t* outSize) {
  if (outSize == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  if (chunkId != kParameterChunkID) return AAX_ERROR_INVALID_CHUNK_ID;
  *outSize = static_cast<uint32_t>(SerializeParameterChunk().size());
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunk(uint32_t chunkId, AAX_SPlugInChunk* outChunk) {
  if (outChunk == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  if (chunkId != kParameterChunkID) return AAX_ERROR_INVALID_CHUNK_ID;
  const std::string bytes = SerializeParameterChunk();
  outChunk->fChunkID = kParameterChunkID;
  outChunk->fSize = static_cast<int32_t>(bytes.size());
  // No capacity is passed in, so the caller must have reserved at least the bytes reported by
  // GetChunkSize, and no parameter may be added in between.
  std::memcpy(outChunk->Data(), bytes.data(), bytes.size());
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetChunk(uint32_t chunkId, const AAX_SPlugInChunk* chunk) {
  if (chunk == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  if (chunkId != kParameterChunkID) return AAX_ERROR_INVALID_CHUNK_ID;
  // Checked before the cast to size_t, which would turn -1 into the largest possible size.
  if (chunk->fSize < 0) return AAX_ERROR_INVALID_CHUNK_DATA;
  std::vector<std::pair<std::string, double>> entries;
  // Parsing finishes before any parameter is set, so a chunk that is malformed near its end
  // changes nothing. Entries are then applied in order: unknown identifiers are skipped, a
  // repeated one ends with its last value, and parameters the chunk does not name keep theirs.
  if (!ParseParameterChunk(chunk->Data(), static_cast<size_t>(chunk->fSize), entries)) return AAX_ERROR_INVALID_CHUNK_DATA;
  // The plug-in's own setter, so that its side hears the restored values as well.
  for (const auto& entry : entries)
    if (mParameterManager.GetParameterByID(entry.first.c_str()) != nullptr)
      SetParameterNormalizedValue(entry.first.c_str(), entry.second);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* outIsEqual) {
  if ((chunk == nullptr) || (outIsEqual == nullptr)) return AAX_ERROR_NULL_ARGUMENT;
  if (chunk->fChunkID != kParameterChunkID) return AAX_ERROR_INVALID_CHUNK_ID;
  // The comparison is of bytes, not of meaning: the same values listed in another order count as
  // different, and so do 0.0 and -0.0. The sizes are compared first, so memcmp runs only when both
  // sides have the same length.
  const std::string bytes = SerializeParameterChunk();
  *outIsEqual = (chunk->fSize == static_cast<int32_t>(bytes.size())) &&
                (std::memcmp(chunk->Data(), bytes.data(), bytes.size()) == 0);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChanges(int32_t* outChanges) {
  if (outChanges == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  *outChanges = mNumChanges.load();
  return AAX_SUCCESS;
}

// ---- Response curves

AAX_Result AAX_CEffectParameters::GetCurveData(uint32_t, const float*, uint32_t, float*) {
  // Like the other two curve calls, this leaves its outputs unwritten, so a caller must check the
  // result before reading them.
  return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_CEffectParameters::GetCurveDataMeterIds(uint32_t, uint32_t*, uint32_t*) {
  return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_CEffectParameters::GetCurveDataDisplayRange(uint32_t, float*, float*, float*, float*) {
  return AAX_ERROR_UNIMPLEMENTED;
}
