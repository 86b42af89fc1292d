// orvacommon::IZoneGramChangeWatcher: told when a mirrored zone map changed. The map watcher calls
// it (through the holders) once per processed change, after it emptied its caches; the receiver
// may query the watcher again from inside the call. Message thread only.
#ifndef ORVACOMMON_AUTOMATION_IZONEGRAMCHANGEWATCHER_H
#define ORVACOMMON_AUTOMATION_IZONEGRAMCHANGEWATCHER_H

namespace orvacommon {

class IZoneGramChangeWatcher {
 public:
  virtual ~IZoneGramChangeWatcher() = default;
  virtual void ZoneGramChanged() = 0;
};

}  // namespace orvacommon

#endif
