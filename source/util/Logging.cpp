/*
 * Collects facts about the plug-in, user and machine and logs them through spdlog's default
 * logger, which must be installed first for the lines to reach its sinks. The system part grows
 * each block in a local string with addLine, then sends it as one message, so a block gets one log
 * prefix instead of one per field.
 */
#include "util/Logging.h"

#include <juce_core/juce_core.h>
#include <spdlog/spdlog.h>

namespace Logging {
namespace {

constexpr char kPluginVersionFormat[] = "Plugin version: {}";
constexpr char kPluginVersion[] = "v1.2.0";

// Every line of a block ends in CR LF, the log file's own line end, so that a block reads as
// separate lines in the file.
constexpr char kLineEnd[] = "\r\n";

// Titles are padded so that values line up, after 20 characters here and after 23 in the system
// block.
constexpr char kUserInformation[] = "User information: ";
constexpr char kRegion[] = "  Region:           ";
constexpr char kLanguage[] = "  Language:         ";
constexpr char kDisplayLanguage[] = "  Display language: ";

constexpr char kSystemInformation[] = "System information:    ";
constexpr char kOperatingSystem[] = "  OS:                  ";
constexpr char kDevice[] = "  Device:              ";
constexpr char kDeviceManufacturer[] = "  Device manufacturer: ";
constexpr char kLogicalCores[] = "  CPU logical cores:   ";
constexpr char kPhysicalCores[] = "  CPU physical cores:  ";
constexpr char kMemorySize[] = "  Memory size:         ";
constexpr char kMegabytes[] = "MB";
constexpr char kCpuVendor[] = "  CPU Vendor:          ";
constexpr char kCpuModel[] = "  CPU Model:           ";
constexpr char kCpuSpeed[] = "  CPU Speed:           ";
constexpr char kMegahertz[] = "MHz";
constexpr char kJuceVersion[] = "  JUCE Version:        ";
constexpr char kOperatingSystem64Bit[] = "  64bit (OS):          ";

// Appends to the caller's block; an empty value leaves the title alone on its line, which makes
// the headings.
void addLine(juce::String& block, const char* title, const juce::String& value) {
  block << title << value << kLineEnd;
}

}  // namespace

void logBasicBuildInformation() { SPDLOG_INFO(kPluginVersionFormat, kPluginVersion); }

void logBasicSystemInformation() {
  using juce::SystemStats;

  juce::String user;
  addLine(user, kUserInformation, {});
  addLine(user, kRegion, SystemStats::getUserRegion());
  addLine(user, kLanguage, SystemStats::getUserLanguage());
  addLine(user, kDisplayLanguage, SystemStats::getDisplayLanguage());
  // The text goes in as an argument, not as the format, so braces in a value are printed, not
  // parsed.
  SPDLOG_INFO("{}", user.toStdString());

  juce::String system;
  addLine(system, kSystemInformation, {});
  addLine(system, kOperatingSystem, SystemStats::getOperatingSystemName());
  addLine(system, kDevice, SystemStats::getDeviceDescription());
  addLine(system, kDeviceManufacturer, SystemStats::getDeviceManufacturer());
  addLine(system, kLogicalCores, juce::String(SystemStats::getNumCpus()));
  addLine(system, kPhysicalCores, juce::String(SystemStats::getNumPhysicalCpus()));
  // Number and unit join without a blank: 16384 becomes 16384MB.
  addLine(system, kMemorySize, juce::String(SystemStats::getMemorySizeInMegabytes()) + kMegabytes);
  addLine(system, kCpuVendor, SystemStats::getCpuVendor());
  addLine(system, kCpuModel, SystemStats::getCpuModel());
  addLine(system, kCpuSpeed, juce::String(SystemStats::getCpuSpeedInMegahertz()) + kMegahertz);
  addLine(system, kJuceVersion, SystemStats::getJUCEVersion());
  addLine(system, kOperatingSystem64Bit, SystemStats::isOperatingSystem64Bit() ? "true" : "false");
  // The closing CR LF puts whatever the line pattern adds after the message on a line of its own.
  SPDLOG_INFO("{}", system.toStdString());
}

}  // namespace Logging
