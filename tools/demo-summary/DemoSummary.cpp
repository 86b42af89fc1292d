/*
 * Judges a recorded demonstration from two sources, the host's steps and the system's log lines,
 * and writes one row for each section. The constructor does the work: it goes through the section
 * table in order and calls a section's check when the section was run and its steps are all ok.
 * The checks share state, so their order matters: Connect leaves the click time and session names
 * that later checks read, and Restore replaces the session names. Latencies are differences
 * between times of both sources, so the two must use the same clock.
 */
#include "DemoSummary.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace demosummary {

namespace {

// Parameter ids of the plug-in and the host script's verbs, as the transcript shows them.
constexpr char kX[] = "ZGL_X";
constexpr char kY[] = "ZGL_Y";
constexpr char kMixHundreds[] = "ZGL_MixSnapshot100s";
constexpr char kMixTens[] = "ZGL_MixSnapshot10s";
constexpr char kMixUnits[] = "ZGL_MixSnapshot1s";
constexpr char kMixEnabled[] = "ZGL_MixSnapshotsEnabled";
// X and Y run from -1000 to 1000 at the system, 0 to 1 at the host.
constexpr double kPositionRange = 1000.0;
// A position in the log is printed to six places: matches within this are the same position.
constexpr double kPositionTolerance = 0.05;
// On the host's scale of 0 to 1; 0.0001 there is 0.2 on the system's scale of -1000 to 1000.
constexpr double kNormalisedTolerance = 1e-4;
// The digits' steps: hundreds 0 to 30, tens and units 0 to 9.
constexpr double kHundredsSteps = 30.0;
constexpr double kDigitSteps = 9.0;
// Not measured: Discover just quotes it in its text, so that the reader can set the latency
// against it.
constexpr double kQueryIntervalSeconds = 0.5;
// How long after the click a connection still counts when no section waits for it.
constexpr double kConnectionWaitSeconds = 10.0;

// The system log's kinds of line, and the host's verbs and view steps, as both programs print them.
constexpr char kReceived[] = "recv";
constexpr char kSent[] = "send";
constexpr char kOpened[] = "open";
constexpr char kClosed[] = "close";
constexpr char kAction[] = "action";
constexpr char kDiscoveryChannel[] = "disc ";
constexpr char kControlSessionStart[] = "cp#";
constexpr char kAutomationSessionStart[] = "auto#";
constexpr char kDiscoveryOn[] = "discovery on";
constexpr char kSetValueAction[] = "setValue ";
constexpr char kView[] = "view";
constexpr char kWait[] = "wait";  // the host's wait and the view's
constexpr char kUpdate[] = "update";
constexpr char kSet[] = "set";
constexpr char kSignal[] = "signal";
constexpr char kChunk[] = "chunk";
constexpr char kValueEvent[] = "value";

constexpr char kWrite[] = "qnt4";
constexpr char kDiscoveryReply[] = "!Pr5";
constexpr char kLookupAnswer[] = "rrdb";
constexpr char kActiveCue[] = "CueListPlayer Active Cue ID";
constexpr char kIntegerValue[] = "value(i)=";

std::string Duration(double seconds) {
  char text[32];
  // Picks unit and precision by size: 0.0042 gives "4.20 ms", 0.25 gives "250 ms" and 1.5 gives
  // "1.50 s". A negative time falls into the first form.
  if (seconds < 0.01) {
    std::snprintf(text, sizeof(text), "%.2f ms", seconds * 1000.0);
  } else if (seconds < 1.0) {
    std::snprintf(text, sizeof(text), "%.0f ms", seconds * 1000.0);
  } else {
    std::snprintf(text, sizeof(text), "%.2f s", seconds);
  }
  return text;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%g", value);
  return text;
}

// These two are inverses: 0.75 at the host is 0.75 * 2000 - 1000 = 500 at the system, and (500 +
// 1000) / 2000 leads back to 0.75.
double ToSystem(double normalised) { return normalised * 2.0 * kPositionRange - kPositionRange; }
double ToHost(double position) { return (position + kPositionRange) / (2.0 * kPositionRange); }

// Gives the first match in step order; an empty firstArgument accepts any argument.
const HostStep* FirstOf(const std::vector<const HostStep*>& steps, const std::string& verb,
                        const std::string& firstArgument = std::string()) {
  for (const HostStep* step : steps)
    if ((step->Verb() == verb) && (firstArgument.empty() || (step->Argument(0) == firstArgument))) return step;
  return nullptr;
}

/** The number before the text in the detail ("4 component(s)" gives 4); -1 when not there. */
long NumberBefore(const std::string& detail, const std::string& text) {
  const size_t at = detail.find(text);
  if ((at == std::string::npos) || (at < 2)) return -1;
  // The searched text brings its own leading blank, so this is the number's last digit and the
  // loop walks back to its first. In "found 12 component(s)" start goes from 7 to 6, and strtol
  // reads 12 and stops at the blank.
  size_t start = at - 1;
  while ((start > 0) && std::isdigit(static_cast<unsigned char>(detail[start - 1]))) start--;
  return std::strtol(detail.c_str() + start, nullptr, 10);
}

/** The session an "open" line names ("cp#7 from ..." gives "cp#7"). */
std::string SessionOf(const SystemLine* open) { return open ? open->FirstWord() : std::string(); }

// False when either value is NaN, because comparisons with NaN fail.
bool Near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

/** The latest value the host's last wait step for the parameter waited for; NaN when none. */
double WaitedValue(const std::vector<const HostStep*>& steps, const std::string& id) {
  // NaN marks "no such wait", since 0 is a valid position at the host. Callers have to test it
  // with isnan.
  double value = std::nan("");
  for (const HostStep* step : steps)
    if ((step->Verb() == kWait) && (step->Argument(0) == id)) value = std::atof(step->Argument(1).c_str());
  return value;
}

/** A view wait on the restored state (the channel selected, a switch), not on the system's data. */
bool IsStateCheck(const HostStep& step) {
  return (step.Verb() == kView) && (step.Argument(0) == kWait) &&
         (step.options.count("selectedId") || step.options.count("toggle"));
}

/** The values that view waits after step number from waited for, other than visibility and the
 *  restored state: what the system's data put on the page ("maps Stage, Balcony, Vocals"). The
 *  first wait for a page's visibility goes to page; the end of the last wait to shownAt. */
std::string ShownValues(const std::vector<const HostStep*>& steps, int from, const HostStep** page, double* shownAt) {
  // The caller sets page to null and shownAt to a value below all times, such as -1; both are
  // changed only when a matching wait is found, which is how callers tell whether there was one.
  std::string values;
  for (const HostStep* step : steps) {
    if ((step->number <= from) || (step->Verb() != kView) || (step->Argument(0) != kWait) || IsStateCheck(*step))
      continue;
    // Sorts the wait by its options: with just visible=1 it is a page wait, and with one further
    // option, such as a text, it counts as data and its value joins the list.
    bool any = false;
    for (const auto& option : step->options) {
      if ((option.first == "visible") || (option.first == "timeout") || (option.first == "expect")) continue;
      values += (values.empty() ? "" : ", ") + option.second;
      any = true;
    }
    if (any) {
      *shownAt = std::max(*shownAt, step->endTime);
    } else if (*page == nullptr) {
      *page = step;
    }
  }
  return values.empty() ? values : "data (" + values + ")";
}

}  // namespace

