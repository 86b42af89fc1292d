/*
 * Drives one plug-in instance through its life: initialise, open and close the view, save and
 * restore state, uninitialise. The controller is prepared before the effect sees it, and the
 * algorithm context exists only between Initialize and Uninitialize. The GUI works with pointers
 * to the effect and controller, so it has to be closed before they go. Chunks travel through
 * temporary heap records that are freed after each call.
 */
#include "HostInstance.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "aax/sdk/AAX_StemFormat.h"

namespace aaxhost {

namespace {

// The chunk records come from calloc, so they must go back through free; the default deleter would
// call delete on them.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

}  // namespace

HostInstance::HostInstance(const std::string& name, AAX_IEffectParameters* effect) : mName(name), mEffect(effect) {}

HostInstance::~HostInstance() {
  // The view goes first because the GUI was given the effect's address; the effect is then
  // uninitialised before it is deleted.
  CloseView();
  if (mInitialized) Uninitialize();
  mEffect.reset();
}

AAX_Result HostInstance::Initialize(int32_t inputStemFormat, int32_t outputStemFormat,
                                    const RecordingEffectDescriptor* effect, AAX_Result* outResetResult) {
  // Set before the effect's Initialize, which receives the controller and may query the formats
  // during the call.
  mController.SetStemFormats(inputStemFormat, outputStemFormat);
  const AAX_Result result = mEffect->Initialize(&mController);
  // Set whatever the result, so the destructor also calls Uninitialize after a failed
  // initialisation.
  mInitialized = true;
  // Dropping the old context first leaves Context() null when no component matches the new
  // formats.
  mContext.reset();
  AAX_Result resetResult = AAX_SUCCESS;
  const RecordingComponentDescriptor* component =
      effect ? effect->FindComponent(inputStemFormat, outputStemFormat) : nullptr;
  if (component != nullptr) {
    mContext = std::make_unique<HostAlgorithmContext>(*component, AAX_StemFormatChannelCount(inputStemFormat),
                                                      AAX_StemFormatChannelCount(outputStemFormat));
    resetResult = mContext->ResetPrivateFields(*mEffect);
  }
  if (outResetResult) *outResetResult = resetResult;
  return result;
}

AAX_Result HostInstance::Uninitialize() {
  mContext.reset();
  mInitialized = false;
  return mEffect->Uninitialize();
}

AAX_Result HostInstance::OpenView(AAX_CreateEffectGUIProc proc) {
  if (mGUI) return AAX_SUCCESS;
  if (proc == nullptr) return AAX_ERROR_NULL_OBJECT;
  mGUI.reset(proc());
  if (!mGUI) return AAX_ERROR_NULL_OBJECT;
  const AAX_Result result = mGUI->Initialize(mEffect.get(), &mController);
  // On failure the GUI stays owned, so CloseView or the destructor still uninitialises and deletes
  // it.
  if (result != AAX_SUCCESS) return result;
  return mGUI->SetViewContainer(&mViewContainer);
}

AAX_Result HostInstance::CloseView() {
  if (!mGUI) return AAX_SUCCESS;
  mGUI->SetViewContainer(nullptr);
  const AAX_Result result = mGUI->Uninitialize();
  mGUI.reset();
  return result;
}

AAX_Result HostInstance::SaveChunks(std::vector<SavedChunk>& out) {
  out.clear();
  int32_t count = 0;
  AAX_Result result = mEffect->GetNumberOfChunks(&count);
  if (result != AAX_SUCCESS) return result;
  // A failure part-way returns at once and leaves the chunks saved so far in out.
  for (int32_t index = 0; index < count; index++) {
    uint32_t chunkId = 0;
    uint32_t size = 0;
    if ((result = mEffect->GetChunkIDFromIndex(index, &chunkId)) != AAX_SUCCESS) return result;
    if ((result = mEffect->GetChunkSize(chunkId, &size)) != AAX_SUCCESS) return result;
    std::unique_ptr<AAX_SPlugInChunk, FreeDeleter> record(
        static_cast<AAX_SPlugInChunk*>(std::calloc(1, AAX_SPlugInChunk::RecordSize(size))));
    if (!record) return AAX_RESULT_UNEXPECTED;
    // Constructs the record inside the raw zeroed block, which also has room for the chunk's data.
    new (record.get()) AAX_SPlugInChunk();
    record->fChunkID = chunkId;
    if ((result = mEffect->GetChunk(chunkId, record.get())) != AAX_SUCCESS) return result;
    // The plug-in must not claim more bytes than it announced.
    if ((record->fSize < 0) || (static_cast<uint32_t>(record->fSize) > size)) return AAX_RESULT_UNEXPECTED;
    // Keeps what was written, not what was announced: 60 bytes filled of 100 announced save 60.
    out.push_back({chunkId, std::vector<char>(record->Data(), record->Data() + record->fSize)});
  }
  return AAX_SUCCESS;
}

AAX_Result HostInstance::RestoreChunks(const std::vector<SavedChunk>& chunks) {
  AAX_Result first = AAX_SUCCESS;
  for (const SavedChunk& chunk : chunks) {
    std::unique_ptr<AAX_SPlugInChunk, FreeDeleter> record(
        static_cast<AAX_SPlugInChunk*>(std::calloc(1, AAX_SPlugInChunk::RecordSize(chunk.data.size()))));
    if (!record) return AAX_RESULT_UNEXPECTED;
    new (record.get()) AAX_SPlugInChunk();
    record->fChunkID = chunk.chunkId;
    record->fSize = static_cast<int32_t>(chunk.data.size());
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!chunk.data.empty()) std::memcpy(record->Data(), chunk.data.data(), chunk.data.size());
    const AAX_Result result = mEffect->SetChunk(chunk.chunkId, record.get());
    // A rejected chunk does not stop the rest from being offered, whereas a failed allocation
    // above ends the restore.
    if ((first == AAX_SUCCESS) && (result != AAX_SUCCESS)) first = result;
  }
  return first;
}

}  // namespace aaxhost
