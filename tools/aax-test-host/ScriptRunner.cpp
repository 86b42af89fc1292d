/*
 * Runs a parsed test script against the plug-in host, step by step, and prints one result line for
 * each. Run times a step, hands it to RunStep and counts the outcome; RunStep picks the action by
 * verb and passes the larger ones to CreateInstancesStep, EventsStep and ViewStep. Host results go
 * through Checked, which compares them with the step's expect option. Steps share the current
 * instance's name, the saved chunks, the event marks and the pending output lines, so their order
 * in the script matters. Once a threaded call fails to come back, the remaining steps are skipped.
 */
#include "ScriptRunner.h"

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "SavedStateWriter.h"
#include "StemFormatNames.h"
#include "ViewInspector.h"
#include "aax/sdk/AAX_StemFormat.h"
#include "aax/sdk/AAX_Types.h"

namespace aaxhost {

namespace {

constexpr char kDefaultInstance[] = "a";
// Values pass through floating point, so the wait step accepts a small distance instead of
// demanding equality.
constexpr double kValueTolerance = 1e-6;
constexpr int kDefaultWaitMilliseconds = 5000;
constexpr char kInstancesWord[] = "instances";
constexpr char kDefaultInstancePrefix[] = "ch";
constexpr char kDefaultSystemName[] = "Zonegram Simulator";
constexpr uint32_t kStateChunk = AAX_FourCharCode("orva");
constexpr long long kMostInstances = 1024;
// The host parameter that selects an instance's channel counts 1 to 32 (0: none).
constexpr char kSelectedChannel[] = "ZGL_SelectedChannelIndex";
constexpr long long kSelectableChannels = 32;

// Base 0 lets a script write 0x10 for 16, and also makes 010 mean 8. The whole text must be used
// up, so 12x is refused.
bool ParseInt(const std::string& text, long long* out) {
  if (text.empty()) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise be taken for this call's.
  errno = 0;
  char* end = nullptr;
  *out = std::strtoll(text.c_str(), &end, 0);
  return (errno == 0) && (*end == '\0');
}

// Like ParseInt it wants the whole text used up, so a number with a unit behind it, such as
// 48000Hz, is refused.
bool ParseDouble(const std::string& text, double* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  *out = std::strtod(text.c_str(), &end);
  return *end == '\0';
}

/** A notification type: four characters ('AXtn' or AXtn) or a number. */
bool ParseFourChar(const std::string& text, uint32_t* out) {
  std::string code = text;
  if ((code.size() == 6) && (code.front() == '\'') && (code.back() == '\'')) code = code.substr(1, 4);
  // Four characters are tried before a number, so 1234 means the codes of its digits, 0x31323334.
  // The first character lands in the top byte: AXtn becomes 0x4158746E. The casts through uint8_t
  // keep a character above 127 from spreading its sign into the other bytes.
  if (code.size() == 4) {
    *out = (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8) |
           uint32_t(uint8_t(code[3]));
    return true;
  }
  long long value = 0;
  if (!ParseInt(text, &value)) return false;
  *out = static_cast<uint32_t>(value);
  return true;
}

std::string ResultText(int32_t result) {
  std::ostringstream text;
  text << result;
  return text.str();
}

/** The host process's own figures as the kernel keeps them: "resident N kB, peak N kB, N threads"
 *  (VmRSS, VmHWM, Threads of /proc/self/status); empty where the file cannot be read. */
std::string ProcessFigures() {
  // Lines are split at the first colon and the blanks after it are dropped, so the memory figures
  // keep the unit the kernel wrote. One missing field empties the whole answer, which the memory
  // step reports as a failure.
  std::ifstream status("/proc/self/status");
  std::map<std::string, std::string> fields;
  for (std::string line; std::getline(status, line);) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const size_t start = line.find_first_not_of(" \t", colon + 1);
    fields[line.substr(0, colon)] = (start == std::string::npos) ? std::string() : line.substr(start);
  }
  if ((fields.count("VmRSS") == 0) || (fields.count("VmHWM") == 0) || (fields.count("Threads") == 0)) return std::string();
  return "resident " + fields["VmRSS"] + ", peak " + fields["VmHWM"] + ", " + fields["Threads"] + " threads";
}

// Seconds since the steady clock's own epoch, not a time of day. Step times and event times both
// go through here, so they can be compared directly in the output.
std::string SteadySeconds(std::chrono::steady_clock::time_point time) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.6f", std::chrono::duration<double>(time.time_since_epoch()).count());
  return text;
}