// ======== Latencies

double Latencies::Median() const {
  if (seconds.empty()) return 0.0;
  // Sorts a copy, so the samples keep the order in which they were added.
  std::vector<double> sorted = seconds;
  std::sort(sorted.begin(), sorted.end());
  const size_t n = sorted.size();
  // An even count takes the mean of the middle two: 1, 2, 4 and 10 give (2 + 4) / 2 = 3.
  return (n % 2 == 1) ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
}

double Latencies::Min() const { return seconds.empty() ? 0.0 : *std::min_element(seconds.begin(), seconds.end()); }
double Latencies::Max() const { return seconds.empty() ? 0.0 : *std::max_element(seconds.begin(), seconds.end()); }

std::string Latencies::Text(const char* what) const {
  char text[128];
  std::snprintf(text, sizeof(text), "median %.2f ms (%.2f .. %.2f ms, %zu %s)", Median() * 1000.0, Min() * 1000.0,
                Max() * 1000.0, seconds.size(), what);
  return text;
}

// ======== The rows

DemoSummary::DemoSummary(const HostTranscript& host, const SystemLog& system) : mHost(host), mSystem(system) {
  for (const Section& part : Sections()) {
    const std::string section = part.name;
    SummaryRow row;
    row.section = section;
    row.title = host.HasSection(section) ? host.SectionTitle(section) : section;
    if (row.title.empty()) row.title = section;
    const std::vector<const HostStep*> steps = host.StepsOf(section);
    if (!host.HasSection(section)) {
      row.text = "not run";
    } else {
      // The first step that is not ok explains the row, as later ones may merely follow from it.
      // In this case, as for a section that was not run, the check is not called and row.passed
      // stays as SummaryRow sets it.
      const HostStep* bad = nullptr;
      for (const HostStep* step : steps)
        if (!step->IsOk() && (bad == nullptr)) bad = step;
      if (bad != nullptr) {
        row.text = "host step " + std::to_string(bad->number) + " \"" + bad->text + "\": " + bad->state +
                   (bad->detail.empty() ? "" : " " + bad->detail);
      } else {
        // The check fills row.text on success and on failure alike, so a failed row carries its
        // reason.
        row.passed = (this->*part.evaluate)(steps, row.text);
      }
    }
    mRows.push_back(row);
  }
}

