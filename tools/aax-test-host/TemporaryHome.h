// aaxhost::TemporaryHome: points HOME at a fresh temporary folder for as long as it lives, so that
// the plug-in's settings folder and log files land there and not in the user's home; puts HOME
// back and removes the folder (unless kept) when it goes. Use it on the main thread before the
// plug-in library is loaded.
#ifndef AAXHOST_TEMPORARYHOME_H
#define AAXHOST_TEMPORARYHOME_H

#include <string>

namespace aaxhost {

class TemporaryHome {
 public:
  TemporaryHome() = default;
  ~TemporaryHome();
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

  /** Makes the folder under TMPDIR (else /tmp) and sets HOME to it; false when it cannot. */
  bool Create(std::string& error);
  /** HOME set to a given folder instead (kept afterwards). */
  void UseFolder(const std::string& folder);
  /** Leaves the folder in place at the end. */
  void Keep() { mKeep = true; }
  const std::string& Folder() const { return mFolder; }

 private:
  void SetHome(const std::string& folder);

  std::string mFolder;
  bool mKeep = false;
  bool mActive = false;
  bool mHadHome = false;
  std::string mOldHome;
};

}  // namespace aaxhost

#endif
