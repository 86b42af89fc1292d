// What the host tests share: whether the program runs in its own network namespace (entered first
// thing in main; a plug-in library may start discovery, so nothing loads one elsewhere), and the
// paths of the libraries and the program under test.
#ifndef AAXHOSTTEST_HOSTTESTSUPPORT_H
#define AAXHOSTTEST_HOSTTESTSUPPORT_H

#include <gtest/gtest.h>

#include <string>

namespace aaxhosttest {

extern bool gInPrivateNetwork;

/** The program's output and exit status. */
struct ProgramRun {
  std::string output;
  int exitStatus;
};
/** Runs a shell command (in this program's namespace), its standard error joined to the output. */
ProgramRun RunCommand(const std::string& command);

/** The symbols a library's dynamic symbol table defines, sorted. */
std::string DefinedDynamicSymbols(const std::string& library);

}  // namespace aaxhosttest

#define REQUIRE_PRIVATE_NETWORK()                                                                         \
  do {                                                                                                    \
    if (!::aaxhosttest::gInPrivateNetwork)                                                                \
      GTEST_SKIP() << "no private network namespace (needs root): the host loads no plug-in outside one"; \
  } while (false)

#endif
