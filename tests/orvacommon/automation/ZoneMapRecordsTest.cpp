// The zone map records: what they archive (only what differs from the defaults; a triset's corners
// always), how a restore resets missing or mistyped fields, hashes and equality of signed zeros
// and NaNs, their one-line texts, and the routine that stores, replaces and removes them in a
// watcher's tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AutomationTestSupport.h"
#include "ZoneMapTestSupport.h"
#include "support/CountingAllocator.h"
#include "support/LogLineCatcher.h"

using namespace orvacommon;
using namespace zmtest;
using autotest::Describe;
using testsupport::LogLineCatcher;
using zorbel::FourCC;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

template <class T>
std::string ArchiveOf(const T& record) {
  zorbel::Message m;
  EXPECT_EQ(record.SaveToArchive(m), zorbel::kOK);
  return Describe(m);
}

/** A Message with one field of the given name and type, for the mistyped-field cases. */
MessageRef With(uint32 what, const std::function<void(zorbel::Message&)>& fill) {
  MessageRef m = zorbel::GetMessageFromPool(what);
  fill(*m());
  return m;
}

}  // namespace

TEST(ZoneMapRecords, ADefaultNodeArchivesNothingOfItsOwnAndRestoresEveryDefault) {
  CoreSpaceNode node;
  node.SetPosition(Point(3, 4));
  node.SetType(2);
  node.SetOutput(7);
  node.SetOutputCategory(kAux);
  node.SetAttenuation(-6);
  node.SetName("L");
  ASSERT_EQ(node.SetFromArchive(*With(CoreSpaceNode::kTypeCode, [](zorbel::Message&) {})()), zorbel::kOK);
  EXPECT_EQ(node.GetPosition(), Point(0, 0));
  EXPECT_EQ(node.GetType(), 1);
  EXPECT_EQ(node.GetOutputCategory(), 32779);
  EXPECT_EQ(node.GetOutput(), 65535);
  EXPECT_EQ(node.GetAttenuation(), 0.0f);
  EXPECT_EQ(node.GetName(), "");
  EXPECT_EQ(ArchiveOf(node), "dboh");
  EXPECT_EQ(node.ToString(), "CoreSpaceNode: name=[] pos=[0,0] type=[1] ocat=[Output] output=[-1] attenuation=[0]");
}

TEST(ZoneMapRecords, NodeFieldsTravelInTheirOrderAndAMissingOrMistypedFieldResets) {
  CoreSpaceNode node;
  node.SetPosition(Point(-2.5f, 10));
  node.SetType(3);
  node.SetOutput(40000);  // counts as no output for the watcher, but is kept
  node.SetOutputCategory(kAux);
  node.SetAttenuation(-6);
  EXPECT_EQ(ArchiveOf(node), "dboh sn_out=?SHRT sn_ocat=?SHRT sn_type=3 sn_pos=?BPNT sn_atn=?FLOT");
  EXPECT_FALSE(node.HasOutput());
  EXPECT_EQ(node.ToString(),
            "CoreSpaceNode: name=[] pos=[-2.5,10] type=[3] ocat=[Aux] output=[-25536] attenuation=[-6]");

  // Through the bytes and back: equal, same hash.
  zorbel::Message archive;
  ASSERT_EQ(node.SaveToArchive(archive), zorbel::kOK);
  CoreSpaceNode copy;
  ASSERT_EQ(copy.SetFromArchive(archive), zorbel::kOK);
  EXPECT_TRUE(copy.IsEqualTo(node));
  EXPECT_EQ(copy.HashCode(), node.HashCode());

  // An update without "sn_atn" resets the attenuation; "sn_out" as an int32 is no output.
  (void)archive.RemoveItem(CoreSpaceNode::kAttenuationField, 0);
  (void)archive.RemoveItem(CoreSpaceNode::kOutputField, 0);
  ASSERT_EQ(archive.AddInt32(CoreSpaceNode::kOutputField, 5), zorbel::kOK);
  ASSERT_EQ(copy.SetFromArchive(archive), zorbel::kOK);
  EXPECT_EQ(copy.GetAttenuation(), 0.0f);
  EXPECT_EQ(copy.GetOutput(), 65535);
  EXPECT_EQ(copy.GetType(), 3);
  EXPECT_FALSE(copy.IsEqualTo(node));
}

TEST(ZoneMapRecords, SignedZerosAndNaNsInArchiveHashAndEquality) {
  CoreSpaceNode zero, negativeZero;
  negativeZero.SetAttenuation(-0.0f);
  negativeZero.SetPosition(Point(-0.0f, 0.0f));
  EXPECT_EQ(ArchiveOf(negativeZero), "dboh");
  EXPECT_EQ(negativeZero.HashCode(), zero.HashCode());
  EXPECT_TRUE(negativeZero.IsEqualTo(zero));

  CoreSpaceNode nanNode;
  nanNode.SetPosition(Point(kNaN, 0));
  EXPECT_EQ(ArchiveOf(nanNode), "dboh sn_pos=?BPNT");
  EXPECT_TRUE(nanNode.IsEqualTo(nanNode));  // itself: always
  CoreSpaceNode otherNaN;
  otherNaN.SetPosition(Point(kNaN, 0));
  EXPECT_FALSE(nanNode.IsEqualTo(otherNaN));

  CoreSpaceLink link;
  EXPECT_EQ(ArchiveOf(link), "dboo");  // target -1, weight 1: nothing of its own
  link.SetWeight(kNaN);
  EXPECT_EQ(ArchiveOf(link), "dboo sl_wgt=?FLOT");
  link.SetWeight(0.5f);
  link.SetTargetSpeaker(12);
  EXPECT_EQ(ArchiveOf(link), "dboo sl_wgt=?FLOT sl_trg=12");
  EXPECT_EQ(link.ToString(), "CoreSpaceLink: name=[] targetSpeaker=[12] weight=[0.5]");
}

