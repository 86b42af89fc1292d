// Fuzzes the normalizer archive readers: a stored archive (a flattened Message) restored into a
// normalizer of each class must give a normalizer that converts any value without crashing,
// reading or writing out of bounds, or handing the formatter a format it cannot serve; and what it
// archives again must restore to the same settings (equal checksums; a negative key, which is
// never archived, aside).
//
// Input: byte 0 picks the class (below), the rest is the flattened archive. The archive's what
// code is set to the class's type code, so that every input reaches the class's own reader.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../FuzzSupport.h"
#include "message/Message.h"
#include "norm/AnalogScaleNormalizer.h"
#include "norm/ExponentialFloatControlPointValueNormalizer.h"
#include "norm/LinearFloatControlPointValueNormalizer.h"
#include "norm/LogarithmicFloatControlPointValueNormalizer.h"
#include "norm/MapControlPointValueNormalizer.h"
#include "norm/StringControlPointValueNormalizer.h"
#include "util/Queue.h"

using namespace orvacommon;
using fuzzsupport::Check;
using zorbel::uint32;
using zorbel::uint8;

namespace {

enum Kind : uint8 { kLinear = 0, kExponential, kLogarithmic, kAnalogScale, kString, kMap, kNumKinds };

std::unique_ptr<IControlPointValueNormalizer> MakeNormalizer(uint8 kind) {
  const ControlPointValue lo(0.0f), hi(1.0f);
  switch (kind) {
    case kLinear:
      return std::make_unique<LinearFloatControlPointValueNormalizer>(lo, hi);
    case kExponential:
      return std::make_unique<ExponentialFloatControlPointValueNormalizer>(ControlPointValue(20.0f),
                                                                           ControlPointValue(20000.0f));
    case kLogarithmic:
      return std::make_unique<LogarithmicFloatControlPointValueNormalizer>(80.0f, ControlPointValue(-90.0f),
                                                                           ControlPointValue(10.0f));
    case kAnalogScale:
      return std::make_unique<AnalogScaleNormalizer>(ControlPointValue(16.0f), ControlPointValue(26.0f));
    case kString:
      return std::make_unique<StringControlPointValueNormalizer>("%s");
    default:
      return std::make_unique<MapControlPointValueNormalizer>(false);
  }
}

const std::vector<ControlPointValue>& Probes() {
  static const std::vector<ControlPointValue>* probes = [] {
    auto* p = new std::vector<ControlPointValue>;
    for (float f : {0.0f, -0.0f, 0.5f, 1.0f, -1.0f, 1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min()})
      p->emplace_back(f);
    for (zorbel::int32 i : {0, 1, -1, INT32_MAX, INT32_MIN}) p->emplace_back(i);
    for (zorbel::int64 l : {zorbel::int64(0), INT64_MAX, INT64_MIN}) p->emplace_back(l);
    p->emplace_back(true);
    p->emplace_back(false);
    for (const char* s : {"", "12", "-5.5", "nan", "inf", "play", "99999999999999999999", "%n%s%s"}) p->emplace_back(s);
    p->emplace_back(std::string(300, 'x').c_str());
    p->emplace_back();
    return p;
  }();
  return *probes;
}

void Use(const IControlPointValueNormalizer& n) {
  for (uint32 flags : {0u, 1u}) {
    for (const ControlPointValue& v : Probes()) {
      (void)n.Normalize(v, flags).ToString(false);
      (void)n.Denormalize(v, flags).ToString(false);
    }
  }
  if (const auto* f = dynamic_cast<const FloatControlPointValueNormalizer*>(&n)) {
    for (const ControlPointValue& v : Probes()) {
      (void)f->StepValue(v, true);
      (void)f->StepValue(v, false);
    }
    for (zorbel::int32 which : {-1, 0, 1}) (void)f->GetRangeValue(which);
  }
  zorbel::Queue<ControlPointValue> presets;
  (void)n.GetPresetValues(16, presets);
  Check(presets.GetNumItems() <= 16, "preset count");
  zorbel::String edit("1");
  (void)n.HandleKeyPress(edit, ".");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 0xFFFFFFFFu) return 0;
  const uint8 kind = data[0] % kNumKinds;
  zorbel::Message archive;
  if (archive.Unflatten(data + 1, uint32(size - 1)).IsError()) return 0;

  std::unique_ptr<IControlPointValueNormalizer> n = MakeNormalizer(kind);
  archive.SetWhat(n->TypeCode());
  if (n->SetFromArchive(archive).IsError()) return 0;
  Use(*n);

  // A negative key is not archived (it reads back as -1), so only that part may change.
  if (n->GetKey() < 0) n->SetKey(IControlPointValueNormalizer::kNoKey);
  zorbel::Message again;
  if (n->SaveToArchive(again).IsError()) return 0;
  std::unique_ptr<IControlPointValueNormalizer> back = MakeNormalizer(kind);
  Check(back->SetFromArchive(again).IsOK(), "restore of a written archive");
  Check(back->CalculateChecksum() == n->CalculateChecksum(), "checksum after a round trip");

  std::unique_ptr<IControlPointValueNormalizer> copy(n->Clone());
  Check(copy && copy->CalculateChecksum() == n->CalculateChecksum(), "clone checksum");
  return 0;
}