const char* EventKindName(ParameterEvent::Kind kind) {
  switch (kind) {
    case ParameterEvent::kValue: return "value";
    case ParameterEvent::kTouch: return "touch";
    case ParameterEvent::kRelease: return "release";
  }
  return "?";
}

}  // namespace

ScriptRunner::ScriptRunner(TestHost& host, FILE* out, bool printTranscripts)
    : mHost(host), mOut(out), mPrintTranscripts(printTranscripts), mCurrent(kDefaultInstance) {}

// Returns true when no step failed; skipped steps do not count against the run. A failed step does
// not stop the script, and later steps still run unless a call got stuck.
bool ScriptRunner::Run(const std::vector<ScriptStep>& steps) {
  int number = 0;
  for (const ScriptStep& step : steps) {
    number++;
    // This outcome stands when mStuck is already set. Otherwise one of the two branches below
    // replaces it.
    Outcome outcome{Outcome::kSkipped, "an earlier host call did not come back"};
    // A first value for steps that do not use a chosen thread. Those that do overwrite it just
    // before their call, so the printed start leaves out the time taken to reach the thread.
    mCallTime = std::chrono::steady_clock::now();
    if (!mStuck) {
      if (step.Has("ifeffect") && (mHost.Effect() == nullptr))
        outcome = {Outcome::kSkipped, "no effect registered"};
      else
        outcome = RunStep(step);
    }
    (outcome.state == Outcome::kOk ? mPasses : outcome.state == Outcome::kFailed ? mFailures : mSkips)++;
    const char* state = (outcome.state == Outcome::kOk) ? "ok" : (outcome.state == Outcome::kFailed) ? "FAILED" : "skipped";
    const std::string times =
        mPrintTimes ? " (t=" + SteadySeconds(mCallTime) + ".." + SteadySeconds(std::chrono::steady_clock::now()) + ")"
                    : std::string();
    std::fprintf(mOut, "step %d %s: %s%s%s%s\n", number, step.text.c_str(), state, outcome.detail.empty() ? "" : " ",
                 outcome.detail.c_str(), times.c_str());
    // The transcript is printed for a failed registration too, as long as a collection exists.
    if ((step.verb == "register") && mPrintTranscripts && mHost.LastRegistration()) {
      for (const std::string& line : mHost.LastRegistration()->GetTranscript().Lines())
        std::fprintf(mOut, "  | %s\n", line.c_str());
    }
    // Detail lines gathered by the step come after its result line. Clearing them here gives the
    // next step an empty list, on which the line count in EventsStep relies.
    for (const std::string& line : mPendingLines) std::fprintf(mOut, "  | %s\n", line.c_str());
    mPendingLines.clear();
    std::fflush(mOut);
    // A zero-length pump between steps gives the message loop a turn before the next step looks at
    // its effects. It is left out after a stuck call and while the host is not started.
    if (mHost.IsStarted() && !mStuck) mHost.Pump(0);
  }
  return mFailures == 0;
}

// Turns a result code into an outcome. Without an expect option the code must be 0, and expect=any
// accepts whatever comes. An expect text that is not a number fails the step, so a typing error
// cannot pass as a match.
ScriptRunner::Outcome ScriptRunner::Checked(const ScriptStep& step, int32_t result, const std::string& detail) const {
  const std::string expected = step.Option("expect", "0");
  std::string text = "result " + ResultText(result) + (detail.empty() ? "" : ", " + detail);
  if (expected == "any") return {Outcome::kOk, text};
  long long want = 0;
  if (!ParseInt(expected, &want)) return {Outcome::kFailed, "expect=" + expected + " is not a result code"};
  // Narrowing to 32 bits lets a script give a negative code in hexadecimal: 0xFFFFFFFF matches -1.
  if (static_cast<int32_t>(want) != result) return {Outcome::kFailed, text + " (expected " + expected + ")"};
  return {Outcome::kOk, text};
}

