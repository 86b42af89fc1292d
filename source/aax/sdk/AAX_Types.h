// The small value types of the host interface: four-character codes, unique ids, view points and
// rectangles, and the codes that name parameter types, orientations, update sources, notifications,
// curves, view containers, modifier keys, properties and registration items. Plain data, shared by
// the host and the plug-in library.
#ifndef AAX_SDK_AAX_TYPES_H
#define AAX_SDK_AAX_TYPES_H

#include <cstdint>

/** A parameter's host identifier: a zero-terminated text of at most AAX_kMaxParameterIdLength
 *  characters. */
typedef const char* AAX_CParamID;

enum : int32_t { AAX_kMaxParameterIdLength = 31 };

/** The identifier the base effect answers when the host asks for the master bypass parameter. */
constexpr char AAX_kMasterBypassID[] = "MasterBypassID";

/** A 32-bit code written as four characters, the first in the most significant byte. */
constexpr uint32_t AAX_FourCharCode(const char (&code)[5]) {
  return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
         (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

/** A 128-bit unique id (class ids, feature ids), in the usual 8-4-4-4-12 text order. */
struct AAX_UID {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};

inline bool operator==(const AAX_UID& a, const AAX_UID& b) {
  if ((a.data1 != b.data1) || (a.data2 != b.data2) || (a.data3 != b.data3)) return false;
  for (int i = 0; i < 8; i++)
    if (a.data4[i] != b.data4[i]) return false;
  return true;
}
inline bool operator!=(const AAX_UID& a, const AAX_UID& b) { return !(a == b); }

/** A size or position of a view, in points: vertical first, as the host measures. */
struct AAX_Point {
  float vert = 0.0f;
  float horz = 0.0f;
};

struct AAX_Rect {
  float top = 0.0f;
  float left = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

/** How the host treats a parameter's steps. */
enum AAX_EParameterType : int32_t {
  AAX_eParameterType_Continuous = 0,
  AAX_eParameterType_Discrete = 1,
};

/** Orientation flags of a parameter's controls; a combination of the bits, 0 the default (minimum
 *  at the bottom, at the left, rotary minimum at the left). */
enum AAX_EParameterOrientationBits : int32_t {
  AAX_eParameterOrientation_Default = 0,
  AAX_eParameterOrientation_TopMinBottomMax = 1,
  AAX_eParameterOrientation_RightMinLeftMax = 2,
  AAX_eParameterOrientation_RotaryRightMinLeftMax = 16,
};
typedef int32_t AAX_EParameterOrientation;

/** Who asked for a parameter update. */
enum AAX_EUpdateSource : int32_t {
  AAX_eUpdateSource_Unspecified = 0,
  AAX_eUpdateSource_Automation = 1,
  AAX_eUpdateSource_ControlSurface = 2,
  AAX_eUpdateSource_Chunk = 3,
};

/** Notification types the host sends to an instance. Data: 'AXPr' an int32 processing state;
 *  'AXtn' the track's name as a zero-terminated text (size counts the terminator); the others none. */
enum : uint32_t {
  AAX_eNotificationEvent_ASProcessingState = AAX_FourCharCode("AXPr"),
  AAX_eNotificationEvent_EnteringOfflineMode = AAX_FourCharCode("AXof"),
  AAX_eNotificationEvent_ExitingOfflineMode = AAX_FourCharCode("AXox"),
  AAX_eNotificationEvent_TrackNameChanged = AAX_FourCharCode("AXtn"),
  AAX_eNotificationEvent_SideChainBeingConnected = AAX_FourCharCode("AXsc"),
  AAX_eNotificationEvent_SideChainBeingDisconnected = AAX_FourCharCode("AXsd"),
};

/** AudioSuite processing states carried by 'AXPr'. */
enum : int32_t {
  AAX_eProcessingState_Start = 1,
  AAX_eProcessingState_Stop = 2,
  AAX_eProcessingState_StartPass = 3,
  AAX_eProcessingState_EndPass = 4,
  AAX_eProcessingState_BeginPassGroup = 5,
  AAX_eProcessingState_EndPassGroup = 6,
};

/** Response-curve types the host may ask for. */
enum : uint32_t {
  AAX_eCurveType_EQ = AAX_FourCharCode("AXeq"),
  AAX_eCurveType_Dynamics = AAX_FourCharCode("AXdy"),
  AAX_eCurveType_Reduction = AAX_FourCharCode("AXdr"),
};

/** Colours of a control highlight. */
enum AAX_EHighlightColor : int32_t {
  AAX_eHighlightColor_Red = 0,
  AAX_eHighlightColor_Blue = 1,
  AAX_eHighlightColor_Green = 2,
  AAX_eHighlightColor_Yellow = 3,
};

/** Kinds of native view a view container holds. */
enum AAX_EViewContainerType : int32_t {
  AAX_eViewContainer_Type_NULL = 0,
  /** A window handle of the host's window system. */
  AAX_eViewContainer_Type_HWND = 3,
  /** No native window at all: the host shows nothing, the view is built and measured only. */
  AAX_eViewContainer_Type_Offscreen = 64,
};

/** Modifier-key bits of a view container. */
enum : uint32_t {
  AAX_eModifiers_Shift = 1u << 0,
  AAX_eModifiers_Control = 1u << 1,
  AAX_eModifiers_Option = 1u << 2,
  AAX_eModifiers_Command = 1u << 3,
};

/** Factory procedures an effect registers, by procedure id. */
enum : int32_t {
  AAX_ProcPtrID_Create_EffectParameters = 0,
  AAX_ProcPtrID_Create_EffectGUI = 1,
};

/** Resource types of an effect. */
enum : int32_t {
  AAX_eResourceType_PageTable = 1,
};

/** Options of a component's private data field. */
enum : int32_t {
  AAX_ePrivateDataOptions_Default = 0,
};

/** Port types of a data input port. */
enum : int32_t {
  AAX_eDataInPortType_Buffered = 1,
};

/** Property ids of property maps, with their meaning. */
enum : uint32_t {
  AAX_eProperty_ManufacturerID = 11,
  AAX_eProperty_ProductID = 12,
  AAX_eProperty_PlugInID_Native = 13,
  AAX_eProperty_PlugInID_AudioSuite = 14,
  AAX_eProperty_PlugInID_DSP = 15,
  AAX_eProperty_InputStemFormat = 51,
  AAX_eProperty_OutputStemFormat = 52,
  AAX_eProperty_DSP_AudioBufferLength = 54,
  AAX_eProperty_CanBypass = 60,
  AAX_eProperty_DSP_SharedCycleCount = 62,
  AAX_eProperty_DSP_InstanceCycleCount = 63,
  AAX_eProperty_SupportsSideChainInput = 116,
  AAX_eProperty_Meter_Type = 200,
  AAX_eProperty_Meter_Orientation = 201,
  AAX_eProperty_Constraint_MultiMonoSupport = 304,
};

/** Meter types (property 200). */
enum : int32_t {
  AAX_eMeterType_Input = 0,
  AAX_eMeterType_Output = 1,
  AAX_eMeterType_CLGain = 2,
  AAX_eMeterType_EGGain = 3,
  AAX_eMeterType_Analysis = 4,
  AAX_eMeterType_Other = 5,
};

/** Meter orientations (property 201). */
enum : int32_t {
  AAX_eMeterOrientation_Default = 0,
  AAX_eMeterOrientation_BottomLeft = 1,
};

/** How a host says it supports a feature, and what a per-property answer means. */
enum : int32_t {
  AAX_eSupportLevel_Unsupported = 0,
  AAX_eSupportLevel_Supported = 1,
  AAX_eSupportLevel_ByProperty = 4,
};
enum : int32_t {
  AAX_eProperty_Value_Unsupported = 0,
  AAX_eProperty_Value_Supported = 2,
};

/** The host feature whose per-property answers say which stem formats the host supports; the
 *  property ids of its map are stem-format codes. */
constexpr AAX_UID AAX_eFeature_StemFormat = {0x729DD3E6, 0xD3DC, 0x484C, {0x91, 0x69, 0xF0, 0x64, 0xA0, 0x12, 0x60, 0x1D}};

#endif
