// The address facts table: the constant facts of every address kind, found by a decision tree.
//
// Each row below is one address kind (or one of the Select and prefix rules). The lookup never
// scans the rows: it switches over the first keyword, then over later tokens, and each leaf names
// its row. A row's record (and a literal default value of its own) is a function-local constant,
// built the first time that leaf answers, so concurrent first lookups wait for one finished record
// and later lookups take no lock and allocate nothing.
//
// Within a group the most specific row wins: the longer pattern, then the one with a keyword or
// an index value where another has a wildcard. The tree encodes that order: a longer row is tried
// first and the shorter one is the fallback of every branch below it.
#include "core/ControlPointAddressInfoTable.h"

#include <cfloat>

#include "controlpoints/ControlPointValue.h"
#include "core/ControlPointDefaultValues.h"
#include "message/Message.h"

namespace orvacommon {

namespace {

using zorbel::int16;
using zorbel::int64;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint8;

// ---- Row facts ---------------------------------------------------------------------------------

enum DefaultKind : uint8 {
  // RowDefault tests for this kind at compile time and then builds no value at all, so the row
  // shares the default of its value category. Each later kind tells MakeLiteralValue which field
  // of DefaultLiteral to read, so a new kind needs a factory function below and a case in that
  // switch.
  kCategoryDefault,  // the value category's default
  kBoolLiteral,
  kInt32Literal,
  kInt64Literal,
  kFloatLiteral,
  kTextLiteral,
  kEmptyMessageLiteral,  // an empty Message; integer holds its what code
};

/** The default value of a row: its category's, or a literal of the row's own. */
struct DefaultLiteral {
  // Decides which of the next three fields counts. The factories set the fields that do not belong
  // to the kind to 0, 0.0f and null, so a reader that ignored the kind would get a zero or null
  // and not an error.
  DefaultKind kind;
  // Holds four sorts of literal: a bool as 0 or 1, an int32, an int64, and the what code of an
  // empty Message. Every int32 and uint32 fits in an int64, so MakeLiteralValue can cast back to
  // the narrower type without loss: -32765 goes in and -32765 comes out.
  int64 integer;
  // Kept as a float from the factory to the ControlPointValue constructor, so 62.0f reaches the
  // value without a detour through another number type.
  float real;
  // Points at a string literal, which lives as long as the process; that is what allows a
  // constexpr row to hold text. It is null for the kinds that carry no text.
  const char* text;
};

// Ties the default to the valueCat column: giving such a row another category also changes its
// default. A row with a literal keeps that literal whatever its category, so after a category
// change the literal has to be checked by hand.
constexpr DefaultLiteral CategoryDefault() { return {kCategoryDefault, 0, 0.0f, nullptr}; }
// Stores true as 1 and false as 0; MakeLiteralValue turns the number back with a test against 0.
// The rows use it with true only, where a switch starts on and the default of its category is not
// wanted.
constexpr DefaultLiteral BoolDefault(bool b) { return {kBoolLiteral, b ? 1 : 0, 0.0f, nullptr}; }
// Widens to int64, sign included, and the kind remembers that the value must come out as an int32
// again. Int32Default(0) and Int64Default(0) therefore hold the same number but give values of
// different types.
constexpr DefaultLiteral Int32Default(zorbel::int32 i) { return {kInt32Literal, i, 0.0f, nullptr}; }
// Keeps the full 64 bits, which the FreeReels TimeCode Settings row needs: its number has a bit
// set at position 61.
constexpr DefaultLiteral Int64Default(int64 l) { return {kInt64Literal, l, 0.0f, nullptr}; }
constexpr DefaultLiteral FloatDefault(float f) { return {kFloatLiteral, 0, f, nullptr}; }
constexpr DefaultLiteral TextDefault(const char* s) { return {kTextLiteral, 0, 0.0f, s}; }
// The uint32 code converts to int64 inside the braces without a cast, because an int64 holds every
// uint32 and the conversion does not count as narrowing. Codes with the top bit set stay positive
// here and are cast back to uint32 when the Message is made.
constexpr DefaultLiteral EmptyMessageDefault(uint32 what) { return {kEmptyMessageLiteral, what, 0.0f, nullptr}; }

// A row without flags has to name this constant, since Bits() with no arguments does not compile:
// a fold over the | operator has no value for an empty pack.
constexpr uint32 kNoFlags = 0;

/** The flag word with the listed bits set. */
template <typename... BitNumbers>
constexpr uint32 Bits(BitNumbers... bits) {
  // Each number becomes one bit and the bits are joined: Bits(4, 5) is 0x10 | 0x20 = 0x30, and
  // Bits(0) is 1. The order of the numbers does not matter and a repeated number changes nothing.
  // A number of 19 to 31 compiles here but is stopped by the check after the table; 32 or more is
  // not a constant expression and stops the build at once.
  return ((1u << bits) | ...);
}

/** The literal values of one row. */
struct RowFacts {
  // Lets the static_assert prove that the table and the Row enum are in the same order. A lookup
  // goes straight to kRows[enumerator] and does not compare this field at run time, so without the
  // check a row inserted in one list only would shift the facts of the rows after it.
  uint16 row;        // its own position in kRows, checked below
  // Record adds this character's distance from '0' to the code "qnw0". For the System Level row
  // that is 'C' - '0' = 67 - 48 = 19, which gives "qnwC". The characters run through the ASCII
  // order, so ':', ';', '<' and '?' after '9' stand for 10, 11, 12 and 15.
  char winTypeLast;  // last character of the WinType code 'qnw0' .. 'qnwY'
  uint8 setP;
  // Stored in a byte and widened by the record's constructor. Related kinds often share a number:
  // the Effective Level rows of System, Input, Output and VGroup have 22, and the Name and Comment
  // rows of CueList, Cue and Subcue have 24.
  uint8 synP;
  // A plain word and not a CPFlagBits, so that rows are compile-time constants written with
  // Bits(...); FlagsFromWord makes the real flag set when a record is built.
  uint32 flagBits;     // bit b set: flag bit b
  uint16 isolateCat0;  // CPK_Unknown: none
  uint16 isolateCat1;  // CPK_Unknown: none
  // Counts from 0 over the whole address, keywords included. In Input Level 3 the index 3 is token
  // 2, so that row says 2; in WaitTime Input Level 3 the extra first keyword moves it to 3.
  uint8 isolateIdx;
  // Does two jobs: it becomes the record's ValueCat, and for rows with CategoryDefault() it is
  // also the key with which RowDefault fetches the shared default. A wrong number therefore
  // changes both the kind of value and what is shown before a value arrives.
  uint8 valueCat;
  uint8 numTokens;  // 0 in the prefix rows, whose records take their count from the address
  // Must be usable at compile time, because RowDefault branches on its kind with if constexpr.
  // Several rows exist just to vary this column, such as the ten Parametric Frequency band rows.
  DefaultLiteral defaultValue;
};

// The enumerators are used as template arguments: Record<kInput_Level>() finds its facts as
// kRows[kInput_Level] during compilation. Adding a kind takes three steps: an enumerator here, an
// entry at the same position in kRows, and a branch in the Lookup function of its first keyword.
// The static_assert below catches a mistake in the first two, but nothing catches a row that no
// branch names.
enum Row : uint16 {
  // This row and the next are not reached through a Lookup function: GetControlPointAddressInfo
  // tests them itself before it looks at the first keyword's own tree. Flag bit 6 is set, so
  // Master Input Select is a listed address too, with three tokens.
  kKeyword_Select,                                 // <k> Select
  // The same facts as the row above except that the index moves from position 2 to 3 and the
  // complete address grows from 3 to 4 tokens.
  kKeyword_Keyword_Select,                         // <k> <k> Select
  // The facts describe the answer about the inner address, not the inner value: Info Input Level 3
  // has category 50 although Input Level has 12. The token count is 0 in the table since it
  // depends on the inner address; see LookupPrefixed.
  kInfo_Address,                                   // Info <address>
  // The four Set rows have five tokens, four keywords and an index at position 4. Position and
  // Duration have equal facts but keep a row each; PositionPercent and Repetitions differ in their
  // category, 15 and 28 against 1.
  kSet_MatrixRow_Trajectory_Position,              // Set MatrixRow Trajectory Position
  kSet_MatrixRow_Trajectory_PositionPercent,       // Set MatrixRow Trajectory PositionPercent
  kSet_MatrixRow_Trajectory_Repetitions,           // Set MatrixRow Trajectory Repetitions
  kSet_MatrixRow_Trajectory_Duration,              // Set MatrixRow Trajectory Duration
  // The record takes nothing but its token count from the inner address. Category 3 suits the
  // switch-like kinds that have a master form, and because this row lacks flag bit 6 itself,
  // Master Master Input Mute is unlisted.
  kMaster_Address,                                 // Master <address>
  // The rows from here to MatrixRow Position serve two first keywords with one set of facts. They
  // all have category 17, so the record does not tell whether the address began with WaitTime or
  // FadeTime; a caller that needs to know must look at the address.
  kWaitTimeOrFadeTime_System_Level,                // WaitTime/FadeTime System Level
  kWaitTimeOrFadeTime_Input_Level,                 // WaitTime/FadeTime Input Level
  kWaitTimeOrFadeTime_Input_Pan,                   // WaitTime/FadeTime Input Pan
  kWaitTimeOrFadeTime_Output_Level,                // WaitTime/FadeTime Output Level
  kWaitTimeOrFadeTime_VGroup_Level,                // WaitTime/FadeTime VGroup Level
  // Six tokens: four keywords and two indices, as in WaitTime MatrixRow Output Level 2 5.
  // IsolateIdx 4 points at the first index, the 2.
  kWaitTimeOrFadeTime_MatrixRow_Output_Level,      // WaitTime/FadeTime MatrixRow Output Level
  // Cannot join the shared row below, because it has flag bit 16 and the other trajectory kinds
  // there have no flags.
  kWaitTimeOrFadeTime_MatrixRow_Trajectory_Level,  // WaitTime/FadeTime MatrixRow Trajectory Level
  // Four keywords share this row since their facts are equal. If one of them ever needs a fact of
  // its own, it needs its own enumerator, table entry and case label, as Trajectory Level above
  // has.
  kWaitTimeOrFadeTime_MatrixRow_Trajectory_CrossfadeOrPositionOrPositionPercentOrSpread,  // WaitTime/FadeTime MatrixRow
                                                                                          // Trajectory
                                                                                          // Crossfade/Position/PositionPercent/Spread
  kWaitTimeOrFadeTime_MatrixRow_Position,                               // WaitTime/FadeTime MatrixRow Position
  kSystem_Unknown,                                                      // System Unknown
  kSystem_TimeCode_Count,                                               // System TimeCode Count
  // Category 3 is shared by many switches, most of them with the category's default. The literal
  // true makes this one start as enabled without touching the others.
  kSystem_TimeCode_Enable,                                              // System TimeCode Enable
  kSystem_TimeCode_Hint,                                                // System TimeCode Hint
  kSystem_TimeCode_Freewheel_Duration,                                  // System TimeCode Freewheel Duration
  // A pattern with a fixed index value: the tree matches the number 0 at position 2, so System
  // TimeCode 1 is unlisted. Flag bit 1 marks it as a value that comes over the metering streams.
  kSystem_TimeCode_Index0,                                              // System TimeCode [0]
  kSystem_Geometry,                                                     // System Geometry
  kSystem_Level,                                                        // System Level
  // Shares category 12 with System Level, and so the same normalizers, but starts at the literal
  // 0.0. Using the category's default here would give the trim the start value of a level.
  kSystem_Trim,                                                         // System Trim
  kSystem_Mute,                                                         // System Mute
  kSystem_Meter_Geometry,                                               // System Meter Geometry
  kSystem_Meter_Fault,                                                  // System Meter Fault
  kSystem_Isolate,                                                      // System Isolate
  kSystem_Name,                                                         // System Name
  // Has the same category as System TimeBase [0], 30, but carries flag bit 1, while the other has
  // synP 12 and bit 0. The two are told apart by their way of arriving and not by the form of the
  // value.
  kSystem_LowLevel_TimeBase,                                            // System LowLevel TimeBase
  kSystem_TimeBase_Deviance,                                            // System TimeBase Deviance
  kSystem_TimeBase_Index0,                                              // System TimeBase [0]
  // Five keywords and no index. The negative literal -32765 passes through the 64-bit field of
  // DefaultLiteral and is cast back to int32, sign intact.
  kSystem_Active_Channel_Test_Type,                                     // System Active Channel Test Type
  kSystem_Hold,                                                         // System Hold
  kSystem_Type,                                                         // System Type
  // One of three System rows of category 1 near each other with different starts: the literal 3
  // here, 4 for Status Level, and the category's default for Type.
  kSystem_Subcue_Log_Level,                                             // System Subcue Log Level
  kSystem_Status_Info,                                                  // System Status Info
  kSystem_Status_Level,                                                 // System Status Level
  kSystem_Color,                                                        // System Color
  kSystem_Touched,                                                      // System Touched
  // Five tokens, of which four are keywords; the last is an index at position 4. The other AVB
  // row, PresentationTime, is a single value without an index.
  kSystem_AVB_Network_Enable,                                           // System AVB Network Enable
  kSystem_AVB_PresentationTime,                                         // System AVB PresentationTime
  kSystem_Taper_Type,                                                   // System Taper Type
  kSystem_Network_Settings,                                             // System Network Settings
  kSystem_External_Clock_Source,                                        // System External Clock Source
  // The Effective kinds are computed values: setP is 1 and synP names the record kind that
  // produces them. For System, Input, Output and VGroup the level has the same number, 22.
  kSystem_Effective_Level,                                              // System Effective Level
  kSystem_Pulse,                                                        // System Pulse
  kInput_VGroup,                                                        // Input VGroup
  // A typical row of a numbered object. Input Level 3 has 3 tokens, IsolateIdx 2 points at the 3,
  // and IsolateCat names the object's keyword, Input.
  kInput_Level,                                                         // Input Level
  kInput_Trim,                                                          // Input Trim
  kInput_Solo,                                                          // Input Solo
  // Solo has flag bit 6 and Solo Safe does not, so Master Input Solo is a listed address while
  // Master Input Solo Safe is not.
  kInput_Solo_Safe,                                                     // Input Solo Safe
  kInput_Mute,                                                          // Input Mute
  // Comes with flag bit 1 over the metering streams and names no isolate category. Its category is
  // 12, the same as the level, so meter and fader share one scale.
  kInput_Meter,                                                         // Input Meter
  kInput_Clip,                                                          // Input Clip
  kInput_Isolate,                                                       // Input Isolate
  // Five tokens: three keywords, the channel index at position 3 and the band index at position 4.
  // Its category is 11, not the 12 of the channel level, so the two use different normalizers and
  // defaults.
  kInput_Parametric_Level,                                              // Input Parametric Level
  kInput_Parametric_Name,                                               // Input Parametric Name
  // Bypass acts on the whole equalizer of a channel and has 4 tokens; BandBypass in the next row
  // needs the band as well and has 5. Only the first has flag bit 6 and thus a master form.
  kInput_Parametric_Bypass,                                             // Input Parametric Bypass
  kInput_Parametric_BandBypass,                                         // Input Parametric BandBypass
  kInput_Parametric_Type,                                               // Input Parametric Type
  // The fallback for a band outside 0 to 9, with the start value 20.0. The ten rows that follow
  // are equal to it in every fact except the default.
  kInput_Parametric_Frequency,                                          // Input Parametric Frequency
  // Each band starts at its own frequency: 62, 125, 250, 500, 1000, 2000, 4000, 8000, 12000 and
  // 16000 for bands 0 to 9. The steps double nearly throughout up to band 7; bands 8 and 9 break
  // the pattern, so the values cannot be computed from the band number.
  kInput_Parametric_Frequency_Any_Band0,                                // Input Parametric Frequency * [0]
  kInput_Parametric_Frequency_Any_Band1,                                // Input Parametric Frequency * [1]
  kInput_Parametric_Frequency_Any_Band2,                                // Input Parametric Frequency * [2]
  kInput_Parametric_Frequency_Any_Band3,                                // Input Parametric Frequency * [3]
  kInput_Parametric_Frequency_Any_Band4,                                // Input Parametric Frequency * [4]
  kInput_Parametric_Frequency_Any_Band5,                                // Input Parametric Frequency * [5]
  kInput_Parametric_Frequency_Any_Band6,                                // Input Parametric Frequency * [6]
  kInput_Parametric_Frequency_Any_Band7,                                // Input Parametric Frequency * [7]
  kInput_Parametric_Frequency_Any_Band8,                                // Input Parametric Frequency * [8]
  kInput_Parametric_Frequency_Any_Band9,                                // Input Parametric Frequency * [9]
  kInput_Parametric_Q,                                                  // Input Parametric Q
  kInput_Parametric_Status,                                             // Input Parametric Status
  kInput_Dynamics_Meter,                                                // Input Dynamics Meter
  // Starts bypassed through the literal true, as do the single processors below. The Parametric
  // Bypass uses the default of category 3 instead.
  kInput_Dynamics_Bypass,                                               // Input Dynamics Bypass
  kInput_Dynamics_MakeupGain,                                           // Input Dynamics MakeupGain
  // One row for four processors. The five kinds Bypass, Hold, Threshold, Attack and Release have
  // the same facts in each of them; Range and Ratio have rows of their own because not every
  // processor has them.
  kInput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Bypass,      // Input Dynamics
                                                                        // NoiseGate/Compressor/Limiter/Expander Bypass
  kInput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Hold,        // Input Dynamics
                                                                        // NoiseGate/Compressor/Limiter/Expander Hold
  kInput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Threshold,   // Input Dynamics
                                                                        // NoiseGate/Compressor/Limiter/Expander
                                                                        // Threshold
  kInput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Attack,      // Input Dynamics
                                                                        // NoiseGate/Compressor/Limiter/Expander Attack
  kInput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Release,     // Input Dynamics
                                                                        // NoiseGate/Compressor/Limiter/Expander Release
  kInput_Dynamics_NoiseGate_Range,                                      // Input Dynamics NoiseGate Range
  // Category 5 here against 53 for the expander: the ratio of an expander has another value range
  // or default, so the two cannot share a row.
  kInput_Dynamics_CompressorOrLimiter_Ratio,                            // Input Dynamics Compressor/Limiter Ratio
  kInput_Dynamics_Expander_Ratio,                                       // Input Dynamics Expander Ratio
  kInput_Name,                                                          // Input Name
  // Delay, Delay Trim and the bypasses count as processing, WinType '5', and not as channel facts,
  // WinType '2'. Input and output delays differ in category, 79 against 24, and so do their trims,
  // 87 against 88.
  kInput_Delay,                                                         // Input Delay
  kInput_Delay_Trim,                                                    // Input Delay Trim
  kInput_Delay_Trim_Bypass,                                             // Input Delay Trim Bypass
  kInput_Delay_Bypass,                                                  // Input Delay Bypass
  kInput_Active_Channel_Set,                                            // Input Active Channel Set
  kInput_Channel_Active,                                                // Input Channel Active
  // Starts at true, unlike Channel Active above. The Output group has no matching Enable row, so
  // Output Channel Enable is unlisted.
  kInput_Channel_Enable,                                                // Input Channel Enable
  // The Channel Test rows describe one test set for all inputs, so they consist of keywords alone
  // and have no index. WaitTime starts at the literal 250, while the WaitTime addresses of the
  // same category 17 use the category's default.
  kInput_Channel_Test_WaitTime,                                         // Input Channel Test WaitTime
  // Category 12 like the other levels, with the literal start value -30.0 so that the test does
  // not begin at the category's default.
  kInput_Channel_Test_Level,                                            // Input Channel Test Level
  kInput_Channel_Test_Active_Offset,                                    // Input Channel Test Active Offset
  kInput_Channel_Test_Active_Index,                                     // Input Channel Test Active Index
  kInput_Channel_Test_Channel_Set,                                      // Input Channel Test Channel Set
  kInput_Channel_Test_Type,                                             // Input Channel Test Type
  kInput_Channel_Test_Status,                                           // Input Channel Test Status
  kInput_Channel_Test_Merge_Enable,                                     // Input Channel Test Merge Enable
  // The literal -1 is a start value outside the index range 0 to 0x7FFF. Input VGroup has the same
  // category, 25, but takes the category's default.
  kInput_Patch,                                                         // Input Patch
  kInput_Color,                                                         // Input Color
  kInput_Touched,                                                       // Input Touched
  kInput_AES_ASRC_Enable,                                               // Input AES ASRC Enable
  kInput_Tiltbend_Level,                                                // Input Tiltbend Level
  kInput_Tiltbend_Bypass,                                               // Input Tiltbend Bypass
  // In contrast to the parametric bands, the tilt-bend bands differ in category and not in a
  // literal: bands 0 to 3 have 83, 84, 85 and 86. The fallback row repeats the category of band 0,
  // so a band outside that range behaves like band 0.
  kInput_Tiltbend_Frequency,                                            // Input Tiltbend Frequency
  kInput_Tiltbend_Frequency_Any_Band0,                                  // Input Tiltbend Frequency * [0]
  kInput_Tiltbend_Frequency_Any_Band1,                                  // Input Tiltbend Frequency * [1]
  kInput_Tiltbend_Frequency_Any_Band2,                                  // Input Tiltbend Frequency * [2]
  kInput_Tiltbend_Frequency_Any_Band3,                                  // Input Tiltbend Frequency * [3]
  // For a band of 2 or more. The row after it serves bands 0 and 1 with category 81 in place of
  // 82.
  kInput_Tiltbend_Slope,                                                // Input Tiltbend Slope
  kInput_Tiltbend_Slope_Any_Band0OrBand1,                               // Input Tiltbend Slope * [0]/[1]
  kInput_Effective_Level,                                               // Input Effective Level
  kInput_Effective_Solo,                                                // Input Effective Solo
  kInput_Effective_Delay,                                               // Input Effective Delay
  kInput_EQ_Bypass,                                                     // Input EQ Bypass
  kInput_Mode,                                                          // Input Mode
  // Shares synP 1 and flag bits 4 and 5 with the trajectory's Crossfade and Spread rows. Pan and
  // Mode have no counterpart in the Output group.
  kInput_Pan,                                                           // Input Pan
  kOutput_System_Enable,                                                // Output System Enable
  // The second Output belongs to the pattern. The row uses WinType '<', which is the group of the
  // matrix crosspoints, and with bit 6 set Master Output Output Isolate is listed with 4 tokens.
  kOutput_Output_Isolate,                                               // Output Output Isolate
  kOutput_VGroup,                                                       // Output VGroup
  kOutput_Level,                                                        // Output Level
  kOutput_Trim,                                                         // Output Trim
  kOutput_Solo,                                                         // Output Solo
  kOutput_Solo_Safe,                                                    // Output Solo Safe
  kOutput_Mute,                                                         // Output Mute
  // Exists for outputs only; Input Invert is unlisted. Bit 6 gives it a master form as Mute has.
  kOutput_Invert,                                                       // Output Invert
  kOutput_Meter,                                                        // Output Meter
  kOutput_Clip,                                                         // Output Clip
  kOutput_Isolate,                                                      // Output Isolate
  // From here to the Effective rows the output facts mostly mirror the input facts, with
  // CPK_Output as object and WinType '6' where the input has '5'. A change to one side usually has
  // to be made on the other too; the known differences are the delay categories and the kinds that
  // one side lacks.
  kOutput_Parametric_Level,                                             // Output Parametric Level
  kOutput_Parametric_Name,                                              // Output Parametric Name
  kOutput_Parametric_Bypass,                                            // Output Parametric Bypass
  kOutput_Parametric_BandBypass,                                        // Output Parametric BandBypass
  kOutput_Parametric_Type,                                              // Output Parametric Type
  kOutput_Parametric_Frequency,                                         // Output Parametric Frequency
  kOutput_Parametric_Frequency_Any_Band0,                               // Output Parametric Frequency * [0]
  kOutput_Parametric_Frequency_Any_Band1,                               // Output Parametric Frequency * [1]
  kOutput_Parametric_Frequency_Any_Band2,                               // Output Parametric Frequency * [2]
  kOutput_Parametric_Frequency_Any_Band3,                               // Output Parametric Frequency * [3]
  kOutput_Parametric_Frequency_Any_Band4,                               // Output Parametric Frequency * [4]
  kOutput_Parametric_Frequency_Any_Band5,                               // Output Parametric Frequency * [5]
  kOutput_Parametric_Frequency_Any_Band6,                               // Output Parametric Frequency * [6]
  kOutput_Parametric_Frequency_Any_Band7,                               // Output Parametric Frequency * [7]
  kOutput_Parametric_Frequency_Any_Band8,                               // Output Parametric Frequency * [8]
  kOutput_Parametric_Frequency_Any_Band9,                               // Output Parametric Frequency * [9]
  kOutput_Parametric_Q,                                                 // Output Parametric Q
  kOutput_Parametric_Status,                                            // Output Parametric Status
  kOutput_Dynamics_Meter,                                               // Output Dynamics Meter
  kOutput_Dynamics_Bypass,                                              // Output Dynamics Bypass
  kOutput_Dynamics_MakeupGain,                                          // Output Dynamics MakeupGain
  kOutput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Bypass,     // Output Dynamics
                                                                        // NoiseGate/Compressor/Limiter/Expander Bypass
  kOutput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Hold,       // Output Dynamics
                                                                        // NoiseGate/Compressor/Limiter/Expander Hold
  kOutput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Threshold,  // Output Dynamics
                                                                        // NoiseGate/Compressor/Limiter/Expander
                                                                        // Threshold
  kOutput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Attack,     // Output Dynamics
                                                                        // NoiseGate/Compressor/Limiter/Expander Attack
  kOutput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Release,    // Output Dynamics
                                                                        // NoiseGate/Compressor/Limiter/Expander Release
  kOutput_Dynamics_NoiseGate_Range,                                     // Output Dynamics NoiseGate Range
  kOutput_Dynamics_CompressorOrLimiter_Ratio,                           // Output Dynamics Compressor/Limiter Ratio
  kOutput_Dynamics_Expander_Ratio,                                      // Output Dynamics Expander Ratio
  kOutput_Name,                                                         // Output Name
  kOutput_Delay,                                                        // Output Delay
  kOutput_Delay_Trim,                                                   // Output Delay Trim
  kOutput_Delay_Trim_Bypass,                                            // Output Delay Trim Bypass
  kOutput_Delay_Bypass,                                                 // Output Delay Bypass
  kOutput_Active_Channel_Set,                                           // Output Active Channel Set
  kOutput_Channel_Active,                                               // Output Channel Active
  kOutput_Channel_Test_WaitTime,                                        // Output Channel Test WaitTime
  kOutput_Channel_Test_Level,                                           // Output Channel Test Level
  kOutput_Channel_Test_Active_Offset,                                   // Output Channel Test Active Offset
  kOutput_Channel_Test_Active_Index,                                    // Output Channel Test Active Index
  kOutput_Channel_Test_Channel_Set,                                     // Output Channel Test Channel Set
  kOutput_Channel_Test_Type,                                            // Output Channel Test Type
  kOutput_Channel_Test_Status,                                          // Output Channel Test Status
  kOutput_Channel_Test_Merge_Enable,                                    // Output Channel Test Merge Enable
  kOutput_Patch,                                                        // Output Patch
  kOutput_Color,                                                        // Output Color
  kOutput_Touched,                                                      // Output Touched
  kOutput_Tiltbend_Level,                                               // Output Tiltbend Level
  kOutput_Tiltbend_Bypass,                                              // Output Tiltbend Bypass
  kOutput_Tiltbend_Frequency,                                           // Output Tiltbend Frequency
  kOutput_Tiltbend_Frequency_Any_Band0,                                 // Output Tiltbend Frequency * [0]
  kOutput_Tiltbend_Frequency_Any_Band1,                                 // Output Tiltbend Frequency * [1]
  kOutput_Tiltbend_Frequency_Any_Band2,                                 // Output Tiltbend Frequency * [2]
  kOutput_Tiltbend_Frequency_Any_Band3,                                 // Output Tiltbend Frequency * [3]
  kOutput_Tiltbend_Slope,                                               // Output Tiltbend Slope
  kOutput_Tiltbend_Slope_Any_Band0OrBand1,                              // Output Tiltbend Slope * [0]/[1]
  kOutput_Effective_Level,                                              // Output Effective Level
  kOutput_Effective_Solo,                                               // Output Effective Solo
  kOutput_Effective_Delay,                                              // Output Effective Delay
  kOutput_AllPass_Bypass,                                               // Output AllPass Bypass
  kOutput_AllPass_BandBypass,                                           // Output AllPass BandBypass
  // The fallback starts at 128.0, which is also the value of band 2, so a band above 2 starts
  // where band 2 does. Bands 0 and 1 start at 32.0 and 64.0.
  kOutput_AllPass_Frequency,                                            // Output AllPass Frequency
  kOutput_AllPass_Frequency_Any_Band0,                                  // Output AllPass Frequency * [0]
  kOutput_AllPass_Frequency_Any_Band1,                                  // Output AllPass Frequency * [1]
  kOutput_AllPass_Frequency_Any_Band2,                                  // Output AllPass Frequency * [2]
  kOutput_AllPass_Q,                                                    // Output AllPass Q
  kOutput_EQ_Bypass,                                                    // Output EQ Bypass
  kOutput_Atmospheric_Bypass,                                           // Output Atmospheric Bypass
  kOutput_Atmospheric_Gain,                                             // Output Atmospheric Gain
  kOutput_Atmospheric_Distance,                                         // Output Atmospheric Distance
  kOutput_LowPass_Bypass,                                               // Output LowPass Bypass
  // LowPass and HighPass have separate type categories, 99 and 101, although both start at the
  // literal 11. Their frequencies have separate categories too, 100 and 102, and start at 160.0
  // and 40.0.
  kOutput_LowPass_Type,                                                 // Output LowPass Type
  kOutput_LowPass_Frequency,                                            // Output LowPass Frequency
  kOutput_HighPass_Bypass,                                              // Output HighPass Bypass
  kOutput_HighPass_Type,                                                // Output HighPass Type
  kOutput_HighPass_Frequency,                                           // Output HighPass Frequency
  kOutput_DelayIntegration_Type,                                        // Output DelayIntegration Type
  // Starts at the literal 0.0, whereas the System, Input and Output levels of the same category 12
  // start at the category's default.
  kVGroup_Level,                                                        // VGroup Level
  kVGroup_Trim,                                                         // VGroup Trim
  kVGroup_Solo,                                                         // VGroup Solo
  kVGroup_Solo_Safe,                                                    // VGroup Solo Safe
  kVGroup_Mute,                                                         // VGroup Mute
  kVGroup_Isolate,                                                      // VGroup Isolate
  kVGroup_Name,                                                         // VGroup Name
  kVGroup_Active_Channel_Set,                                           // VGroup Active Channel Set
  kVGroup_Color,                                                        // VGroup Color
  kVGroup_Touched,                                                      // VGroup Touched
  kVGroup_Effective_Level,                                              // VGroup Effective Level
  kVGroup_Effective_Solo,                                               // VGroup Effective Solo
  // ZoneGram, Trajectory, CueList, Cue and Subcue each have a Name and a Comment row with setP 1,
  // synP 24, flag bits 2 and 3 and category 16. They differ in their WinType.
  kZoneGram_Name,                                                       // ZoneGram Name
  kZoneGram_Status,                                                     // ZoneGram Status
  kZoneGram_Comment,                                                    // ZoneGram Comment
  kCueListPlayer_TimeCode_Enable,                                       // CueListPlayer TimeCode Enable
  kCueListPlayer_FreeReels_Next_Media,                                  // CueListPlayer FreeReels Next Media
  kCueListPlayer_Isolate_Subcue_Type,                                   // CueListPlayer Isolate Subcue Type
  kCueListPlayer_Isolate_Address,                                       // CueListPlayer Isolate Address
  kCueListPlayer_Active_TimeBase,                                       // CueListPlayer Active TimeBase
  kCueListPlayer_Active_Duration,                                       // CueListPlayer Active Duration
  // Used for a player index other than 0; the next row serves index 0. The two differ only in the
  // default, which is the category's here and the literal 0 there.
  kCueListPlayer_Active_CueList_ID,                                     // CueListPlayer Active CueList ID
  kCueListPlayer_Active_CueList_ID_Index0,                              // CueListPlayer Active CueList ID [0]
  // An entry's ID has category 75 and its Index has 10, so the two are not interchangeable
  // although they describe the same entry. The same split holds for the Next CueEntry rows.
  kCueListPlayer_Active_CueEntry_ID,                                    // CueListPlayer Active CueEntry ID
  kCueListPlayer_Active_CueEntry_Index,                                 // CueListPlayer Active CueEntry Index
  kCueListPlayer_Active_Cue_Name,                                       // CueListPlayer Active Cue Name
  kCueListPlayer_Active_Cue_ID,                                         // CueListPlayer Active Cue ID
  kCueListPlayer_Next_CueEntry_ID,                                      // CueListPlayer Next CueEntry ID
  kCueListPlayer_Next_CueEntry_Index,                                   // CueListPlayer Next CueEntry Index
  kCueListPlayer_Next_Cue_Name,                                         // CueListPlayer Next Cue Name
  kCueListPlayer_Next_Cue_ID,                                           // CueListPlayer Next Cue ID
  kCueListPlayer_Enable_Subcue_Type,                                    // CueListPlayer Enable Subcue Type
  // Address is a keyword here, not a nested address: the pattern is exactly three keywords, and
  // the record has a fixed count of 3 and category 16 for text.
  kCueListPlayer_Enable_Address,                                        // CueListPlayer Enable Address
  // The index form of Enable, with category 3 and start value true. It is reached only when the
  // token after Enable is a number.
  kCueListPlayer_Enable_N,                                              // CueListPlayer Enable <n>
  kCueListPlayer_Status_CueEntry_ID,                                    // CueListPlayer Status CueEntry ID
  kCueListPlayer_Button_TimeBase,                                       // CueListPlayer Button TimeBase
  kCueListPlayer_Button_Duration,                                       // CueListPlayer Button Duration
  // The default packs three numbers into one int64: 2 at bit 60, 20 at bit 30 and 250 at bit 0.
  // The sum is 2305843009213693952 + 21474836480 + 250 = 2305843030688530682. The parts do not
  // overlap, since 20 needs five bits and 250 needs eight. The casts to int64 must stay: shifting
  // a plain int by 60 is undefined.
  kFreeReels_TimeCode_Settings,                                         // FreeReels TimeCode Settings
  kFreeReels_TimeCode_Enable,                                           // FreeReels TimeCode Enable
  kFreeReels_Meter,                                                     // FreeReels Meter
  kFreeReels_Name,                                                      // FreeReels Name
  // Flag bits 6 and 12 together mean that the master form keeps one index. The address has 5
  // tokens, FreeReels Deck Isolate and two indices; Master FreeReels Deck Isolate has four
  // keywords and one kept index, again 5.
  kFreeReels_Deck_Isolate,                                              // FreeReels Deck Isolate
  kFreeReels_Deck_TimeBase,                                             // FreeReels Deck TimeBase
  // Position and PositionPercent share synP 4 and their flags; the category, 30 against 15, tells
  // whether the value is a time or a fraction of the length.
  kFreeReels_Deck_Position,                                             // FreeReels Deck Position
  kFreeReels_Deck_PositionPercent,                                      // FreeReels Deck PositionPercent
  kFreeReels_Deck_Duration,                                             // FreeReels Deck Duration
  kFreeReels_Deck_Hold,                                                 // FreeReels Deck Hold
  // Its value is a Message, so the default is an empty one with what code 3. The other rows of
  // category 29, Next Media and Track Path Name, use the category's default.
  kFreeReels_Deck_Media,                                                // FreeReels Deck Media
  // Seven tokens: four keywords and three indices at positions 4, 5 and 6. IsolateIdx 6 points at
  // the last of them, unlike the other deck rows, where it points at the first index.
  kFreeReels_Deck_Track_Level,                                          // FreeReels Deck Track Level
  kFreeReels_Deck_Status,                                               // FreeReels Deck Status
  kFreeReels_Channel_Deck,                                              // FreeReels Channel Deck
  kFreeReels_Channel_Count,                                             // FreeReels Channel Count
  kFreeReels_Channel_Status,                                            // FreeReels Channel Status
  // The start value is a text of the row's own, and so is that of the Recording Path row; the two
  // texts differ, so a change to one folder does not move the other.
  kFreeReels_Media_Path,                                                // FreeReels Media Path
  kFreeReels_Track_Name,                                                // FreeReels Track Name
  kFreeReels_Track_Loop,                                                // FreeReels Track Loop
  kFreeReels_Track_Count,                                               // FreeReels Track Count
  kFreeReels_Track_Duration,                                            // FreeReels Track Duration
  kFreeReels_Track_Path_Name,                                           // FreeReels Track Path Name
  kFreeReels_Recording_Path,                                            // FreeReels Recording Path
  kFreeReels_Dropout_TimeBase,                                          // FreeReels Dropout TimeBase
  kFreeReels_Dropout_Status,                                            // FreeReels Dropout Status
  // The four PageGroup rows share category 1 and have two keywords and two indices. What sets them
  // apart is the start value: -512 for Minimum, 512 for Maximum, 0 for Position and 1 for Size, so
  // the start position lies inside the start range.
  kPageGroup_Minimum,                                                   // PageGroup Minimum
  kPageGroup_Maximum,                                                   // PageGroup Maximum
  kPageGroup_Position,                                                  // PageGroup Position
  kPageGroup_Size,                                                      // PageGroup Size
  kTrajectory_Name,                                                     // Trajectory Name
  kTrajectory_Comment,                                                  // Trajectory Comment
  kScript_Info,                                                         // Script Info
  kScript_Command,                                                      // Script Command
  kScript_Status,                                                       // Script Status
  // Starts at the text "*", while the log filter rows of OSC and ASCII, of the same category 16,
  // start at the category's default.
  kScript_Module_Filter,                                                // Script Module Filter
  kScript_Location,                                                     // Script Location
  // The TimeBase rows cover fewer kinds than the WaitTime rows: the trajectory Position and
  // PositionPercent and the matrix row Position are absent. Their category is 32 throughout.
  kTimeBase_System_Level,                                               // TimeBase System Level
  kTimeBase_Input_Level,                                                // TimeBase Input Level
  kTimeBase_Input_Pan,                                                  // TimeBase Input Pan
  kTimeBase_Output_Level,                                               // TimeBase Output Level
  kTimeBase_VGroup_Level,                                               // TimeBase VGroup Level
  kTimeBase_MatrixRow_Output_Level,                                     // TimeBase MatrixRow Output Level
  kTimeBase_MatrixRow_Trajectory_Level,                                 // TimeBase MatrixRow Trajectory Level
  kTimeBase_MatrixRow_Trajectory_Crossfade,                             // TimeBase MatrixRow Trajectory Crossfade
  kTimeBase_MatrixRow_Trajectory_Spread,                                // TimeBase MatrixRow Trajectory Spread
  kGPIO_TimeCode_Input_Enable,                                          // GPIO TimeCode Input Enable
  // Voltage and Hysteresis share category 57, so a threshold can be compared on the same scale as
  // the reading. Only the reading has flag bit 1 and arrives over the metering streams.
  kGPIO_Analog_Input_Voltage,                                           // GPIO Analog Input Voltage
  kGPIO_Analog_Input_Hysteresis,                                        // GPIO Analog Input Hysteresis
  // MIDI, RS232 and RS422 share this row and the next. The Settings row further down is for the
  // two serial kinds only.
  kGPIO_MIDIOrRS232OrRS422_Input_Enable,                                // GPIO MIDI/RS232/RS422 Input Enable
  kGPIO_MIDIOrRS232OrRS422_Output_Enable,                               // GPIO MIDI/RS232/RS422 Output Enable
  kGPIO_Digital_Input_Active,                                           // GPIO Digital Input Active
  kGPIO_Digital_Input_Enable,                                           // GPIO Digital Input Enable
  kGPIO_Digital_Output_Active,                                          // GPIO Digital Output Active
  kGPIO_RS232OrRS422_Settings,                                          // GPIO RS232/RS422 Settings
  kCueList_Name,                                                        // CueList Name
  kCueList_Comment,                                                     // CueList Comment
  kCue_Name,                                                            // Cue Name
  kCue_Comment,                                                         // Cue Comment
  kSubcue_Name,                                                         // Subcue Name
  kSubcue_Comment,                                                      // Subcue Comment
  kRecording_Meter,                                                     // Recording Meter
  kScratch_Level,                                                       // Scratch Level
  kScratch_Isolate,                                                     // Scratch Isolate
  kScratch_Name,                                                        // Scratch Name
  kScratch_Enable,                                                      // Scratch Enable
  kScratch_Type,                                                        // Scratch Type
  kScratch_Touched,                                                     // Scratch Touched
  kOSC_TimeCode_Input_Enable,                                           // OSC TimeCode Input Enable
  kOSC_Command_Log_Filter,                                              // OSC Command Log Filter
  kOSC_Reply_Log_Filter,                                                // OSC Reply Log Filter
  kOSC_UDP_Output_Rate,                                                 // OSC UDP Output Rate
  // The general case for the ASCII prefix. The two rows after it are ASCII addresses that are
  // kinds in their own right and are tried first.
  kASCII_Address,                                                       // ASCII <address>
  kASCII_Command_Log_Filter,                                            // ASCII Command Log Filter
  kASCII_Reply_Log_Filter,                                              // ASCII Reply Log Filter
  kAES_Transmit_Rate,                                                   // AES Transmit Rate
  kAES_Transmit_Clock_Source,                                           // AES Transmit Clock Source
  // Seven tokens: five keywords and two indices at positions 5 and 6, with IsolateIdx 6. The next
  // row has the index directly after Rate, where this one has Converter.
  kAES_Receive_Rate_Converter_Enable,                                   // AES Receive Rate Converter Enable
  kAES_Receive_Rate_N,                                                  // AES Receive Rate <n>
  // Two indices follow four keywords, which makes 6 tokens. WinType 'Y' is the last code of the
  // range: 'Y' - '0' = 41.
  kRow_Column_Button_TimeBase,                                          // Row Column Button TimeBase
  kRow_Column_Button_Duration,                                          // Row Column Button Duration
  kRow_Column_Button_Settings,                                          // Row Column Button Settings
  kMatrixRow_Output_VGroup,                                             // MatrixRow Output VGroup
  // Category 111 and synP 3, where the channel levels have 12 and 2. Two indices name the
  // crosspoint, and both IsolateCat slots are used.
  kMatrixRow_Output_Level,                                              // MatrixRow Output Level
  // Has 4 tokens, one index less than the level, and flag bit 6 gives it a master form.
  kMatrixRow_Output_Isolate,                                            // MatrixRow Output Isolate
  kMatrixRow_Output_Delay_Trim,                                         // MatrixRow Output Delay Trim
  kMatrixRow_Output_Delay_Bypass,                                       // MatrixRow Output Delay Bypass
  kMatrixRow_Output_Delay_N,                                            // MatrixRow Output Delay <n>
  kMatrixRow_Output_Effective_Trim,                                     // MatrixRow Output Effective Trim
  // A and B have separate rows throughout this group, though the Name and Comment pairs are equal.
  // The ID pair is where they differ: A starts at 0 and B at -1.
  kMatrixRow_ZoneGram_Name_A,                                           // MatrixRow ZoneGram Name A
  kMatrixRow_ZoneGram_Name_B,                                           // MatrixRow ZoneGram Name B
  kMatrixRow_ZoneGram_ID_A,                                             // MatrixRow ZoneGram ID A
  kMatrixRow_ZoneGram_ID_B,                                             // MatrixRow ZoneGram ID B
  kMatrixRow_ZoneGram_Comment_A,                                        // MatrixRow ZoneGram Comment A
  kMatrixRow_ZoneGram_Comment_B,                                        // MatrixRow ZoneGram Comment B
  kMatrixRow_Meter,                                                     // MatrixRow Meter
  // Minimum starts at -FLT_MAX and Maximum at FLT_MAX, so at the start every finite coordinate
  // lies between them. Offset has the same category, 48, but takes the category's default.
  kMatrixRow_Trajectory_Minimum_XOrYOrZ,                                // MatrixRow Trajectory Minimum X/Y/Z
  kMatrixRow_Trajectory_Maximum_XOrYOrZ,                                // MatrixRow Trajectory Maximum X/Y/Z
  kMatrixRow_Trajectory_TimeCode_Enable,                                // MatrixRow Trajectory TimeCode Enable
  // Starts at the literal 0.0, while the crosspoint level of the same category 111 starts at the
  // category's default. Flag bit 16 is shared with the Active Level row and the WaitTime and
  // TimeBase rows of this kind.
  kMatrixRow_Trajectory_Level,                                          // MatrixRow Trajectory Level
  kMatrixRow_Trajectory_Crossfade,                                      // MatrixRow Trajectory Crossfade
  kMatrixRow_Trajectory_Isolate,                                        // MatrixRow Trajectory Isolate
  kMatrixRow_Trajectory_NameOrComment,                                  // MatrixRow Trajectory Name/Comment
  kMatrixRow_Trajectory_TimeBase,                                       // MatrixRow Trajectory TimeBase
  kMatrixRow_Trajectory_Position,                                       // MatrixRow Trajectory Position
  kMatrixRow_Trajectory_PositionPercent,                                // MatrixRow Trajectory PositionPercent
  // Starts at 1.0, one pass. The Set row for Repetitions has the same category, 28, but keeps the
  // category's default.
  kMatrixRow_Trajectory_Repetitions,                                    // MatrixRow Trajectory Repetitions
  kMatrixRow_Trajectory_Offset_XOrYOrZ,                                 // MatrixRow Trajectory Offset X/Y/Z
  kMatrixRow_Trajectory_Scale_XOrYOrZ,                                  // MatrixRow Trajectory Scale X/Y/Z
  kMatrixRow_Trajectory_Spread,                                         // MatrixRow Trajectory Spread
  kMatrixRow_Trajectory_Rotation,                                       // MatrixRow Trajectory Rotation
  kMatrixRow_Trajectory_Rate,                                           // MatrixRow Trajectory Rate
  kMatrixRow_Trajectory_Active_WaitTimeOrFadeTime_Duration,  // MatrixRow Trajectory Active WaitTime/FadeTime Duration
  kMatrixRow_Trajectory_Active_Level,                        // MatrixRow Trajectory Active Level
  kMatrixRow_Trajectory_Active_Crossfade,                    // MatrixRow Trajectory Active Crossfade
  kMatrixRow_Trajectory_Active_Position,                     // MatrixRow Trajectory Active Position
  kMatrixRow_Trajectory_Active_PositionPercent,              // MatrixRow Trajectory Active PositionPercent
  kMatrixRow_Trajectory_Active_Spread,                       // MatrixRow Trajectory Active Spread
  kMatrixRow_Trajectory_ID,                                  // MatrixRow Trajectory ID
  kMatrixRow_Trajectory_Hold,                                // MatrixRow Trajectory Hold
  kMatrixRow_Trajectory_Status,                              // MatrixRow Trajectory Status
  kMatrixRow_Trajectory_Moving,                              // MatrixRow Trajectory Moving
  kMatrixRow_Name,                                           // MatrixRow Name
  // X and Y are single coordinates with the index at position 3; the next row is the whole point
  // with the index at position 2. They have categories 76 and 13 and are produced by different
  // synP kinds, 20 and 5.
  kMatrixRow_Position_XOrY,                                  // MatrixRow Position X/Y
  kMatrixRow_Position_N,                                     // MatrixRow Position <n>
  kMatrixRow_Active_Channel_Set,                             // MatrixRow Active Channel Set
  kMatrixRow_Active_Triset_Name_AOrB,                        // MatrixRow Active Triset Name A/B
  kMatrixRow_Color,                                          // MatrixRow Color
  kMatrixRow_MapFrom_Offset_XOrYOrZ,                         // MatrixRow MapFrom Offset X/Y/Z
  kMatrixRow_MapFrom_Scale_XOrYOrZ,                          // MatrixRow MapFrom Scale X/Y/Z
  kMatrixRow_MapFrom_Rotation,                               // MatrixRow MapFrom Rotation
  kMatrixRow_MapFrom_Source_Position,                        // MatrixRow MapFrom Source Position
  kMatrixRow_MapFrom_MatrixRow,                              // MatrixRow MapFrom MatrixRow
  // Radius and Angle share synP 20 with the X and Y rows of Position but have a category each, 117
  // and 118. The whole point, two rows down, has category 116.
  kMatrixRow_PolarPosition_Radius,                           // MatrixRow PolarPosition Radius
  kMatrixRow_PolarPosition_Angle,                            // MatrixRow PolarPosition Angle
  kMatrixRow_PolarPosition_N,                                // MatrixRow PolarPosition <n>
  kKRL_Active_Preset_ID,                                     // KRL Active Preset ID
  kStellix_Output_AES_ASRC_Enable,                           // Stellix Output AES ASRC Enable
  kStellix_Analog_Scale,                                     // Stellix Analog Scale
  kStellix_Isolate,                                          // Stellix Isolate
  kStellix_Active_Crosspoint_Count,                          // Stellix Active Crosspoint Count
  kStellix_ANZ5_Bus_Address,                                 // Stellix ANZ5 Bus Address
  // The Processor and Console rows are equal in pairs: category 91 for the Channel and 90 for the
  // Point. They stay apart because the addresses name different units.
  kStellix_ANZ5_Processor_Probe_Channel,                     // Stellix ANZ5 Processor Probe Channel
  kStellix_ANZ5_Processor_Probe_Point,                       // Stellix ANZ5 Processor Probe Point
  kStellix_ANZ5_Console_Probe_Channel,                       // Stellix ANZ5 Console Probe Channel
  kStellix_ANZ5_Console_Probe_Point,                         // Stellix ANZ5 Console Probe Point
  kStellix_Display_Level,                                    // Stellix Display Level
  kStellix_Display_Name,                                     // Stellix Display Name
  kStellix_Display_Color,                                    // Stellix Display Color
  kStellix_Display_Lock,                                     // Stellix Display Lock
  // The three surroundings of the air calculation start at 20.0, 0.0 and 0.5. Humidity shares
  // category 18 with Output Atmospheric Gain, which starts at 10.0, so the category says nothing
  // about a sensible start value.
  kStellix_Atmospheric_Temperature,                          // Stellix Atmospheric Temperature
  kStellix_Atmospheric_Altitude,                             // Stellix Atmospheric Altitude
  kStellix_Atmospheric_Humidity,                             // Stellix Atmospheric Humidity
  kStellix_Verdawave_Output_Index,                           // Stellix Verdawave Output Index
  kStellix_Verdawave_Output_Size,                            // Stellix Verdawave Output Size
  kStellix_Verdawave_Name,                                   // Stellix Verdawave Name
  // Starts at true. Name, Bypass and Splay have three keywords and two indices; the rows with a
  // fourth keyword, such as Control Type, have 6 tokens.
  kStellix_Verdawave_Bypass,                                 // Stellix Verdawave Bypass
  kStellix_Verdawave_Control_Type,                           // Stellix Verdawave Control Type
  kStellix_Verdawave_Splay,                                  // Stellix Verdawave Splay
  kStellix_Verdawave_Product_Type,                           // Stellix Verdawave Product Type
  kStellix_Verdawave_Element_Count,                          // Stellix Verdawave Element Count
  kStellix_Verdawave_Element_Location,                       // Stellix Verdawave Element Location
  kStellix_Talker_PresentationTime,                          // Stellix Talker PresentationTime
  // The Torvan input rows have five keywords and two indices, 7 tokens in all, with the first
  // index at position 5. The output row has one keyword less and 6 tokens.
  kTorvan_Analog_Input_Phantom_Enable,                       // Torvan Analog Input Phantom Enable
  kTorvan_Analog_Input_Pad_Enable,                           // Torvan Analog Input Pad Enable
  kTorvan_Analog_Input_Preamp_Enable,                        // Torvan Analog Input Preamp Enable
  kTorvan_Analog_Input_Preamp_Gain,                          // Torvan Analog Input Preamp Gain
  kTorvan_Analog_Output_Scale,                               // Torvan Analog Output Scale
  // Whatever the inner kind, the value has category 15, the one that the PositionPercent rows use
  // as well.
  kNormalized_Address,                                       // Normalized <address>
  // Not a row but the count: it sizes kRows and ends the loop of the consistency check, so it has
  // to stay last.
  kNumRows
};

// The columns follow the fields of RowFacts: row, WinType character, setP, synP, flag bits, two
// isolate keywords, isolate index, category, token count, default. Example: Input Level has '2',
// 0, 2, Bits(4, 5), CPK_Input, CPK_Unknown, 2, 12, 3. Category and token count are neighbouring
// small numbers, and swapping them still compiles. An entry left out at the end is filled with
// zeros, and then the check below fails because its row field does not match its position.
constexpr RowFacts kRows[kNumRows] = {
    {kKeyword_Select, '0', 0, 0, Bits(6), CPK_Unknown, CPK_Unknown, 2, 3, 3, CategoryDefault()},
    {kKeyword_Keyword_Select, '0', 0, 0, Bits(6), CPK_Unknown, CPK_Unknown, 3, 3, 4, CategoryDefault()},
    {kInfo_Address, '0', 1, 10, kNoFlags, CPK_Unknown, CPK_Unknown, 0, 50, 0, CategoryDefault()},
    {kSet_MatrixRow_Trajectory_Position, ';', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 1, 5, CategoryDefault()},
    {kSet_MatrixRow_Trajectory_PositionPercent, ';', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 15, 5,
     CategoryDefault()},
    {kSet_MatrixRow_Trajectory_Repetitions, ';', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 28, 5, CategoryDefault()},
    {kSet_MatrixRow_Trajectory_Duration, ';', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 1, 5, CategoryDefault()},
    {kMaster_Address, '0', 0, 7, Bits(0), CPK_Unknown, CPK_Unknown, 0, 3, 0, CategoryDefault()},
    {kWaitTimeOrFadeTime_System_Level, 'C', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 3, 17, 3, CategoryDefault()},
    {kWaitTimeOrFadeTime_Input_Level, '2', 0, 0, kNoFlags, CPK_Input, CPK_Unknown, 3, 17, 4, CategoryDefault()},
    {kWaitTimeOrFadeTime_Input_Pan, '2', 0, 0, kNoFlags, CPK_Input, CPK_Unknown, 3, 17, 4, CategoryDefault()},
    {kWaitTimeOrFadeTime_Output_Level, '3', 0, 0, kNoFlags, CPK_Output, CPK_Unknown, 3, 17, 4, CategoryDefault()},
    {kWaitTimeOrFadeTime_VGroup_Level, 'F', 0, 0, kNoFlags, CPK_VGroup, CPK_Unknown, 3, 17, 4, CategoryDefault()},
    {kWaitTimeOrFadeTime_MatrixRow_Output_Level, '<', 0, 0, Bits(11), CPK_MatrixRow, CPK_Output, 4, 17, 6,
     CategoryDefault()},
    {kWaitTimeOrFadeTime_MatrixRow_Trajectory_Level, ';', 0, 0, Bits(16), CPK_MatrixRow, CPK_Unknown, 4, 17, 5,
     CategoryDefault()},
    {kWaitTimeOrFadeTime_MatrixRow_Trajectory_CrossfadeOrPositionOrPositionPercentOrSpread, ';', 0, 0, kNoFlags,
     CPK_MatrixRow, CPK_Unknown, 4, 17, 5, CategoryDefault()},
    {kWaitTimeOrFadeTime_MatrixRow_Position, ';', 0, 0, kNoFlags, CPK_MatrixRow, CPK_Unknown, 3, 17, 4,
     CategoryDefault()},
    {kSystem_Unknown, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 2, 1, 2, CategoryDefault()},
    {kSystem_TimeCode_Count, '0', 1, 18, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 69, 4, CategoryDefault()},
    {kSystem_TimeCode_Enable, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 3, 3, 3, BoolDefault(true)},
    {kSystem_TimeCode_Hint, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 3, 54, 3, CategoryDefault()},
    {kSystem_TimeCode_Freewheel_Duration, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 30, 4,
     Int64Default(333333330)},
    {kSystem_TimeCode_Index0, '0', 1, 0, Bits(1), CPK_Unknown, CPK_Unknown, 2, 40, 2, CategoryDefault()},
    {kSystem_Geometry, '0', 1, 0, Bits(3), CPK_Unknown, CPK_Unknown, 2, 45, 2, CategoryDefault()},
    {kSystem_Level, 'C', 0, 2, Bits(4, 5), CPK_System, CPK_Unknown, 2, 12, 2, CategoryDefault()},
    {kSystem_Trim, 'C', 0, 0, Bits(0), CPK_System, CPK_Unknown, 2, 12, 2, FloatDefault(0.0f)},
    {kSystem_Mute, 'C', 0, 0, Bits(0), CPK_System, CPK_Unknown, 2, 3, 2, CategoryDefault()},
    {kSystem_Meter_Geometry, '0', 1, 0, Bits(0), CPK_Unknown, CPK_Unknown, 3, 93, 3, CategoryDefault()},
    {kSystem_Meter_Fault, '0', 1, 29, Bits(0), CPK_Unknown, CPK_Unknown, 3, 3, 3, CategoryDefault()},
    {kSystem_Isolate, 'C', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 2, 3, 2, CategoryDefault()},
    {kSystem_Name, 'C', 0, 31, kNoFlags, CPK_System, CPK_Unknown, 2, 16, 2, CategoryDefault()},
    {kSystem_LowLevel_TimeBase, '0', 0, 0, Bits(1), CPK_Unknown, CPK_Unknown, 3, 30, 3, CategoryDefault()},
    {kSystem_TimeBase_Deviance, '0', 0, 36, Bits(0), CPK_Unknown, CPK_Unknown, 3, 52, 3, CategoryDefault()},
    {kSystem_TimeBase_Index0, '0', 0, 12, Bits(0), CPK_Unknown, CPK_Unknown, 2, 30, 2, CategoryDefault()},
    {kSystem_Active_Channel_Test_Type, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 5, 61, 5, Int32Default(-32765)},
    {kSystem_Hold, 'C', 0, 7, Bits(0), CPK_Unknown, CPK_Unknown, 2, 3, 2, CategoryDefault()},
    {kSystem_Type, '0', 1, 0, Bits(3), CPK_Unknown, CPK_Unknown, 2, 1, 2, CategoryDefault()},
    {kSystem_Subcue_Log_Level, '0', 0, 0, Bits(0), CPK_Unknown, CPK_Unknown, 4, 1, 4, Int32Default(3)},
    {kSystem_Status_Info, '?', 0, 0, Bits(2, 3), CPK_Unknown, CPK_Unknown, 4, 16, 3, CategoryDefault()},
    {kSystem_Status_Level, '?', 0, 0, Bits(2, 3), CPK_Unknown, CPK_Unknown, 4, 1, 3, Int32Default(4)},
    {kSystem_Color, 'C', 0, 0, kNoFlags, CPK_System, CPK_Unknown, 2, 51, 2, CategoryDefault()},
    {kSystem_Touched, 'C', 0, 0, kNoFlags, CPK_System, CPK_Unknown, 2, 3, 2, CategoryDefault()},
    {kSystem_AVB_Network_Enable, '0', 1, 30, Bits(2, 3), CPK_Unknown, CPK_Unknown, 4, 3, 5, CategoryDefault()},
    {kSystem_AVB_PresentationTime, '0', 0, 34, Bits(2, 3), CPK_Unknown, CPK_Unknown, 3, 115, 3, CategoryDefault()},
    {kSystem_Taper_Type, '0', 0, 0, Bits(0), CPK_Unknown, CPK_Unknown, 3, 60, 3, Int32Default(0)},
    {kSystem_Network_Settings, '0', 1, 16, Bits(2, 3), CPK_Unknown, CPK_Unknown, 3, 16, 3, CategoryDefault()},
    {kSystem_External_Clock_Source, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 16, 4, CategoryDefault()},
    {kSystem_Effective_Level, 'C', 1, 22, kNoFlags, CPK_System, CPK_Unknown, 3, 12, 3, CategoryDefault()},
    {kSystem_Pulse, '0', 1, 0, Bits(0), CPK_Unknown, CPK_Unknown, 2, 1, 2, CategoryDefault()},
    {kInput_VGroup, '2', 0, 0, kNoFlags, CPK_Input, CPK_Unknown, 2, 25, 4, CategoryDefault()},
    {kInput_Level, '2', 0, 2, Bits(4, 5), CPK_Input, CPK_Unknown, 2, 12, 3, CategoryDefault()},
    {kInput_Trim, '2', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 2, 12, 3, FloatDefault(0.0f)},
    {kInput_Solo, '2', 0, 0, Bits(6), CPK_Input, CPK_Unknown, 2, 3, 3, CategoryDefault()},
    {kInput_Solo_Safe, '2', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 3, 3, 4, CategoryDefault()},
    {kInput_Mute, '2', 0, 0, Bits(6), CPK_Input, CPK_Unknown, 2, 3, 3, CategoryDefault()},
    {kInput_Meter, '2', 1, 0, Bits(1), CPK_Unknown, CPK_Unknown, 2, 12, 3, CategoryDefault()},
    {kInput_Clip, '2', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 2, 3, 3, CategoryDefault()},
    {kInput_Isolate, '2', 0, 0, Bits(6), CPK_Unknown, CPK_Unknown, 2, 3, 3, CategoryDefault()},
    {kInput_Parametric_Level, '5', 0, 7, Bits(0), CPK_Input, CPK_Unknown, 3, 11, 5, CategoryDefault()},
    {kInput_Parametric_Name, '5', 0, 31, Bits(0), CPK_Input, CPK_Unknown, 3, 16, 5, CategoryDefault()},
    {kInput_Parametric_Bypass, '5', 0, 7, Bits(0, 6), CPK_Input, CPK_Unknown, 3, 3, 4, CategoryDefault()},
    {kInput_Parametric_BandBypass, '5', 0, 7, Bits(0), CPK_Input, CPK_Unknown, 3, 3, 5, CategoryDefault()},
    {kInput_Parametric_Type, '5', 0, 7, Bits(0), CPK_Input, CPK_Unknown, 3, 34, 5, CategoryDefault()},
    {kInput_Parametric_Frequency, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 3, 7, 5, FloatDefault(20.0f)},
    {kInput_Parametric_Frequency_Any_Band0, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 3, 7, 5, FloatDefault(62.0f)},
    {kInput_Parametric_Frequency_Any_Band1, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 3, 7, 5, FloatDefault(125.0f)},
    {kInput_Parametric_Frequency_Any_Band2, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 3, 7, 5, FloatDefault(250.0f)},
    {kInput_Parametric_Frequency_Any_Band3, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 3, 7, 5, FloatDefault(500.0f)},
    {kInput_Parametric_Frequency_Any_Band4, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 3, 7, 5, FloatDefault(1000.0f)},
    {kInput_Parametric_Frequency_Any_Band5, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 3, 7, 5, FloatDefault(2000.0f)},
    {kInput_Parametric_Frequency_Any_Band6, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 3, 7, 5, FloatDefault(4000.0f)},
    {kInput_Parametric_Frequency_Any_Band7, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 3, 7, 5, FloatDefault(8000.0f)},
    {kInput_Parametric_Frequency_Any_Band8, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 3, 7, 5,
     FloatDefault(12000.0f)},
    {kInput_Parametric_Frequency_Any_Band9, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 3, 7, 5,
     FloatDefault(16000.0f)},
    {kInput_Parametric_Q, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 3, 6, 5, CategoryDefault()},
    {kInput_Parametric_Status, '5', 1, 0, Bits(0), CPK_Input, CPK_Unknown, 3, 1, 4, CategoryDefault()},
    {kInput_Dynamics_Meter, '5', 1, 0, Bits(1), CPK_Input, CPK_Unknown, 3, 12, 4, CategoryDefault()},
    {kInput_Dynamics_Bypass, '5', 0, 7, Bits(0), CPK_Input, CPK_Unknown, 3, 3, 4, BoolDefault(true)},
    {kInput_Dynamics_MakeupGain, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 3, 43, 4, CategoryDefault()},
    {kInput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Bypass, '5', 0, 7, Bits(0), CPK_Input, CPK_Unknown, 4, 3,
     5, BoolDefault(true)},
    {kInput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Hold, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 4, 44,
     5, Int64Default(0)},
    {kInput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Threshold, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 4,
     12, 5, CategoryDefault()},
    {kInput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Attack, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 4, 35,
     5, Int64Default(10000000)},
    {kInput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Release, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 4,
     35, 5, Int64Default(250000000)},
    {kInput_Dynamics_NoiseGate_Range, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 4, 12, 5, FloatDefault(0.0f)},
    {kInput_Dynamics_CompressorOrLimiter_Ratio, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 4, 5, 5, CategoryDefault()},
    {kInput_Dynamics_Expander_Ratio, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 4, 53, 5, CategoryDefault()},
    {kInput_Name, '2', 0, 31, kNoFlags, CPK_Input, CPK_Unknown, 2, 16, 3, CategoryDefault()},
    {kInput_Delay, '5', 0, 7, Bits(0), CPK_Input, CPK_Unknown, 2, 79, 3, CategoryDefault()},
    {kInput_Delay_Trim, '5', 0, 7, Bits(0), CPK_Input, CPK_Unknown, 3, 87, 4, CategoryDefault()},
    {kInput_Delay_Trim_Bypass, '5', 0, 7, Bits(0), CPK_Input, CPK_Unknown, 4, 3, 5, CategoryDefault()},
    {kInput_Delay_Bypass, '5', 0, 7, Bits(0), CPK_Input, CPK_Unknown, 3, 3, 4, CategoryDefault()},
    {kInput_Active_Channel_Set, '0', 1, 14, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 16, 5, CategoryDefault()},
    {kInput_Channel_Active, '2', 0, 0, kNoFlags, CPK_Input, CPK_Unknown, 3, 3, 4, CategoryDefault()},
    {kInput_Channel_Enable, '2', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 3, 3, 4, BoolDefault(true)},
    {kInput_Channel_Test_WaitTime, 'H', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 17, 4, Int32Default(250)},
    {kInput_Channel_Test_Level, 'H', 0, 0, Bits(0), CPK_Unknown, CPK_Unknown, 4, 12, 4, FloatDefault(-30.0f)},
    {kInput_Channel_Test_Active_Offset, 'H', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 5, 10, 5, Int32Default(0)},
    {kInput_Channel_Test_Active_Index, 'H', 0, 15, kNoFlags, CPK_Unknown, CPK_Unknown, 5, 10, 5, Int32Default(0)},
    {kInput_Channel_Test_Channel_Set, 'H', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 5, 62, 5, CategoryDefault()},
    {kInput_Channel_Test_Type, 'H', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 63, 4, CategoryDefault()},
    {kInput_Channel_Test_Status, 'H', 0, 0, Bits(15), CPK_Unknown, CPK_Unknown, 4, 64, 4, CategoryDefault()},
    {kInput_Channel_Test_Merge_Enable, 'H', 0, 0, Bits(0), CPK_Unknown, CPK_Unknown, 5, 3, 5, CategoryDefault()},
    {kInput_Patch, '2', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 2, 25, 3, Int32Default(-1)},
    {kInput_Color, '2', 0, 0, kNoFlags, CPK_Input, CPK_Unknown, 2, 51, 3, CategoryDefault()},
    {kInput_Touched, '2', 0, 0, Bits(6), CPK_Input, CPK_Unknown, 2, 3, 3, CategoryDefault()},
    {kInput_AES_ASRC_Enable, '0', 0, 0, kNoFlags, CPK_Input, CPK_Unknown, 4, 3, 5, BoolDefault(true)},
    {kInput_Tiltbend_Level, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 3, 80, 5, CategoryDefault()},
    {kInput_Tiltbend_Bypass, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 3, 3, 4, CategoryDefault()},
    {kInput_Tiltbend_Frequency, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 3, 83, 5, CategoryDefault()},
    {kInput_Tiltbend_Frequency_Any_Band0, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 3, 83, 5, CategoryDefault()},
    {kInput_Tiltbend_Frequency_Any_Band1, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 3, 84, 5, CategoryDefault()},
    {kInput_Tiltbend_Frequency_Any_Band2, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 3, 85, 5, CategoryDefault()},
    {kInput_Tiltbend_Frequency_Any_Band3, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 3, 86, 5, CategoryDefault()},
    {kInput_Tiltbend_Slope, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 3, 82, 5, CategoryDefault()},
    {kInput_Tiltbend_Slope_Any_Band0OrBand1, '5', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 3, 81, 5, CategoryDefault()},
    {kInput_Effective_Level, '2', 1, 22, kNoFlags, CPK_Input, CPK_Unknown, 3, 12, 4, CategoryDefault()},
    {kInput_Effective_Solo, '2', 1, 23, kNoFlags, CPK_Input, CPK_Unknown, 3, 3, 4, CategoryDefault()},
    {kInput_Effective_Delay, '5', 1, 25, kNoFlags, CPK_Input, CPK_Unknown, 3, 79, 4, CategoryDefault()},
    {kInput_EQ_Bypass, '5', 0, 7, Bits(0, 6), CPK_Input, CPK_Unknown, 3, 3, 4, CategoryDefault()},
    {kInput_Mode, '2', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 2, 89, 3, CategoryDefault()},
    {kInput_Pan, '2', 0, 1, Bits(4, 5), CPK_Input, CPK_Unknown, 2, 4, 3, CategoryDefault()},
    {kOutput_System_Enable, '3', 0, 0, Bits(6), CPK_Output, CPK_Unknown, 3, 3, 4, BoolDefault(true)},
    {kOutput_Output_Isolate, '<', 0, 7, Bits(6), CPK_Unknown, CPK_Unknown, 3, 3, 4, CategoryDefault()},
    {kOutput_VGroup, '3', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 2, 25, 4, CategoryDefault()},
    {kOutput_Level, '3', 0, 2, Bits(4, 5), CPK_Output, CPK_Unknown, 2, 12, 3, CategoryDefault()},
    {kOutput_Trim, '3', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 2, 12, 3, FloatDefault(0.0f)},
    {kOutput_Solo, '3', 0, 0, Bits(6), CPK_Output, CPK_Unknown, 2, 3, 3, CategoryDefault()},
    {kOutput_Solo_Safe, '3', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 3, 4, CategoryDefault()},
    {kOutput_Mute, '3', 0, 0, Bits(6), CPK_Output, CPK_Unknown, 2, 3, 3, CategoryDefault()},
    {kOutput_Invert, '3', 0, 0, Bits(6), CPK_Output, CPK_Unknown, 2, 3, 3, CategoryDefault()},
    {kOutput_Meter, '3', 1, 0, Bits(1), CPK_Unknown, CPK_Unknown, 2, 12, 3, CategoryDefault()},
    {kOutput_Clip, '3', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 2, 3, 3, CategoryDefault()},
    {kOutput_Isolate, '3', 0, 0, Bits(6), CPK_Unknown, CPK_Unknown, 2, 3, 3, CategoryDefault()},
    {kOutput_Parametric_Level, '6', 0, 7, Bits(0), CPK_Output, CPK_Unknown, 3, 11, 5, CategoryDefault()},
    {kOutput_Parametric_Name, '6', 0, 31, Bits(0), CPK_Output, CPK_Unknown, 3, 16, 5, CategoryDefault()},
    {kOutput_Parametric_Bypass, '6', 0, 7, Bits(0, 6), CPK_Output, CPK_Unknown, 3, 3, 4, CategoryDefault()},
    {kOutput_Parametric_BandBypass, '6', 0, 7, Bits(0), CPK_Output, CPK_Unknown, 3, 3, 5, CategoryDefault()},
    {kOutput_Parametric_Type, '6', 0, 7, Bits(0), CPK_Output, CPK_Unknown, 3, 34, 5, CategoryDefault()},
    {kOutput_Parametric_Frequency, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 7, 5, FloatDefault(20.0f)},
    {kOutput_Parametric_Frequency_Any_Band0, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 7, 5, FloatDefault(62.0f)},
    {kOutput_Parametric_Frequency_Any_Band1, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 7, 5,
     FloatDefault(125.0f)},
    {kOutput_Parametric_Frequency_Any_Band2, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 7, 5,
     FloatDefault(250.0f)},
    {kOutput_Parametric_Frequency_Any_Band3, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 7, 5,
     FloatDefault(500.0f)},
    {kOutput_Parametric_Frequency_Any_Band4, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 7, 5,
     FloatDefault(1000.0f)},
    {kOutput_Parametric_Frequency_Any_Band5, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 7, 5,
     FloatDefault(2000.0f)},
    {kOutput_Parametric_Frequency_Any_Band6, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 7, 5,
     FloatDefault(4000.0f)},
    {kOutput_Parametric_Frequency_Any_Band7, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 7, 5,
     FloatDefault(8000.0f)},
    {kOutput_Parametric_Frequency_Any_Band8, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 7, 5,
     FloatDefault(12000.0f)},
    {kOutput_Parametric_Frequency_Any_Band9, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 7, 5,
     FloatDefault(16000.0f)},
    {kOutput_Parametric_Q, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 6, 5, CategoryDefault()},
    {kOutput_Parametric_Status, '6', 1, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 1, 4, CategoryDefault()},
    {kOutput_Dynamics_Meter, '6', 1, 0, Bits(1), CPK_Output, CPK_Unknown, 3, 12, 4, CategoryDefault()},
    {kOutput_Dynamics_Bypass, '6', 0, 7, Bits(0), CPK_Output, CPK_Unknown, 3, 3, 4, BoolDefault(true)},
    {kOutput_Dynamics_MakeupGain, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 43, 4, CategoryDefault()},
    {kOutput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Bypass, '6', 0, 7, Bits(0), CPK_Output, CPK_Unknown, 4,
     3, 5, BoolDefault(true)},
    {kOutput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Hold, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 4, 44,
     5, Int64Default(0)},
    {kOutput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Threshold, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown,
     4, 12, 5, CategoryDefault()},
    {kOutput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Attack, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 4,
     35, 5, Int64Default(10000000)},
    {kOutput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Release, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 4,
     35, 5, Int64Default(250000000)},
    {kOutput_Dynamics_NoiseGate_Range, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 4, 12, 5, FloatDefault(0.0f)},
    {kOutput_Dynamics_CompressorOrLimiter_Ratio, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 4, 5, 5,
     CategoryDefault()},
    {kOutput_Dynamics_Expander_Ratio, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 4, 53, 5, CategoryDefault()},
    {kOutput_Name, '3', 0, 31, kNoFlags, CPK_Output, CPK_Unknown, 2, 16, 3, CategoryDefault()},
    {kOutput_Delay, '6', 0, 7, Bits(0), CPK_Output, CPK_Unknown, 2, 24, 3, CategoryDefault()},
    {kOutput_Delay_Trim, '6', 0, 7, Bits(0), CPK_Output, CPK_Unknown, 3, 88, 4, CategoryDefault()},
    {kOutput_Delay_Trim_Bypass, '6', 0, 7, Bits(0), CPK_Output, CPK_Unknown, 4, 3, 5, CategoryDefault()},
    {kOutput_Delay_Bypass, '6', 0, 7, Bits(0), CPK_Output, CPK_Unknown, 3, 3, 4, CategoryDefault()},
    {kOutput_Active_Channel_Set, '0', 1, 14, kNoFlags, CPK_Output, CPK_Unknown, 4, 16, 5, CategoryDefault()},
    {kOutput_Channel_Active, '3', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 3, 4, CategoryDefault()},
    {kOutput_Channel_Test_WaitTime, 'I', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 17, 4, Int32Default(250)},
    {kOutput_Channel_Test_Level, 'I', 0, 0, Bits(0), CPK_Unknown, CPK_Unknown, 4, 12, 4, FloatDefault(-30.0f)},
    {kOutput_Channel_Test_Active_Offset, 'I', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 5, 10, 5, Int32Default(0)},
    {kOutput_Channel_Test_Active_Index, 'I', 0, 15, kNoFlags, CPK_Unknown, CPK_Unknown, 5, 10, 5, Int32Default(0)},
    {kOutput_Channel_Test_Channel_Set, 'I', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 5, 62, 5, CategoryDefault()},
    {kOutput_Channel_Test_Type, 'I', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 63, 4, CategoryDefault()},
    {kOutput_Channel_Test_Status, 'I', 0, 0, Bits(15), CPK_Unknown, CPK_Unknown, 4, 64, 4, CategoryDefault()},
    {kOutput_Channel_Test_Merge_Enable, 'I', 0, 0, Bits(0), CPK_Unknown, CPK_Unknown, 5, 3, 5, CategoryDefault()},
    {kOutput_Patch, '3', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 2, 25, 3, Int32Default(-1)},
    {kOutput_Color, '3', 0, 0, kNoFlags, CPK_Output, CPK_Unknown, 2, 51, 3, CategoryDefault()},
    {kOutput_Touched, '3', 0, 0, Bits(6), CPK_Output, CPK_Unknown, 2, 3, 3, CategoryDefault()},
    {kOutput_Tiltbend_Level, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 80, 5, CategoryDefault()},
    {kOutput_Tiltbend_Bypass, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 3, 4, CategoryDefault()},
    {kOutput_Tiltbend_Frequency, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 83, 5, CategoryDefault()},
    {kOutput_Tiltbend_Frequency_Any_Band0, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 83, 5, CategoryDefault()},
    {kOutput_Tiltbend_Frequency_Any_Band1, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 84, 5, CategoryDefault()},
    {kOutput_Tiltbend_Frequency_Any_Band2, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 85, 5, CategoryDefault()},
    {kOutput_Tiltbend_Frequency_Any_Band3, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 86, 5, CategoryDefault()},
    {kOutput_Tiltbend_Slope, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 82, 5, CategoryDefault()},
    {kOutput_Tiltbend_Slope_Any_Band0OrBand1, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 81, 5, CategoryDefault()},
    {kOutput_Effective_Level, '3', 1, 22, kNoFlags, CPK_Output, CPK_Unknown, 3, 12, 4, CategoryDefault()},
    {kOutput_Effective_Solo, '3', 1, 23, kNoFlags, CPK_Output, CPK_Unknown, 3, 3, 4, CategoryDefault()},
    {kOutput_Effective_Delay, '6', 1, 25, kNoFlags, CPK_Output, CPK_Unknown, 3, 24, 4, CategoryDefault()},
    {kOutput_AllPass_Bypass, '6', 0, 7, Bits(0, 6), CPK_Output, CPK_Unknown, 3, 3, 4, BoolDefault(true)},
    {kOutput_AllPass_BandBypass, '6', 0, 7, Bits(0), CPK_Output, CPK_Unknown, 3, 3, 5, BoolDefault(true)},
    {kOutput_AllPass_Frequency, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 7, 5, FloatDefault(128.0f)},
    {kOutput_AllPass_Frequency_Any_Band0, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 7, 5, FloatDefault(32.0f)},
    {kOutput_AllPass_Frequency_Any_Band1, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 7, 5, FloatDefault(64.0f)},
    {kOutput_AllPass_Frequency_Any_Band2, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 7, 5, FloatDefault(128.0f)},
    {kOutput_AllPass_Q, '6', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 113, 5, CategoryDefault()},
    {kOutput_EQ_Bypass, '6', 0, 7, Bits(0, 6), CPK_Output, CPK_Unknown, 3, 3, 4, CategoryDefault()},
    {kOutput_Atmospheric_Bypass, '0', 0, 0, kNoFlags, CPK_Output, CPK_Unknown, 3, 3, 4, BoolDefault(true)},
    {kOutput_Atmospheric_Gain, '0', 0, 0, kNoFlags, CPK_Output, CPK_Unknown, 3, 18, 4, FloatDefault(10.0f)},
    {kOutput_Atmospheric_Distance, '0', 0, 0, kNoFlags, CPK_Output, CPK_Unknown, 3, 97, 4, FloatDefault(0.0f)},
    {kOutput_LowPass_Bypass, '0', 0, 0, kNoFlags, CPK_Output, CPK_Unknown, 3, 3, 4, BoolDefault(true)},
    {kOutput_LowPass_Type, '0', 0, 0, kNoFlags, CPK_Output, CPK_Unknown, 3, 99, 4, Int32Default(11)},
    {kOutput_LowPass_Frequency, '0', 0, 0, kNoFlags, CPK_Output, CPK_Unknown, 3, 100, 4, FloatDefault(160.0f)},
    {kOutput_HighPass_Bypass, '0', 0, 0, kNoFlags, CPK_Output, CPK_Unknown, 3, 3, 4, BoolDefault(true)},
    {kOutput_HighPass_Type, '0', 0, 0, kNoFlags, CPK_Output, CPK_Unknown, 3, 101, 4, Int32Default(11)},
    {kOutput_HighPass_Frequency, '0', 0, 0, kNoFlags, CPK_Output, CPK_Unknown, 3, 102, 4, FloatDefault(40.0f)},
    {kOutput_DelayIntegration_Type, '0', 0, 0, kNoFlags, CPK_Output, CPK_Unknown, 3, 103, 4, CategoryDefault()},
    {kVGroup_Level, 'F', 0, 2, Bits(4, 5), CPK_VGroup, CPK_Unknown, 2, 12, 3, FloatDefault(0.0f)},
    {kVGroup_Trim, 'F', 0, 0, Bits(0), CPK_VGroup, CPK_Unknown, 2, 12, 3, FloatDefault(0.0f)},
    {kVGroup_Solo, 'F', 0, 0, Bits(6), CPK_VGroup, CPK_Unknown, 2, 3, 3, CategoryDefault()},
    {kVGroup_Solo_Safe, 'F', 0, 0, Bits(0), CPK_VGroup, CPK_Unknown, 3, 3, 4, CategoryDefault()},
    {kVGroup_Mute, 'F', 0, 0, Bits(6), CPK_VGroup, CPK_Unknown, 2, 3, 3, CategoryDefault()},
    {kVGroup_Isolate, 'F', 0, 0, Bits(6), CPK_Unknown, CPK_Unknown, 2, 3, 3, CategoryDefault()},
    {kVGroup_Name, 'F', 0, 31, kNoFlags, CPK_VGroup, CPK_Unknown, 2, 16, 3, CategoryDefault()},
    {kVGroup_Active_Channel_Set, '0', 1, 14, kNoFlags, CPK_VGroup, CPK_Unknown, 4, 16, 5, CategoryDefault()},
    {kVGroup_Color, 'F', 0, 0, kNoFlags, CPK_VGroup, CPK_Unknown, 2, 51, 3, CategoryDefault()},
    {kVGroup_Touched, 'F', 0, 0, Bits(6), CPK_VGroup, CPK_Unknown, 2, 3, 3, CategoryDefault()},
    {kVGroup_Effective_Level, 'F', 1, 22, kNoFlags, CPK_VGroup, CPK_Unknown, 3, 12, 4, CategoryDefault()},
    {kVGroup_Effective_Solo, 'F', 1, 23, kNoFlags, CPK_VGroup, CPK_Unknown, 3, 3, 4, CategoryDefault()},
    {kZoneGram_Name, ';', 1, 24, Bits(2, 3), CPK_Unknown, CPK_Unknown, 2, 16, 3, CategoryDefault()},
    {kZoneGram_Status, ';', 1, 32, Bits(2, 3), CPK_Unknown, CPK_Unknown, 2, 1, 3, CategoryDefault()},
    {kZoneGram_Comment, ';', 1, 24, Bits(2, 3), CPK_Unknown, CPK_Unknown, 2, 16, 3, CategoryDefault()},
    {kCueListPlayer_TimeCode_Enable, 'D', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 0, 3, 4, BoolDefault(true)},
    {kCueListPlayer_FreeReels_Next_Media, '0', 1, 0, Bits(2), CPK_Unknown, CPK_Unknown, 5, 29, 6, CategoryDefault()},
    {kCueListPlayer_Isolate_Subcue_Type, 'D', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 16, 4, CategoryDefault()},
    {kCueListPlayer_Isolate_Address, 'D', 0, 7, kNoFlags, CPK_Unknown, CPK_Unknown, 3, 16, 3, CategoryDefault()},
    {kCueListPlayer_Active_TimeBase, 'D', 1, 0, Bits(2), CPK_Unknown, CPK_Unknown, 3, 30, 4, CategoryDefault()},
    {kCueListPlayer_Active_Duration, 'D', 1, 8, Bits(2), CPK_Unknown, CPK_Unknown, 3, 30, 4, CategoryDefault()},
    {kCueListPlayer_Active_CueList_ID, 'D', 0, 7, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 10, 5, CategoryDefault()},
    {kCueListPlayer_Active_CueList_ID_Index0, 'D', 0, 7, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 10, 5, Int32Default(0)},
    {kCueListPlayer_Active_CueEntry_ID, 'D', 0, 7, Bits(2, 15), CPK_Unknown, CPK_Unknown, 4, 75, 5, CategoryDefault()},
    {kCueListPlayer_Active_CueEntry_Index, 'D', 0, 7, Bits(2, 15), CPK_Unknown, CPK_Unknown, 4, 10, 5,
     CategoryDefault()},
    {kCueListPlayer_Active_Cue_Name, 'D', 1, 0, Bits(2), CPK_Unknown, CPK_Unknown, 4, 16, 5, CategoryDefault()},
    {kCueListPlayer_Active_Cue_ID, 'D', 0, 7, Bits(2, 15), CPK_Unknown, CPK_Unknown, 4, 10, 5, CategoryDefault()},
    {kCueListPlayer_Next_CueEntry_ID, 'D', 0, 7, Bits(2), CPK_Unknown, CPK_Unknown, 4, 75, 5, CategoryDefault()},
    {kCueListPlayer_Next_CueEntry_Index, 'D', 0, 7, Bits(2), CPK_Unknown, CPK_Unknown, 4, 10, 5, CategoryDefault()},
    {kCueListPlayer_Next_Cue_Name, 'D', 1, 0, Bits(2), CPK_Unknown, CPK_Unknown, 4, 16, 5, CategoryDefault()},
    {kCueListPlayer_Next_Cue_ID, 'D', 1, 7, Bits(2), CPK_Unknown, CPK_Unknown, 4, 10, 5, CategoryDefault()},
    {kCueListPlayer_Enable_Subcue_Type, 'D', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 16, 4, CategoryDefault()},
    {kCueListPlayer_Enable_Address, 'D', 0, 7, kNoFlags, CPK_Unknown, CPK_Unknown, 3, 16, 3, CategoryDefault()},
    {kCueListPlayer_Enable_N, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 2, 3, 3, BoolDefault(true)},
    {kCueListPlayer_Status_CueEntry_ID, 'D', 0, 0, Bits(2), CPK_Unknown, CPK_Unknown, 4, 10, 5, CategoryDefault()},
    {kCueListPlayer_Button_TimeBase, 'D', 1, 0, Bits(2), CPK_Unknown, CPK_Unknown, 3, 30, 4, CategoryDefault()},
    {kCueListPlayer_Button_Duration, 'D', 1, 8, Bits(2), CPK_Unknown, CPK_Unknown, 3, 30, 4, CategoryDefault()},
    {kFreeReels_TimeCode_Settings, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 3, 46, 4,
     Int64Default((int64(2) << 60) + (int64(20) << 30) + 250)},
    {kFreeReels_TimeCode_Enable, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 3, 3, 4, BoolDefault(true)},
    {kFreeReels_Meter, 'K', 1, 0, Bits(1), CPK_Unknown, CPK_Unknown, 3, 12, 4, CategoryDefault()},
    {kFreeReels_Name, 'K', 0, 31, kNoFlags, CPK_FreeReels, CPK_Unknown, 2, 16, 3, CategoryDefault()},
    {kFreeReels_Deck_Isolate, 'K', 0, 0, Bits(6, 12), CPK_Unknown, CPK_Unknown, 3, 3, 5, CategoryDefault()},
    {kFreeReels_Deck_TimeBase, '0', 0, 7, kNoFlags, CPK_FreeReels, CPK_Deck, 3, 30, 5, CategoryDefault()},
    {kFreeReels_Deck_Position, 'K', 0, 4, Bits(2, 13), CPK_FreeReels, CPK_Deck, 3, 30, 5, CategoryDefault()},
    {kFreeReels_Deck_PositionPercent, 'K', 0, 4, Bits(2, 13), CPK_FreeReels, CPK_Deck, 3, 15, 5, CategoryDefault()},
    {kFreeReels_Deck_Duration, 'K', 2, 0, Bits(2, 3), CPK_FreeReels, CPK_Deck, 3, 30, 5, CategoryDefault()},
    {kFreeReels_Deck_Hold, 'K', 0, 11, Bits(6, 12), CPK_FreeReels, CPK_Deck, 3, 3, 5, CategoryDefault()},
    {kFreeReels_Deck_Media, 'K', 0, 11, kNoFlags, CPK_FreeReels, CPK_Deck, 3, 29, 5, EmptyMessageDefault(3)},
    {kFreeReels_Deck_Track_Level, '0', 2, 21, Bits(2, 3), CPK_Unknown, CPK_Unknown, 6, 12, 7, CategoryDefault()},
    {kFreeReels_Deck_Status, 'K', 0, 11, Bits(15), CPK_FreeReels, CPK_Deck, 3, 37, 5, CategoryDefault()},
    {kFreeReels_Channel_Deck, '0', 2, 0, Bits(2, 3), CPK_Unknown, CPK_Unknown, 3, 10, 5, CategoryDefault()},
    {kFreeReels_Channel_Count, '0', 2, 0, Bits(2, 3), CPK_Unknown, CPK_Unknown, 3, 1, 5, CategoryDefault()},
    {kFreeReels_Channel_Status, '0', 2, 0, Bits(2, 3), CPK_Unknown, CPK_Unknown, 3, 1, 5, CategoryDefault()},
    {kFreeReels_Media_Path, 'K', 0, 0, kNoFlags, CPK_FreeReels, CPK_Unknown, 3, 16, 4,
     TextDefault("/tmp/supportfiles:~/frlxaudio")},
    {kFreeReels_Track_Name, '0', 2, 0, Bits(2, 3), CPK_Unknown, CPK_Unknown, 3, 16, 5, CategoryDefault()},
    {kFreeReels_Track_Loop, '0', 2, 0, Bits(2, 3), CPK_Unknown, CPK_Unknown, 3, 52, 5, CategoryDefault()},
    {kFreeReels_Track_Count, '0', 2, 0, Bits(2, 3), CPK_Unknown, CPK_Unknown, 3, 1, 5, CategoryDefault()},
    {kFreeReels_Track_Duration, '0', 2, 0, Bits(2, 3), CPK_Unknown, CPK_Unknown, 3, 30, 5, CategoryDefault()},
    {kFreeReels_Track_Path_Name, '0', 0, 0, Bits(2, 3), CPK_Unknown, CPK_Unknown, 4, 29, 6, CategoryDefault()},
    {kFreeReels_Recording_Path, 'K', 0, 0, kNoFlags, CPK_FreeReels, CPK_Unknown, 3, 16, 4, TextDefault("~/frlxaudio")},
    {kFreeReels_Dropout_TimeBase, '0', 2, 0, Bits(2, 3), CPK_Unknown, CPK_Unknown, 3, 30, 4, CategoryDefault()},
    {kFreeReels_Dropout_Status, '0', 2, 13, Bits(2, 3), CPK_Unknown, CPK_Unknown, 3, 3, 4, CategoryDefault()},
    {kPageGroup_Minimum, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 2, 1, 4, Int32Default(-512)},
    {kPageGroup_Maximum, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 2, 1, 4, Int32Default(512)},
    {kPageGroup_Position, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 2, 1, 4, Int32Default(0)},
    {kPageGroup_Size, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 2, 1, 4, Int32Default(1)},
    {kTrajectory_Name, ';', 1, 24, Bits(2, 3), CPK_Unknown, CPK_Unknown, 2, 16, 3, CategoryDefault()},
    {kTrajectory_Comment, ';', 1, 24, Bits(2, 3), CPK_Unknown, CPK_Unknown, 2, 16, 3, CategoryDefault()},
    {kScript_Info, 'O', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 2, 16, 3, CategoryDefault()},
    {kScript_Command, 'O', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 2, 16, 3, CategoryDefault()},
    {kScript_Status, 'O', 0, 0, Bits(15), CPK_Unknown, CPK_Unknown, 2, 41, 3, CategoryDefault()},
    {kScript_Module_Filter, 'O', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 3, 16, 4, TextDefault("*")},
    {kScript_Location, 'O', 0, 0, Bits(2, 3), CPK_Unknown, CPK_Unknown, 2, 16, 3, CategoryDefault()},
    {kTimeBase_System_Level, '0', 0, 0, Bits(0), CPK_Unknown, CPK_Unknown, 3, 32, 4, CategoryDefault()},
    {kTimeBase_Input_Level, '0', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 3, 32, 4, CategoryDefault()},
    {kTimeBase_Input_Pan, '0', 0, 0, Bits(0), CPK_Input, CPK_Unknown, 3, 32, 4, CategoryDefault()},
    {kTimeBase_Output_Level, '0', 0, 0, Bits(0), CPK_Output, CPK_Unknown, 3, 32, 4, CategoryDefault()},
    {kTimeBase_VGroup_Level, '0', 0, 0, Bits(0), CPK_VGroup, CPK_Unknown, 3, 32, 4, CategoryDefault()},
    {kTimeBase_MatrixRow_Output_Level, '0', 0, 0, Bits(11), CPK_MatrixRow, CPK_Output, 4, 32, 6, CategoryDefault()},
    {kTimeBase_MatrixRow_Trajectory_Level, '0', 0, 0, Bits(16), CPK_MatrixRow, CPK_Trajectory, 4, 32, 5,
     CategoryDefault()},
    {kTimeBase_MatrixRow_Trajectory_Crossfade, '0', 0, 0, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 4, 32, 5,
     CategoryDefault()},
    {kTimeBase_MatrixRow_Trajectory_Spread, '0', 0, 0, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 4, 32, 5,
     CategoryDefault()},
    {kGPIO_TimeCode_Input_Enable, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 3, 5, BoolDefault(true)},
    {kGPIO_Analog_Input_Voltage, '0', 1, 0, Bits(1), CPK_Unknown, CPK_Unknown, 4, 57, 6, CategoryDefault()},
    {kGPIO_Analog_Input_Hysteresis, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 57, 6, CategoryDefault()},
    {kGPIO_MIDIOrRS232OrRS422_Input_Enable, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 3, 5, BoolDefault(true)},
    {kGPIO_MIDIOrRS232OrRS422_Output_Enable, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 3, 5, BoolDefault(true)},
    {kGPIO_Digital_Input_Active, '0', 1, 0, Bits(1), CPK_Unknown, CPK_Unknown, 4, 3, 6, CategoryDefault()},
    {kGPIO_Digital_Input_Enable, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 3, 6, BoolDefault(true)},
    {kGPIO_Digital_Output_Active, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 3, 6, CategoryDefault()},
    {kGPIO_RS232OrRS422_Settings, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 3, 58, 4, CategoryDefault()},
    {kCueList_Name, ':', 1, 24, Bits(2, 3), CPK_Unknown, CPK_Unknown, 2, 16, 3, CategoryDefault()},
    {kCueList_Comment, ':', 1, 24, Bits(2, 3), CPK_Unknown, CPK_Unknown, 2, 16, 3, CategoryDefault()},
    {kCue_Name, '9', 1, 24, Bits(2, 3), CPK_Unknown, CPK_Unknown, 2, 16, 3, CategoryDefault()},
    {kCue_Comment, '9', 1, 24, Bits(2, 3), CPK_Unknown, CPK_Unknown, 2, 16, 3, CategoryDefault()},
    {kSubcue_Name, '8', 1, 24, Bits(2, 3), CPK_Unknown, CPK_Unknown, 2, 16, 3, CategoryDefault()},
    {kSubcue_Comment, '8', 1, 24, Bits(2, 3), CPK_Unknown, CPK_Unknown, 2, 16, 3, CategoryDefault()},
    {kRecording_Meter, 'K', 1, 0, Bits(1), CPK_Unknown, CPK_Unknown, 3, 12, 4, CategoryDefault()},
    {kScratch_Level, '0', 0, 0, kNoFlags, CPK_Scratch, CPK_Unknown, 2, 12, 3, CategoryDefault()},
    {kScratch_Isolate, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 2, 3, 3, CategoryDefault()},
    {kScratch_Name, '0', 0, 31, kNoFlags, CPK_Scratch, CPK_Unknown, 2, 16, 3, CategoryDefault()},
    {kScratch_Enable, '0', 0, 0, kNoFlags, CPK_Scratch, CPK_Unknown, 2, 3, 3, CategoryDefault()},
    {kScratch_Type, '0', 0, 0, kNoFlags, CPK_Scratch, CPK_Unknown, 2, 1, 3, CategoryDefault()},
    {kScratch_Touched, '0', 0, 0, kNoFlags, CPK_VGroup, CPK_Unknown, 2, 3, 3, CategoryDefault()},
    {kOSC_TimeCode_Input_Enable, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 3, 4, BoolDefault(true)},
    {kOSC_Command_Log_Filter, '1', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 16, 4, CategoryDefault()},
    {kOSC_Reply_Log_Filter, '1', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 16, 4, CategoryDefault()},
    {kOSC_UDP_Output_Rate, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 68, 4, CategoryDefault()},
    {kASCII_Address, '0', 0, 26, kNoFlags, CPK_Unknown, CPK_Unknown, 0, 16, 0, CategoryDefault()},
    {kASCII_Command_Log_Filter, '1', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 16, 4, CategoryDefault()},
    {kASCII_Reply_Log_Filter, '1', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 16, 4, CategoryDefault()},
    {kAES_Transmit_Rate, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 73, 5, CategoryDefault()},
    {kAES_Transmit_Clock_Source, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 5, 74, 6, CategoryDefault()},
    {kAES_Receive_Rate_Converter_Enable, '0', 0, 0, Bits(0), CPK_Unknown, CPK_Unknown, 6, 3, 7, BoolDefault(true)},
    {kAES_Receive_Rate_N, '0', 1, 0, Bits(1), CPK_Unknown, CPK_Unknown, 4, 73, 5, CategoryDefault()},
    {kRow_Column_Button_TimeBase, 'Y', 1, 0, Bits(2), CPK_Unknown, CPK_Unknown, 3, 30, 6, CategoryDefault()},
    {kRow_Column_Button_Duration, 'Y', 1, 8, Bits(2), CPK_Unknown, CPK_Unknown, 3, 30, 6, CategoryDefault()},
    {kRow_Column_Button_Settings, 'Y', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 3, 77, 6, CategoryDefault()},
    {kMatrixRow_Output_VGroup, '<', 0, 0, Bits(11), CPK_MatrixRow, CPK_Output, 3, 25, 6, CategoryDefault()},
    {kMatrixRow_Output_Level, '<', 0, 3, Bits(4, 5, 11), CPK_MatrixRow, CPK_Output, 3, 111, 5, CategoryDefault()},
    {kMatrixRow_Output_Isolate, '<', 0, 7, Bits(6), CPK_Unknown, CPK_Unknown, 3, 3, 4, CategoryDefault()},
    {kMatrixRow_Output_Delay_Trim, '<', 0, 0, Bits(11), CPK_MatrixRow, CPK_Output, 4, 114, 6, CategoryDefault()},
    {kMatrixRow_Output_Delay_Bypass, '<', 0, 0, Bits(11), CPK_MatrixRow, CPK_Output, 4, 3, 6, CategoryDefault()},
    {kMatrixRow_Output_Delay_N, '<', 0, 0, Bits(11), CPK_MatrixRow, CPK_Output, 3, 78, 5, CategoryDefault()},
    {kMatrixRow_Output_Effective_Trim, '<', 1, 22, kNoFlags, CPK_MatrixRow, CPK_Output, 3, 111, 6, CategoryDefault()},
    {kMatrixRow_ZoneGram_Name_A, ';', 0, 35, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 4, 16, 5, CategoryDefault()},
    {kMatrixRow_ZoneGram_Name_B, ';', 0, 35, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 4, 16, 5, CategoryDefault()},
    {kMatrixRow_ZoneGram_ID_A, ';', 0, 7, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 4, 10, 5, Int32Default(0)},
    {kMatrixRow_ZoneGram_ID_B, ';', 0, 7, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 4, 10, 5, Int32Default(-1)},
    {kMatrixRow_ZoneGram_Comment_A, ';', 0, 35, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 4, 16, 5, CategoryDefault()},
    {kMatrixRow_ZoneGram_Comment_B, ';', 0, 35, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 4, 16, 5, CategoryDefault()},
    {kMatrixRow_Meter, '<', 1, 0, Bits(1), CPK_MatrixRow, CPK_Trajectory, 2, 12, 3, CategoryDefault()},
    {kMatrixRow_Trajectory_Minimum_XOrYOrZ, ';', 0, 7, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 4, 48, 5,
     FloatDefault(-FLT_MAX)},
    {kMatrixRow_Trajectory_Maximum_XOrYOrZ, ';', 0, 7, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 4, 48, 5,
     FloatDefault(FLT_MAX)},
    {kMatrixRow_Trajectory_TimeCode_Enable, ';', 0, 7, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 4, 3, 5,
     CategoryDefault()},
    {kMatrixRow_Trajectory_Level, ';', 0, 2, Bits(4, 5, 16), CPK_MatrixRow, CPK_Trajectory, 3, 111, 4,
     FloatDefault(0.0f)},
    {kMatrixRow_Trajectory_Crossfade, ';', 0, 1, Bits(4, 5), CPK_MatrixRow, CPK_Trajectory, 3, 33, 4,
     CategoryDefault()},
    {kMatrixRow_Trajectory_Isolate, ';', 0, 0, Bits(6), CPK_MatrixRow, CPK_Trajectory, 3, 3, 4, CategoryDefault()},
    {kMatrixRow_Trajectory_NameOrComment, ';', 0, 35, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 3, 16, 4,
     CategoryDefault()},
    {kMatrixRow_Trajectory_TimeBase, ';', 0, 7, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 3, 112, 4, CategoryDefault()},
    {kMatrixRow_Trajectory_Position, ';', 0, 9, Bits(2, 4, 5, 13, 18), CPK_MatrixRow, CPK_Trajectory, 3, 30, 4,
     CategoryDefault()},
    {kMatrixRow_Trajectory_PositionPercent, ';', 0, 9, Bits(2, 4, 5, 13, 18), CPK_MatrixRow, CPK_Trajectory, 3, 15, 4,
     CategoryDefault()},
    {kMatrixRow_Trajectory_Repetitions, ';', 0, 7, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 3, 28, 4,
     FloatDefault(1.0f)},
    {kMatrixRow_Trajectory_Offset_XOrYOrZ, ';', 0, 7, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 4, 48, 5,
     CategoryDefault()},
    {kMatrixRow_Trajectory_Scale_XOrYOrZ, ';', 0, 7, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 4, 49, 5,
     CategoryDefault()},
    {kMatrixRow_Trajectory_Spread, ';', 0, 1, Bits(4, 5), CPK_MatrixRow, CPK_Trajectory, 3, 15, 4, CategoryDefault()},
    {kMatrixRow_Trajectory_Rotation, ';', 0, 0, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 3, 9, 4, CategoryDefault()},
    {kMatrixRow_Trajectory_Rate, ';', 0, 7, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 3, 8, 4, CategoryDefault()},
    {kMatrixRow_Trajectory_Active_WaitTimeOrFadeTime_Duration, ';', 1, 33, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 5,
     30, 6, CategoryDefault()},
    {kMatrixRow_Trajectory_Active_Level, ';', 1, 6, Bits(16), CPK_MatrixRow, CPK_Trajectory, 4, 111, 5,
     CategoryDefault()},
    {kMatrixRow_Trajectory_Active_Crossfade, ';', 1, 6, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 4, 33, 5,
     CategoryDefault()},
    {kMatrixRow_Trajectory_Active_Position, ';', 1, 9, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 4, 30, 5,
     CategoryDefault()},
    {kMatrixRow_Trajectory_Active_PositionPercent, ';', 1, 9, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 4, 15, 5,
     CategoryDefault()},
    {kMatrixRow_Trajectory_Active_Spread, ';', 1, 6, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 4, 15, 5,
     CategoryDefault()},
    {kMatrixRow_Trajectory_ID, ';', 0, 0, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 3, 10, 4, Int32Default(0)},
    {kMatrixRow_Trajectory_Hold, ';', 0, 7, Bits(6), CPK_MatrixRow, CPK_Trajectory, 3, 3, 4, CategoryDefault()},
    {kMatrixRow_Trajectory_Status, ';', 0, 7, Bits(15), CPK_MatrixRow, CPK_Trajectory, 3, 47, 4, CategoryDefault()},
    {kMatrixRow_Trajectory_Moving, ';', 1, 28, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 3, 3, 4, BoolDefault(true)},
    {kMatrixRow_Name, '<', 0, 31, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 2, 16, 3, CategoryDefault()},
    {kMatrixRow_Position_XOrY, ';', 0, 20, Bits(2, 13), CPK_MatrixRow, CPK_Trajectory, 3, 76, 4, CategoryDefault()},
    {kMatrixRow_Position_N, ';', 0, 5, Bits(2, 4, 5, 13, 18), CPK_MatrixRow, CPK_Trajectory, 2, 13, 3,
     CategoryDefault()},
    {kMatrixRow_Active_Channel_Set, '0', 1, 14, kNoFlags, CPK_Bus, CPK_Unknown, 4, 16, 5, CategoryDefault()},
    {kMatrixRow_Active_Triset_Name_AOrB, ';', 1, 17, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 5, 16, 6,
     CategoryDefault()},
    {kMatrixRow_Color, '<', 0, 0, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 2, 51, 3, CategoryDefault()},
    {kMatrixRow_MapFrom_Offset_XOrYOrZ, ';', 0, 0, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 4, 48, 5,
     CategoryDefault()},
    {kMatrixRow_MapFrom_Scale_XOrYOrZ, ';', 0, 0, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 4, 49, 5, CategoryDefault()},
    {kMatrixRow_MapFrom_Rotation, ';', 0, 0, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 3, 9, 4, CategoryDefault()},
    {kMatrixRow_MapFrom_Source_Position, ';', 1, 5, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 4, 13, 5,
     CategoryDefault()},
    {kMatrixRow_MapFrom_MatrixRow, ';', 0, 7, kNoFlags, CPK_MatrixRow, CPK_Trajectory, 3, 25, 4, CategoryDefault()},
    {kMatrixRow_PolarPosition_Radius, ';', 0, 20, Bits(2, 13), CPK_MatrixRow, CPK_Trajectory, 3, 117, 4,
     CategoryDefault()},
    {kMatrixRow_PolarPosition_Angle, ';', 0, 20, Bits(2, 13), CPK_MatrixRow, CPK_Trajectory, 3, 118, 4,
     CategoryDefault()},
    {kMatrixRow_PolarPosition_N, ';', 0, 37, Bits(2, 4, 5, 13, 18), CPK_MatrixRow, CPK_Trajectory, 2, 116, 3,
     CategoryDefault()},
    {kKRL_Active_Preset_ID, '0', 0, 0, kNoFlags, CPK_KRL, CPK_Unknown, 4, 10, 5, CategoryDefault()},
    {kStellix_Output_AES_ASRC_Enable, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 5, 3, 6, BoolDefault(true)},
    {kStellix_Analog_Scale, '0', 0, 0, Bits(10), CPK_Unknown, CPK_Unknown, 3, 27, 4, CategoryDefault()},
    {kStellix_Isolate, '0', 0, 7, Bits(6), CPK_Unknown, CPK_Unknown, 2, 3, 3, CategoryDefault()},
    {kStellix_Active_Crosspoint_Count, '0', 0, 0, Bits(2), CPK_Unknown, CPK_Unknown, 4, 1, 5, CategoryDefault()},
    {kStellix_ANZ5_Bus_Address, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 4, 92, 5, CategoryDefault()},
    {kStellix_ANZ5_Processor_Probe_Channel, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 5, 91, 6, CategoryDefault()},
    {kStellix_ANZ5_Processor_Probe_Point, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 5, 90, 6, CategoryDefault()},
    {kStellix_ANZ5_Console_Probe_Channel, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 5, 91, 6, CategoryDefault()},
    {kStellix_ANZ5_Console_Probe_Point, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 5, 90, 6, CategoryDefault()},
    {kStellix_Display_Level, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 3, 94, 4, CategoryDefault()},
    {kStellix_Display_Name, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 3, 16, 5, CategoryDefault()},
    {kStellix_Display_Color, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 3, 95, 4, CategoryDefault()},
    {kStellix_Display_Lock, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 3, 3, 4, CategoryDefault()},
    {kStellix_Atmospheric_Temperature, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 3, 96, 4, FloatDefault(20.0f)},
    {kStellix_Atmospheric_Altitude, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 3, 98, 4, FloatDefault(0.0f)},
    {kStellix_Atmospheric_Humidity, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 3, 18, 4, FloatDefault(0.5f)},
    {kStellix_Verdawave_Output_Index, '0', 0, 0, kNoFlags, CPK_Stellix, CPK_Unknown, 4, 109, 6, CategoryDefault()},
    {kStellix_Verdawave_Output_Size, '0', 0, 0, kNoFlags, CPK_Stellix, CPK_Unknown, 4, 106, 6, CategoryDefault()},
    {kStellix_Verdawave_Name, '0', 0, 31, kNoFlags, CPK_Unknown, CPK_Unknown, 3, 16, 5, CategoryDefault()},
    {kStellix_Verdawave_Bypass, '0', 0, 0, kNoFlags, CPK_Stellix, CPK_Unknown, 3, 3, 5, BoolDefault(true)},
    {kStellix_Verdawave_Control_Type, '0', 0, 0, kNoFlags, CPK_Stellix, CPK_Unknown, 4, 105, 6, CategoryDefault()},
    {kStellix_Verdawave_Splay, '0', 0, 0, kNoFlags, CPK_Stellix, CPK_Unknown, 3, 104, 5, CategoryDefault()},
    {kStellix_Verdawave_Product_Type, '0', 0, 0, kNoFlags, CPK_Stellix, CPK_Unknown, 4, 110, 6, CategoryDefault()},
    {kStellix_Verdawave_Element_Count, '0', 0, 0, kNoFlags, CPK_Stellix, CPK_Unknown, 4, 107, 6, CategoryDefault()},
    {kStellix_Verdawave_Element_Location, '0', 0, 0, kNoFlags, CPK_Stellix, CPK_Unknown, 4, 108, 6, CategoryDefault()},
    {kStellix_Talker_PresentationTime, '0', 0, 0, kNoFlags, CPK_Unknown, CPK_Unknown, 3, 115, 5, CategoryDefault()},
    {kTorvan_Analog_Input_Phantom_Enable, '0', 0, 0, Bits(10), CPK_Torvan, CPK_Unknown, 5, 3, 7, CategoryDefault()},
    {kTorvan_Analog_Input_Pad_Enable, '0', 0, 0, Bits(10), CPK_Torvan, CPK_Unknown, 5, 3, 7, CategoryDefault()},
    {kTorvan_Analog_Input_Preamp_Enable, '0', 0, 0, Bits(10), CPK_Torvan, CPK_Unknown, 5, 3, 7, CategoryDefault()},
    {kTorvan_Analog_Input_Preamp_Gain, '0', 0, 0, Bits(10), CPK_Torvan, CPK_Unknown, 5, 26, 7, CategoryDefault()},
    {kTorvan_Analog_Output_Scale, '0', 0, 0, Bits(10), CPK_Torvan, CPK_Unknown, 4, 27, 6, CategoryDefault()},
    {kNormalized_Address, '0', 0, 27, kNoFlags, CPK_Unknown, CPK_Unknown, 0, 15, 0, CategoryDefault()},
};

// Runs in the compiler only, so a bad row stops the build and costs nothing at run time. It checks
// position and ranges, not meaning: a wrong category of 12 in place of 11 passes.
constexpr bool RowFactsAreConsistent() {
  for (uint32 i = 0; i < kNumRows; i++) {
    const RowFacts& f = kRows[i];
    // Catches an entry that was added, removed or moved in one of the two lists only. The first
    // row after the change is off by one and fails.
    if (f.row != i) return false;
    // '0' + 41 is 89, the character 'Y'. A letter beyond it or a lower-case one would give a
    // WinType outside the range that the header promises.
    if (f.winTypeLast < '0' || f.winTypeLast > '0' + 41) return false;
    // 1u << 19 is 524288, so the largest word allowed is 524287, with bits 0 to 18 set. A higher
    // bit would be dropped silently by FlagsFromWord, whose loop ends at bit 18.
    if (f.flagBits >= (1u << NUM_CP_FLAGS)) return false;
    // A larger category would be handed to GetDefaultValueForCategory by RowDefault when the row
    // is first looked up; checking here keeps that index in range for every row.
    if (f.valueCat > kMaxValueCategory) return false;
  }
  return true;
}
// The message does not name the faulty row. Comparing the last enumerator or table entry that was
// edited is the quickest way to find it.
static_assert(RowFactsAreConsistent(), "every row sits at its own position and holds facts in range");

// Turns the compile-time word into the flag set type that the record holds. With Bits(4, 5) = 48
// the loop sets bits 4 and 5 and leaves the rest as the default constructor made them. It runs
// once per record, so the loop's cost does not reach the lookups that follow.
CPFlagBits FlagsFromWord(uint32 flagBits) {
  CPFlagBits flags;
  for (uint32 b = 0; b < NUM_CP_FLAGS; b++)
    if (flagBits & (1u << b)) flags.SetBit(b);
  return flags;
}

// Makes the value for RowDefault, which calls it once per literal row. The kind chooses the
// constructor, and the argument type matters more than the number: the same 0 has to become a
// bool, an int32 or an int64 value as the row says.
ControlPointValue MakeLiteralValue(const DefaultLiteral& literal) {
  switch (literal.kind) {
    case kBoolLiteral:
      return ControlPointValue(literal.integer != 0);
    case kInt32Literal:
      // The cast is needed because the field is an int64. Without it the constructor for 64-bit
      // values would be chosen and the default would have another type than the row asks for.
      return ControlPointValue(static_cast<zorbel::int32>(literal.integer));
    case kInt64Literal:
      // No cast here: the field already has the type that the value must have.
      return ControlPointValue(literal.integer);
    case kFloatLiteral:
      return ControlPointValue(literal.real);
    case kTextLiteral:
      return ControlPointValue(literal.text);
    case kEmptyMessageLiteral:
      // Out of memory here leaves a null Message reference: still a Message-typed default.
      return ControlPointValue(zorbel::GetMessageFromPool(static_cast<uint32>(literal.integer)));
    // RowDefault sends category rows another way, so this case is here to keep the switch
    // complete. With each enumerator listed and no default label, a compiler can warn when a new
    // kind is added and not handled.
    case kCategoryDefault:
      break;
  }
  // An unset value, for the category kind. It also gives the function a return on the path after
  // the switch, which the compiler cannot rule out.
  return ControlPointValue();
}

/** The default value of a row: shared with its category, or a constant of the row's own. */
template <Row kRow>
const ControlPointValue& RowDefault() {
  // A constexpr reference may bind to the table entry because kRows has static storage. Using
  // kNumRows as the template argument would read past the table in a constant expression and not
  // compile.
  constexpr const RowFacts& facts = kRows[kRow];
  // The choice is made per row at compile time, so a row that uses its category's default gets no
  // static value and no initialization check of its own.
  if constexpr (facts.defaultValue.kind == kCategoryDefault) {
    // The record keeps the address of this result without owning it, so the value must outlive the
    // record; a default built on the stack would not do here.
    return GetDefaultValueForCategory(facts.valueCat);
  } else {
    // One value per row, since the function is instantiated per row and not per token count:
    // Record<kMaster_Address, 3> and Record<kMaster_Address, 4> point at the same default. The
    // language guarantees that the static is built once, even when several threads arrive
    // together.
    static const ControlPointValue sLiteral(MakeLiteralValue(facts.defaultValue));
    return sLiteral;
  }
}

/** The record of a row; the prefix rows have one record per token count. */
template <Row kRow, uint8 kNumTokens = kRows[kRow].numTokens>
const ControlPointAddressInfo& Record() {
  // Read during compilation, so the record's constructor receives constants and kRows is not
  // searched at run time.
  constexpr const RowFacts& f = kRows[kRow];
  // The first four characters "qnw0" give the base and the row's character is added to the lowest
  // byte: for '<' it is 60 - 48 = 12. RowDefault is called while this static is being built, so a
  // literal default is complete before the record and is destroyed after it. Mind the order of the
  // last arguments: category, then token count, then default. The default is borrowed, which is
  // why the record may point at a shared value.
  static const ControlPointAddressInfo sRecord(zorbel::FourCC("qnw0") + static_cast<uint32>(f.winTypeLast - '0'),
                                               f.setP, f.synP, FlagsFromWord(f.flagBits), f.isolateCat0, f.isolateCat1,
                                               f.isolateIdx, f.valueCat, kNumTokens, &RowDefault<kRow>());
  // A reference to the one record for this row and token count. Callers can keep it for the whole
  // run, and repeated lookups of a kind give the same object.
  return sRecord;
}

// A short name for the many default branches. It leads to the single public record, so an unknown
// address gives the same object wherever in the tree the search ended.
const ControlPointAddressInfo& Unlisted() { return GetUnlistedControlPointAddressInfo(); }

/** The record of a prefix row for a complete address of numTokens tokens (1 to 8). */
template <Row kRow>
const ControlPointAddressInfo& RecordWithTokenCount(uint32 numTokens) {
  // A template argument has to be a constant, so the switch turns the run-time count into one of
  // eight instantiations. Each is a record of its own, built when its count first occurs. For Info
  // Input Level 3 the count is 4 and Record<kInfo_Address, 4> answers.
  switch (numTokens) {
    case 1:
      return Record<kRow, 1>();
    case 2:
      return Record<kRow, 2>();
    case 3:
      return Record<kRow, 3>();
    case 4:
      return Record<kRow, 4>();
    case 5:
      return Record<kRow, 5>();
    case 6:
      return Record<kRow, 6>();
    case 7:
      return Record<kRow, 7>();
    case 8:
      return Record<kRow, 8>();
    default:
      // Reached for 0 or for more than 8. LookupPrefixed tests its range before calling, so this
      // branch matters for LookupMaster, where eight keywords plus a kept index would make 9.
      return Unlisted();
  }
}

/** The address without its first token. */
ControlPointAddress RestOf(const ControlPointAddress& address) {
  // Works on a copy because the caller's address must not change; it is still needed for its full
  // keyword count in LookupMaster. Shifting by one turns Info Input Level 3 into Input Level 3.
  ControlPointAddress rest(address);
  rest.ShiftTokens(1);
  return rest;
}

/** Info, Normalized and ASCII <address>: one token more than the inner address's kind, which must
 *  be known and leave room for the prefix. Each level shortens the address by one token, so the
 *  recursion ends after at most seven steps. */
template <Row kRow>
const ControlPointAddressInfo& LookupPrefixed(const ControlPointAddress& address) {
  // Starts the whole lookup again for the shortened address, and so nested prefixes work: Info
  // Info Input Level 3 gives 3 for the innermost address, 4 for the middle one and 5 for the outer
  // one. The count comes from the kind and not from the length of the address given, so an address
  // without its index gets the full count too.
  const uint32 innerTokens = GetControlPointAddressInfo(RestOf(address)).NumTokens;
  // 0 means that the inner address is unlisted, or has no known count, and then the prefixed
  // address is unlisted as well. 8 inner tokens would need 9 with the prefix, one more than there
  // are records for. Apart from the count, each fact comes from the prefix row.
  return (innerTokens >= 1 && innerTokens <= 7) ? RecordWithTokenCount<kRow>(innerTokens + 1) : Unlisted();
}

/** Master <address>: only kinds with a master form; the master form keeps the address's keywords
 *  (and one index where the kind says so). */
const ControlPointAddressInfo& LookupMaster(const ControlPointAddress& address) {
  // RestOf gives a temporary that ends with this statement, but the reference stays valid: it
  // refers to a static record and not into the address.
  const ControlPointAddressInfo& inner = GetControlPointAddressInfo(RestOf(address));
  // Also covers an unknown inner address, whose record has no flags. The prefix rows lack the bit
  // too, so Master Info Input Mute is unlisted.
  if (!inner.Flags.IsBitSet(CP_FLAG_HAS_MASTER_FORM)) return Unlisted();
  // Counts the keywords of the full address, Master included, and leaves its indices out. Master
  // Input Mute gives 3. Master FreeReels Deck Hold gives 4 keywords plus the one kept index, 5. If
  // an index is present in the address given, it does not change the result.
  const uint32 numTokens = address.GetNumKeywords() + (inner.Flags.IsBitSet(CP_FLAG_MASTER_KEEPS_INDEX) ? 1 : 0);
  return RecordWithTokenCount<kMaster_Address>(numTokens);  // 9 tokens: unlisted
}

// Tokens share one 16-bit number space: 0 to 0x7FFF are indices and anything with the top bit set
// is a keyword. This is why a switch can mix case 0 with keyword labels without a clash. The test
// is used where the pattern asks for a number and a keyword at that place must not match.
bool IsIndexToken(uint16 token) { return token <= 0x7FFF; }

/** The band test of the tilt-bend slope: keyword tokens read as negative numbers and count as
 *  below two. */
bool IsSignedBelowTwo(uint16 token) { return static_cast<int16>(token) < 2; }

// ---- Decision tree, one function per first keyword ---------------------------------------------

const ControlPointAddressInfo& LookupSet(const ControlPointAddress& a) {
  // Token 0 is already known to be Set when this runs. As in the other Lookup functions, each
  // nested switch reads one more token, and the tokens behind the last one tested are ignored: Set
  // MatrixRow Trajectory Position matches whatever index follows.
  switch (a.GetToken(1)) {
    case CPK_MatrixRow: {
      switch (a.GetToken(2)) {
        case CPK_Trajectory: {
          switch (a.GetToken(3)) {
            case CPK_Position:
              return Record<kSet_MatrixRow_Trajectory_Position>();
            case CPK_PositionPercent:
              return Record<kSet_MatrixRow_Trajectory_PositionPercent>();
            case CPK_Repetitions:
              return Record<kSet_MatrixRow_Trajectory_Repetitions>();
            case CPK_Duration:
              return Record<kSet_MatrixRow_Trajectory_Duration>();
            default:
              // There is no shorter Set row to fall back on, so an unknown keyword here ends the
              // search. The default branches in this tree either do that or name the shorter row;
              // which one it is depends on whether the shorter pattern is in the table.
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    default:
      return Unlisted();
  }
}

// Does not look at token 0, since both first keywords lead to the same rows. Compared with the
// plain kinds, each token is one place further on: the object is token 1 and what is timed is
// token 2 or 3.
const ControlPointAddressInfo& LookupWaitTimeOrFadeTime(const ControlPointAddress& a) {
  switch (a.GetToken(1)) {
    case CPK_System: {
      switch (a.GetToken(2)) {
        case CPK_Level:
          return Record<kWaitTimeOrFadeTime_System_Level>();
        default:
          return Unlisted();
      }
    }
    // Example: FadeTime Input Pan 7 reads Input at 1 and Pan at 2 and gives a record with 4 tokens
    // and IsolateIdx 3, the place of the 7. Other input kinds, such as Mute, have no fade time and
    // are unlisted.
    case CPK_Input: {
      switch (a.GetToken(2)) {
        case CPK_Level:
          return Record<kWaitTimeOrFadeTime_Input_Level>();
        case CPK_Pan:
          return Record<kWaitTimeOrFadeTime_Input_Pan>();
        default:
          return Unlisted();
      }
    }
    case CPK_Output: {
      switch (a.GetToken(2)) {
        case CPK_Level:
          return Record<kWaitTimeOrFadeTime_Output_Level>();
        default:
          return Unlisted();
      }
    }
    case CPK_VGroup: {
      switch (a.GetToken(2)) {
        case CPK_Level:
          return Record<kWaitTimeOrFadeTime_VGroup_Level>();
        default:
          return Unlisted();
      }
    }
    // Token 2 may be an object of its own, Output or Trajectory, which needs a further token, or
    // directly the value Position.
    case CPK_MatrixRow: {
      switch (a.GetToken(2)) {
        case CPK_Output: {
          switch (a.GetToken(3)) {
            case CPK_Level:
              return Record<kWaitTimeOrFadeTime_MatrixRow_Output_Level>();
            default:
              return Unlisted();
          }
        }
        case CPK_Trajectory: {
          switch (a.GetToken(3)) {
            case CPK_Level:
              return Record<kWaitTimeOrFadeTime_MatrixRow_Trajectory_Level>();
            // Four labels, one row. Level stands above with a row of its own because of its flag.
            case CPK_Crossfade:
            case CPK_Position:
            case CPK_PositionPercent:
            case CPK_Spread:
              return Record<kWaitTimeOrFadeTime_MatrixRow_Trajectory_CrossfadeOrPositionOrPositionPercentOrSpread>();
            default:
              return Unlisted();
          }
        }
        // Ends at token 2, unlike Trajectory Position in the branch above, which has one keyword
        // more. The records show it: 4 tokens here and 5 there.
        case CPK_Position:
          return Record<kWaitTimeOrFadeTime_MatrixRow_Position>();
        default:
          return Unlisted();
      }
    }
    default:
      return Unlisted();
  }
}

// Most System kinds are single values, so the address is made of keywords alone and the search
// often ends at token 1. No length check is made first; GetToken is asked for later positions also
// when the address is short, and must be able to answer for them.
const ControlPointAddressInfo& LookupSystem(const ControlPointAddress& a) {
  switch (a.GetToken(1)) {
    // The keyword Unknown is itself listed after System. In the IsolateCat fields the same keyword
    // means "none"; the two uses do not meet, because one is an address token and the other a
    // fact.
    case CPK_Unknown:
      return Record<kSystem_Unknown>();
    case CPK_TimeCode: {
      switch (a.GetToken(2)) {
        case CPK_Count:
          return Record<kSystem_TimeCode_Count>();
        case CPK_Enable:
          return Record<kSystem_TimeCode_Enable>();
        case CPK_Hint:
          return Record<kSystem_TimeCode_Hint>();
        case CPK_Freewheel: {
          switch (a.GetToken(3)) {
            case CPK_Duration:
              return Record<kSystem_TimeCode_Freewheel_Duration>();
            default:
              return Unlisted();
          }
        }
        // A literal index in a switch over keywords. It is distinct from every keyword, since
        // those lie above 0x7FFF. An index of 1 or more goes to the default branch and is
        // unlisted.
        case 0:
          return Record<kSystem_TimeCode_Index0>();
        default:
          return Unlisted();
      }
    }
    case CPK_Geometry:
      return Record<kSystem_Geometry>();
    case CPK_Level:
      return Record<kSystem_Level>();
    case CPK_Trim:
      return Record<kSystem_Trim>();
    case CPK_Mute:
      return Record<kSystem_Mute>();
    // Two listed kinds below Meter and no plain System Meter: without Geometry or Fault at token 2
    // the address is unlisted. Input Meter, in contrast, needs no further keyword.
    case CPK_Meter: {
      switch (a.GetToken(2)) {
        case CPK_Geometry:
          return Record<kSystem_Meter_Geometry>();
        case CPK_Fault:
          return Record<kSystem_Meter_Fault>();
        default:
          return Unlisted();
      }
    }
    case CPK_Isolate:
      return Record<kSystem_Isolate>();
    case CPK_Name:
      return Record<kSystem_Name>();
    case CPK_LowLevel: {
      switch (a.GetToken(2)) {
        case CPK_TimeBase:
          return Record<kSystem_LowLevel_TimeBase>();
        default:
          return Unlisted();
      }
    }
    // Like TimeCode, this group has one row for the index 0 and none for other numbers.
    case CPK_TimeBase: {
      switch (a.GetToken(2)) {
        case CPK_Deviance:
          return Record<kSystem_TimeBase_Deviance>();
        case 0:
          return Record<kSystem_TimeBase_Index0>();
        default:
          return Unlisted();
      }
    }
    // A path of single choices: Channel, Test and Type must follow one another, and any other
    // token on the way ends the search. There is no shorter row for System Active or System Active
    // Channel.
    case CPK_Active: {
      switch (a.GetToken(2)) {
        case CPK_Channel: {
          switch (a.GetToken(3)) {
            case CPK_Test: {
              switch (a.GetToken(4)) {
                case CPK_Type:
                  return Record<kSystem_Active_Channel_Test_Type>();
                default:
                  return Unlisted();
              }
            }
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    case CPK_Hold:
      return Record<kSystem_Hold>();
    case CPK_Type:
      return Record<kSystem_Type>();
    // Log Level of the subcues is a System kind because its first keyword is System. The group of
    // addresses that begin with Subcue is handled in LookupSubcue and has no log rows.
    case CPK_Subcue: {
      switch (a.GetToken(2)) {
        case CPK_Log: {
          switch (a.GetToken(3)) {
            case CPK_Level:
              return Record<kSystem_Subcue_Log_Level>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    // Token 2 chooses between text and number: Info has category 16 and Level has category 1 with
    // the start value 4.
    case CPK_Status: {
      switch (a.GetToken(2)) {
        case CPK_Info:
          return Record<kSystem_Status_Info>();
        case CPK_Level:
          return Record<kSystem_Status_Level>();
        default:
          return Unlisted();
      }
    }
    case CPK_Color:
      return Record<kSystem_Color>();
    case CPK_Touched:
      return Record<kSystem_Touched>();
    // The branches end at different depths: Network needs Enable at token 3, while
    // PresentationTime is complete at token 2.
    case CPK_AVB: {
      switch (a.GetToken(2)) {
        case CPK_Network: {
          switch (a.GetToken(3)) {
            case CPK_Enable:
              return Record<kSystem_AVB_Network_Enable>();
            default:
              return Unlisted();
          }
        }
        case CPK_PresentationTime:
          return Record<kSystem_AVB_PresentationTime>();
        default:
          return Unlisted();
      }
    }
    case CPK_Taper: {
      switch (a.GetToken(2)) {
        case CPK_Type:
          return Record<kSystem_Taper_Type>();
        default:
          return Unlisted();
      }
    }
    // Not the Network below AVB: here the keyword stands directly after System and leads to
    // Settings.
    case CPK_Network: {
      switch (a.GetToken(2)) {
        case CPK_Settings:
          return Record<kSystem_Network_Settings>();
        default:
          return Unlisted();
      }
    }
    case CPK_External: {
      switch (a.GetToken(2)) {
        case CPK_Clock: {
          switch (a.GetToken(3)) {
            case CPK_Source:
              return Record<kSystem_External_Clock_Source>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    // Of the computed kinds, only the level exists for the system. Input and Output have Solo and
    // Delay in this place as well.
    case CPK_Effective: {
      switch (a.GetToken(2)) {
        case CPK_Level:
          return Record<kSystem_Effective_Level>();
        default:
          return Unlisted();
      }
    }
    // The last keyword that leads to a row. System Pulse has setP 1 and the default of category 1,
    // so a caller has a number to show before the first pulse arrives.
    case CPK_Pulse:
      return Record<kSystem_Pulse>();
    default:
      return Unlisted();
  }
}

// The largest groups are this one and LookupOutput, and they are built alike. The index of the
// channel is not tested here: Input Level matches on its two keywords, and a range check on the
// channel number is left to the caller.
const ControlPointAddressInfo& LookupInput(const ControlPointAddress& a) {
  switch (a.GetToken(1)) {
    // Matches on token 1 alone, although the complete address has two indices after it. The
    // record's NumTokens of 4 is how a caller learns that the second one is needed.
    case CPK_VGroup:
      return Record<kInput_VGroup>();
    case CPK_Level:
      return Record<kInput_Level>();
    case CPK_Trim:
      return Record<kInput_Trim>();
    case CPK_Solo: {
      switch (a.GetToken(2)) {
        case CPK_Safe:
          return Record<kInput_Solo_Safe>();
        // The fallback for any token other than Safe, normally the channel index. Input Solo 3 has
        // 3 at token 2 and gives the plain Solo row; Input Solo Safe 3 gives the longer one.
        default:
          return Record<kInput_Solo>();
      }
    }
    case CPK_Mute:
      return Record<kInput_Mute>();
    case CPK_Meter:
      return Record<kInput_Meter>();
    case CPK_Clip:
      return Record<kInput_Clip>();
    case CPK_Isolate:
      return Record<kInput_Isolate>();
    // Token 2 names the parameter. Token 3, the channel, is read nowhere in this branch, so each
    // row holds for all channels.
    case CPK_Parametric: {
      switch (a.GetToken(2)) {
        case CPK_Level:
          return Record<kInput_Parametric_Level>();
        case CPK_Name:
          return Record<kInput_Parametric_Name>();
        case CPK_Bypass:
          return Record<kInput_Parametric_Bypass>();
        case CPK_BandBypass:
          return Record<kInput_Parametric_BandBypass>();
        case CPK_Type:
          return Record<kInput_Parametric_Type>();
        case CPK_Frequency: {
          // Jumps from token 2 to token 4, because token 3 is the channel and may be anything. In
          // Input Parametric Frequency 12 4 the band is 4, so the record starts at 1000.0; the 12
          // has no part in it.
          switch (a.GetToken(4)) {
            case 0:
              return Record<kInput_Parametric_Frequency_Any_Band0>();
            case 1:
              return Record<kInput_Parametric_Frequency_Any_Band1>();
            case 2:
              return Record<kInput_Parametric_Frequency_Any_Band2>();
            case 3:
              return Record<kInput_Parametric_Frequency_Any_Band3>();
            case 4:
              return Record<kInput_Parametric_Frequency_Any_Band4>();
            case 5:
              return Record<kInput_Parametric_Frequency_Any_Band5>();
            case 6:
              return Record<kInput_Parametric_Frequency_Any_Band6>();
            case 7:
              return Record<kInput_Parametric_Frequency_Any_Band7>();
            case 8:
              return Record<kInput_Parametric_Frequency_Any_Band8>();
            case 9:
              return Record<kInput_Parametric_Frequency_Any_Band9>();
            // Catches bands from 10 up and keyword tokens. The address stays listed with the same
            // category and count; only the start value falls back to 20.0.
            default:
              return Record<kInput_Parametric_Frequency>();
          }
        }
        case CPK_Q:
          return Record<kInput_Parametric_Q>();
        case CPK_Status:
          return Record<kInput_Parametric_Status>();
        default:
          return Unlisted();
      }
    }
    case CPK_Dynamics: {
      // Token 2 is either a value of the whole dynamics section, Meter, Bypass or MakeupGain, or
      // one of four processors, whose own value is token 3.
      switch (a.GetToken(2)) {
        case CPK_Meter:
          return Record<kInput_Dynamics_Meter>();
        case CPK_Bypass:
          return Record<kInput_Dynamics_Bypass>();
        case CPK_MakeupGain:
          return Record<kInput_Dynamics_MakeupGain>();
        // Has its own switch because of Range, which no other processor has. The five common kinds
        // lead to the same records as in the two switches below, so a new common kind has to be
        // added in all three places.
        case CPK_NoiseGate: {
          switch (a.GetToken(3)) {
            case CPK_Bypass:
              return Record<kInput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Bypass>();
            case CPK_Hold:
              return Record<kInput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Hold>();
            case CPK_Threshold:
              return Record<kInput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Threshold>();
            case CPK_Attack:
              return Record<kInput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Attack>();
            case CPK_Release:
              return Record<kInput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Release>();
            // The gate has a Range where the others have a Ratio. Input Dynamics Compressor Range
            // is therefore unlisted, and so is Input Dynamics NoiseGate Ratio.
            case CPK_Range:
              return Record<kInput_Dynamics_NoiseGate_Range>();
            default:
              return Unlisted();
          }
        }
        // Compressor and Limiter agree in all rows, including the Ratio, and so share one switch.
        case CPK_Compressor:
        case CPK_Limiter: {
          switch (a.GetToken(3)) {
            case CPK_Bypass:
              return Record<kInput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Bypass>();
            case CPK_Hold:
              return Record<kInput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Hold>();
            case CPK_Threshold:
              return Record<kInput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Threshold>();
            case CPK_Attack:
              return Record<kInput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Attack>();
            case CPK_Release:
              return Record<kInput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Release>();
            case CPK_Ratio:
              return Record<kInput_Dynamics_CompressorOrLimiter_Ratio>();
            default:
              return Unlisted();
          }
        }
        // Separate from the two above for one reason: its Ratio has another category, 53 and not
        // 5.
        case CPK_Expander: {
          switch (a.GetToken(3)) {
            case CPK_Bypass:
              return Record<kInput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Bypass>();
            case CPK_Hold:
              return Record<kInput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Hold>();
            case CPK_Threshold:
              return Record<kInput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Threshold>();
            case CPK_Attack:
              return Record<kInput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Attack>();
            case CPK_Release:
              return Record<kInput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Release>();
            case CPK_Ratio:
              return Record<kInput_Dynamics_Expander_Ratio>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    case CPK_Name:
      return Record<kInput_Name>();
    // Three patterns of rising length begin alike: Delay, Delay Trim and Delay Trim Bypass. The
    // switches try the longest first, and each default gives the next shorter one.
    case CPK_Delay: {
      switch (a.GetToken(2)) {
        case CPK_Trim: {
          switch (a.GetToken(3)) {
            case CPK_Bypass:
              return Record<kInput_Delay_Trim_Bypass>();
            // Input Delay Trim 3 has the channel at token 3, which is not Bypass, so it lands here
            // with 4 tokens.
            default:
              return Record<kInput_Delay_Trim>();
          }
        }
        case CPK_Bypass:
          return Record<kInput_Delay_Bypass>();
        // Reached for Input Delay 3, where token 2 is the channel. A keyword other than Trim and
        // Bypass at this place also gives the plain Delay record.
        default:
          return Record<kInput_Delay>();
      }
    }
    case CPK_Active: {
      switch (a.GetToken(2)) {
        case CPK_Channel: {
          // Channel Set after Active names the set of channels in use. Input Channel Active, with
          // the two words the other way round, is another kind: a switch for one channel, found in
          // the branch below.
          switch (a.GetToken(3)) {
            case CPK_Set:
              return Record<kInput_Active_Channel_Set>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    // Covers two things: switches of one channel, Active and Enable, and the channel test, whose
    // rows have no index.
    case CPK_Channel: {
      switch (a.GetToken(2)) {
        case CPK_Active:
          return Record<kInput_Channel_Active>();
        case CPK_Enable:
          return Record<kInput_Channel_Enable>();
        case CPK_Test: {
          switch (a.GetToken(3)) {
            case CPK_WaitTime:
              return Record<kInput_Channel_Test_WaitTime>();
            case CPK_Level:
              return Record<kInput_Channel_Test_Level>();
            // Active, Channel and Merge each need one more keyword at token 4. Token 4 is also the
            // furthest position that any function of this tree reads, so tokens 5 to 7 never
            // decide about the kind.
            case CPK_Active: {
              switch (a.GetToken(4)) {
                case CPK_Offset:
                  return Record<kInput_Channel_Test_Active_Offset>();
                case CPK_Index:
                  return Record<kInput_Channel_Test_Active_Index>();
                default:
                  return Unlisted();
              }
            }
            // The second Channel of the address: Input Channel Test Channel Set. It is a choice of
            // channels for the test with category 62, not the text of category 16 that Input
            // Active Channel Set holds.
            case CPK_Channel: {
              switch (a.GetToken(4)) {
                case CPK_Set:
                  return Record<kInput_Channel_Test_Channel_Set>();
                default:
                  return Unlisted();
              }
            }
            case CPK_Type:
              return Record<kInput_Channel_Test_Type>();
            case CPK_Status:
              return Record<kInput_Channel_Test_Status>();
            // Merge alone is not a kind; without Enable at token 4 the address is unlisted.
            case CPK_Merge: {
              switch (a.GetToken(4)) {
                case CPK_Enable:
                  return Record<kInput_Channel_Test_Merge_Enable>();
                default:
                  return Unlisted();
              }
            }
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    case CPK_Patch:
      return Record<kInput_Patch>();
    case CPK_Color:
      return Record<kInput_Color>();
    case CPK_Touched:
      return Record<kInput_Touched>();
    // Outputs have no such branch. Their converter switch is addressed through the device, as
    // Stellix Output AES ASRC Enable.
    case CPK_AES: {
      switch (a.GetToken(2)) {
        case CPK_ASRC: {
          switch (a.GetToken(3)) {
            case CPK_Enable:
              return Record<kInput_AES_ASRC_Enable>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    // Frequency and Slope depend on the band at token 4, Level and Bypass do not. Level has 5
    // tokens all the same, since its address contains the band; there is just nothing in its facts
    // that varies with it.
    case CPK_Tiltbend: {
      switch (a.GetToken(2)) {
        case CPK_Level:
          return Record<kInput_Tiltbend_Level>();
        case CPK_Bypass:
          return Record<kInput_Tiltbend_Bypass>();
        // Four bands are listed. Input Tiltbend Frequency 3 2 gives category 85: the channel 3 at
        // token 3 is skipped and the 2 at token 4 picks the row.
        case CPK_Frequency: {
          switch (a.GetToken(4)) {
            case 0:
              return Record<kInput_Tiltbend_Frequency_Any_Band0>();
            case 1:
              return Record<kInput_Tiltbend_Frequency_Any_Band1>();
            case 2:
              return Record<kInput_Tiltbend_Frequency_Any_Band2>();
            case 3:
              return Record<kInput_Tiltbend_Frequency_Any_Band3>();
            // Bands from 4 up. The record has category 83 as band 0 has, so a caller gets that
            // band's normalizers and default.
            default:
              return Record<kInput_Tiltbend_Frequency>();
          }
        }
        case CPK_Slope: {
          // Token 4 as a signed number: 0 and 1 give the first row and 2 to 0x7FFF the second. A
          // keyword also gives the first one, for example 0x8005 reads as -32763. The Frequency
          // switch above sends a keyword to its fallback row instead, so the two tests are not
          // interchangeable.
          if (IsSignedBelowTwo(a.GetToken(4))) {
            return Record<kInput_Tiltbend_Slope_Any_Band0OrBand1>();
          }
          return Record<kInput_Tiltbend_Slope>();
        }
        default:
          return Unlisted();
      }
    }
    // Level, Solo and Delay as they result from computation; the kinds without Effective hold the
    // set values. Delay here keeps category 79, the same as the plain input delay.
    case CPK_Effective: {
      switch (a.GetToken(2)) {
        case CPK_Level:
          return Record<kInput_Effective_Level>();
        case CPK_Solo:
          return Record<kInput_Effective_Solo>();
        case CPK_Delay:
          return Record<kInput_Effective_Delay>();
        default:
          return Unlisted();
      }
    }
    // EQ Bypass stands beside Parametric Bypass and Tiltbend Bypass as a kind of its own. It is
    // the only keyword listed after EQ.
    case CPK_EQ: {
      switch (a.GetToken(2)) {
        case CPK_Bypass:
          return Record<kInput_EQ_Bypass>();
        default:
          return Unlisted();
      }
    }
    case CPK_Mode:
      return Record<kInput_Mode>();
    case CPK_Pan:
      return Record<kInput_Pan>();
    // Kinds that exist for outputs only, such as Invert, AllPass or LowPass, end here when asked
    // for an input.
    default:
      return Unlisted();
  }
}

// Mirrors LookupInput for the shared kinds and adds the filters of an output. The functions are
// written out twice, not generated, so a new kind that both sides have needs a branch in each.
const ControlPointAddressInfo& LookupOutput(const ControlPointAddress& a) {
  switch (a.GetToken(1)) {
    // System follows Output here, so it is a different address from any that LookupSystem handles.
    // Output System Enable starts at true and has a master form.
    case CPK_System: {
      switch (a.GetToken(2)) {
        case CPK_Enable:
          return Record<kOutput_System_Enable>();
        default:
          return Unlisted();
      }
    }
    // The doubled keyword is checked before the plain Isolate case can matter: Output Isolate 3
    // has Isolate at token 1, while Output Output Isolate 3 has it at token 2. The records differ
    // in token count, 3 against 4, and in WinType.
    case CPK_Output: {
      switch (a.GetToken(2)) {
        case CPK_Isolate:
          return Record<kOutput_Output_Isolate>();
        default:
          return Unlisted();
      }
    }
    case CPK_VGroup:
      return Record<kOutput_VGroup>();
    case CPK_Level:
      return Record<kOutput_Level>();
    case CPK_Trim:
      return Record<kOutput_Trim>();
    // The default branch stands for the shorter pattern, as in the Input group: Output Solo 3 ends
    // there and Output Solo Safe 3 in the case above it.
    case CPK_Solo: {
      switch (a.GetToken(2)) {
        case CPK_Safe:
          return Record<kOutput_Solo_Safe>();
        default:
          return Record<kOutput_Solo>();
      }
    }
    case CPK_Mute:
      return Record<kOutput_Mute>();
    case CPK_Invert:
      return Record<kOutput_Invert>();
    case CPK_Meter:
      return Record<kOutput_Meter>();
    case CPK_Clip:
      return Record<kOutput_Clip>();
    case CPK_Isolate:
      return Record<kOutput_Isolate>();
    case CPK_Parametric: {
      switch (a.GetToken(2)) {
        case CPK_Level:
          return Record<kOutput_Parametric_Level>();
        case CPK_Name:
          return Record<kOutput_Parametric_Name>();
        case CPK_Bypass:
          return Record<kOutput_Parametric_Bypass>();
        case CPK_BandBypass:
          return Record<kOutput_Parametric_BandBypass>();
        case CPK_Type:
          return Record<kOutput_Parametric_Type>();
        // Same skip over the channel at token 3 as for inputs. The band defaults are entries of
        // their own in the table, so changing an input band does not change the output band.
        case CPK_Frequency: {
          switch (a.GetToken(4)) {
            case 0:
              return Record<kOutput_Parametric_Frequency_Any_Band0>();
            case 1:
              return Record<kOutput_Parametric_Frequency_Any_Band1>();
            case 2:
              return Record<kOutput_Parametric_Frequency_Any_Band2>();
            case 3:
              return Record<kOutput_Parametric_Frequency_Any_Band3>();
            case 4:
              return Record<kOutput_Parametric_Frequency_Any_Band4>();
            case 5:
              return Record<kOutput_Parametric_Frequency_Any_Band5>();
            case 6:
              return Record<kOutput_Parametric_Frequency_Any_Band6>();
            case 7:
              return Record<kOutput_Parametric_Frequency_Any_Band7>();
            case 8:
              return Record<kOutput_Parametric_Frequency_Any_Band8>();
            case 9:
              return Record<kOutput_Parametric_Frequency_Any_Band9>();
            default:
              return Record<kOutput_Parametric_Frequency>();
          }
        }
        case CPK_Q:
          return Record<kOutput_Parametric_Q>();
        case CPK_Status:
          return Record<kOutput_Parametric_Status>();
        default:
          return Unlisted();
      }
    }
    // The output's dynamics use rows of their own with CPK_Output as the object, although
    // categories and defaults equal those of the input.
    case CPK_Dynamics: {
      switch (a.GetToken(2)) {
        case CPK_Meter:
          return Record<kOutput_Dynamics_Meter>();
        case CPK_Bypass:
          return Record<kOutput_Dynamics_Bypass>();
        case CPK_MakeupGain:
          return Record<kOutput_Dynamics_MakeupGain>();
        case CPK_NoiseGate: {
          switch (a.GetToken(3)) {
            case CPK_Bypass:
              return Record<kOutput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Bypass>();
            case CPK_Hold:
              return Record<kOutput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Hold>();
            case CPK_Threshold:
              return Record<kOutput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Threshold>();
            case CPK_Attack:
              return Record<kOutput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Attack>();
            case CPK_Release:
              return Record<kOutput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Release>();
            case CPK_Range:
              return Record<kOutput_Dynamics_NoiseGate_Range>();
            default:
              return Unlisted();
          }
        }
        // Grouped as on the input side: the two differ in no fact. Expander follows separately for
        // its Ratio category.
        case CPK_Compressor:
        case CPK_Limiter: {
          switch (a.GetToken(3)) {
            case CPK_Bypass:
              return Record<kOutput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Bypass>();
            case CPK_Hold:
              return Record<kOutput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Hold>();
            case CPK_Threshold:
              return Record<kOutput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Threshold>();
            case CPK_Attack:
              return Record<kOutput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Attack>();
            case CPK_Release:
              return Record<kOutput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Release>();
            case CPK_Ratio:
              return Record<kOutput_Dynamics_CompressorOrLimiter_Ratio>();
            default:
              return Unlisted();
          }
        }
        case CPK_Expander: {
          switch (a.GetToken(3)) {
            case CPK_Bypass:
              return Record<kOutput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Bypass>();
            case CPK_Hold:
              return Record<kOutput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Hold>();
            case CPK_Threshold:
              return Record<kOutput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Threshold>();
            case CPK_Attack:
              return Record<kOutput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Attack>();
            case CPK_Release:
              return Record<kOutput_Dynamics_NoiseGateOrCompressorOrLimiterOrExpander_Release>();
            case CPK_Ratio:
              return Record<kOutput_Dynamics_Expander_Ratio>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    case CPK_Name:
      return Record<kOutput_Name>();
    // Longest pattern first again: Output Delay Trim Bypass 3 has 5 tokens, Output Delay Trim 3
    // has 4 and Output Delay 3 has 3.
    case CPK_Delay: {
      switch (a.GetToken(2)) {
        case CPK_Trim: {
          switch (a.GetToken(3)) {
            case CPK_Bypass:
              return Record<kOutput_Delay_Trim_Bypass>();
            default:
              return Record<kOutput_Delay_Trim>();
          }
        }
        case CPK_Bypass:
          return Record<kOutput_Delay_Bypass>();
        default:
          return Record<kOutput_Delay>();
      }
    }
    case CPK_Active: {
      switch (a.GetToken(2)) {
        case CPK_Channel: {
          switch (a.GetToken(3)) {
            case CPK_Set:
              return Record<kOutput_Active_Channel_Set>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    // Active and Test only. Output Channel Enable falls to the default branch, although Input
    // Channel Enable is listed.
    case CPK_Channel: {
      switch (a.GetToken(2)) {
        case CPK_Active:
          return Record<kOutput_Channel_Active>();
        // The test of the outputs has rows of its own with WinType 'I' where the inputs have 'H',
        // so the two tests keep separate settings.
        case CPK_Test: {
          switch (a.GetToken(3)) {
            case CPK_WaitTime:
              return Record<kOutput_Channel_Test_WaitTime>();
            case CPK_Level:
              return Record<kOutput_Channel_Test_Level>();
            case CPK_Active: {
              switch (a.GetToken(4)) {
                case CPK_Offset:
                  return Record<kOutput_Channel_Test_Active_Offset>();
                case CPK_Index:
                  return Record<kOutput_Channel_Test_Active_Index>();
                default:
                  return Unlisted();
              }
            }
            case CPK_Channel: {
              switch (a.GetToken(4)) {
                case CPK_Set:
                  return Record<kOutput_Channel_Test_Channel_Set>();
                default:
                  return Unlisted();
              }
            }
            case CPK_Type:
              return Record<kOutput_Channel_Test_Type>();
            case CPK_Status:
              return Record<kOutput_Channel_Test_Status>();
            case CPK_Merge: {
              switch (a.GetToken(4)) {
                case CPK_Enable:
                  return Record<kOutput_Channel_Test_Merge_Enable>();
                default:
                  return Unlisted();
              }
            }
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    case CPK_Patch:
      return Record<kOutput_Patch>();
    case CPK_Color:
      return Record<kOutput_Color>();
    case CPK_Touched:
      return Record<kOutput_Touched>();
    // Bands at token 4 again choose the category for Frequency and Slope. The four frequency
    // categories, 83 to 86, are the ones the inputs use.
    case CPK_Tiltbend: {
      switch (a.GetToken(2)) {
        case CPK_Level:
          return Record<kOutput_Tiltbend_Level>();
        case CPK_Bypass:
          return Record<kOutput_Tiltbend_Bypass>();
        case CPK_Frequency: {
          switch (a.GetToken(4)) {
            case 0:
              return Record<kOutput_Tiltbend_Frequency_Any_Band0>();
            case 1:
              return Record<kOutput_Tiltbend_Frequency_Any_Band1>();
            case 2:
              return Record<kOutput_Tiltbend_Frequency_Any_Band2>();
            case 3:
              return Record<kOutput_Tiltbend_Frequency_Any_Band3>();
            default:
              return Record<kOutput_Tiltbend_Frequency>();
          }
        }
        case CPK_Slope: {
          // The signed test as for the inputs: Output Tiltbend Slope 3 1 gives category 81 and
          // Output Tiltbend Slope 3 2 gives 82.
          if (IsSignedBelowTwo(a.GetToken(4))) {
            return Record<kOutput_Tiltbend_Slope_Any_Band0OrBand1>();
          }
          return Record<kOutput_Tiltbend_Slope>();
        }
        default:
          return Unlisted();
      }
    }
    case CPK_Effective: {
      switch (a.GetToken(2)) {
        case CPK_Level:
          return Record<kOutput_Effective_Level>();
        case CPK_Solo:
          return Record<kOutput_Effective_Solo>();
        case CPK_Delay:
          return Record<kOutput_Effective_Delay>();
        default:
          return Unlisted();
      }
    }
    // Outputs only. Three bands have rows here, against ten for the parametric filters and four
    // for the tilt-bend.
    case CPK_AllPass: {
      switch (a.GetToken(2)) {
        case CPK_Bypass:
          return Record<kOutput_AllPass_Bypass>();
        case CPK_BandBypass:
          return Record<kOutput_AllPass_BandBypass>();
        case CPK_Frequency: {
          switch (a.GetToken(4)) {
            case 0:
              return Record<kOutput_AllPass_Frequency_Any_Band0>();
            case 1:
              return Record<kOutput_AllPass_Frequency_Any_Band1>();
            case 2:
              return Record<kOutput_AllPass_Frequency_Any_Band2>();
            // A band from 3 up starts at 128.0. The row equals that of band 2 in facts but is a
            // separate record, so the two can be changed independently.
            default:
              return Record<kOutput_AllPass_Frequency>();
          }
        }
        case CPK_Q:
          return Record<kOutput_AllPass_Q>();
        default:
          return Unlisted();
      }
    }
    case CPK_EQ: {
      switch (a.GetToken(2)) {
        case CPK_Bypass:
          return Record<kOutput_EQ_Bypass>();
        default:
          return Unlisted();
      }
    }
    // The part that is set per output: bypass, gain and distance. Temperature, altitude and
    // humidity belong to the device and are found in LookupStellix.
    case CPK_Atmospheric: {
      switch (a.GetToken(2)) {
        case CPK_Bypass:
          return Record<kOutput_Atmospheric_Bypass>();
        case CPK_Gain:
          return Record<kOutput_Atmospheric_Gain>();
        case CPK_Distance:
          return Record<kOutput_Atmospheric_Distance>();
        default:
          return Unlisted();
      }
    }
    case CPK_LowPass: {
      switch (a.GetToken(2)) {
        case CPK_Bypass:
          return Record<kOutput_LowPass_Bypass>();
        case CPK_Type:
          return Record<kOutput_LowPass_Type>();
        // Ends at token 2 without looking at a band: these filters have one frequency per output
        // and 4 tokens in all.
        case CPK_Frequency:
          return Record<kOutput_LowPass_Frequency>();
        default:
          return Unlisted();
      }
    }
    // Same three kinds as LowPass, with rows of their own for other categories and another start
    // frequency.
    case CPK_HighPass: {
      switch (a.GetToken(2)) {
        case CPK_Bypass:
          return Record<kOutput_HighPass_Bypass>();
        case CPK_Type:
          return Record<kOutput_HighPass_Type>();
        case CPK_Frequency:
          return Record<kOutput_HighPass_Frequency>();
        default:
          return Unlisted();
      }
    }
    // Type is the only kind below this keyword, so the address is unlisted without it.
    case CPK_DelayIntegration: {
      switch (a.GetToken(2)) {
        case CPK_Type:
          return Record<kOutput_DelayIntegration_Type>();
        default:
          return Unlisted();
      }
    }
    default:
      return Unlisted();
  }
}

// A group without processing: no Parametric, Dynamics or Delay branches exist here, and no Meter.
// The kinds that do exist use the same categories as for inputs.
const ControlPointAddressInfo& LookupVGroup(const ControlPointAddress& a) {
  switch (a.GetToken(1)) {
    case CPK_Level:
      return Record<kVGroup_Level>();
    case CPK_Trim:
      return Record<kVGroup_Trim>();
    // Same fallback as in the Input and Output groups: whatever is not Safe at token 2 gives the
    // plain Solo.
    case CPK_Solo: {
      switch (a.GetToken(2)) {
        case CPK_Safe:
          return Record<kVGroup_Solo_Safe>();
        default:
          return Record<kVGroup_Solo>();
      }
    }
    case CPK_Mute:
      return Record<kVGroup_Mute>();
    case CPK_Isolate:
      return Record<kVGroup_Isolate>();
    case CPK_Name:
      return Record<kVGroup_Name>();
    // Active is followed by Channel Set only. The result is text, category 16, with setP 1, so it
    // is a value that the system reports.
    case CPK_Active: {
      switch (a.GetToken(2)) {
        case CPK_Channel: {
          switch (a.GetToken(3)) {
            case CPK_Set:
              return Record<kVGroup_Active_Channel_Set>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    case CPK_Color:
      return Record<kVGroup_Color>();
    case CPK_Touched:
      return Record<kVGroup_Touched>();
    // Level and Solo, but no Delay, since a VGroup has no delay kind.
    case CPK_Effective: {
      switch (a.GetToken(2)) {
        case CPK_Level:
          return Record<kVGroup_Effective_Level>();
        case CPK_Solo:
          return Record<kVGroup_Effective_Solo>();
        default:
          return Unlisted();
      }
    }
    default:
      return Unlisted();
  }
}

// The three rows are read-only facts in the sense of setP 1 and have 3 tokens: two keywords and
// the index. The zone grams assigned to a matrix row are other addresses, handled in
// LookupMatrixRow.
const ControlPointAddressInfo& LookupZoneGram(const ControlPointAddress& a) {
  switch (a.GetToken(1)) {
    case CPK_Name:
      return Record<kZoneGram_Name>();
    case CPK_Status:
      return Record<kZoneGram_Status>();
    case CPK_Comment:
      return Record<kZoneGram_Comment>();
    default:
      return Unlisted();
  }
}

// Token 1 separates what the player does now, Active, from what comes after it, Next, and from its
// settings. Several of the words, such as CueEntry or Subcue, appear under more than one of them
// and lead to different rows each time.
const ControlPointAddressInfo& LookupCueListPlayer(const ControlPointAddress& a) {
  switch (a.GetToken(1)) {
    case CPK_TimeCode: {
      switch (a.GetToken(2)) {
        case CPK_Enable:
          return Record<kCueListPlayer_TimeCode_Enable>();
        default:
          return Unlisted();
      }
    }
    // Here FreeReels is a sub-object of the player. Addresses that begin with FreeReels go to
    // LookupFreeReels and do not pass this point.
    case CPK_FreeReels: {
      switch (a.GetToken(2)) {
        case CPK_Next: {
          switch (a.GetToken(3)) {
            case CPK_Media:
              return Record<kCueListPlayer_FreeReels_Next_Media>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    // Subcue Type and Address are two ways to say what is isolated. Both are text, category 16;
    // Subcue Type needs one keyword more. There is no plain Isolate for a player.
    case CPK_Isolate: {
      switch (a.GetToken(2)) {
        case CPK_Subcue: {
          switch (a.GetToken(3)) {
            case CPK_Type:
              return Record<kCueListPlayer_Isolate_Subcue_Type>();
            default:
              return Unlisted();
          }
        }
        case CPK_Address:
          return Record<kCueListPlayer_Isolate_Address>();
        default:
          return Unlisted();
      }
    }
    // TimeBase and Duration are complete at token 2. CueList, CueEntry and Cue need token 3 to say
    // which of their properties is meant.
    case CPK_Active: {
      switch (a.GetToken(2)) {
        case CPK_TimeBase:
          return Record<kCueListPlayer_Active_TimeBase>();
        case CPK_Duration:
          return Record<kCueListPlayer_Active_Duration>();
        case CPK_CueList: {
          switch (a.GetToken(3)) {
            case CPK_ID: {
              // Token 4 is the player index. Player 0 starts with cue list 0, by the literal of
              // its row; the other players start with the default of category 10.
              switch (a.GetToken(4)) {
                case 0:
                  return Record<kCueListPlayer_Active_CueList_ID_Index0>();
                default:
                  return Record<kCueListPlayer_Active_CueList_ID>();
              }
            }
            default:
              return Unlisted();
          }
        }
        // ID and Index of the entry. A name is not a property of the entry but of the cue it
        // plays, so Name is found in the Cue branch below.
        case CPK_CueEntry: {
          switch (a.GetToken(3)) {
            case CPK_ID:
              return Record<kCueListPlayer_Active_CueEntry_ID>();
            case CPK_Index:
              return Record<kCueListPlayer_Active_CueEntry_Index>();
            default:
              return Unlisted();
          }
        }
        case CPK_Cue: {
          switch (a.GetToken(3)) {
            case CPK_Name:
              return Record<kCueListPlayer_Active_Cue_Name>();
            case CPK_ID:
              return Record<kCueListPlayer_Active_Cue_ID>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    // Offers the same entry and cue properties as Active, but no cue list and no times.
    case CPK_Next: {
      switch (a.GetToken(2)) {
        case CPK_CueEntry: {
          switch (a.GetToken(3)) {
            case CPK_ID:
              return Record<kCueListPlayer_Next_CueEntry_ID>();
            case CPK_Index:
              return Record<kCueListPlayer_Next_CueEntry_Index>();
            default:
              return Unlisted();
          }
        }
        case CPK_Cue: {
          switch (a.GetToken(3)) {
            case CPK_Name:
              return Record<kCueListPlayer_Next_Cue_Name>();
            case CPK_ID:
              return Record<kCueListPlayer_Next_Cue_ID>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    // Matches Isolate in its two keyword forms and adds a numbered one, so the default branch has
    // to look at the token again.
    case CPK_Enable: {
      switch (a.GetToken(2)) {
        case CPK_Subcue: {
          switch (a.GetToken(3)) {
            case CPK_Type:
              return Record<kCueListPlayer_Enable_Subcue_Type>();
            default:
              return Unlisted();
          }
        }
        case CPK_Address:
          return Record<kCueListPlayer_Enable_Address>();
        default: {
          // Without this test any unknown keyword after Enable would count as a player index.
          // CueListPlayer Enable 2 passes and gives 3 tokens; CueListPlayer Enable Name does not
          // and is unlisted.
          if (IsIndexToken(a.GetToken(2))) {
            return Record<kCueListPlayer_Enable_N>();
          }
          return Unlisted();
        }
      }
    }
    // A one-way path to the status of an entry. Its category is 10, not the 75 that the Active and
    // Next entry IDs have.
    case CPK_Status: {
      switch (a.GetToken(2)) {
        case CPK_CueEntry: {
          switch (a.GetToken(3)) {
            case CPK_ID:
              return Record<kCueListPlayer_Status_CueEntry_ID>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    // The times that a button shows. The facts equal those of Active TimeBase and Active Duration,
    // but the separate rows keep the button's text apart from the player's clock.
    case CPK_Button: {
      switch (a.GetToken(2)) {
        case CPK_TimeBase:
          return Record<kCueListPlayer_Button_TimeBase>();
        case CPK_Duration:
          return Record<kCueListPlayer_Button_Duration>();
        default:
          return Unlisted();
      }
    }
    default:
      return Unlisted();
  }
}

// Mixes settings, decks and what the decks contain. Kinds with setP 2 describe channels, tracks
// and dropouts; most of the Deck branch has setP 0 and holds what a user controls.
const ControlPointAddressInfo& LookupFreeReels(const ControlPointAddress& a) {
  switch (a.GetToken(1)) {
    case CPK_TimeCode: {
      switch (a.GetToken(2)) {
        case CPK_Settings:
          return Record<kFreeReels_TimeCode_Settings>();
        case CPK_Enable:
          return Record<kFreeReels_TimeCode_Enable>();
        default:
          return Unlisted();
      }
    }
    case CPK_Meter:
      return Record<kFreeReels_Meter>();
    case CPK_Name:
      return Record<kFreeReels_Name>();
    // Token 2 names the property; the two indices that follow, at positions 3 and 4, are not read
    // here.
    case CPK_Deck: {
      switch (a.GetToken(2)) {
        case CPK_Isolate:
          return Record<kFreeReels_Deck_Isolate>();
        case CPK_TimeBase:
          return Record<kFreeReels_Deck_TimeBase>();
        case CPK_Position:
          return Record<kFreeReels_Deck_Position>();
        case CPK_PositionPercent:
          return Record<kFreeReels_Deck_PositionPercent>();
        case CPK_Duration:
          return Record<kFreeReels_Deck_Duration>();
        case CPK_Hold:
          return Record<kFreeReels_Deck_Hold>();
        case CPK_Media:
          return Record<kFreeReels_Deck_Media>();
        // The only property that goes one keyword deeper. FreeReels Deck Track is not the same as
        // FreeReels Track in the branch further down, whose rows describe the track itself.
        case CPK_Track: {
          switch (a.GetToken(3)) {
            case CPK_Level:
              return Record<kFreeReels_Deck_Track_Level>();
            default:
              return Unlisted();
          }
        }
        case CPK_Status:
          return Record<kFreeReels_Deck_Status>();
        default:
          return Unlisted();
      }
    }
    // Each of the three channel values has two indices and is only reported, with setP 2.
    case CPK_Channel: {
      switch (a.GetToken(2)) {
        case CPK_Deck:
          return Record<kFreeReels_Channel_Deck>();
        case CPK_Count:
          return Record<kFreeReels_Channel_Count>();
        case CPK_Status:
          return Record<kFreeReels_Channel_Status>();
        default:
          return Unlisted();
      }
    }
    case CPK_Media: {
      switch (a.GetToken(2)) {
        case CPK_Path:
          return Record<kFreeReels_Media_Path>();
        default:
          return Unlisted();
      }
    }
    // Name, Loop, Count and Duration end at token 2. Path must be followed by Name, which makes
    // its address one token longer, 6 in place of 5.
    case CPK_Track: {
      switch (a.GetToken(2)) {
        case CPK_Name:
          return Record<kFreeReels_Track_Name>();
        case CPK_Loop:
          return Record<kFreeReels_Track_Loop>();
        case CPK_Count:
          return Record<kFreeReels_Track_Count>();
        case CPK_Duration:
          return Record<kFreeReels_Track_Duration>();
        case CPK_Path: {
          switch (a.GetToken(3)) {
            case CPK_Name:
              return Record<kFreeReels_Track_Path_Name>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    case CPK_Recording: {
      switch (a.GetToken(2)) {
        case CPK_Path:
          return Record<kFreeReels_Recording_Path>();
        default:
          return Unlisted();
      }
    }
    // Describes a dropout of the playback: when, with category 30, and whether, with category 3.
    case CPK_Dropout: {
      switch (a.GetToken(2)) {
        case CPK_TimeBase:
          return Record<kFreeReels_Dropout_TimeBase>();
        case CPK_Status:
          return Record<kFreeReels_Dropout_Status>();
        default:
          return Unlisted();
      }
    }
    default:
      return Unlisted();
  }
}

// A flat group: token 1 decides everything, and both indices are left unread.
const ControlPointAddressInfo& LookupPageGroup(const ControlPointAddress& a) {
  switch (a.GetToken(1)) {
    case CPK_Minimum:
      return Record<kPageGroup_Minimum>();
    case CPK_Maximum:
      return Record<kPageGroup_Maximum>();
    case CPK_Position:
      return Record<kPageGroup_Position>();
    case CPK_Size:
      return Record<kPageGroup_Size>();
    default:
      return Unlisted();
  }
}

// Facts of a stored trajectory, by its own number. A trajectory that a matrix row plays is
// addressed as MatrixRow Trajectory and has many more kinds.
const ControlPointAddressInfo& LookupTrajectory(const ControlPointAddress& a) {
  switch (a.GetToken(1)) {
    case CPK_Name:
      return Record<kTrajectory_Name>();
    case CPK_Comment:
      return Record<kTrajectory_Comment>();
    default:
      return Unlisted();
  }
}

// Module is the one branch with a second level. Script Module 2 without Filter is unlisted.
const ControlPointAddressInfo& LookupScript(const ControlPointAddress& a) {
  switch (a.GetToken(1)) {
    case CPK_Info:
      return Record<kScript_Info>();
    case CPK_Command:
      return Record<kScript_Command>();
    case CPK_Status:
      return Record<kScript_Status>();
    case CPK_Module: {
      switch (a.GetToken(2)) {
        case CPK_Filter:
          return Record<kScript_Module_Filter>();
        default:
          return Unlisted();
      }
    }
    case CPK_Location:
      return Record<kScript_Location>();
    default:
      return Unlisted();
  }
}

// One function per object would be possible for the three timing keywords, but TimeBase has rows
// with other flags and objects than WaitTime and FadeTime, so it keeps its own tree.
const ControlPointAddressInfo& LookupTimeBase(const ControlPointAddress& a) {
  switch (a.GetToken(1)) {
    case CPK_System: {
      switch (a.GetToken(2)) {
        case CPK_Level:
          return Record<kTimeBase_System_Level>();
        default:
          return Unlisted();
      }
    }
    case CPK_Input: {
      switch (a.GetToken(2)) {
        case CPK_Level:
          return Record<kTimeBase_Input_Level>();
        case CPK_Pan:
          return Record<kTimeBase_Input_Pan>();
        default:
          return Unlisted();
      }
    }
    case CPK_Output: {
      switch (a.GetToken(2)) {
        case CPK_Level:
          return Record<kTimeBase_Output_Level>();
        default:
          return Unlisted();
      }
    }
    case CPK_VGroup: {
      switch (a.GetToken(2)) {
        case CPK_Level:
          return Record<kTimeBase_VGroup_Level>();
        default:
          return Unlisted();
      }
    }
    // Needs Output or Trajectory at token 2; unlike the WaitTime tree, there is no Position
    // directly below MatrixRow.
    case CPK_MatrixRow: {
      switch (a.GetToken(2)) {
        case CPK_Output: {
          switch (a.GetToken(3)) {
            case CPK_Level:
              return Record<kTimeBase_MatrixRow_Output_Level>();
            default:
              return Unlisted();
          }
        }
        case CPK_Trajectory: {
          // Crossfade and Spread lead to separate rows here although their facts are equal. In the
          // WaitTime tree one row serves both.
          switch (a.GetToken(3)) {
            case CPK_Level:
              return Record<kTimeBase_MatrixRow_Trajectory_Level>();
            case CPK_Crossfade:
              return Record<kTimeBase_MatrixRow_Trajectory_Crossfade>();
            case CPK_Spread:
              return Record<kTimeBase_MatrixRow_Trajectory_Spread>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    default:
      return Unlisted();
  }
}

// Token 1 is the kind of port, token 2 the direction and token 3 the property, so nearly all paths
// have the same depth. Indices follow after that and are not tested.
const ControlPointAddressInfo& LookupGPIO(const ControlPointAddress& a) {
  switch (a.GetToken(1)) {
    case CPK_TimeCode: {
      switch (a.GetToken(2)) {
        case CPK_Input: {
          switch (a.GetToken(3)) {
            case CPK_Enable:
              return Record<kGPIO_TimeCode_Input_Enable>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    // Analog ports are inputs only: GPIO Analog Output has no row.
    case CPK_Analog: {
      switch (a.GetToken(2)) {
        case CPK_Input: {
          switch (a.GetToken(3)) {
            case CPK_Voltage:
              return Record<kGPIO_Analog_Input_Voltage>();
            case CPK_Hysteresis:
              return Record<kGPIO_Analog_Input_Hysteresis>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    // Has the same two Enable rows as the serial ports below, but a separate branch because it has
    // no Settings.
    case CPK_MIDI: {
      switch (a.GetToken(2)) {
        case CPK_Input: {
          switch (a.GetToken(3)) {
            case CPK_Enable:
              return Record<kGPIO_MIDIOrRS232OrRS422_Input_Enable>();
            default:
              return Unlisted();
          }
        }
        case CPK_Output: {
          switch (a.GetToken(3)) {
            case CPK_Enable:
              return Record<kGPIO_MIDIOrRS232OrRS422_Output_Enable>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    // An input can be read and enabled, an output can be switched. GPIO Digital Output Enable is
    // unlisted.
    case CPK_Digital: {
      switch (a.GetToken(2)) {
        case CPK_Input: {
          switch (a.GetToken(3)) {
            case CPK_Active:
              // A reading: flag bit 1 and setP 1. The Active kind of an output, in the branch
              // below, has neither, because there the value is set and not measured.
              return Record<kGPIO_Digital_Input_Active>();
            case CPK_Enable:
              return Record<kGPIO_Digital_Input_Enable>();
            default:
              return Unlisted();
          }
        }
        case CPK_Output: {
          switch (a.GetToken(3)) {
            case CPK_Active:
              return Record<kGPIO_Digital_Output_Active>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    // The two serial kinds differ in no fact, so the address alone tells which of them is meant.
    case CPK_RS232:
    case CPK_RS422: {
      switch (a.GetToken(2)) {
        case CPK_Input: {
          switch (a.GetToken(3)) {
            case CPK_Enable:
              return Record<kGPIO_MIDIOrRS232OrRS422_Input_Enable>();
            default:
              return Unlisted();
          }
        }
        case CPK_Output: {
          switch (a.GetToken(3)) {
            case CPK_Enable:
              return Record<kGPIO_MIDIOrRS232OrRS422_Output_Enable>();
            default:
              return Unlisted();
          }
        }
        case CPK_Settings: {
          switch (a.GetToken(3)) {
            case CPK_Enable:
              return Unlisted();  // the settings of a serial port have no Enable kind
            default:
              // The usual case: GPIO RS232 Settings 0 has the port index at token 3 and gives the
              // Settings row with 4 tokens. Any token other than Enable is accepted here.
              return Record<kGPIO_RS232OrRS422_Settings>();
          }
        }
        default:
          return Unlisted();
      }
    }
    default:
      return Unlisted();
  }
}

// Addresses a cue list by its number. Name and Comment are text that the database holds, with 3
// tokens each.
const ControlPointAddressInfo& LookupCueList(const ControlPointAddress& a) {
  switch (a.GetToken(1)) {
    case CPK_Name:
      return Record<kCueList_Name>();
    case CPK_Comment:
      return Record<kCueList_Comment>();
    default:
      return Unlisted();
  }
}

// Built like LookupCueList; the record differs in its WinType, '9' and not ':', so a caller can
// tell the two objects apart by the record alone.
const ControlPointAddressInfo& LookupCue(const ControlPointAddress& a) {
  switch (a.GetToken(1)) {
    case CPK_Name:
      return Record<kCue_Name>();
    case CPK_Comment:
      return Record<kCue_Comment>();
    default:
      return Unlisted();
  }
}

// As for Cue, with WinType '8'.
const ControlPointAddressInfo& LookupSubcue(const ControlPointAddress& a) {
  switch (a.GetToken(1)) {
    case CPK_Name:
      return Record<kSubcue_Name>();
    case CPK_Comment:
      return Record<kSubcue_Comment>();
    default:
      return Unlisted();
  }
}

// One kind only. Recording Meter has the same facts as FreeReels Meter: the same WinType, category
// 12 and flag bit 1.
const ControlPointAddressInfo& LookupRecording(const ControlPointAddress& a) {
  switch (a.GetToken(1)) {
    case CPK_Meter:
      return Record<kRecording_Meter>();
    default:
      return Unlisted();
  }
}

// Has some of the channel kinds, with 3 tokens each, but none of them has flag bit 6. Master
// Scratch Isolate is therefore unlisted, unlike Master Input Isolate.
const ControlPointAddressInfo& LookupScratch(const ControlPointAddress& a) {
  switch (a.GetToken(1)) {
    case CPK_Level:
      return Record<kScratch_Level>();
    case CPK_Isolate:
      return Record<kScratch_Isolate>();
    case CPK_Name:
      return Record<kScratch_Name>();
    case CPK_Enable:
      return Record<kScratch_Enable>();
    case CPK_Type:
      return Record<kScratch_Type>();
    case CPK_Touched:
      return Record<kScratch_Touched>();
    default:
      return Unlisted();
  }
}

// Each path is four keywords long and has no index. Command and Reply differ in nothing but the
// address: their rows hold equal facts.
const ControlPointAddressInfo& LookupOSC(const ControlPointAddress& a) {
  switch (a.GetToken(1)) {
    case CPK_TimeCode: {
      switch (a.GetToken(2)) {
        case CPK_Input: {
          switch (a.GetToken(3)) {
            case CPK_Enable:
              return Record<kOSC_TimeCode_Input_Enable>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    case CPK_Command: {
      switch (a.GetToken(2)) {
        case CPK_Log: {
          switch (a.GetToken(3)) {
            case CPK_Filter:
              return Record<kOSC_Command_Log_Filter>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    case CPK_Reply: {
      switch (a.GetToken(2)) {
        case CPK_Log: {
          switch (a.GetToken(3)) {
            case CPK_Filter:
              return Record<kOSC_Reply_Log_Filter>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    case CPK_UDP: {
      switch (a.GetToken(2)) {
        case CPK_Output: {
          switch (a.GetToken(3)) {
            case CPK_Rate:
              return Record<kOSC_UDP_Output_Rate>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    default:
      return Unlisted();
  }
}

// Two listed kinds must win over the general prefix rule, so this function tries Command Log
// Filter and Reply Log Filter first. At every point where such a path breaks off, the address can
// still be a prefixed one, which is why each default calls LookupPrefixed and not Unlisted.
const ControlPointAddressInfo& LookupASCII(const ControlPointAddress& a) {
  switch (a.GetToken(1)) {
    case CPK_Command: {
      switch (a.GetToken(2)) {
        case CPK_Log: {
          switch (a.GetToken(3)) {
            case CPK_Filter:
              return Record<kASCII_Command_Log_Filter>();
            default:
              // Takes the whole address again, not the rest behind Log. For ASCII Command Log
              // Level the inner address is Command Log Level; no tree exists for Command as first
              // keyword, so the result is unlisted.
              return LookupPrefixed<kASCII_Address>(a);
          }
        }
        default:
          return LookupPrefixed<kASCII_Address>(a);
      }
    }
    case CPK_Reply: {
      switch (a.GetToken(2)) {
        case CPK_Log: {
          switch (a.GetToken(3)) {
            case CPK_Filter:
              return Record<kASCII_Reply_Log_Filter>();
            default:
              return LookupPrefixed<kASCII_Address>(a);
          }
        }
        default:
          return LookupPrefixed<kASCII_Address>(a);
      }
    }
    // The normal way. ASCII Input Level 3 looks up Input Level 3, finds 3 tokens and gives the
    // ASCII record with 4, category 16 and synP 26.
    default:
      return LookupPrefixed<kASCII_Address>(a);
  }
}

// Transmit and Receive do not mirror each other. Sending has a rate and a clock source as
// settings; receiving has a measured rate and the converter switch.
const ControlPointAddressInfo& LookupAES(const ControlPointAddress& a) {
  switch (a.GetToken(1)) {
    case CPK_Transmit: {
      switch (a.GetToken(2)) {
        case CPK_Rate:
          return Record<kAES_Transmit_Rate>();
        case CPK_Clock: {
          switch (a.GetToken(3)) {
            case CPK_Source:
              return Record<kAES_Transmit_Clock_Source>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    case CPK_Receive: {
      switch (a.GetToken(2)) {
        case CPK_Rate: {
          // Token 3 is either the keyword Converter or the index of the port. The keyword is tried
          // first, and what is left has to prove that it is a number.
          switch (a.GetToken(3)) {
            case CPK_Converter: {
              switch (a.GetToken(4)) {
                case CPK_Enable:
                  return Record<kAES_Receive_Rate_Converter_Enable>();
                default:
                  return Unlisted();
              }
            }
            default: {
              // AES Receive Rate 1 passes and gives a reading with flag bit 1. An unknown keyword
              // after Rate does not pass, so a mistyped address is not taken for a port.
              if (IsIndexToken(a.GetToken(3))) {
                return Record<kAES_Receive_Rate_N>();
              }
              return Unlisted();
            }
          }
        }
        default:
          return Unlisted();
      }
    }
    default:
      return Unlisted();
  }
}

// The buttons of a grid. Row, Column and Button must come in this order before the property at
// token 3; the two indices come last.
const ControlPointAddressInfo& LookupRow(const ControlPointAddress& a) {
  switch (a.GetToken(1)) {
    case CPK_Column: {
      switch (a.GetToken(2)) {
        case CPK_Button: {
          switch (a.GetToken(3)) {
            case CPK_TimeBase:
              return Record<kRow_Column_Button_TimeBase>();
            case CPK_Duration:
              return Record<kRow_Column_Button_Duration>();
            case CPK_Settings:
              return Record<kRow_Column_Button_Settings>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    default:
      return Unlisted();
  }
}

// The deepest and widest tree: crosspoints under Output, the assigned zone grams, the trajectory
// that the row plays, and the position in two coordinate forms. In the rows with several indices,
// the first of them is the matrix row.
const ControlPointAddressInfo& LookupMatrixRow(const ControlPointAddress& a) {
  switch (a.GetToken(1)) {
    case CPK_Output: {
      switch (a.GetToken(2)) {
        case CPK_VGroup:
          return Record<kMatrixRow_Output_VGroup>();
        case CPK_Level:
          return Record<kMatrixRow_Output_Level>();
        case CPK_Isolate:
          return Record<kMatrixRow_Output_Isolate>();
        // Three forms: Trim, Bypass and the plain delay, which has no keyword of its own and is
        // known by an index at token 3.
        case CPK_Delay: {
          switch (a.GetToken(3)) {
            case CPK_Trim:
              return Record<kMatrixRow_Output_Delay_Trim>();
            case CPK_Bypass:
              return Record<kMatrixRow_Output_Delay_Bypass>();
            default: {
              // MatrixRow Output Delay 2 5 has the index 2 here and gives the record with 5
              // tokens. Input Delay has no such test and accepts any token; here an unknown
              // keyword makes the address unlisted.
              if (IsIndexToken(a.GetToken(3))) {
                return Record<kMatrixRow_Output_Delay_N>();
              }
              return Unlisted();
            }
          }
        }
        // Trim, not Level, is the computed value of a crosspoint. It shares synP 22 with the
        // Effective Level rows.
        case CPK_Effective: {
          switch (a.GetToken(3)) {
            case CPK_Trim:
              return Record<kMatrixRow_Output_Effective_Trim>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    // Two zone grams, A and B, can be assigned to a row. The letter is part of the pattern at
    // token 3 and must be there: MatrixRow ZoneGram Name 4 is unlisted.
    case CPK_ZoneGram: {
      switch (a.GetToken(2)) {
        case CPK_Name: {
          switch (a.GetToken(3)) {
            case CPK_A:
              return Record<kMatrixRow_ZoneGram_Name_A>();
            case CPK_B:
              return Record<kMatrixRow_ZoneGram_Name_B>();
            default:
              return Unlisted();
          }
        }
        // The starting IDs, 0 for A and -1 for B, are the reason that the letters cannot share a
        // row here.
        case CPK_ID: {
          switch (a.GetToken(3)) {
            case CPK_A:
              return Record<kMatrixRow_ZoneGram_ID_A>();
            case CPK_B:
              return Record<kMatrixRow_ZoneGram_ID_B>();
            default:
              return Unlisted();
          }
        }
        case CPK_Comment: {
          switch (a.GetToken(3)) {
            case CPK_A:
              return Record<kMatrixRow_ZoneGram_Comment_A>();
            case CPK_B:
              return Record<kMatrixRow_ZoneGram_Comment_B>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    case CPK_Meter:
      return Record<kMatrixRow_Meter>();
    // Values that have one number per axis need X, Y or Z at token 3. Most others end at token 2,
    // and Active opens a further level with the values as they are at the moment.
    case CPK_Trajectory: {
      switch (a.GetToken(2)) {
        case CPK_Minimum: {
          switch (a.GetToken(3)) {
            // The three axes share one record. Which axis is meant has to be read from the
            // address, since the facts do not tell.
            case CPK_X:
            case CPK_Y:
            case CPK_Z:
              return Record<kMatrixRow_Trajectory_Minimum_XOrYOrZ>();
            default:
              return Unlisted();
          }
        }
        case CPK_Maximum: {
          switch (a.GetToken(3)) {
            case CPK_X:
            case CPK_Y:
            case CPK_Z:
              return Record<kMatrixRow_Trajectory_Maximum_XOrYOrZ>();
            default:
              return Unlisted();
          }
        }
        case CPK_TimeCode: {
          switch (a.GetToken(3)) {
            case CPK_Enable:
              return Record<kMatrixRow_Trajectory_TimeCode_Enable>();
            default:
              return Unlisted();
          }
        }
        case CPK_Level:
          return Record<kMatrixRow_Trajectory_Level>();
        case CPK_Crossfade:
          return Record<kMatrixRow_Trajectory_Crossfade>();
        case CPK_Isolate:
          return Record<kMatrixRow_Trajectory_Isolate>();
        // Both are text with the same facts. For the zone grams above, the same two keywords have
        // separate rows.
        case CPK_Name:
        case CPK_Comment:
          return Record<kMatrixRow_Trajectory_NameOrComment>();
        case CPK_TimeBase:
          return Record<kMatrixRow_Trajectory_TimeBase>();
        // The value that can be set, with flag bits 4, 5 and 18; Active Position further down is
        // reported only and has no flags. Both have synP 9.
        case CPK_Position:
          return Record<kMatrixRow_Trajectory_Position>();
        case CPK_PositionPercent:
          return Record<kMatrixRow_Trajectory_PositionPercent>();
        case CPK_Repetitions:
          return Record<kMatrixRow_Trajectory_Repetitions>();
        // Like Minimum and Maximum, unlisted without an axis. Offset and Scale differ in category,
        // 48 against 49.
        case CPK_Offset: {
          switch (a.GetToken(3)) {
            case CPK_X:
            case CPK_Y:
            case CPK_Z:
              return Record<kMatrixRow_Trajectory_Offset_XOrYOrZ>();
            default:
              return Unlisted();
          }
        }
        case CPK_Scale: {
          switch (a.GetToken(3)) {
            case CPK_X:
            case CPK_Y:
            case CPK_Z:
              return Record<kMatrixRow_Trajectory_Scale_XOrYOrZ>();
            default:
              return Unlisted();
          }
        }
        case CPK_Spread:
          return Record<kMatrixRow_Trajectory_Spread>();
        case CPK_Rotation:
          return Record<kMatrixRow_Trajectory_Rotation>();
        case CPK_Rate:
          return Record<kMatrixRow_Trajectory_Rate>();
        // The current values. WaitTime and FadeTime need Duration behind them; the rest are
        // complete at token 3.
        case CPK_Active: {
          switch (a.GetToken(3)) {
            case CPK_WaitTime:
            // One record for both times, 6 tokens: five keywords and the index of the row.
            // Duration is category 30 here, a time, not the 17 that the timing settings have.
            case CPK_FadeTime: {
              switch (a.GetToken(4)) {
                case CPK_Duration:
                  return Record<kMatrixRow_Trajectory_Active_WaitTimeOrFadeTime_Duration>();
                default:
                  return Unlisted();
              }
            }
            case CPK_Level:
              return Record<kMatrixRow_Trajectory_Active_Level>();
            case CPK_Crossfade:
              return Record<kMatrixRow_Trajectory_Active_Crossfade>();
            case CPK_Position:
              return Record<kMatrixRow_Trajectory_Active_Position>();
            case CPK_PositionPercent:
              return Record<kMatrixRow_Trajectory_Active_PositionPercent>();
            case CPK_Spread:
              return Record<kMatrixRow_Trajectory_Active_Spread>();
            default:
              return Unlisted();
          }
        }
        case CPK_ID:
          return Record<kMatrixRow_Trajectory_ID>();
        case CPK_Hold:
          return Record<kMatrixRow_Trajectory_Hold>();
        case CPK_Status:
          return Record<kMatrixRow_Trajectory_Status>();
        // Starts at true through its literal, although it is a reported value with setP 1: until
        // the first report a trajectory counts as moving.
        case CPK_Moving:
          return Record<kMatrixRow_Trajectory_Moving>();
        default:
          return Unlisted();
      }
    }
    case CPK_Name:
      return Record<kMatrixRow_Name>();
    // Two forms share the keyword: one coordinate, MatrixRow Position X 4, and the whole point,
    // MatrixRow Position 4. Z has no case, so MatrixRow Position Z 4 is unlisted.
    case CPK_Position: {
      switch (a.GetToken(2)) {
        case CPK_X:
        case CPK_Y:
          return Record<kMatrixRow_Position_XOrY>();
        default: {
          // Keeps keywords out of the whole-point form. Without the test, Position Z would be
          // taken for a point with the keyword as its row index.
          if (IsIndexToken(a.GetToken(2))) {
            return Record<kMatrixRow_Position_N>();
          }
          return Unlisted();
        }
      }
    }
    // Channel Set and Triset Name, both text with setP 1. The current values of the trajectory are
    // not here but under MatrixRow Trajectory Active.
    case CPK_Active: {
      switch (a.GetToken(2)) {
        case CPK_Channel: {
          switch (a.GetToken(3)) {
            case CPK_Set:
              return Record<kMatrixRow_Active_Channel_Set>();
            default:
              return Unlisted();
          }
        }
        case CPK_Triset: {
          switch (a.GetToken(3)) {
            case CPK_Name: {
              switch (a.GetToken(4)) {
                // A and B share a record, as their facts are equal; the letter is the fifth
                // keyword and the index follows as the sixth token.
                case CPK_A:
                case CPK_B:
                  return Record<kMatrixRow_Active_Triset_Name_AOrB>();
                default:
                  return Unlisted();
              }
            }
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    case CPK_Color:
      return Record<kMatrixRow_Color>();
    // The mapping from another row: its offset, scale, rotation and source. Offset, Scale and
    // Rotation have the categories of the matching trajectory kinds, 48, 49 and 9, but no synP.
    case CPK_MapFrom: {
      switch (a.GetToken(2)) {
        case CPK_Offset: {
          switch (a.GetToken(3)) {
            case CPK_X:
            case CPK_Y:
            case CPK_Z:
              return Record<kMatrixRow_MapFrom_Offset_XOrYOrZ>();
            default:
              return Unlisted();
          }
        }
        case CPK_Scale: {
          switch (a.GetToken(3)) {
            case CPK_X:
            case CPK_Y:
            case CPK_Z:
              return Record<kMatrixRow_MapFrom_Scale_XOrYOrZ>();
            default:
              return Unlisted();
          }
        }
        case CPK_Rotation:
          return Record<kMatrixRow_MapFrom_Rotation>();
        // Source must be followed by Position. The result is a whole point, category 13, and is
        // only reported.
        case CPK_Source: {
          switch (a.GetToken(3)) {
            case CPK_Position:
              return Record<kMatrixRow_MapFrom_Source_Position>();
            default:
              return Unlisted();
          }
        }
        // The second MatrixRow in the address names the value, the number of the row that is
        // followed. Its category is 25, as for the VGroup and Patch kinds.
        case CPK_MatrixRow:
          return Record<kMatrixRow_MapFrom_MatrixRow>();
        default:
          return Unlisted();
      }
    }
    // Laid out as Position: a single coordinate by keyword, or the whole point by index.
    case CPK_PolarPosition: {
      switch (a.GetToken(2)) {
        case CPK_Radius:
          return Record<kMatrixRow_PolarPosition_Radius>();
        case CPK_Angle:
          return Record<kMatrixRow_PolarPosition_Angle>();
        default: {
          // MatrixRow PolarPosition 4 passes and gives 3 tokens; an unknown keyword, X for
          // instance, is unlisted, because X and Y belong to the other coordinate form.
          if (IsIndexToken(a.GetToken(2))) {
            return Record<kMatrixRow_PolarPosition_N>();
          }
          return Unlisted();
        }
      }
    }
    default:
      return Unlisted();
  }
}

// One kind, five tokens: four keywords and an index.
const ControlPointAddressInfo& LookupKRL(const ControlPointAddress& a) {
  switch (a.GetToken(1)) {
    case CPK_Active: {
      switch (a.GetToken(2)) {
        case CPK_Preset: {
          switch (a.GetToken(3)) {
            case CPK_ID:
              return Record<kKRL_Active_Preset_ID>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    default:
      return Unlisted();
  }
}

// Device settings and states. Nearly all rows start with the category's default; the exceptions
// are the converter switch, the air values and the Verdawave bypass.
const ControlPointAddressInfo& LookupStellix(const ControlPointAddress& a) {
  switch (a.GetToken(1)) {
    case CPK_Output: {
      switch (a.GetToken(2)) {
        case CPK_AES: {
          // Enable sits at token 4, behind ASRC, and every keyword before it is required. Input
          // AES ASRC Enable is the matching switch on the input side, one keyword shorter.
          switch (a.GetToken(3)) {
            case CPK_ASRC: {
              switch (a.GetToken(4)) {
                case CPK_Enable:
                  return Record<kStellix_Output_AES_ASRC_Enable>();
                default:
                  return Unlisted();
              }
            }
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    case CPK_Analog: {
      switch (a.GetToken(2)) {
        case CPK_Scale:
          return Record<kStellix_Analog_Scale>();
        default:
          return Unlisted();
      }
    }
    // The one kind in this group with flag bit 6: Master Stellix Isolate is listed and has 3
    // tokens.
    case CPK_Isolate:
      return Record<kStellix_Isolate>();
    case CPK_Active: {
      switch (a.GetToken(2)) {
        case CPK_Crosspoint: {
          switch (a.GetToken(3)) {
            case CPK_Count:
              return Record<kStellix_Active_Crosspoint_Count>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    // Bus Address ends at token 3, the probes at token 4. Address is a plain keyword again and
    // does not start a nested address.
    case CPK_ANZ5: {
      switch (a.GetToken(2)) {
        case CPK_Bus: {
          switch (a.GetToken(3)) {
            case CPK_Address:
              return Record<kStellix_ANZ5_Bus_Address>();
            default:
              return Unlisted();
          }
        }
        case CPK_Processor: {
          switch (a.GetToken(3)) {
            case CPK_Probe: {
              switch (a.GetToken(4)) {
                case CPK_Channel:
                  return Record<kStellix_ANZ5_Processor_Probe_Channel>();
                case CPK_Point:
                  return Record<kStellix_ANZ5_Processor_Probe_Point>();
                default:
                  return Unlisted();
              }
            }
            default:
              return Unlisted();
          }
        }
        // Written out a second time for Console. The rows repeat the facts of the Processor
        // probes, so a change to the probes belongs in both branches.
        case CPK_Console: {
          switch (a.GetToken(3)) {
            case CPK_Probe: {
              switch (a.GetToken(4)) {
                case CPK_Channel:
                  return Record<kStellix_ANZ5_Console_Probe_Channel>();
                case CPK_Point:
                  return Record<kStellix_ANZ5_Console_Probe_Point>();
                default:
                  return Unlisted();
              }
            }
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    // Name has two indices and 5 tokens; Level, Color and Lock concern the whole display and have
    // one index and 4.
    case CPK_Display: {
      switch (a.GetToken(2)) {
        case CPK_Level:
          return Record<kStellix_Display_Level>();
        case CPK_Name:
          return Record<kStellix_Display_Name>();
        case CPK_Color:
          return Record<kStellix_Display_Color>();
        case CPK_Lock:
          return Record<kStellix_Display_Lock>();
        default:
          return Unlisted();
      }
    }
    // The air around the device, as input for the atmospheric filters of the outputs. Each value
    // starts at a literal of its row, so there is something to compute with before anything is
    // set.
    case CPK_Atmospheric: {
      switch (a.GetToken(2)) {
        case CPK_Temperature:
          return Record<kStellix_Atmospheric_Temperature>();
        case CPK_Altitude:
          return Record<kStellix_Atmospheric_Altitude>();
        case CPK_Humidity:
          return Record<kStellix_Atmospheric_Humidity>();
        default:
          return Unlisted();
      }
    }
    // Token 2 is either a value, Name, Bypass or Splay, or a group, which needs its property at
    // token 3. The groups have 6 tokens and the values 5.
    case CPK_Verdawave: {
      switch (a.GetToken(2)) {
        case CPK_Output: {
          switch (a.GetToken(3)) {
            case CPK_Index:
              return Record<kStellix_Verdawave_Output_Index>();
            case CPK_Size:
              return Record<kStellix_Verdawave_Output_Size>();
            default:
              return Unlisted();
          }
        }
        case CPK_Name:
          return Record<kStellix_Verdawave_Name>();
        case CPK_Bypass:
          return Record<kStellix_Verdawave_Bypass>();
        case CPK_Control: {
          switch (a.GetToken(3)) {
            case CPK_Type:
              return Record<kStellix_Verdawave_Control_Type>();
            default:
              return Unlisted();
          }
        }
        case CPK_Splay:
          return Record<kStellix_Verdawave_Splay>();
        case CPK_Product: {
          switch (a.GetToken(3)) {
            case CPK_Type:
              return Record<kStellix_Verdawave_Product_Type>();
            default:
              return Unlisted();
          }
        }
        case CPK_Element: {
          switch (a.GetToken(3)) {
            case CPK_Count:
              return Record<kStellix_Verdawave_Element_Count>();
            case CPK_Location:
              return Record<kStellix_Verdawave_Element_Location>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    // Has category 115 like System AVB PresentationTime, but is set per device and so carries two
    // indices.
    case CPK_Talker: {
      switch (a.GetToken(2)) {
        case CPK_PresentationTime:
          return Record<kStellix_Talker_PresentationTime>();
        default:
          return Unlisted();
      }
    }
    default:
      return Unlisted();
  }
}

// Analog is the only branch. Inputs have switches and a gain, outputs only a scale.
const ControlPointAddressInfo& LookupTorvan(const ControlPointAddress& a) {
  switch (a.GetToken(1)) {
    case CPK_Analog: {
      switch (a.GetToken(2)) {
        case CPK_Input: {
          // Every input property is two keywords long, so token 3 alone never gives a row.
          switch (a.GetToken(3)) {
            case CPK_Phantom: {
              switch (a.GetToken(4)) {
                case CPK_Enable:
                  return Record<kTorvan_Analog_Input_Phantom_Enable>();
                default:
                  return Unlisted();
              }
            }
            case CPK_Pad: {
              switch (a.GetToken(4)) {
                case CPK_Enable:
                  return Record<kTorvan_Analog_Input_Pad_Enable>();
                default:
                  return Unlisted();
              }
            }
            // Preamp has two properties: Enable with category 3 and Gain with category 26.
            case CPK_Preamp: {
              switch (a.GetToken(4)) {
                case CPK_Enable:
                  return Record<kTorvan_Analog_Input_Preamp_Enable>();
                case CPK_Gain:
                  return Record<kTorvan_Analog_Input_Preamp_Gain>();
                default:
                  return Unlisted();
              }
            }
            default:
              return Unlisted();
          }
        }
        // Shares category 27 and flag bit 10 with Stellix Analog Scale, so the two devices offer
        // the same set of scales.
        case CPK_Output: {
          switch (a.GetToken(3)) {
            case CPK_Scale:
              return Record<kTorvan_Analog_Output_Scale>();
            default:
              return Unlisted();
          }
        }
        default:
          return Unlisted();
      }
    }
    default:
      return Unlisted();
  }
}

}  // namespace

// The public answer for an address without a row, and the end of each failed search above.
// IsUnlisted is true for it, since category and token count are both 0.
const ControlPointAddressInfo& GetUnlistedControlPointAddressInfo() {
  // Built by the default constructor, whose facts differ from an empty row: setP is 3 and synP 38,
  // numbers that no table row uses.
  static const ControlPointAddressInfo sUnlisted;
  return sUnlisted;
}

// The way in for all callers and also for the prefix functions, which call it again with a shorter
// address. It works in three steps: the Select rules, then the switch over the first keyword, then
// that keyword's own tree. The result always refers to a static record, so the caller may let the
// address go at once and need not test for null.
const ControlPointAddressInfo& GetControlPointAddressInfo(const ControlPointAddress& address) {
  // An address whose first token is an index skips the Select rules and finds no case in the
  // switch, so it is unlisted.
  const uint16 first = address.GetToken(0);
  // The Select rules come before every other row, the prefix rows included.
  if (first >= kFirstKeywordToken && first != CPK_Master) {
    // Input Select 5 ends here with 3 tokens. The rule holds for any first keyword except Master,
    // also for one that has no tree of its own.
    if (address.GetToken(1) == CPK_Select) return Record<kKeyword_Select>();
    // Master is kept out because of this line: Master Input Select has Select at token 2 and would
    // be taken for the two-keyword form. LookupMaster has to see it, strips Master and finds Input
    // Select. A prefix is not kept out, so Info Input Select 5 gives this row, while Info Input
    // VGroup Select 1 has Select at token 3 and becomes an Info address with 5 tokens.
    if (address.GetToken(2) == CPK_Select) return Record<kKeyword_Keyword_Select>();
  }
  const ControlPointAddress& a = address;
  // One case per first keyword that has rows. A new first keyword needs a case here as well as a
  // function; without the case its rows cannot be reached and the address stays unlisted.
  switch (first) {
    case CPK_Info:
      return LookupPrefixed<kInfo_Address>(a);
    case CPK_Set:
      return LookupSet(a);
    // Not a prefix like Info: LookupMaster also asks whether the inner kind has a master form, and
    // counts keywords in place of inner tokens.
    case CPK_Master:
      return LookupMaster(a);
    // The two timing keywords share everything from here on. TimeBase, the third one, has its own
    // case further down.
    case CPK_WaitTime:
    case CPK_FadeTime:
      return LookupWaitTimeOrFadeTime(a);
    case CPK_System:
      return LookupSystem(a);
    case CPK_Input:
      return LookupInput(a);
    case CPK_Output:
      return LookupOutput(a);
    case CPK_VGroup:
      return LookupVGroup(a);
    case CPK_ZoneGram:
      return LookupZoneGram(a);
    case CPK_CueListPlayer:
      return LookupCueListPlayer(a);
    case CPK_FreeReels:
      return LookupFreeReels(a);
    case CPK_PageGroup:
      return LookupPageGroup(a);
    case CPK_Trajectory:
      return LookupTrajectory(a);
    case CPK_Script:
      return LookupScript(a);
    case CPK_TimeBase:
      return LookupTimeBase(a);
    case CPK_GPIO:
      return LookupGPIO(a);
    case CPK_CueList:
      return LookupCueList(a);
    case CPK_Cue:
      return LookupCue(a);
    case CPK_Subcue:
      return LookupSubcue(a);
    case CPK_Recording:
      return LookupRecording(a);
    case CPK_Scratch:
      return LookupScratch(a);
    case CPK_OSC:
      return LookupOSC(a);
    // Goes to its own function and not straight to LookupPrefixed, because two ASCII log filters
    // are listed kinds. Info and Normalized have no such exceptions.
    case CPK_ASCII:
      return LookupASCII(a);
    case CPK_AES:
      return LookupAES(a);
    case CPK_Row:
      return LookupRow(a);
    case CPK_MatrixRow:
      return LookupMatrixRow(a);
    case CPK_KRL:
      return LookupKRL(a);
    case CPK_Stellix:
      return LookupStellix(a);
    case CPK_Torvan:
      return LookupTorvan(a);
    // Normalized Input Level 3 gives category 15, 4 tokens and synP 27, whatever the category of
    // the inner kind. An unlisted inner address gives the unlisted record.
    case CPK_Normalized:
      return LookupPrefixed<kNormalized_Address>(a);
    // Covers index tokens and keywords that are only used inside addresses, such as Command, Deck
    // or Level.
    default:
      return Unlisted();
  }
}

}  // namespace orvacommon
