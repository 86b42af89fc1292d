// AAXClasses::WindowHooks: the framework's two window hooks inside the host's process, shared by
// every editor window the plug-in shows there. The host's thread owns the message queue that the
// plug-in's windows live in, so keys meant for the editor and wheel turns over it would go to the
// host unless a hook hands them over: a mouse hook (the wheel) and a get-message hook (the keys).
// They are installed for the thread that opens the first window and removed with the last one.
//
// A window's content holds one User for as long as it lives; the count of live users is
// process-wide. Where the window system has no such hooks (this build), installing and removing
// them does nothing, but the counting is the same, and the state can be read for tests.
//
//   class Content : public juce::Component {
//     WindowHooks::User hooks;  // counted from here to the end of the content
//   };
//
// Message thread only (windows are opened and closed there): the count takes no lock.
#ifndef AAX_WINDOWHOOKS_H
#define AAX_WINDOWHOOKS_H

namespace AAXClasses {

class WindowHooks {
 public:
  /** One user of the hooks: the first installs them, the last one's end removes them. */
  class User {
   public:
    User();
    ~User();
    User(const User&) = delete;
    User& operator=(const User&) = delete;
  };

  /** Live users in the process. */
  static int getNumUsers();
  /** Whether the hooks are in place (from the first user to the end of the last). */
  static bool areInstalled();
  /** How often the hooks have been installed since the process started. */
  static int getNumInstallations();

 private:
  WindowHooks() = delete;
};

}  // namespace AAXClasses

#endif