bool DemoSummary::Passed() const {
  for (const SummaryRow& row : mRows)
    if (!row.passed) return false;
  return !mRows.empty();
}

// The constructor evaluates in this order. Moving an entry can break others: connect has to come
// before connected, hostmoves, chunk and close, and chunk before restore, because it looks for the
// end of the session that restore then replaces.
const std::vector<DemoSummary::Section>& DemoSummary::Sections() {
  // The host script's sections in the demonstration's order, each with what its row checks.
  static const std::vector<Section> kSections = {
      {"start", &DemoSummary::Start},         {"insert", &DemoSummary::Insert},
      {"editor", &DemoSummary::Editor},       {"discover", &DemoSummary::Discover},
      {"connect", &DemoSummary::Connect},     {"connected", &DemoSummary::Connected},
      {"hostmoves", &DemoSummary::HostMoves}, {"systemmoves", &DemoSummary::SystemMoves},
      {"snapshot", &DemoSummary::Snapshot},   {"chunk", &DemoSummary::Chunk},
      {"restore", &DemoSummary::Restore},     {"pictures", &DemoSummary::Pictures},
      {"close", &DemoSummary::Close},
  };
  return kSections;
}

// Besides returning the names for the row, this appends them to mSnapshots, so a second call for
// the same steps would list them twice.
std::string DemoSummary::SnapshotNames(const std::vector<const HostStep*>& steps) {
  std::string names;
  for (const HostStep* step : steps) {
    if ((step->Verb() != kView) || ((step->Argument(0) != "snapshot") && (step->Argument(0) != "describe"))) continue;
    // An argument with "=" in it is taken for an option and not for a name.
    if (step->Argument(1).empty() || (step->Argument(1).find('=') != std::string::npos)) continue;
    mSnapshots.push_back(step->Argument(1));
    names += (names.empty() ? "" : ", ") + step->Argument(1);
  }
  return names;
}

bool DemoSummary::Start(const std::vector<const HostStep*>& steps, std::string& text) {
  const HostStep* registration = FirstOf(steps, "register");
  const long components = registration ? NumberBefore(registration->detail, " component(s)") : -1;
  // Catches both the -1 for a detail without the number and a count of 0.
  if (components <= 0) {
    text = "no component registered";
    return false;
  }
  text = std::to_string(components) + " components registered";
  return true;
}

