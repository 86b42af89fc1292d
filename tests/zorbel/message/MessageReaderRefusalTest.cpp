// Every refusal of the Message reader: its status, the exact lines it logs (innermost first), and
// what the Message keeps afterwards (the what code once read, the fields of the entries before the
// failing one, none after a field's data failed).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FlatBytes.h"
#include "LogCapture.h"
#include "support/CountingAllocator.h"
#include "message/Message.h"

using namespace zorbel;
using testsupport::FlatBytes;
using testsupport::LogCapture;

namespace {

constexpr uint32 kOldWhat = 77;

struct Outcome {
  status_t status;
  std::vector<std::string> lines;
  uint32 what;
  std::vector<std::string> fields;
};

// The content a Message holds before it reads the input: a field of its own, and what code
// kOldWhat.
const FlatBytes kOldContent = FlatBytes().Header(kOldWhat, 1).Entry("old", "LONG", FlatBytes().U32(1));

// Reads the bytes into a Message that read prior before (so that what it holds is its own and
// can be read into in place).
Outcome ReadInto(const FlatBytes& input, const FlatBytes& prior = kOldContent) {
  MessageRef m = GetMessageFromPool();
  EXPECT_EQ(m()->Unflatten(prior.Data(), prior.Size()), kOK);
  LogCapture capture;
  Outcome out;
  out.status = m()->Unflatten(input.Data(), input.Size());
  out.lines = capture.Lines();
  out.what = m()->What();
  for (MessageFieldIterator it = m()->GetFieldIterator(); it.HasData(); it++) out.fields.push_back(it.GetFieldName().GetChars());
  return out;
}

}  // namespace

TEST(MessageReaderRefusal, MessageLevel) {
  struct Row {
    const char* label;
    FlatBytes input;
    status_t status;
    std::vector<std::string> lines;
    uint32 what;
    std::vector<std::string> fields;
  };
  const FlatBytes entryA = FlatBytes().Entry("a", "BYTE", FlatBytes{1});  // 15 bytes
  const Row rows[] = {
      {"3 bytes", FlatBytes{0x30, 0x30, 0x4D}, kBadArgument,
       {"Message <p>:  Couldn't read message protocol version! (inputBufferBytes=3) ret=[Bad Argument]\n"},
       kOldWhat, {}},
      {"PM01", FlatBytes().Code("PM01"), kBadData,
       {"Message <p>:  Unexpected message protocol version 1347235889 (inputBufferBytes=4)\n"}, kOldWhat, {}},
      {"no what code", FlatBytes().Code("PM00").Bytes({1, 2}), kBadArgument,
       {"Message <p>:  Couldn't read what-code! (inputBufferBytes=6) ret=[Bad Argument]\n"}, kOldWhat, {}},
      {"11 bytes", FlatBytes().Code("PM00").U32(5).Bytes({0, 0, 0}), kBadArgument,
       {"Message <p>:  Couldn't read number-of-entries! (inputBufferBytes=11, what=5) ret=[Bad Argument]\n"}, 5, {}},
      {"1000 entries in 100 bytes", FlatBytes().Header(5, 1000).Append(FlatBytes(std::vector<uint8_t>(88, 0))), kBadData,
       {"Message <p>:  Entries-count is larger than the input buffer could possibly represent! (inputBufferBytes=100, "
        "what=5 numEntries=1000, maxPossibleEntries=8)\n"},
       5, {}},
      {"8 entries in 100 bytes pass the count test",
       FlatBytes().Header(5, 8).Append(entryA).Append(FlatBytes(std::vector<uint8_t>(73, 0xFF))), kBadData,
       {"Message <p>:  Entry name length too long! (inputBufferBytes=100, what=5 i=1/8 nameLength=4294967295/69)\n"}, 5,
       {"a"}},
      {"name length word missing", FlatBytes().Header(5, 1).Bytes({1, 0}), kBadArgument,
       {"Message <p>:  Error reading entry name length! (inputBufferBytes=14, what=5 i=0/1) ret=[Bad Argument]\n"}, 5,
       {}},
      {"type code word missing", FlatBytes().Header(5, 2).Append(entryA).U32(2).Chars("b").Bytes({0, 0x45}), kBadArgument,
       {"Message <p>:  Unable to read entry type code! (inputBufferBytes=34, what=5 i=1/2 entryName=[b] "
        "ret=[Bad Argument])\n"},
       5, {"a"}},
      {"data length word missing", FlatBytes().Header(5, 1).U32(2).Chars("b").Bytes({0}).Code("LONG").Bytes({1, 2}),
       kBadArgument,
       {"Message <p>:  Unable to read data length! (inputBufferBytes=24, what=5 i=0/1 tc=1280265799 entryName=[b]) "
        "ret=[Bad Argument]\n"},
       5, {}},
      {"data length beyond the input", FlatBytes().Header(5, 1).U32(2).Chars("b").Bytes({0}).Code("LONG").U32(8).U32(1),
       kBadData,
       {"Message <p>:  Data length is too long! (inputBufferBytes=30, what=5 i=0/1 tc=1280265799 eLength=8/4 "
        "entryName=[b])\n"},
       5, {}},
      {"a name of two types", FlatBytes().Header(5, 2).Append(entryA).Entry("a", "LONG", FlatBytes().U32(2)), kBadData,
       {"Message <p>:  Unable to create data field object!  (inputBufferBytes=45, what=5 i=1/2 tc=1280265799 "
        "entryName=[a])\n"},
       5, {"a"}},
      {"field data that does not read removes every field",
       FlatBytes().Header(5, 2).Append(entryA).Entry("b", "LONG", FlatBytes{1, 2, 3, 4, 5, 6, 7, 8, 9}), kBadArgument,
       {"PrimitiveTypeDataArray <p>:  Unexpected numBytes 9/4\n",
        "Message <p>:  Unable to unflatten data field object!  (inputBufferBytes=50, what=5 i=1/2 tc=1280265799 "
        "entryName=[b] eLength=9) ret=[Bad Argument]\n"},
       5, {}},
  };
  // The same outcome whether the Message held a field of no use to the input, or fields that the
  // input's first entries are read into again.
  const FlatBytes matching = FlatBytes()
                                 .Header(kOldWhat, 3)
                                 .Entry("a", "BYTE", FlatBytes{9})
                                 .Entry("b", "LONG", FlatBytes().U32(3))
                                 .Entry("old", "LONG", FlatBytes().U32(1));
  for (const FlatBytes* prior : {&kOldContent, &matching}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.label);
      SCOPED_TRACE(prior == &matching ? "into matching fields" : "into other fields");
      const Outcome out = ReadInto(row.input, *prior);
      EXPECT_EQ(out.status, row.status) << out.status.GetText();
      EXPECT_EQ(out.lines, row.lines);
      EXPECT_EQ(out.what, row.what);
      EXPECT_EQ(out.fields, row.fields);
    }
  }
}

