// The first line of a run on a livery's own folder, for a simmer.
#include "CheckRules.h"

#include <string>

#include "LiveryRun.h"

namespace check_rules {

LiveryVerdict& LastLiveryVerdict() {
  static LiveryVerdict verdict;
  return verdict;
}

// The first line of a run on the livery's own folder, for a simmer: whether
// the simulator will list the livery, and if not, the first reason why.
std::string Verdict(const Counts& counts) {
  const LiveryVerdict& livery = LastLiveryVerdict();
  // An aircraft's folder, or the simulator's: their findings speak for
  // themselves.
  if (!livery.checked) return std::string();
  // What the simulator will show other than the livery as it is meant, by
  // the warning that says so first in weight, with what to do.
  std::string but;
  if (livery.otherPaint)
    but = "it would show in the paint of " + livery.paintOf +
          ", not its own: set texture=" + livery.ownFolder.substr(8) + " in its livery.ini";
  else if (livery.titleElsewhere)
    but =
        "another aircraft shows an entry of its title, and the simulator may show that one in its place: "
        "give the livery a title of its own in its livery.ini";
  else if (livery.titleTwice)
    but =
        "another entry of the aircraft carries its title, and the simulator shows only one of them: give "
        "the livery a title of its own in its livery.ini";
  else if (!livery.noTwoD.empty())
    but = "in its full variant only: the aircraft's folder holds no " + livery.noTwoD +
          ", so its 2D-only entry would not load";
  const bool oneVariant =
      !but.empty() && livery.paintOf.empty() && !livery.titleElsewhere && !livery.titleTwice;
  const std::string after = but.empty()  ? std::string()
                            : oneVariant ? "; the simulator will then list it " + but
                                         : "; but " + but;
  std::string line;
  if (!livery.author.empty())
    line = livery.author;
  else if (counts.errors > 0 && livery.alone)
    line =
        "this folder holds no livery.ini, so check was started away from its livery (as from inside a zip): "
        "unpack the whole livery folder into the aircraft's folder, the one that holds aircraft.cfg, then "
        "start check in it";
  else if (counts.errors > 0)
    line = "the livery will not show as it should: " + counts.firstError;
  else if (!livery.planned)
    return std::string();
  else if (livery.newEntries)
    line = "the livery is not registered yet: start setup in this folder, which registers it" + after;
  else if (livery.changes)
    line =
        "the livery is registered with older values: start setup in this folder, which brings them up to "
        "date" +
        after;
  else if (oneVariant)
    line = "the livery is registered, in [" + EntrySectionName(livery.entries[0]) + "] and [" +
           EntrySectionName(livery.entries[1]) + "] of " + livery.aircraft + ": the simulator will list it " +
           but;
  else
    line = "the livery is registered, in [" + EntrySectionName(livery.entries[0]) + "] and [" +
           EntrySectionName(livery.entries[1]) + "] of " + livery.aircraft + ": the simulator will list it" +
           (but.empty() ? std::string() : ", but " + but);
  std::string printed;
  Print(printed, "check: " + line);
  return printed;
}

}  // namespace check_rules
