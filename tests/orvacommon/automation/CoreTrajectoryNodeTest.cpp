// The trajectory node record: its archive (field order, what is left out at its default, what a
// short or foreign archive restores), its hash and equality around signed zeros, and its text.
#include <gtest/gtest.h>

#include <limits>

#include "automation/CoreTrajectoryNode.h"
#include "orvacommon/gateways/FakeTransmitter.h"

namespace {

using orvacommon::CoreTrajectoryNode;
using zorbel::Message;

CoreTrajectoryNode Restored(const Message& archive) {
  CoreTrajectoryNode node;
  EXPECT_EQ(node.SetFromArchive(archive), zorbel::kOK);
  return node;
}

TEST(CoreTrajectoryNode, AFullNodeArchivesItsFieldsInOrderAndReadsBackEqual) {
  CoreTrajectoryNode node;
  node.SetName("n1");
  node.SetPosition(zorbel::Point(1.5f, -2.0f));
  node.SetWaitDuration(1000);
  node.SetMoveDuration(2000);
  node.SetCrossfade(0.25f);
  node.SetSpread(0.5f);
  node.SetLevel(-6.0f);
  node.SetCommand("go");
  node.SetSMPTEPosition(300);
  Message archive;
  ASSERT_EQ(node.SaveToArchive(archive), zorbel::kOK);
  EXPECT_EQ(archive.What(), zorbel::FourCC("dbok"));
  EXPECT_EQ(gwtest::FieldLayout(archive), "d:FLOT*3 sp:LONG cmd:CSTR w:LLNG n:LLNG o_name:CSTR p:BPNT");
  const CoreTrajectoryNode back = Restored(archive);
  EXPECT_TRUE(back.IsEqualTo(node));
  EXPECT_EQ(back.HashCode(), node.HashCode());
  EXPECT_EQ(back.GetSegmentDuration(), 3000);
}

TEST(CoreTrajectoryNode, ShortForeignOrPartialArchivesRestoreDefaultsForWhatIsMissing) {
  // Only "p": zero durations and parameters, no command, no anchor; saved again, "d" and "p" only.
  Message onlyPosition(zorbel::FourCC("dbok"));
  ASSERT_EQ(onlyPosition.AddPoint("p", zorbel::Point(3, 4)), zorbel::kOK);
  const CoreTrajectoryNode plain = Restored(onlyPosition);
  EXPECT_EQ(plain.GetPosition(), zorbel::Point(3, 4));
  EXPECT_EQ(plain.GetWaitDuration(), 0);
  EXPECT_EQ(plain.GetMoveDuration(), 0);
  EXPECT_EQ(plain.GetLevel(), 0.0f);
  EXPECT_FALSE(plain.GetCommand().HasChars());
  EXPECT_EQ(plain.GetSMPTEPosition(), CoreTrajectoryNode::kNoSMPTEPosition);
  Message again;
  ASSERT_EQ(plain.SaveToArchive(again), zorbel::kOK);
  EXPECT_EQ(gwtest::FieldLayout(again), "d:FLOT*3 p:BPNT");

  // A negative wait is still written: only 0 is left out.
  CoreTrajectoryNode negative;
  negative.SetWaitDuration(-5);
  Message withWait;
  ASSERT_EQ(negative.SaveToArchive(withWait), zorbel::kOK);
  EXPECT_EQ(gwtest::FieldLayout(withWait), "d:FLOT*3 w:LLNG p:BPNT");

  // One "d" item: the crossfade; spread and level default. A mistyped "w" reads as 0.
  Message shortParameters(zorbel::FourCC("dbok"));
  ASSERT_EQ(shortParameters.AddFloat("d", 0.75f), zorbel::kOK);
  ASSERT_EQ(shortParameters.AddInt32("w", 9), zorbel::kOK);
  const CoreTrajectoryNode partial = Restored(shortParameters);
  EXPECT_EQ(partial.GetCrossfade(), 0.75f);
  EXPECT_EQ(partial.GetSpread(), 0.0f);
  EXPECT_EQ(partial.GetLevel(), 0.0f);
  EXPECT_EQ(partial.GetWaitDuration(), 0);

  // A foreign what code: the base refuses and keeps its name, the node fields are read anyway.
  CoreTrajectoryNode kept;
  kept.SetName("kept");
  Message foreign(zorbel::FourCC("dboh"));
  ASSERT_EQ(foreign.AddString("o_name", "other"), zorbel::kOK);
  ASSERT_EQ(foreign.AddInt64("n", 77), zorbel::kOK);
  ASSERT_EQ(foreign.AddInt32("sp", 12), zorbel::kOK);
  EXPECT_EQ(kept.SetFromArchive(foreign), zorbel::kOK);
  EXPECT_EQ(kept.GetName(), "kept");
  EXPECT_EQ(kept.GetMoveDuration(), 77);
  EXPECT_EQ(kept.GetSMPTEPosition(), 12);
}

TEST(CoreTrajectoryNode, SignedZerosHashAndCompareAlikeButNaNNeverEquals) {
  CoreTrajectoryNode plus, minus;
  plus.SetPosition(zorbel::Point(0.0f, 1.0f));
  minus.SetPosition(zorbel::Point(-0.0f, 1.0f));
  minus.SetLevel(-0.0f);
  EXPECT_TRUE(plus.IsEqualTo(minus));
  EXPECT_EQ(plus.HashCode(), minus.HashCode());

  CoreTrajectoryNode nan;
  nan.SetSpread(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FALSE(nan.IsEqualTo(nan));
  CoreTrajectoryNode otherCommand;
  otherCommand.SetCommand("x");
  EXPECT_FALSE(plus.IsEqualTo(otherCommand));
}

TEST(CoreTrajectoryNode, TheTextBalancesTheCommandAndPrintsTheAnchorUnsigned) {
  CoreTrajectoryNode node;
  node.SetPosition(zorbel::Point(1.5f, 2.0f));
  node.SetWaitDuration(10);
  node.SetCommand("a]b %9");
  EXPECT_EQ(node.ToString(),
            "CoreTrajectoryNode: name=[] pos=[1.5,2] waitDur=[10] moveDur=[0] crossfade=[0] spread=[0] level=[0dB] "
            "cmd=[[a]b %9] smptePos=[4294967295]");
}

}  // namespace