bool DemoSummary::Insert(const std::vector<const HostStep*>& steps, std::string& text) {
  const HostStep* init = FirstOf(steps, "init");
  if (init == nullptr) {
    text = "no instance initialised";
    return false;
  }
  // Cuts out the part around the arrow, between the comma before it and the comma after it:
  // "instance 1, Mono -> Stereo, 48000" gives "Mono -> Stereo". Without a comma before, it starts
  // at the beginning; without one after, it runs to the end. With no arrow at all the step's own
  // text is used.
  const size_t arrow = init->detail.find(" -> ");
  const size_t start = init->detail.rfind(", ", arrow);
  const size_t end = init->detail.find(',', arrow);
  text = "initialised for " + ((arrow == std::string::npos) ? init->text
                                                              : init->detail.substr(start == std::string::npos ? 0 : start + 2,
                                                                                    end - (start == std::string::npos ? 0 : start + 2)));
  return true;
}

bool DemoSummary::Editor(const std::vector<const HostStep*>& steps, std::string& text) {
  const HostStep* open = FirstOf(steps, kView, "open");
  if (open == nullptr) {
    text = "no editor opened";
    return false;
  }
  // Starts at "view " when the detail has it and takes the whole detail otherwise.
  text = open->detail.substr(open->detail.find("view ") == std::string::npos ? 0 : open->detail.find("view "));
  const std::string names = SnapshotNames(steps);
  if (!names.empty()) text += "; " + names;
  return true;
}

bool DemoSummary::Discover(const std::vector<const HostStep*>& steps, std::string& text) {
  const HostStep* cue = FirstOf(steps, kSignal);
  const HostStep* listed = FirstOf(steps, kView, kWait);
  if ((cue == nullptr) || (listed == nullptr)) {
    text = "the script neither cues the system nor waits for its row";
    return false;
  }
  // Searching from the cue's call time leaves out an earlier switch of discovery in the same log.
  const SystemLine* appeared = mSystem.First(kAction, cue->callTime, kDiscoveryOn);
  if (appeared == nullptr) {
    text = "the system never started answering discovery";
    return false;
  }
  const SystemLine* reply = nullptr;
  for (const SystemLine* line : mSystem.Find(kSent, appeared->time, kDiscoveryChannel))
    if (line->What() == kDiscoveryReply) {
      reply = line;
      break;
    }
  if (reply == nullptr) {
    text = "the system answered no discovery query";
    return false;
  }
  // The end of the wait step stands for the moment the row was seen. With discovery on at 10.00,
  // the first answer at 10.40 and the wait over at 10.45, the text says 450 ms after the system
  // appeared and 50 ms after its answer.
  mFigures.discoveryToListed = listed->endTime - appeared->time;
  text = "listed " + Duration(mFigures.discoveryToListed) + " after the system appeared (queries every " +
         Duration(kQueryIntervalSeconds) + "), " + Duration(listed->endTime - reply->time) + " after its answer";
  const std::string names = SnapshotNames(steps);
  if (!names.empty()) text += "; " + names;
  return true;
}

bool DemoSummary::Connect(const std::vector<const HostStep*>& steps, std::string& text) {
  const HostStep* click = FirstOf(steps, kView, "click");
  if (click == nullptr) {
    text = "nothing clicked";
    return false;
  }
  // Kept for Connected, which measures its page and data times from this click.
  mClickTime = click->callTime;
  // Finding no lookup answer is not a failure; the row then merely leaves out "found by name".
  const SystemLine* lookup = nullptr;
  for (const SystemLine* line : mSystem.Find(kSent, click->callTime, kDiscoveryChannel))
    if (line->What() == kLookupAnswer) {
      lookup = line;
      break;
    }
  // The connection counts while the next section waits for it, not when it came much later.
  const std::vector<const HostStep*> waiting = mHost.StepsOf("connected");
  // The limit is the end of the next section's last step. When that section has no steps, a click
  // that ended at 20 s allows sessions opened up to 30 s.
  const double until = waiting.empty() ? click->endTime + kConnectionWaitSeconds : waiting.back()->endTime;
  const SystemLine* control = mSystem.First(kOpened, click->callTime, kControlSessionStart);
  const SystemLine* automation = mSystem.First(kOpened, click->callTime, kAutomationSessionStart);
  if ((control == nullptr) || (automation == nullptr) || (control->time > until) || (automation->time > until)) {
    text = "the system saw no connection after the click";
    return false;
  }
  mControlSession = SessionOf(control);
  mAutomationSession = SessionOf(automation);
  // The later of the two sessions counts: opened at 5.30 and 5.42 after a click at 5.00, the text
  // says 420 ms.
  text = std::string(lookup ? "found by name, " : "") + "sessions " + mControlSession + " and " + mAutomationSession +
         " opened " + Duration(std::max(control->time, automation->time) - click->callTime) + " after the click";
  return true;
}