// Finds the instance that mCurrent names. The failure argument is written just when the answer is
// null, so a caller may return it directly in that case.
HostInstance* ScriptRunner::Current(Outcome& failure) {
  HostInstance* instance = mHost.Instance(mCurrent);
  if (instance == nullptr) failure = {Outcome::kFailed, "no instance \"" + mCurrent + "\""};
  return instance;
}

// Tries the verbs in order. Those above the call to Current work without an instance, and those
// below it can rely on one. A new verb that uses the instance pointer therefore belongs in the
// lower part.
ScriptRunner::Outcome ScriptRunner::RunStep(const ScriptStep& step) {
  const std::vector<std::string>& args = step.arguments;
  const std::string thread = step.Option("thread", "main");
  Outcome failure{Outcome::kFailed, std::string()};
  auto usage = [&step](const char* form) { return Outcome{Outcome::kFailed, std::string("usage: ") + step.verb + " " + form}; };
  // A host call on the chosen thread; a call that does not come back ends the run.
  auto onThread = [&](const std::function<void()>& call) {
    // The time is taken on the thread, just before the call: a reader sets it beside what the
    // call caused elsewhere (the bytes at the system).
    if (mHost.RunOn(thread, [&] {
          mCallTime = std::chrono::steady_clock::now();
          call();
        }))
      return true;
    // This flag makes Run skip the rest of the script, since the chosen thread may still be inside
    // the plug-in.
    mStuck = true;
    return false;
  };
  const Outcome stuck{Outcome::kFailed, "the call on thread " + thread + " did not come back"};

  if (step.verb == "startup") {
    AAX_Result service = AAX_SUCCESS;
    const AAX_Result result = mHost.Startup(&service);
    return Checked(step, result, "message-loop service " + ResultText(service));
  }
  if (step.verb == "shutdown") return Checked(step, mHost.Shutdown());

  if (step.verb == "register") {
    HostFeatures features;
    const std::string feature = step.Option("feature", "none");
    features.hasDescriptionHost = (feature != "nohost");
    // Asking for a level or a property implies the stem format information, so a script need not
    // add feature=info as well.
    features.hasStemFormatInfo = (feature == "info") || step.Has("level") || step.Has("property");
    long long level = 0;
    if (step.Has("level")) {
      if (!ParseInt(step.Option("level"), &level)) return usage("[level=N]");
      features.supportLevel = static_cast<int32_t>(level);
    }
    std::istringstream properties(step.Option("property"));
    std::string property;
    // Entries are separated by commas and split at their first colon. One bad entry returns before
    // Register is called, so no registration happens with half the list.
    while (std::getline(properties, property, ',')) {
      const size_t colon = property.find(':');
      int32_t code = 0;
      long long value = 0;
      if ((colon == std::string::npos) || !ParseStemFormat(property.substr(0, colon), &code) ||
          !ParseInt(property.substr(colon + 1), &value))
        return usage("[property=STEMFORMAT:VALUE ...]");
      features.properties.emplace_back(static_cast<uint32_t>(code), static_cast<int32_t>(value));
    }
    const AAX_Result result = mHost.Register(features, step.Has("throw"));
    const RecordingCollection* collection = mHost.LastRegistration();
    const RecordingEffectDescriptor* effect = mHost.Effect();
    std::string detail = std::to_string(collection->Effects().size()) + " effect(s)";
    if (effect) detail += ", " + std::to_string(effect->Components().size()) + " component(s)";
    return Checked(step, result, detail);
  }

  if (step.verb == "section") return {Outcome::kOk, std::string()};
  if (step.verb == "signal") {
    // Zero and negative numbers are refused because kill would take them as process groups: 0
    // would signal the host's own group.
    if (mSignalTarget <= 0) return {Outcome::kFailed, "no process to signal (--signal-pid)"};
    if (kill(mSignalTarget, SIGUSR1) != 0) return {Outcome::kFailed, std::string("kill: ") + std::strerror(errno)};
    // The count goes up after a successful kill, so the printed number is that of signals sent,
    // not of signal steps.
    return {Outcome::kOk, "signal " + std::to_string(++mSignalsSent) + " to process " + std::to_string(mSignalTarget)};
  }
  // Must come before the plain create, which would take the first argument as a name: "create 8
  // instances" makes eight, while "create 8" makes one called 8.
  if ((step.verb == "create") && (args.size() == 2) && (args[1] == kInstancesWord)) return CreateInstancesStep(step);
  if (step.verb == "create") {
    mCurrent = args.empty() ? kDefaultInstance : args[0];
    // A new instance starts a new parameter record. A mark left from an earlier instance of the
    // same name would hide its first events.
    mEventMarks.erase(mCurrent);
    std::string error;
    if (mHost.CreateInstance(mCurrent, &error) == nullptr) return {Outcome::kFailed, error};
    return {Outcome::kOk, "instance " + mCurrent};
  }
  if (step.verb == "select") {
    if (args.size() != 1) return usage("NAME");
    // The name stays current even when no such instance exists, so later instance steps fail too
    // until another select or create.
    mCurrent = args[0];
    return Current(failure) ? Outcome{Outcome::kOk, "instance " + mCurrent} : failure;
  }
  if (step.verb == "destroy") {
    if (!mHost.DestroyInstance(mCurrent)) return {Outcome::kFailed, "no instance \"" + mCurrent + "\""};
    return {Outcome::kOk, "instance " + mCurrent};
  }
  if (step.verb == "memory") {
    const std::string figures = ProcessFigures();
    if (figures.empty()) return {Outcome::kFailed, "cannot read /proc/self/status"};
    return {Outcome::kOk, figures};
  }
  if ((step.verb == "pump")) {
    long long milliseconds = 0;
    if ((args.size() != 1) || !ParseInt(args[0], &milliseconds)) return usage("MS");
    return Checked(step, mHost.Pump(static_cast<int32_t>(milliseconds)));
  }

  HostInstance* instance = Current(failure);
  if (instance == nullptr) return failure;

  if (step.verb == "samplerate") {
    double rate = 0;
    if ((args.size() != 1) || !ParseDouble(args[0], &rate)) return usage("HZ");
    instance->Controller().SetSampleRate(static_cast<float>(rate));
    return {Outcome::kOk, std::string()};
  }
  if (step.verb == "audiosuite") {
    if ((args.size() != 1) || ((args[0] != "on") && (args[0] != "off"))) return usage("on|off");
    instance->Controller().SetAudioSuite(args[0] == "on");
    return {Outcome::kOk, std::string()};
  }
  if (step.verb == "transport") {
    // Starts from a copy of the present state, so options that are not given keep their values.
    // Nothing reaches the transport before SetState at the end, and a bad option leaves it as it
    // was.
    aaxhost::TransportState state = instance->Controller().GetTransport().State();
    long long a = 0;
    long long b = 0;
    double tempo = 0;
    // Splits a value at the first separator and wants a whole number on both sides: 6/8 gives 6
    // and 8, while 6/ fails on the empty second half.
    auto pair = [](const std::string& text, char separator, long long* first, long long* second) {
      const size_t at = text.find(separator);
      return (at != std::string::npos) && ParseInt(text.substr(0, at), first) && ParseInt(text.substr(at + 1), second);
    };
    const char* form = "[tempo=BPM] [meter=N/D] [playing=on|off] [sample=N] [selection=N|none] [ticks=N] "
                       "[loop=START:END|off] [timecode=RATE:ORIGIN|none]";
    for (const auto& option : step.options) {
      const std::string& value = option.second;
      if (option.first == "tempo") {
        if (!ParseDouble(value, &tempo)) return usage(form);
        state.tempo = tempo;
      } else if (option.first == "meter") {
        if (!pair(value, '/', &a, &b)) return usage(form);
        state.hasMeter = true;
        state.meterNumerator = static_cast<int32_t>(a);
        state.meterDenominator = static_cast<int32_t>(b);
      } else if (option.first == "playing") {
        state.playing = (value == "on");
      } else if (option.first == "sample") {
        if (!ParseInt(value, &a)) return usage(form);
        state.sampleLocation = a;
      } else if (option.first == "selection") {
        state.hasSelection = (value != "none");
        if (state.hasSelection && !ParseInt(value, &a)) return usage(form);
        state.selectionStart = a;
      } else if (option.first == "ticks") {
        if (!ParseInt(value, &a)) return usage(form);
        state.tickPosition = a;
      } else if (option.first == "loop") {
        state.looping = (value != "off");
        if (state.looping && !pair(value, ':', &a, &b)) return usage(form);
        state.loopStartTicks = a;
        state.loopEndTicks = b;
      } else if (option.first == "timecode") {
        state.hasTimeCode = (value != "none");
        if (state.hasTimeCode && !pair(value, ':', &a, &b)) return usage(form);
        state.timeCodeRate = static_cast<int32_t>(a);
        state.timeCodeOrigin = b;
      } else if ((option.first != "expect") && (option.first != "ifeffect")) {
        // An unknown option fails the step, so a mistyped name is not silently dropped.
        return usage(form);
      }
    }
    instance->Controller().GetTransport().SetState(state);
    return {Outcome::kOk, std::string()};
  }
  if (step.verb == "init") {
    int32_t input = 0;
    int32_t output = 0;
    if ((args.size() != 2) || !ParseStemFormat(args[0], &input) || !ParseStemFormat(args[1], &output))
      return usage("INPUT OUTPUT");
    AAX_Result resets = AAX_SUCCESS;
    const AAX_Result result = instance->Initialize(input, output, mHost.Effect(), &resets);
    std::string detail = StemFormatName(input) + " -> " + StemFormatName(output);
    // An empty context is how a pair of formats without a component shows itself; the field reset
    // result is worth printing just in the other case.
    detail += instance->Context() ? ", field resets " + ResultText(resets) : ", no component for these formats";
    const int32_t latency = instance->Controller().ReportedLatency();
    if (latency >= 0) detail += ", latency " + std::to_string(latency);
    return Checked(step, result, detail);
  }
  if (step.verb == "uninit") return Checked(step, instance->Uninitialize());
  if (step.verb == "events") return EventsStep(step, *instance);
  if (step.verb == "record") {
    if ((args.size() != 1) || ((args[0] != "all") && (args[0] != "latest"))) return usage("all|latest");
    instance->ParameterRecord().SetKeepEvents(args[0] == "all");
    // Moves the mark to the end of the record, so the next events step starts with what happens
    // after this one, whichever mode was chosen.
    mEventMarks[instance->Name()] = instance->ParameterRecord().Count();
    return {Outcome::kOk, std::string()};
  }

  if ((step.verb == "set") || (step.verb == "update")) {
    double value = 0;
    if ((args.size() != 2) || !ParseDouble(args[1], &value)) return usage("ID VALUE [thread=T]");
    const std::string id = args[0];
    const bool isSet = (step.verb == "set");
    AAX_Result result = AAX_SUCCESS;
    if (!onThread([&] {
          // The two verbs take different routes into the plug-in: set calls the setter, and update
          // delivers the value as automation would.
          result = isSet ? instance->Effect().SetParameterNormalizedValue(id.c_str(), value)
                         : instance->Effect().UpdateParameterNormalizedValue(id.c_str(), value,
                                                                             AAX_eUpdateSource_Automation);
        }))
      return stuck;
    return Checked(step, result, "on " + thread);
  }
  if (step.verb == "wait") {
    double value = 0;
    long long timeout = kDefaultWaitMilliseconds;
    if ((args.size() != 2) || !ParseDouble(args[1], &value) ||
        (step.Has("timeout") && !ParseInt(step.Option("timeout"), &timeout)))
      return usage("ID VALUE [timeout=MS]");
    // The clock starts after the arguments are checked, and the figure printed on success is the
    // real waiting time, not the timeout.
    const auto start = std::chrono::steady_clock::now();
    const bool arrived = instance->ParameterRecord().WaitForValue(args[0], value, kValueTolerance,
                                                                  std::chrono::milliseconds(timeout), mHost.Pumper());
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (!arrived) return {Outcome::kFailed, "no value " + args[1] + " within " + std::to_string(timeout) + " ms"};
    return {Outcome::kOk, "after " + std::to_string(waited.count()) + " ms"};
  }
  if (step.verb == "notify") {
    uint32_t type = 0;
    if ((args.size() != 1) || !ParseFourChar(args[0], &type)) return usage("TYPE [int=N] [text=T]");
    AAX_Result result = AAX_SUCCESS;
    // An int wins when both options are given, and is passed as four bytes. A text is passed with
    // its terminator, so "abc" has size 4. With neither option the notification carries a null
    // pointer and size 0.
    if (step.Has("int")) {
      long long number = 0;
      if (!ParseInt(step.Option("int"), &number)) return usage("TYPE [int=N] [text=T]");
      const int32_t data = static_cast<int32_t>(number);
      result = instance->Effect().NotificationReceived(type, &data, sizeof(data));
    } else if (step.Has("text")) {
      const std::string text = step.Option("text");
      result = instance->Effect().NotificationReceived(type, text.c_str(), static_cast<uint32_t>(text.size() + 1));
    } else {
      result = instance->Effect().NotificationReceived(type, nullptr, 0);
    }
    return Checked(step, result);
  }
  if (step.verb == "coefficients") {
    AAX_Result result = AAX_SUCCESS;
    if (!onThread([&] { result = instance->Effect().GenerateCoefficients(); })) return stuck;
    return Checked(step, result);
  }
  if (step.verb == "render") {
    long long samples = 0;
    if ((args.size() != 1) || !ParseInt(args[0], &samples)) return usage("SAMPLES");
    // Rendering needs the context that init makes. A missing one is a failed step with a hint, not
    // a result code that expect could match.
    if (instance->Context() == nullptr) return {Outcome::kFailed, "no algorithm context (init with registered formats)"};
    if (!instance->Context()->Render(instance->Controller(), static_cast<int32_t>(samples)))
      return {Outcome::kFailed, "the component has no native procedure"};
    return {Outcome::kOk, std::to_string(samples) + " samples"};
  }
  if (step.verb == "chunk") {
    if ((args.size() != 1) || ((args[0] != "save") && (args[0] != "restore"))) return usage("save|restore [thread=T]");
    AAX_Result result = AAX_SUCCESS;
    const bool save = (args[0] == "save");
    std::vector<SavedChunk> chunks;
    // The saved chunks belong to the runner and not to an instance, so a script can save from one
    // instance, select another and restore there.
    if (!onThread([&] { result = save ? instance->SaveChunks(chunks) : instance->RestoreChunks(mSaved); })) return stuck;
    // A failed save leaves the earlier chunks in place for a later restore.
    if (save && (result == AAX_SUCCESS)) mSaved = chunks;
    std::string detail;
    // Lists the chunks just read, or those handed back. The id is printed from its top byte down,
    // so 0x6F727661 appears as 'orva'.
    for (const SavedChunk& chunk : save ? chunks : mSaved)
      detail += (detail.empty() ? "" : ", ") + std::string("'") + static_cast<char>(chunk.chunkId >> 24) +
                static_cast<char>(chunk.chunkId >> 16) + static_cast<char>(chunk.chunkId >> 8) +
                static_cast<char>(chunk.chunkId) + "' " + std::to_string(chunk.data.size()) + " bytes";
    return Checked(step, result, detail.empty() ? "no chunks" : detail);
  }
  if (step.verb == "view") return ViewStep(step, *instance);
  return {Outcome::kFailed, "unknown step"};
}

