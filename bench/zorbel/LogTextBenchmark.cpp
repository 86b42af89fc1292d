// The text of a log line: what the escaping of text arguments (control characters and bytes that
// are no UTF-8) costs beside the C library's formatting of the same record, for the usual line of
// plain ASCII and for one whose names are UTF-8 of several bytes; and the check that keeps a
// whole message well-formed UTF-8 (the plug-in's message field) beside a plain copy of it.
//
//   taskset -c 2,3 build/bench/bench_LogTextBenchmark
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "support/PeerRatioReporter.h"
#include "syslog/LogText.h"

namespace {

constexpr char kFormat[] = "QVX Core system [%s] at [%s] is now %s (%d sessions)\n";
constexpr char kAsciiName[] = "Main Stage Left Tower 3";
constexpr char kAddress[] = "fe80::1c2a:4ff:fe5e:9a1%eth0";
// The same length in bytes: a German, a Japanese and an emoji name.
constexpr char kUtf8Name[] = "B\xc3\xbchne \xe8\x88\x9e\xe5\x8f\xb0 \xf0\x9f\x8e\x9a Tower";

int Ours(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int Ours(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = zorbel::FormatLogText(buffer, size, format, args);
  va_end(args);
  return n;
}

int Libc(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int Libc(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(buffer, size, format, args);
  va_end(args);
  return n;
}

template <int (*Format)(char*, size_t, const char*, ...)>
void FormatRecord(benchmark::State& state, const char* name) {
  char buffer[512];
  for (auto _ : state) {
    benchmark::DoNotOptimize(Format(buffer, sizeof(buffer), kFormat, name, kAddress, "ONLINE", 2));
    benchmark::ClobberMemory();
  }
}

void BM_OurFormatAsciiRecord(benchmark::State& state) { FormatRecord<Ours>(state, kAsciiName); }
void BM_LibcFormatAsciiRecord(benchmark::State& state) { FormatRecord<Libc>(state, kAsciiName); }
void BM_OurFormatUtf8Record(benchmark::State& state) { FormatRecord<Ours>(state, kUtf8Name); }
void BM_LibcFormatUtf8Record(benchmark::State& state) { FormatRecord<Libc>(state, kUtf8Name); }
BENCHMARK(BM_OurFormatAsciiRecord);
BENCHMARK(BM_LibcFormatAsciiRecord);
BENCHMARK(BM_OurFormatUtf8Record);
BENCHMARK(BM_LibcFormatUtf8Record);

// A whole message of 100 bytes of ASCII, the width of the log line's message field.
const std::string& Message() {
  static const std::string message = [] {
    std::string m;
    while (m.size() < 100) m += "Connected to [Main Stage Left Tower 3] ";
    m.resize(100);
    return m;
  }();
  return message;
}

void BM_OurWellFormedMessageCopy(benchmark::State& state) {
  const std::string& message = Message();
  char out[256];
  for (auto _ : state) {
    size_t at = 0;
    benchmark::DoNotOptimize(zorbel::PutLogText(message.data(), message.size(),
                                                zorbel::LogTextEscapes::kInvalidUtf8Only, SIZE_MAX,
                                                [&](const char* piece, size_t length) {
                                                  memcpy(out + at, piece, length);
                                                  at += length;
                                                }));
    benchmark::ClobberMemory();
  }
}
void BM_MemcpyMessageCopy(benchmark::State& state) {
  const std::string& message = Message();
  char out[256];
  for (auto _ : state) {
    memcpy(out, message.data(), message.size());
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_OurWellFormedMessageCopy);
BENCHMARK(BM_MemcpyMessageCopy);

}  // namespace

int main(int argc, char** argv) {
  // Many short repetitions: each costs a few hundred nanoseconds, and a machine whose clock speed
  // changes under other guests' load should fall on both sides of every ratio alike.
  benchmarksupport::WithRepetitionsByDefault args(argc, argv, 41, 0.05);
  benchmark::Initialize(&args.Argc(), args.Argv());
  if (benchmark::ReportUnrecognizedArguments(args.Argc(), args.Argv())) return 1;
  benchmarksupport::PeerRatioReporter reporter({
      // The escaping walks each text argument once, eight bytes at a time while they are plain
      // ASCII; the conversions themselves go through the C library one by one.
      {"BM_OurFormatAsciiRecord", "BM_LibcFormatAsciiRecord", 2.0},
      {"BM_OurFormatUtf8Record", "BM_LibcFormatUtf8Record", 2.0},
      {"BM_OurWellFormedMessageCopy", "BM_MemcpyMessageCopy", 0.0},  // for information
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
