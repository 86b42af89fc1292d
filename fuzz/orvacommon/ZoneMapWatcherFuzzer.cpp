// Fuzzes what a map watcher receives from the automation database and what its records ask of
// it: node, link and triset entries with any field values (NaN and infinite coordinates,
// attenuations and weights, negative ids and link indices, missing and mistyped fields, foreign
// what codes), removals, batch ends, the download ping's reply and connection changes, mixed
// with level, status and triset-name queries of several rows. It must never crash, read or write
// out of bounds, leak, or answer a negative or NaN level.
//
// Input: byte 0: bit 0 switches the distance mode on. Then operations, each an opcode byte (taken
// modulo 8) and its little-endian operands:
//   0 node:    u8 id, f32 x, f32 y, u8 type, u16 output, u16 category, f32 attenuation, u8 field mask
//              (bits 0-4: write "sn_pos", "sn_type", "sn_ocat", "sn_out", "sn_atn"; bit 5: "sn_out"
//              as an int32; bit 6: what code 'dbop' instead of 'dboh')
//   1 link:    u8 node, i8 index, i8 target, f32 weight
//   2 triset:  u8 id, i8 a, i8 b, i8 c, u8 named
//   3 remove:  u8 kind (0 node, 1 link, 2 triset), u8 id, i8 index
//   4 event:   u8 (0 batch end, 1 the "zg_dld" reply, 2 another reply, 3 connection change)
//   5 level:   u16 row, f32 x, f32 y, f32 spread, u16 output, u8 aux
//   6 status
//   7 name:    u16 row, f32 x, f32 y
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "../FuzzSupport.h"
#include "automation/ZoneGramWatcherHolder.h"
#include "settings/CoreSettings.h"

using namespace orvacommon;
using zorbel::MessageRef;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint8;

namespace {

/** Reads the operands of one operation; short input reads as zeros and ends the run. */
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
  bool AtEnd() const { return mPos >= mSize; }
  template <class T>
  T Take() {
    T v{};
    if (mPos + sizeof(T) <= mSize) memcpy(&v, mData + mPos, sizeof(T));
    mPos += sizeof(T);
    return v;
  }

 private:
  const uint8_t* mData;
  size_t mSize;
  size_t mPos = 0;
};

class Holder : public ZoneGramWatcherHolder {
 public:
  explicit Holder(Registry* registry) : ZoneGramWatcherHolder(nullptr, registry) {}
  void ZoneGramChanged() override { changes++; }
  uint32 changes = 0;
};

std::string gPlainHome, gDistanceHome;

std::string MakeHome(bool distanceMode) {
  char pattern[] = "/tmp/zgl-fuzz-settings-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return std::string();
  const std::string home = pattern;
  orvacommon::ResetSettingsForTesting(home.c_str());
  const std::string folder = GetSettingsFolderPath().GetChars();
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  if (distanceMode) {
    FILE* f = fopen((folder + "enable_dbap").c_str(), "w");
    if (f) fclose(f);
  }
  return home;
}

std::string Path(const char* kind, uint32 id) { return "default/maps/1/" + std::string(kind) + std::to_string(id); }

