// What a livery's entries name in its aircraft's folder: the flight
// model, the model, textures, panel and sound.
#include "LiveryScope.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "FileAccess.h"
#include "ProfileFile.h"
#include "ProfileText.h"
#include "Registration.h"

namespace check_rules {

// The values that the entries of aircraft.cfg give key, each once: found
// by hash, as an aircraft whose every entry names a folder of its own must
// not cost a search of those seen for each entry.
std::unordered_set<std::string> AircraftValues(const Livery& livery, const char* key) {
  std::unordered_set<std::string> values;
  const ProfileFile* profile = livery.aircraft.Profile();
  if (profile == nullptr) return values;
  for (int number = 0;; ++number) {
    const std::string section = EntrySectionName(number);
    if (profile->Read(section, "title").empty()) break;
    values.insert(std::string(SimulatorReading(profile->Read(section, key))));
  }
  return values;
}

// What the entries name in the aircraft's folder: the flight model, the
// model, textures, panel and sound, as the simulator looks for them. Each
// rule holds one entry's values against the folder, as the simulator
// loads that entry; a value that is a path is not looked for.
void CheckAircraftFolder(const Livery& livery, const std::vector<FolderEntry>& present, Findings& findings) {
  const TextEncoding encoding = livery.ValueEncoding();
  const auto folderFor = [](const char* stem, const std::string& value) {
    return value.empty() ? std::string(stem) : std::string(stem) + "." + value;
  };
  const std::string& file = livery.ini.shown;
  Listings listings;
  const Listing aircraftListing(present);

  const std::string sim = livery.Sought("sim");
  const std::string simSaid = livery.Said("sim");
  if (!sim.empty() && !IsPath(sim) &&
      aircraftListing.Find(SoughtName(sim + ".air", encoding), false) == nullptr)
    findings.Add(kError, file, livery.LineOf("sim"),
                 "'sim' is " + Quoted(simSaid) + ", but the aircraft's folder holds no " + simSaid +
                     ".air: the aircraft would not load");

  const std::string model = livery.Sought("model");
  const std::string modelSaid = livery.Said("model");
  if (!IsPath(model)) {
    if (const FolderEntry* found =
            aircraftListing.Find(SoughtName(folderFor("model", model), encoding), true))
      CheckModelFolder(livery.aircraftFolder, *found, kError, "the aircraft would not load",
                       {file, livery.LineOf("model")}, findings);
    else
      findings.Add(kError, file, livery.LineOf("model"),
                   "'model' is " + Quoted(modelSaid) + ", but the aircraft's folder holds no folder " +
                       folderFor("model", modelSaid) + ": the aircraft would not load");
    const std::string model2D = modelSaid + VariantTable[1].model;
    const int warned = findings.counts.warnings;
    if (const FolderEntry* found =
            aircraftListing.Find(SoughtName("model." + model + VariantTable[1].model, encoding), true))
      CheckModelFolder(livery.aircraftFolder, *found, kWarning, "the 2D-only entry would not load",
                       {file, livery.LineOf("model")}, findings);
    else
      findings.Add(kWarning, file, livery.LineOf("model"),
                   "the 2D-only entry's model is " + Quoted(model2D) +
                       ", but the aircraft's folder holds no folder model." + model2D +
                       ": that entry would not load");
    if (findings.counts.warnings > warned) LastLiveryVerdict().noTwoD = "model." + model2D;
  }

  // The livery's own folder, where it is one of the aircraft's texture folders.
  FileSnapshot ownIni{};
  const FolderEntry* own = nullptr;
  if (SnapshotFile(livery.ini.path.c_str(), ownIni))
    for (const FolderEntry& entry : present) {
      FileSnapshot ini{};
      if (entry.isFolder && entry.name.size() > 8 && EqualsNoCase(entry.name.substr(0, 8), "texture.") &&
          SnapshotFile(Joined(Joined(livery.aircraftFolder, entry.name), FileName(livery.ini.path)).c_str(),
                       ini) &&
          ini.device == ownIni.device && ini.identity == ownIni.identity)
        own = &entry;
    }
  std::vector<FolderEntry> ownEntries;
  const bool ownImages = ListFolder(livery.folder.c_str(), ownEntries) && HoldsImages(ownEntries);

  const std::string texture = livery.Said("texture");
  const std::string textureFolder = folderFor("texture", texture);
  const std::string textureSought = livery.Sought("texture");
  const FolderEntry* textures =
      IsPath(textureSought)
          ? nullptr
          : aircraftListing.Find(SoughtName(folderFor("texture", textureSought), encoding), true);
  if (IsPath(textureSought)) {
    // Another aircraft's textures, reached by a path: not looked for.
  } else if (textures == nullptr) {
    std::string text = "'texture' is " + Quoted(texture) + ", but the aircraft's folder holds no folder " +
                       textureFolder + ": the livery would show without its textures";
    if (own != nullptr && ownImages)
      text +=
          "; this folder, " + own->name + ", holds images: did you mean texture=" + own->name.substr(8) + "?";
    else if (ownImages)
      text += "; this folder holds images, but the simulator reads them from " + textureFolder +
              ", not from here: name this folder " + textureFolder;
    findings.Add(kError, file, livery.LineOf("texture"), text);
  } else {
    if (own != nullptr && own->name != textures->name && ownImages) {
      findings.Add(kWarning, file, livery.LineOf("texture"), OtherPaint(texture, own->name, textures->name));
      LiveryVerdict& verdict = LastLiveryVerdict();
      verdict.otherPaint = true;
      verdict.paintOf = textures->name;
      verdict.ownFolder = own->name;
    }
    CheckTextureFolder(livery.aircraftFolder, *textures, own != nullptr && own->name == textures->name,
                       {file, livery.LineOf("texture")}, listings, findings);
  }

  // The folders are folded once for all the values, which may be as many
  // as the entries.
  std::unordered_set<std::u32string> folders;
  for (const FolderEntry& entry : present)
    if (entry.isFolder) folders.insert(FoldedFileName(entry.name, ClassifyText(entry.name)));
  for (const char* stem : {"panel", "sound"}) {
    const std::string sought = livery.Sought(stem);
    if (IsPath(sought) ||
        aircraftListing.Find(SoughtName(folderFor(stem, sought), encoding), true) != nullptr)
      continue;
    const std::string value = livery.Said(stem);
    // An aircraft whose own entries lack the folder just as well (many an
    // AI aircraft has no panel and no sound) works without it.
    const std::unordered_set<std::string> theirs = AircraftValues(livery, stem);
    const bool aircraftHasOne =
        livery.aircraft.Profile() == nullptr ||
        std::any_of(theirs.begin(), theirs.end(), [&](const std::string& name) {
          if (IsPath(name)) return false;
          const std::vector<std::u32string> forms =
              SoughtName(folderFor(stem, name), livery.aircraft.encoding);
          return std::any_of(forms.begin(), forms.end(),
                             [&](const std::u32string& folded) { return folders.count(folded) != 0; });
        });
    std::string text = Quoted(stem) + " is " + Quoted(value) +
                       ", but the aircraft's folder holds no folder " + folderFor(stem, value);
    if (!aircraftHasOne) text += ", nor the folder that any of the aircraft's own entries names";
    findings.Add(aircraftHasOne ? kWarning : kNote, file, livery.LineOf(stem), text);
  }
}

}  // namespace check_rules