namespace {

// A sound data form of numItems (1 or 2) items of a type code; empty for the codes that are
// never read (their rows have no prior field).
FlatBytes SoundData(const char* typeCode, uint32 numItems) {
  const std::string code(typeCode);
  FlatBytes data;
  for (uint32 i = 0; i < numItems; i++) {
    if (code == "LONG") data.U32(i);
    if (code == "SHRT") data.Bytes({uint8_t(i), 0});
    if (code == "BPNT") data.U32(i).U32(i);
    if (code == "RECT") data.U32(i).U32(i).U32(i).U32(i);
    if (code == "MSGG") data.Sized(FlatBytes().Header(i, 1).Entry("q", "CSTR", FlatBytes().U32(1).U32(9).Chars("12345678").Bytes({0})));
  }
  if (code == "CSTR") {
    data.U32(numItems);
    for (uint32 i = 0; i < numItems; i++) data.U32(11).Chars("a long one").Bytes({0});
  }
  if (code == "RAWT" || code == "abcd") {
    data.U32(numItems);
    for (uint32 i = 0; i < numItems; i++) data.U32(2).Bytes({1, 2});
  }
  return data;
}

}  // namespace

// Refusals of one entry's data "f" (in a Message of what code 5 with that one entry): the array
// readers' own lines, then the Message's line for the entry.
TEST(MessageReaderRefusal, FieldData) {
  struct Row {
    const char* label;
    const char* typeCode;
    FlatBytes data;
    status_t status;
    std::vector<std::string> lines;  // before the Message's own line
  };
  const FlatBytes empty = FlatBytes().Header(0, 0);
  const Row rows[] = {
      {"LONG not a multiple of 4", "LONG", FlatBytes{1, 2, 3, 4, 5, 6, 7, 8, 9}, kBadArgument,
       {"PrimitiveTypeDataArray <p>:  Unexpected numBytes 9/4\n"}},
      {"SHRT not a multiple of 2", "SHRT", FlatBytes{1, 2, 3, 4, 5}, kBadArgument,
       {"PrimitiveTypeDataArray <p>:  Unexpected numBytes 5/2\n"}},
      {"PNTR not a multiple of 8", "PNTR", FlatBytes(std::vector<uint8_t>(20, 0)), kBadArgument,
       {"PrimitiveTypeDataArray <p>:  Unexpected numBytes 20/8\n"}},
      {"PNTR items", "PNTR", FlatBytes(std::vector<uint8_t>(16, 0)), kUnimplemented, {}},
      {"PNTR item", "PNTR", FlatBytes(std::vector<uint8_t>(8, 0)), kUnimplemented, {}},
      {"MTAG", "MTAG", FlatBytes(), kUnimplemented, {}},
      {"MTAG item", "MTAG", FlatBytes().U32(1).U32(0), kUnimplemented, {}},
      {"BPNT short", "BPNT", FlatBytes{1, 2, 3, 4}, kBadArgument, {"FixedSizeDataArray <p>:  Unexpected numBytes 4/8\n"}},
      {"RECT not a multiple of 16", "RECT", FlatBytes(std::vector<uint8_t>(40, 0)), kBadArgument,
       {"FixedSizeDataArray <p>:  Unexpected numBytes 40/16\n"}},
      {"CSTR without count", "CSTR", FlatBytes{2, 0}, kBadArgument,
       {"VariableSizeFlatObjectArray <p>:  Read of numElements failed (inputBufferBytes=2) ret=[Bad Argument]\n"}},
      {"CSTR size word missing", "CSTR", FlatBytes().U32(2).U32(2).Chars("a").Bytes({0, 1}), kBadArgument,
       {"VariableSizeFlatObjectArray <p>:  Read of element size failed (inputBufferBytes=11, i=1/2) "
        "ret=[Bad Argument]\n"}},
      {"CSTR zero size", "CSTR", FlatBytes().U32(2).U32(0), kBadData,
       {"VariableSizeFlatObjectArray <p>:  Element size was zero! (inputBufferBytes=8, i=0/2)\n"}},
      {"CSTR element beyond the data", "CSTR", FlatBytes().U32(2).U32(10).Chars("ab"), kBadData,
       {"VariableSizeFlatObjectArray <p>:  Element size was too large! (inputBufferBytes=10, i=0/2, readOffset=8, "
        "elementSize=10)\n"}},
      {"CSTR huge count in few bytes", "CSTR", FlatBytes().U32(0xFFFFFFF0).U32(2).Chars("a").Bytes({0}), kBadArgument,
       {"VariableSizeFlatObjectArray <p>:  Read of element size failed (inputBufferBytes=10, i=1/4294967280) "
        "ret=[Bad Argument]\n"}},
      {"CSTR item size word wrong", "CSTR", FlatBytes().U32(1).U32(5).Chars("hi").Bytes({0}), kLogicError, {}},
      {"CSTR item short", "CSTR", FlatBytes().U32(1).Bytes({0, 0}), kBadData, {}},
      {"raw without count", "abcd", FlatBytes{1, 0}, kBadArgument,
       {"ByteBufferDataArray <p>:  Error reading numItems (numBytes=2) [Bad Argument]\n"}},
      {"raw size word missing", "RAWT", FlatBytes().U32(2).U32(1).Bytes({7, 0}), kBadArgument,
       {"ByteBufferDataArray <p>:  Error reading item size (i=1/2, readOffset=9, numBytes=10) ret=[Bad Argument]\n"}},
      {"raw item beyond the data", "RAWT", FlatBytes().U32(2).U32(9).Bytes({1, 2}), kBadData,
       {"ByteBufferDataArray <p>:  Item size too large (i=0/2, readOffset=8, numBytes=10, readFs=9)\n"}},
      {"raw item size word wrong", "RAWT", FlatBytes().U32(1).U32(4).Bytes({1, 2}), kLogicError, {}},
      {"raw item short", "RAWT", FlatBytes().U32(1), kBadData, {}},
      {"MSGG of 2 bytes", "MSGG", FlatBytes{0, 0}, kBadArgument,
       {"MessageDataArray <p>:  Read of sub-message size failed (readOffset=0, numBytes=2) ret=[Bad Argument]\n"}},
      {"MSGG item beyond the data", "MSGG", FlatBytes().U32(20).Append(empty), kBadData,
       {"MessageDataArray <p>:  Sub-message size too large (readOffset=4, numBytes=16, readFs=20)\n"}},
      {"MSGG second item does not read", "MSGG", FlatBytes().Sized(empty).Sized(FlatBytes().Code("PM01")), kBadData,
       {"Message <p>:  Unexpected message protocol version 1347235889 (inputBufferBytes=4)\n",
        "MessageDataArray <p>:  Sub-message unflatten failed (readOffset=20, numBytes=24, readFs=4) ret=[Bad Data]\n"}},
      {"MSGG single item does not read", "MSGG", FlatBytes().Sized(FlatBytes().Code("PM01")), kOutOfMemory,
       {"Message <p>:  Unexpected message protocol version 1347235889 (inputBufferBytes=4)\n"}},
  };
  // Into a Message with a field of its own, and into one whose field "f" of the row's type holds
  // one item (inline) or two (an array), which the reader reads into again.
  for (const Row& row : rows) {
    for (uint32 priorItems = 0; priorItems <= 2; priorItems++) {
      SCOPED_TRACE(row.label);
      SCOPED_TRACE(priorItems);
      const FlatBytes priorData = SoundData(row.typeCode, priorItems);
      if (priorItems > 0 && priorData.Size() == 0) continue;
      const FlatBytes prior =
          (priorItems == 0) ? kOldContent : FlatBytes().Header(kOldWhat, 1).Entry("f", row.typeCode, priorData);
      const Outcome out = ReadInto(FlatBytes().Header(5, 1).Entry("f", row.typeCode, row.data), prior);
      EXPECT_EQ(out.status, row.status) << out.status.GetText();
      std::vector<std::string> lines = row.lines;
      char last[512];
      snprintf(last, sizeof(last),
               "Message <p>:  Unable to unflatten data field object!  (inputBufferBytes=%u, what=5 i=0/1 tc=%u "
               "entryName=[f] eLength=%u) ret=[%s]\n",
               26 + row.data.Size(), FlatBytes::CodeOf(row.typeCode), row.data.Size(), row.status.GetText());
      lines.push_back(last);
      EXPECT_EQ(out.lines, lines);
      EXPECT_EQ(out.what, 5u);
      EXPECT_TRUE(out.fields.empty());
    }
  }
}

