// A model folder as the simulator loads it: its model.cfg and the model
// files that it names.
#include "CheckRules.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FileAccess.h"
#include "ProfileFile.h"
#include "ProfileText.h"

namespace check_rules {

constexpr const char* kModelKeys[] = {"normal", "exterior", "interior"};

// A model folder: its model.cfg and the model file that its normal= names,
// each missing one a finding of severity, which says what would not load.
void CheckModelFolder(const std::string& aircraftFolder, const FolderEntry& model, Severity severity,
                      const char* loads, const Place& at, Findings& findings) {
  const std::string folder = Joined(aircraftFolder, model.name);
  std::vector<FolderEntry> held;
  if (!ListFolder(folder.c_str(), held)) return NotListed(folder, "its model was not checked", findings);
  const FolderEntry* config = FindPlain(held, "model.cfg", false);
  if (config == nullptr) {
    findings.Add(severity, at.file, at.line, "the folder " + model.name + " holds no model.cfg: " + loads);
    return;
  }
  const Opened modelConfig = Open(Joined(folder, config->name));
  const Closing closing{modelConfig};
  const ProfileFile* profile = modelConfig.Profile();
  if (profile == nullptr) return NotRead(modelConfig, "the model that it names was not checked", findings);
  // The model of each kind, the first line of its key: normal= of the
  // earlier simulators, exterior= and interior= of the later ones.
  bool seen[std::size(kModelKeys)] = {};
  for (const ProfileFile::KeyLine& key : profile->KeysOf("models")) {
    const auto kind = std::find_if(std::begin(kModelKeys), std::end(kModelKeys),
                                   [&](const char* name) { return EqualsNoCase(key.name, name); });
    if (kind == std::end(kModelKeys) || std::exchange(seen[kind - std::begin(kModelKeys)], true)) continue;
    // Read as the simulator reads it, a comment and quotes taken off. A
    // model elsewhere, named by a path, is not looked for: nothing here
    // tells how it is reached.
    const std::string_view value = SimulatorReading(key.value);
    if (value.empty() || value.find_first_of("\\/") != std::string_view::npos) continue;
    // A name with an extension (A330.xml) is the file itself; a bare one
    // is a .mdl.
    std::string file(value);
    if (file.find('.', 1) == std::string::npos) file += ".mdl";
    if (Find(held, SoughtName(file, modelConfig.encoding), false) == nullptr)
      findings.Add(severity, modelConfig.shown, profile->LineAt(key.at),
                   Quoted(*kind) + " is " + Quoted(Shown(value, modelConfig.encoding)) +
                       ", but the folder holds no " + Shown(file, modelConfig.encoding) + ": " + loads);
  }
}

}  // namespace check_rules