// Makes a row of instances named by prefix and number, each set up completely before the next one
// is made. The first failure ends the step and names the instance; those made before it stay, and
// the current instance is the last one created.
ScriptRunner::Outcome ScriptRunner::CreateInstancesStep(const ScriptStep& step) {
  const char* form = "N instances [system=NAME] [channel=FIRST] [prefix=P]";
  long long count = 0;
  long long first = 1;
  if (!ParseInt(step.arguments[0], &count) || (count < 1) || (count > kMostInstances) ||
      (step.Has("channel") && (!ParseInt(step.Option("channel"), &first) || (first < 1) || (first > kSelectableChannels))))
    return {Outcome::kFailed, std::string("usage: create ") + form};
  const std::string system = step.Option("system", kDefaultSystemName);
  const std::string prefix = step.Option("prefix", kDefaultInstancePrefix);
  // Back to back, as a console inserts a show's instances: each is initialised and handed its
  // state at once; the connections come up while the message loop runs afterwards.
  for (long long k = 1; k <= count; k++) {
    const std::string name = prefix + std::to_string(k);
    std::string error;
    HostInstance* instance = mHost.CreateInstance(name, &error);
    if (instance == nullptr) return {Outcome::kFailed, name + ": " + error};
    mCurrent = name;
    mEventMarks.erase(name);
    const AAX_Result initialised = instance->Initialize(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, mHost.Effect());
    if (initialised != AAX_SUCCESS) return {Outcome::kFailed, name + ": Initialize result " + ResultText(initialised)};
    // Channels wrap round after the last: with channel=31 and four instances they are 31, 32, 1
    // and 2. The saved state takes the zero-based index, one less.
    const int channel = int((first - 1 + k - 1) % kSelectableChannels) + 1;
    const std::string state = SavedStateWriter::ChannelOfSystem(system, channel - 1);
    const AAX_Result restored = instance->RestoreChunks({{kStateChunk, std::vector<char>(state.begin(), state.end())}});
    if (restored != AAX_SUCCESS) return {Outcome::kFailed, name + ": SetChunk result " + ResultText(restored)};
    // The channel as the console's recalled automation sets it: the host parameter (whose change
    // subscribes the channel; the processor's state alone only keeps it).
    const AAX_Result selected = instance->Effect().UpdateParameterNormalizedValue(
        kSelectedChannel, double(channel) / double(kSelectableChannels), AAX_eUpdateSource_Automation);
    if (selected != AAX_SUCCESS) return {Outcome::kFailed, name + ": channel result " + ResultText(selected)};
  }
  // The same wrap as in the loop, with k equal to count.
  const long long last = (first - 1 + count - 1) % kSelectableChannels + 1;
  return {Outcome::kOk, std::to_string(count) + " instance(s) " + prefix + "1.." + prefix + std::to_string(count) +
                            " on channels " + std::to_string(first) + ".." + std::to_string(last) + " of \"" + system +
                            "\""};
}