// Counts on the wire do not choose the size of a reservation: each reader makes room for no more
// items than the bytes that remain can hold. Read with every allocation of 64 KiB or more refused
// (thirty times the input), these inputs of 2 KB with huge counts give their parse refusal, never
// "Out of Memory".
TEST(MessageReaderRefusal, ReservationsFollowTheBytes) {
  struct Row {
    const char* label;
    FlatBytes input;
    status_t status;
  };
  std::vector<uint8_t> filler(2000, 0);
  const Row rows[] = {
      {"entry count as large as the input allows", FlatBytes().Header(5, 2012 / 12).Append(FlatBytes(filler)),
       kBadArgument},
      {"strings counted in billions", FlatBytes().Header(5, 1).Entry("s", "CSTR", FlatBytes().U32(0xFFFFFFF0).Append(FlatBytes(filler))),
       kBadData},
      {"raw items counted in billions", FlatBytes().Header(5, 1).Entry("r", "RAWT", FlatBytes().U32(0xFFFFFFF0).Append(FlatBytes(filler))),
       kBadArgument},
      {"nested Messages announcing billions of entries",
       FlatBytes().Header(5, 1).Entry("m", "MSGG", FlatBytes().Sized(FlatBytes().Header(1, 0xFFFFFFF0)).Sized(FlatBytes().Header(1, 0))),
       kBadData},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    LogCapture capture;  // the refusal lines are not the point here
    MessageRef m = GetMessageFromPool();
    status_t status;
    {
      testsupport::ScopedAllocationFailure noLargeBlocks(64 * 1024, ~size_t(0));
      status = m()->Unflatten(row.input.Data(), row.input.Size());
    }
    EXPECT_EQ(status, row.status) << status.GetText();
  }
}
