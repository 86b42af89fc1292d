// Fuzzes the restore of a state chunk the way a host hands one back: the chunk's bytes given to
// the processor on a host thread (what the wrapper's SetChunk does), the message thread applying
// what that posted (the reconnection, the parameters, the held sends), then a second restore that
// names another system, which ends what the first one held for its own system and logs that
// system's name. Whatever the chunk holds, the restore must use it or refuse it without reading or
// writing out of bounds, and every text of the state the processor then saves must be well-formed
// UTF-8.
//
// The processor and the framework's message loop are made once for the run, inside a network
// namespace of the process's own (a processor's discovery and lookups ping the multicast group on
// every interface; there the only one is lo), with HOME a temporary folder for the settings and
// the log file. Where the namespace is refused (not root) nothing is made and every input does
// nothing.
//
// Input: the bytes of a state chunk.
#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>

#include "../FuzzSupport.h"
#include "plugin/PluginProcessor.h"
#include "support/PrivateNetworkNamespace.h"
#include "support/ScopedTemporaryHome.h"
#include "util/ZorbelStringConversion.h"

using fuzzsupport::Check;

namespace {

/** How long the message loop may take to run what a restore posted: far longer than it takes on
 *  a busy machine, and within the run's bound of an input (10 s). */
constexpr int kPostedWaitMillis = 8000;

/** The second restore's state: another system, by name. */
juce::MemoryBlock StateNamingAnotherSystem() {
  juce::ValueTree state("ZonegramControllerState");
  state.appendChild(juce::ValueTree(ZonegramClient::kStateType)
                        .setProperty(ZonegramClient::kConnectedSystemNameProperty, "Other", nullptr),
                    nullptr);
  juce::MemoryBlock block;
  juce::MemoryOutputStream out(block, false);
  state.writeToStream(out);
  out.flush();
  return block;
}

/** What every input meets, made once for the run in this order and taken down in reverse. */
struct Run {
  testsupport::ScopedTemporaryHome home{"zgl-fuzz-restore-home"};
  juce::ScopedJuceInitialiser_GUI framework;
  zorbel::CompleteSetupSystem setup;
  PluginProcessor processor;
  const juce::MemoryBlock other = StateNamingAnotherSystem();
};

Run* gRun = nullptr;  // null outside a private network namespace

/** Runs the message loop until what was posted before this call has run. */
void RunPosted() {
  bool reached = false;
  juce::MessageManager::callAsync([&reached] { reached = true; });
  for (int waited = 0; !reached && (waited < kPostedWaitMillis); waited++)
    (void)juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
  Check(reached, "the message loop runs what a restore posted");
}

/** Restores the bytes from a thread of its own, as a host does, and lets the message thread
 *  apply them. */
void RestoreFromAHostThread(const void* data, std::size_t size) {
  std::thread host([&] { gRun->processor.setStateInformation(data, int(size)); });
  host.join();
  RunPosted();
}

void CheckWellFormed(const juce::var& value) {
  if (value.isString()) {
    const char* bytes = value.toString().toRawUTF8();
    Check(isWellFormedUtf8(bytes, strlen(bytes)), "a saved text is well-formed UTF-8");
  }
  if (const juce::Array<juce::var>* items = value.getArray())
    for (const juce::var& item : *items) CheckWellFormed(item);
}

void CheckWellFormed(const juce::ValueTree& tree) {
  for (int i = 0; i < tree.getNumProperties(); i++) CheckWellFormed(tree.getProperty(tree.getPropertyName(i)));
  for (const juce::ValueTree& child : tree) CheckWellFormed(child);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietOutput();
  if (!testsupport::EnterPrivateNetworkNamespace()) return 0;
  (void)testsupport::RouteMulticastOverLoopback();
  // The plug-in's lines are still formatted (the names a restore reads among them), by a logger
  // that writes them nowhere in place of the one that writes the run's thousands to the console
  // and the log file.
  (void)PluginProcessor::getLoggingSetup();
  spdlog::set_default_logger(spdlog::null_logger_mt("fuzz"));
  gRun = &fuzzsupport::MakeForTheRun<Run>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if ((gRun == nullptr) || (size > std::size_t(INT_MAX))) return 0;
  RestoreFromAHostThread(data, size);
  RestoreFromAHostThread(gRun->other.getData(), gRun->other.getSize());
  juce::MemoryBlock saved;
  gRun->processor.getStateInformation(saved);
  CheckWellFormed(juce::ValueTree::readFromData(saved.getData(), saved.getSize()));
  fuzzsupport::KeptToTheEnd<Run>();
  return 0;
}