bool DemoSummary::Connected(const std::vector<const HostStep*>& steps, std::string& text) {
  const HostStep* page = nullptr;
  double shownAt = -1.0;
  const std::string shown = ShownValues(steps, 0, &page, &shownAt);
  const double x = WaitedValue(steps, kX);
  const double y = WaitedValue(steps, kY);
  text.clear();
  if (page != nullptr) text = "single-channel page " + Duration(page->endTime - mClickTime) + " after the click";
  if (shownAt >= 0.0)
    text += std::string(text.empty() ? "" : "; ") + "the system's " + shown + " shown " + Duration(shownAt - mClickTime) +
            " after it";
  // The position is shown when there was a wait for both parameters; one alone gives no pair to
  // convert.
  if (!std::isnan(x) && !std::isnan(y))
    text += std::string(text.empty() ? "" : "; ") + "its position (" + Number(ToSystem(x)) + ", " + Number(ToSystem(y)) +
            ") in X and Y";
  if (text.empty()) text = "connected";
  // Passes whatever was found, because a wait that is not ok has already kept the constructor from
  // calling this check.
  return true;
}

bool DemoSummary::HostMoves(const std::vector<const HostStep*>& steps, std::string& text) {
  std::string thread;
  for (const HostStep* step : steps) {
    if (((step->Verb() != kUpdate) && (step->Verb() != kSet)) || (step->Argument(0) != kX)) continue;
    thread = step->Option("thread").empty() ? "main" : step->Option("thread");
    // The script gives X on the host's scale and the log on the system's, so "0.75" is looked for
    // as 500.
    const double x = ToSystem(std::atof(step->Argument(1).c_str()));
    const SystemLine* arrival = nullptr;
    // The blank after the session name keeps "cp#1" from matching lines of "cp#10". The search
    // starts at the step's own call time, and the first write with this X is its arrival; Y is not
    // compared.
    for (const SystemLine* line : mSystem.Find(kReceived, step->callTime, mControlSession + " "))
      if ((line->What() == kWrite) && line->Position() && Near(line->Position()->first, x, kPositionTolerance)) {
        arrival = line;
        break;
      }
    // One move without a matching write fails the whole row, but times already added to the
    // figures stay there.
    if (arrival == nullptr) {
      text = "the write of X = " + Number(x) + " (host step " + std::to_string(step->number) + ") never reached the system";
      return false;
    }
    mFigures.hostToSystem.seconds.push_back(arrival->time - step->callTime);
  }
  if (mFigures.hostToSystem.Empty()) {
    text = "X was not moved";
    return false;
  }
  text = std::to_string(mFigures.hostToSystem.seconds.size()) + " changes of X on host thread \"" + thread +
         "\" reached the system as 'qnt4': " + mFigures.hostToSystem.Text("writes");
  return true;
}

