// Reading deck command texts for the cue and subcue numbers they name.
//
// A multitrack deck and its command entries carry free command texts. The deck model does not run
// them; it only needs to know which cues and subcues they refer to, so that those can be followed.
// A text is a list of commands separated by ";" ("\;" is a literal semicolon inside a command); a
// command is a list of words separated by runs of spaces (a tab belongs to its word), and the
// commands that count are
//
//   recall|update cue|subcue <number> [further words ignored]
//
// in any letter case, the number being the leading decimal digits of the third word ("12x" is 12).
// Anything else adds nothing and is no error.
//
//   CommandTargetTable targets;
//   (void)ParseCommandTextTargets("recall cue 5; update subcue 3", targets);
//   // targets: "cue" -> [5], "subcue" -> [3]
//
// Pure functions over their arguments; the caller owns the table. Any thread may call them.
#ifndef ORVACOMMON_OSC_OSCTEXTPARSINGFUNCTIONS_H
#define ORVACOMMON_OSC_OSCTEXTPARSINGFUNCTIONS_H

#include "support/ZorbelSupport.h"
#include "util/Hashtable.h"
#include "util/Queue.h"
#include "util/String.h"

namespace orvacommon {

/** Target word ("cue" or "subcue", lower case) to the distinct numbers named for it, in the order
 *  of their first appearance; words appear in the order of their first number. */
typedef zorbel::Hashtable<zorbel::String, zorbel::Queue<zorbel::int32>> CommandTargetTable;

/** Adds the targets of every command of text to targets. "Out of Memory" (logged) when the table
 *  or a list cannot grow: the commands after that one are not read, what was added stays. */
zorbel::status_t ParseCommandTextTargets(const zorbel::String& text, CommandTargetTable& targets);

/** Adds the target of one command (already lower-cased, semicolons already restored). Success
 *  also when the command is not one that counts. A number whose digits exceed the int32 range
 *  names no cue and adds nothing. */
zorbel::status_t ParseCommandTarget(const zorbel::String& command, CommandTargetTable& targets);

}  // namespace orvacommon

#endif