TEST(ZoneMapRecords, RecordsOfDifferentClassesAreNeverEqual) {
  CoreSpaceNode node;
  CoreSpaceLink link;
  CoreTriset triset;
  EXPECT_FALSE(node.IsEqualTo(link));
  EXPECT_FALSE(link.IsEqualTo(triset));
  EXPECT_FALSE(triset.IsEqualTo(node));
  EXPECT_TRUE(triset.IsEqualTo(triset));
}

TEST(ZoneMapRecords, ATrisetAlwaysArchivesItsThreeCornersAndReadsThemFromAnyWhatCode) {
  CoreTriset unset;
  EXPECT_EQ(ArchiveOf(unset), "dboi ts_n=-1 ts_n=-1 ts_n=-1");
  EXPECT_EQ(unset.ToString(), "CoreTriset: name=[] nodes=-1,-1,-1");

  CoreTriset named;
  named.SetName("Front");
  const MessageRef foreign = With(CoreSpaceNode::kTypeCode, [](zorbel::Message& m) {
    (void)m.AddString("o_name", "Ignored");
    for (int32 n : {4, 5, 6}) (void)m.AddInt32(CoreTriset::kNodesField, n);
  });
  ASSERT_EQ(named.SetFromArchive(*foreign()), zorbel::kOK);
  EXPECT_EQ(named.GetName(), "Front");  // the base refused the what code and kept its fields
  EXPECT_EQ(named.GetNode(0), 4);
  EXPECT_EQ(named.GetNode(2), 6);
  EXPECT_EQ(named.HashCode(), CoreTriset().HashCode() + zorbel::MurmurHash2("Front", 5, 0) + 15 + 3);

  // Two corners only: the third is unset again.
  ASSERT_EQ(named.SetFromArchive(*With(0,
                                       [](zorbel::Message& m) {
                                         for (int32 n : {7, 8}) (void)m.AddInt32(CoreTriset::kNodesField, n);
                                       })()),
            zorbel::kOK);
  EXPECT_EQ(named.GetNode(1), 8);
  EXPECT_EQ(named.GetNode(2), -1);
}

TEST(ZoneMapRecords, UpdateEntryStoresRestoresInPlaceAndRemoves) {
  ZoneGramWatcher::NodeTable table;
  ASSERT_EQ(UpdateEntry<CoreSpaceNode>(7u, table, NodeEntry({1, 2, 1, 4}), "node"), zorbel::kOK);
  const CoreSpaceNodeRef held = *table.FindValue(7);  // another holder of the record
  ASSERT_EQ(UpdateEntry<CoreSpaceNode>(7u, table, NodeEntry({5, 6, 1, 9}), "node"), zorbel::kOK);
  EXPECT_EQ(table.GetCount(), 1u);
  EXPECT_EQ(held()->GetOutput(), 9);  // changed in place
  EXPECT_EQ(held()->GetPosition(), Point(5, 6));

  LogLineCatcher::Get().Take();
  EXPECT_EQ(UpdateEntry<CoreSpaceNode>(8u, table, MessageRef(), "node"), zorbel::kDataNotFound);
  EXPECT_TRUE(LogLineCatcher::Get().Take().empty());
  EXPECT_EQ(UpdateEntry<CoreSpaceNode>(7u, table, MessageRef(), "node"), zorbel::kOK);
  EXPECT_TRUE(table.IsEmpty());
  EXPECT_EQ(held()->GetOutput(), 9);  // the other holder keeps it
}

TEST(ZoneMapRecords, UpdateEntryReportsARecordItCannotMake) {
  ZoneGramWatcher::LinkTable links;
  LogLineCatcher::Get().Take();
  {
    testsupport::ScopedAllocationFailure failing(sizeof(CoreSpaceLink), sizeof(CoreSpaceLink));
    EXPECT_EQ(UpdateEntry<CoreSpaceLink>(ZoneGramWatcher::MakeLinkKey(3, uint32(-2)), links, LinkEntry(1), "link"),
              zorbel::kBadData);
  }
  EXPECT_TRUE(links.IsEmpty());
  bool logged = false;
  for (const auto& line : LogLineCatcher::Get().Take())
    if (line.text == "ZoneGramWatcher:  Error storing link #-2") {
      logged = true;
      EXPECT_EQ(line.level, zorbel::ZORBEL_LOG_ERROR);
      EXPECT_NE(line.sourceFile.find("src/automation/ZoneGramWatcher"), std::string::npos);
    }
  EXPECT_TRUE(logged);
}