bool DemoSummary::SystemMoves(const std::vector<const HostStep*>& steps, std::string& text) {
  const HostStep* cue = FirstOf(steps, kSignal);
  if (cue == nullptr) {
    text = "the system was not cued";
    return false;
  }
  // Events are gathered from all steps of the section, because the effect of one change may be
  // recorded under a later step than the one that was running when it began.
  std::vector<HostEvent> events;
  for (const HostStep* step : steps) events.insert(events.end(), step->events.begin(), step->events.end());
  std::vector<std::pair<double, double>> moves;
  for (const SystemLine* action : mSystem.Find(kAction, cue->callTime, kSetValueAction)) {
    const auto position = action->Position();
    if (!position) continue;
    moves.push_back(*position);
    // Both parameters come from one change; X or Y alone when the other stayed where it was.
    double arrived = -1.0;
    // The test id == kX compares addresses, which works because this list is made of those same
    // two arrays; a copy of the text would not match.
    for (const char* id : {kX, kY}) {
      const double wanted = ToHost((id == kX) ? position->first : position->second);
      for (const HostEvent& e : events)
        if ((e.kind == kValueEvent) && (e.id == id) && (e.time >= action->time) && Near(e.value, wanted, kNormalisedTolerance)) {
          // The first matching event of each parameter counts, and the later of the two ends the
          // change. A change to (500, -200) at 3.00 looks for 0.75 and 0.4; events at 3.02 and
          // 3.05 give 50 ms.
          arrived = std::max(arrived, e.time);
          break;
        }
    }
    // Still negative means that neither parameter showed the change. One alone is enough, as a
    // value that stayed the same need not send an event.
    if (arrived < 0.0) {
      text = "the system's change to (" + Number(position->first) + ", " + Number(position->second) +
             ") never reached X and Y";
      return false;
    }
    mFigures.systemToHost.seconds.push_back(arrived - action->time);
  }
  if (moves.empty()) {
    text = "the system changed nothing";
    return false;
  }
  // Looks for an echo: a write after the cue, from any session, whose X and Y both lie close to
  // one of the system's own moves. Such a write fails the row even though the changes arrived.
  for (const SystemLine* line : mSystem.Find(kReceived, cue->callTime)) {
    if ((line->What() != kWrite) || !line->Position()) continue;
    for (const auto& move : moves)
      if (Near(line->Position()->first, move.first, kPositionTolerance) &&
          Near(line->Position()->second, move.second, kPositionTolerance)) {
        text = "the system's own change (" + Number(move.first) + ", " + Number(move.second) + ") was written back by " +
               line->FirstWord();
        return false;
      }
  }
  text = std::to_string(moves.size()) + " changes of the position reached X and Y: " +
         mFigures.systemToHost.Text("changes") + "; none written back";
  return true;
}

bool DemoSummary::Snapshot(const std::vector<const HostStep*>& steps, std::string& text) {
  // A digit that the script does not set counts as 0.
  double hundreds = 0, tens = 0, units = 0;
  bool enabled = false;
  double from = -1.0;
  for (const HostStep* step : steps) {
    if ((step->Verb() != kUpdate) && (step->Verb() != kSet)) continue;
    const double v = std::atof(step->Argument(1).c_str());
    // The first parameter change of the section, whichever parameter it sets, starts the search in
    // the system's log.
    if (from < 0.0) from = step->callTime;
    // Host values are fractions of the step count, and rounding absorbs their printed precision:
    // 0.033333 * 30 gives 1, 0.222222 * 9 gives 2 and 0.333333 * 9 gives 3, so the number is 100 +
    // 20 + 3 = 123.
    if (step->Argument(0) == kMixHundreds) hundreds = std::round(v * kHundredsSteps);
    if (step->Argument(0) == kMixTens) tens = std::round(v * kDigitSteps);
    if (step->Argument(0) == kMixUnits) units = std::round(v * kDigitSteps);
    if (step->Argument(0) == kMixEnabled) enabled = (v > 0.5);
  }
  const long number = std::lround(hundreds * 100 + tens * 10 + units);
  const std::string value = kIntegerValue + std::to_string(number);
  for (const SystemLine* line : mSystem.Find(kReceived, std::max(from, 0.0), kActiveCue)) {
    if (line->What() != kWrite) continue;
    // The number must be followed by "]" or a blank; otherwise a request for 123 would pass as
    // snapshot 12. The first cue write found decides the row either way.
    if (line->rest.find(value + "]") == std::string::npos && line->rest.find(value + " ") == std::string::npos) {
      text = "the system was asked for another snapshot: " + line->rest;
      return false;
    }
    text = std::string(enabled ? "mix snapshots on, " : "") + "snapshot " + std::to_string(number) +
           " recalled: 'qnt4' (" + kActiveCue + " 2) = " + std::to_string(number) + " at the system";
    return true;
  }
  text = "the system was asked for no snapshot " + std::to_string(number);
  return false;
}