ScriptRunner::Outcome ScriptRunner::EventsStep(const ScriptStep& step, HostInstance& instance) {
  // A reference into the map: a name seen for the first time starts at 0 and so gets the whole
  // record.
  size_t& mark = mEventMarks[instance.Name()];
  const std::vector<ParameterEvent> events = instance.ParameterRecord().EventsSince(mark);
  // The mark moves past the events that the filter leaves out as well. With a mark of 5, three new
  // events and one wanted, one line is printed and the next step starts at 8.
  mark += events.size();
  const std::set<std::string> wanted(step.arguments.begin(), step.arguments.end());
  for (const ParameterEvent& event : events) {
    if (!wanted.empty() && (wanted.count(event.id) == 0)) continue;
    std::string line = std::string(EventKindName(event.kind)) + " " + event.id;
    // Touch and release are listed without a number, since the value belongs to value events.
    if (event.kind == ParameterEvent::kValue) {
      char value[32];
      std::snprintf(value, sizeof(value), " %.6g", event.value);
      line += value;
    }
    line += " at " + SteadySeconds(event.time) + " on " + mHost.ThreadName(event.thread);
    mPendingLines.push_back(line);
  }
  return {Outcome::kOk, std::to_string(mPendingLines.size()) + " event(s)"};
}