MessageRef NodeMessage(Reader& in) {
  const float x = in.Take<float>(), y = in.Take<float>();
  const uint8 type = in.Take<uint8>();
  const uint16 output = in.Take<uint16>(), category = in.Take<uint16>();
  const float attenuation = in.Take<float>();
  const uint8 mask = in.Take<uint8>();
  MessageRef m = zorbel::GetMessageFromPool((mask & 64) ? zorbel::FourCC("dbop") : CoreSpaceNode::kTypeCode);
  if (m() == nullptr) return m;
  if (mask & 1) (void)m()->AddPoint(CoreSpaceNode::kPositionField, zorbel::Point(x, y));
  if (mask & 2) (void)m()->AddInt32(CoreSpaceNode::kTypeField, type % 6);
  if (mask & 4) (void)m()->AddInt16(CoreSpaceNode::kOutputCategoryField, zorbel::int16(category));
  if (mask & 8) {
    if (mask & 32)
      (void)m()->AddInt32(CoreSpaceNode::kOutputField, output);
    else
      (void)m()->AddInt16(CoreSpaceNode::kOutputField, zorbel::int16(output % 40));
  }
  if (mask & 16) (void)m()->AddFloat(CoreSpaceNode::kAttenuationField, attenuation);
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietOutput();
  gPlainHome = MakeHome(false);
  gDistanceHome = MakeHome(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  orvacommon::ResetSettingsForTesting(((data[0] & 1) ? gDistanceHome : gPlainHome).c_str());
  Reader in(data + 1, size - 1);

  ZoneGramWatcherHolder::Registry registry;
  Holder holder(&registry), second(&registry);
  holder.SetMapIndex(1);
  second.SetMapIndex(1);
  ZoneGramWatcher* w = holder.GetWatcher();
  fuzzsupport::Check(w != nullptr && second.GetWatcher() == w, "both holders share the map's watcher");

  uint32 hints[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  while (!in.AtEnd()) {
    switch (in.Take<uint8>() % 8) {
      case 0: {
        const uint8 id = in.Take<uint8>();
        w->AutomationEntryUpdated(Path("nodes/", id).c_str(), NodeMessage(in));
        break;
      }
      case 1: {
        const uint8 node = in.Take<uint8>();
        const int8_t index = in.Take<int8_t>(), target = in.Take<int8_t>();
        const float weight = in.Take<float>();
        MessageRef m = zorbel::GetMessageFromPool(CoreSpaceLink::kTypeCode);
        if (m() == nullptr) break;
        (void)m()->AddInt32(CoreSpaceLink::kTargetField, target);
        (void)m()->AddFloat(CoreSpaceLink::kWeightField, weight);
        w->AutomationEntryUpdated((Path("nodes/", node) + "/" + std::to_string(index)).c_str(), m);
        break;
      }
      case 2: {
        const uint8 id = in.Take<uint8>();
        const int8_t corners[3] = {in.Take<int8_t>(), in.Take<int8_t>(), in.Take<int8_t>()};
        const bool named = (in.Take<uint8>() & 1) != 0;
        MessageRef m = zorbel::GetMessageFromPool(CoreTriset::kTypeCode);
        if (m() == nullptr) break;
        for (int8_t c : corners) (void)m()->AddInt32(CoreTriset::kNodesField, c);
        if (named) (void)m()->AddString("o_name", "Zone");
        w->AutomationEntryUpdated(Path("sets/", id).c_str(), m);
        break;
      }
      case 3: {
        const uint8 kind = in.Take<uint8>() % 3, id = in.Take<uint8>();
        const int8_t index = in.Take<int8_t>();
        const std::string path = (kind == 2)   ? Path("sets/", id)
                                 : (kind == 1) ? Path("nodes/", id) + "/" + std::to_string(index)
                                               : Path("nodes/", id);
        w->AutomationEntryUpdated(path.c_str(), MessageRef());
        break;
      }
      case 4: {
        switch (in.Take<uint8>() % 4) {
          case 0:
            w->AutomationUpdateBatchEnding();
            break;
          case 1:
            w->AutomationPingReplyReceived(ZoneGramWatcher::kDownloadPingTag);
            break;
          case 2:
            w->AutomationPingReplyReceived("zg_dl");
            break;
          default:
            w->AutomationGatewayConnectionStateChanged();
            break;
        }
        break;
      }
      case 5: {
        const uint16 row = in.Take<uint16>() % 4;
        const float x = in.Take<float>(), y = in.Take<float>(), spread = in.Take<float>();
        const uint16 output = in.Take<uint16>() % 40;
        const uint16 category =
            (in.Take<uint8>() & 1) ? CoreSpaceNode::kOutputCategoryAux : CoreSpaceNode::kOutputCategoryOutput;
        const float level = w->GetMatrixLevel(zorbel::Point(x, y), spread, category, row, output, hints[row]);
        fuzzsupport::Check(level >= 0.0f, "a level is never negative or NaN");
        break;
      }
      case 6: {
        uint32 status = 0;
        fuzzsupport::Check(w->GetMapStatus(status) < 128, "only the seven status bits");
        break;
      }
      default: {
        const uint16 row = in.Take<uint16>() % 4;
        const float x = in.Take<float>(), y = in.Take<float>();
        const zorbel::String& name = holder.GetTrisetName(zorbel::Point(x, y), row, hints[row]);
        fuzzsupport::Check(name.HasChars(), "every triset name has characters");
        break;
      }
    }
  }
  return 0;
}