bool DemoSummary::Chunk(const std::vector<const HostStep*>& steps, std::string& text) {
  const HostStep* save = FirstOf(steps, kChunk, "save");
  if (save == nullptr) {
    text = "no chunk saved";
    return false;
  }
  const size_t quote = save->detail.find('\'');
  // Starts at the first single quote of the detail, or takes all of it when there is none.
  text = "chunk " + ((quote == std::string::npos) ? save->detail : save->detail.substr(quote));
  const HostStep* destroy = FirstOf(steps, "destroy");
  // Without a known session (the connection row failed already) there is nothing to look for.
  if ((destroy != nullptr) && !mControlSession.empty()) {
    // This is still the session that Connect stored. Its closing must come after the destroy call,
    // which ties it to the instance that was destroyed.
    const SystemLine* closed = mSystem.FirstOn(kClosed, destroy->callTime, mControlSession);
    if (closed == nullptr) {
      text += "; the instance went but its session " + mControlSession + " stayed open";
      return false;
    }
    text += "; instance destroyed, " + mControlSession + " closed";
  }
  return true;
}

bool DemoSummary::Restore(const std::vector<const HostStep*>& steps, std::string& text) {
  const HostStep* restore = FirstOf(steps, kChunk, "restore");
  if (restore == nullptr) {
    text = "no chunk restored";
    return false;
  }
  const HostStep* page = nullptr;
  double shownAt = -1.0;
  // Waits up to and including the restore step are left out, as they say nothing about the
  // restored instance.
  const std::string shown = ShownValues(steps, restore->number, &page, &shownAt);
  bool stateChecked = false;
  for (const HostStep* step : steps)
    if ((step->number > restore->number) && IsStateCheck(*step)) stateChecked = true;
  // Searching from the restore's call time skips the sessions of the first connection, which are
  // in the same log.
  const SystemLine* control = mSystem.First(kOpened, restore->callTime, kControlSessionStart);
  const SystemLine* automation = mSystem.First(kOpened, restore->callTime, kAutomationSessionStart);
  if ((control == nullptr) || (automation == nullptr)) {
    text = "the system saw no new connection after the restore";
    return false;
  }
  // From here on Close looks for the end of the new session instead of the first one.
  mControlSession = SessionOf(control);
  mAutomationSession = SessionOf(automation);
  text = "reconnected as " + mControlSession + " and " + mAutomationSession;
  // Data on the page is the stronger sign, so its time is preferred to the page's. With the
  // restore at 40.0, the page at 41.2 and data at 41.5, the text says 1.50 s; with neither, the
  // row has no time.
  const double reconnected = (shownAt >= 0.0) ? shownAt : (page ? page->endTime : -1.0);
  if (reconnected >= 0.0) {
    mFigures.restoreToReconnected = reconnected - restore->callTime;
    text += ", the system's " + (shown.empty() ? std::string("page") : shown) + " shown " +
            Duration(mFigures.restoreToReconnected) + " after the restore";
  }
  // The check needs no comparison here: such waits are steps of this section, and all of them were
  // ok or this method would not have been called.
  if (stateChecked) text += "; channel and switches as saved";
  return true;
}

bool DemoSummary::Pictures(const std::vector<const HostStep*>& steps, std::string& text) {
  text = SnapshotNames(steps);
  // A section without pictures passes too.
  if (text.empty()) text = "none";
  return true;
}

bool DemoSummary::Close(const std::vector<const HostStep*>& steps, std::string& text) {
  const HostStep* shutdown = FirstOf(steps, "shutdown");
  text = shutdown ? "instance destroyed, library shut down" : "closed";
  // Searches the whole log for the end of the latest known session, the restored one if Restore
  // got that far and otherwise the one from Connect. Without a session name the row passes with
  // the text above.
  if (!mControlSession.empty() && (mSystem.FirstOn(kClosed, 0.0, mControlSession) == nullptr)) {
    text = "the session " + mControlSession + " never closed";
    return false;
  }
  return true;
}

}  // namespace demosummary
