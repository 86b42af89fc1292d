// Small utilities that the sets, gateways, records and normalizers of orvacommon share: index
// lists and their text, letter strings for subscriber identities, a time packed with a flag, and
// the automation-database paths of cue-project nodes.
//
// Index-list text is what operators type for channel lists: items separated by "," or white space,
// an item being a number or numbers joined by "-" (runs, ascending or descending: 1-4,7 and 5-3).
// ":" may stand for "-", and the list or parts of it may be put in square brackets ([1:4 7]). Every
// caller passes offset 1: one-based text, zero-based indices.
//
// Pure functions without state; any thread may call them.
#ifndef ORVACOMMON_UTIL_COREUTILITYFUNCTIONS_H
#define ORVACOMMON_UTIL_COREUTILITYFUNCTIONS_H

#include "support/ZorbelSupport.h"
#include "regex/QueryFilter.h"
#include "util/Queue.h"
#include "util/String.h"

namespace orvacommon {

// ---- Index lists ------------------------------------------------------------------------------

/** Reads a decimal number at the start of text as the index readers do: leading white space, an
 *  optional '+' or '-', then digits up to the first other character. No digits (or a null text)
 *  give 0. A number too long for 32 bits keeps its low 32 bits. */
zorbel::int32 ParseLeadingDecimal(const char* text);

/** Rewrites the other spellings of index-list text: every ":" becomes "-", every space ",", and
 *  every "[" and "]" is removed. ([1:4 7] becomes 1-4,7.) */
zorbel::String NormalizeIndexListText(const zorbel::String& text);

/** The most indices one index-list text may name: as many as an address has index tokens (0 to
 *  32767). The texts are channel lists (the channels of a channel test), and a list that names
 *  every channel an address can hold once ("1-32768") is the largest a system sends; a run is
 *  cheap to write, so a text whose runs add up to more names more than any channel list holds. */
constexpr zorbel::uint32 kMaxIndexListEntries = 32768;

/** Replaces list by the indices that an index-list text names, in the order written, duplicates
 *  kept: each number n gives n - offset, and -1 stands for every number below the offset. A run
 *  a-b gives every index from a to b (either direction); a-b-c continues from b to c. A run stops
 *  at 32767 (no wrap). Every item is a number: an empty one ("1,,2", "1,", and "1, 2", whose space
 *  is a second separator) and a word without digits read as 0; an empty text gives an empty list.
 *  "Bad Data" for a text that names more than kMaxIndexListEntries indices, which is refused
 *  before the list grows; "Out of Memory" when the list cannot grow. The list is empty on failure. */
zorbel::status_t ParseIndexList(const zorbel::String& text, zorbel::uint16 offset, zorbel::Queue<zorbel::int16>& list);

/** The run notation of a list: each index is written as index + offset, and a run of neighbouring
 *  indices (steps of +1 or of -1, indices 0 and up) as first-last. The list 0, 1, 2, 3, 6 with
 *  offset 1 gives 1-4,7, the list 4, 3, 2 gives 5-3; an empty list gives "". */
zorbel::String IndexListToString(const zorbel::Queue<zorbel::int16>& list, zorbel::uint16 offset);

// ---- Letter strings ---------------------------------------------------------------------------

/** 16 capital letters 'A' to 'P', two per byte, least significant byte first and within a byte the
 *  low nibble first. 0 gives sixteen 'A's. */
zorbel::String UInt64ToLetterString(zorbel::uint64 value);

/** Reads the first 16 characters of a letter string (the rest, such as ":key" of a request key, is
 *  ignored); a text shorter than 16 characters gives 0. Letters outside 'A' to 'P' are not refused
 *  and simply give other nibble bits. */
zorbel::uint64 LetterStringToUInt64(const zorbel::String& text);

// ---- Time and flag ----------------------------------------------------------------------------

/** A time in bit 62 of which a flag is stored (the bit is flipped when the flag is set). Times from
 *  -2^62 to 2^62 - 2 and INT64_MAX ("no time") survive UnpackTimeAndFlag; 2^62 - 1 reads back as
 *  INT64_MAX. */
zorbel::int64 PackTimeAndFlag(zorbel::int64 time, bool flag);

/** The time and the flag that PackTimeAndFlag stored. */
void UnpackTimeAndFlag(zorbel::int64 packed, zorbel::int64& time, bool& flag);

// ---- Cue-project node paths -------------------------------------------------------------------

/** The automation-database path of a map (keyword ZoneGram), trajectory (Trajectory), cue list
 *  (CueList), cue (Cue) or subcue (Subcue) with that index: "default/maps/3", "default/traj/3",
 *  "default/cuelists/3", "default/cues/3", "default/subcues/3". Any other keyword token, or a
 *  negative index, gives the empty text. */
zorbel::String GetCueProjectNodePath(zorbel::uint16 keywordToken, zorbel::int16 index);

// ---- Permission filter ------------------------------------------------------------------------

/** The one shared filter that passes database objects whose permission word (int32 field "o_per",
 *  item 0) has bit 2 set; an object without the field counts as all bits set and passes. Built on
 *  the first call (thread-safe) and kept until the library unloads; the reference is not counted. */
const zorbel::QueryFilter& GetPermissionsQueryFilter();

}  // namespace orvacommon

#endif
