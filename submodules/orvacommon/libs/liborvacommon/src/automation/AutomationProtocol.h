// The automation database protocol between the plug-in and a Zonegram system's automation session:
// the what codes of the commands and results and the names of their fields. The network automation
// gateway builds and reads these Messages; the Basic gateway reads the few fields that route
// replies ("sub_src", "tag", "mlname"). Every wire name lives here once.
#ifndef ORVACOMMON_AUTOMATION_AUTOMATIONPROTOCOL_H
#define ORVACOMMON_AUTOMATION_AUTOMATIONPROTOCOL_H

#include "support/ZorbelSupport.h"

namespace orvacommon {
namespace automationprotocol {

// ---- Commands of both command sets -------------------------------------------------------------
constexpr zorbel::uint32 kSubscribeCode = zorbel::FourCC("!Pc1");
constexpr zorbel::uint32 kUnsubscribeCode = zorbel::FourCC("!Pc3");
constexpr zorbel::uint32 kRemoveDataCode = zorbel::FourCC("!Pc5");
constexpr zorbel::uint32 kPingCode = zorbel::FourCC("!Pc9");
constexpr zorbel::uint32 kRequestDataCode = zorbel::FourCC("!PcC");
constexpr zorbel::uint32 kCancelRequestCode = zorbel::FourCC("!PcD");
constexpr zorbel::uint32 kTransactionCode = zorbel::FourCC("!Pc=");
constexpr zorbel::uint32 kCueProjectMessageCode = zorbel::FourCC("CueI");
constexpr zorbel::uint32 kCueProjectKeyMessageCode = zorbel::FourCC("CueE");
constexpr zorbel::uint32 kCuePingCode = zorbel::FourCC("CueN");
constexpr zorbel::uint32 kNamedMessageFilterCode = zorbel::FourCC("Cue}");

// ---- Commands that differ: server set, cue-project set ----------------------------------------
constexpr zorbel::uint32 kServerSetDataCode = zorbel::FourCC("!Pc4");
constexpr zorbel::uint32 kCueSetDataCode = zorbel::FourCC("CueB");
constexpr zorbel::uint32 kServerInsertIndexedCode = zorbel::FourCC("!Pc8");
constexpr zorbel::uint32 kCueInsertIndexedCode = zorbel::FourCC("CueC");
constexpr zorbel::uint32 kServerRemoveEntriesCode = zorbel::FourCC("!Pc6");
constexpr zorbel::uint32 kCueRemoveEntriesCode = zorbel::FourCC("CueH");
constexpr zorbel::uint32 kServerMoveIndexedCode = zorbel::FourCC("!Pc?");
constexpr zorbel::uint32 kCueMoveIndexedCode = zorbel::FourCC("CueD");

// ---- Results ------------------------------------------------------------------------------------
constexpr zorbel::uint32 kEntriesResultCode = zorbel::FourCC("!Pr2");
constexpr zorbel::uint32 kIndexesResultCode = zorbel::FourCC("!Pr4");
constexpr zorbel::uint32 kPingReplyCode = zorbel::FourCC("!Pr5");
constexpr zorbel::uint32 kRequestReplyCode = zorbel::FourCC("!Pr7");
/** Answered like a ping reply. */
constexpr zorbel::uint32 kAlternatePingReplyCode = 0x43726583;
constexpr zorbel::uint32 kNamedMessageCode = 0x43726587;

// ---- Fields -------------------------------------------------------------------------------------
/** Prefix of the subscription field of '!Pc1' and of the keys of '!Pc3'. */
constexpr char kSubscribePrefix[] = "SUBSCRIBE:";
constexpr char kKeysField[] = "!SnKy";
constexpr char kFiltersField[] = "!SnFl";
constexpr char kQuietlyField[] = "!SnQs";
constexpr char kServerSuppressSetReplyField[] = "!SnQ2";
constexpr char kServerSuppressRemoveReplyField[] = "!SnQ3";
constexpr char kCueSuppressReplyField[] = "suppressreply";
constexpr char kMaxDepthField[] = "!MDep";
constexpr char kRequestIDField[] = "!TRid";
constexpr char kRemovedField[] = "!SnRd";
constexpr char kSubscriptionSourceField[] = "sub_src";
constexpr char kTagField[] = "tag";
constexpr char kUndoTitleField[] = "undotitle";
constexpr char kCopyKeyField[] = "cowkey";
constexpr char kConfirmationPingField[] = "_natbt";
constexpr char kMessageNameField[] = "mlname";
/** The key that stands for "at the end" of an ordered index. */
constexpr char kAppendKey[] = "append";

// ---- Paths --------------------------------------------------------------------------------------
/** The cue project's node: the cue-project command set sends its paths under "kqproj/" and finds
 *  it in the paths it receives. */
constexpr char kCueProjectNode[] = "kqproj";

// ---- Ordered-index changes of '!Pr4' items: a letter, a position, ":" and a key ----------------
constexpr char kIndexClearedLetter = 'c';
constexpr char kIndexInsertedLetter = 'i';
constexpr char kIndexRemovedLetter = 'r';

}  // namespace automationprotocol
}  // namespace orvacommon

#endif
