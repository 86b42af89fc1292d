// The information blocks at the head of every log: what was built, and on what it runs for whom.
// Support reads them first, so their texts and their padding stay as they are. Both log at
// information level through spdlog's default logger, from any thread.
#ifndef UTIL_LOGGING_H
#define UTIL_LOGGING_H

namespace Logging {

/** The version of the plug-in ("Plugin version: v1.2.0"). */
void logBasicBuildInformation();

/** Two messages: the user's region and languages, then the operating system, device, processor,
 *  memory and framework version, one field a line, every line ending in CR LF. */
void logBasicSystemInformation();

}  // namespace Logging

#endif