ScriptRunner::Outcome ScriptRunner::ViewStep(const ScriptStep& step, HostInstance& instance) {
  const std::vector<std::string>& args = step.arguments;
  const std::string what = args.empty() ? std::string() : args[0];
  auto usage = [](const char* form) { return Outcome{Outcome::kFailed, std::string("usage: view ") + form}; };
  // Gives back both a text and a result code, because open wants the text alone and size checks
  // the code too. An instance without a GUI answers with the null object error.
  auto sizeText = [&instance](AAX_Result* outResult) {
    AAX_Point size;
    *outResult = instance.GUI() ? instance.GUI()->GetViewSize(&size) : AAX_ERROR_NULL_OBJECT;
    return (*outResult == AAX_SUCCESS) ? "view " + std::to_string(static_cast<int>(size.horz)) + " x " +
                                             std::to_string(static_cast<int>(size.vert))
                                       : "view size " + ResultText(*outResult);
  };

  if ((what == "open") && (args.size() == 1)) {
    const AAX_Result result = instance.OpenView(mHost.GUIProc());
    AAX_Result sizeResult = AAX_SUCCESS;
    // The step is judged by OpenView alone. A size that cannot be read shows up in the detail text
    // and does not fail the step.
    const std::string detail = ((result == AAX_SUCCESS) && instance.GUI()) ? sizeText(&sizeResult) : std::string();
    return Checked(step, result, detail);
  }
  if ((what == "close") && (args.size() == 1)) return Checked(step, instance.CloseView());
  if ((what == "size") && (args.size() == 1)) {
    AAX_Result result = AAX_SUCCESS;
    const std::string detail = sizeText(&result);
    // On failure the detail is dropped, since Checked prints the same code already.
    return Checked(step, result, result == AAX_SUCCESS ? detail : std::string());
  }
  if (what == "scale") {
    double factor = 0;
    if ((args.size() != 2) || !ParseDouble(args[1], &factor)) return usage("scale FACTOR");
    if (mHost.Diagnostics() == nullptr) return {Outcome::kFailed, "the library has no diagnostics service"};
    return Checked(step, mHost.Diagnostics()->SetGlobalScaleFactor(static_cast<float>(factor)));
  }

  ViewInspector view(mHost.Diagnostics(), instance.GUI());
  if (mHost.Diagnostics() == nullptr) return {Outcome::kFailed, "the library has no diagnostics service"};
  if (what == "snapshot") {
    long long scale = 1;
    if ((args.size() != 2) || (step.Has("scale") && !ParseInt(step.Option("scale"), &scale)))
      return usage("snapshot FILE [scale=1|2]");
    return Checked(step, view.Snapshot(args[1], static_cast<int32_t>(scale)), args[1]);
  }
  if (what == "describe") {
    if (args.size() > 2) return usage("describe [FILE]");
    std::string text;
    const AAX_Result result = view.Describe(text);
    // The file is opened after a successful describe, so a failed one does not empty an existing
    // file. That case goes on to the listing below.
    if ((result == AAX_SUCCESS) && (args.size() == 2)) {
      std::ofstream out(args[1]);
      out << text;
      if (!out) return {Outcome::kFailed, "cannot write " + args[1]};
      return Checked(step, result, args[1]);
    }
    mPendingLines.clear();
    std::istringstream lines(text);
    // Run prints these lines under the step's result.
    for (std::string line; std::getline(lines, line);) mPendingLines.push_back(line);
    return Checked(step, result, std::to_string(mPendingLines.size()) + " line(s)");
  }
  if (what == "click") {
    if (args.size() != 2) return usage("click PATH");
    return Checked(step, view.Click(args[1]));
  }
  if (what == "type") {
    if (args.size() != 3) return usage("type PATH TEXT");
    return Checked(step, view.Type(args[1], args[2]));
  }
  if (what == "wait") {
    long long timeout = kDefaultWaitMilliseconds;
    if ((args.size() != 2) || (step.Has("timeout") && !ParseInt(step.Option("timeout"), &timeout)))
      return usage("wait PATH [FIELD=VALUE ...] [timeout=MS]");
    std::map<std::string, std::string> fields;
    // Options not used by the step itself become fields that the view must show. A mistyped option
    // name is therefore waited for as a field instead of being refused.
    for (const auto& option : step.options)
      if ((option.first != "timeout") && (option.first != "expect") && (option.first != "ifeffect"))
        fields[option.first] = option.second;
    const auto start = std::chrono::steady_clock::now();
    if (!view.WaitFor(args[1], fields, static_cast<int>(timeout), mHost.Pumper()))
      return {Outcome::kFailed, "not shown within " + std::to_string(timeout) + " ms"};
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return {Outcome::kOk, "after " + std::to_string(waited.count()) + " ms"};
  }
  // Reached by an unknown word, and by open, close or size with extra arguments.
  return usage("open|close|size|scale F|snapshot FILE|describe [FILE]|click PATH|type PATH TEXT|wait PATH");
}

}  // namespace aaxhost
