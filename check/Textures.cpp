// A texture folder as the simulator reads it: its images, or the
// fallbacks of its texture.cfg.
#include "CheckRules.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "FileAccess.h"
#include "ProfileFile.h"
#include "ProfileText.h"

namespace check_rules {

constexpr const char* kImages[] = {".bmp", ".dds", ".tga", ".png", ".jpg", ".jpeg"};

// The picture of a livery in the simulator's list of aircraft
// (thumbnail.jpg, thumbnail_small.jpg): no texture of the model.
bool IsThumbnail(const std::string& name) {
  return name.size() >= 9 && EqualsNoCase(name.substr(0, 9), "thumbnail");
}

bool IsImage(const FolderEntry& entry) {
  const std::size_t dot = entry.name.rfind('.');
  return !entry.isFolder && dot != std::string::npos &&
         std::any_of(std::begin(kImages), std::end(kImages),
                     [&](const char* image) { return EqualsNoCase(entry.name.substr(dot), image); });
}

// Images that the simulator reads as textures: a thumbnail is none.
bool HoldsImages(const std::vector<FolderEntry>& entries) {
  return std::any_of(entries.begin(), entries.end(),
                     [&](const FolderEntry& entry) { return IsImage(entry) && !IsThumbnail(entry.name); });
}

// The rules below hold one entry's value against the aircraft's folder, as
// the simulator loads that entry, whichever file gives the value.

// A fallback of a texture.cfg, as its line reads.
struct Fallback {
  std::size_t line;
  std::string key;
  std::string value;
};

// What a texture.cfg's fallbacks lead to: the folders found, and those
// that are not there. A fallback that leads out of the aircraft's folder
// (to the simulator's shared textures) or is absolute cannot be seen from
// here: it may give textures, and is left be.
struct Fallbacks {
  bool read = false;
  std::string file;  // the texture.cfg, as its user knows it
  int found = 0;
  int unseen = 0;
  std::vector<Fallback> missing;
};

// Each fallback folder that a texture folder's texture.cfg names, where
// the simulator looks for it, relative to the texture folder. Each folder
// on the way is listed once for all the fallbacks of the aircraft.
Fallbacks ReadFallbacks(const std::string& aircraftFolder, const std::string& textureName,
                        const FolderEntry& config, Listings& listings, const Reached& reached,
                        Findings& findings) {
  Fallbacks fallbacks;
  const Opened textureConfig = Open(Joined(Joined(aircraftFolder, textureName), config.name));
  const Closing closing{textureConfig};
  fallbacks.file = textureConfig.shown;
  const ProfileFile* profile = textureConfig.Profile();
  if (profile == nullptr) {
    NotRead(textureConfig, "its fallback folders were not checked", findings);
    return fallbacks;
  }
  fallbacks.read = true;
  for (const ProfileFile::KeyLine& key : profile->KeysOf("fltsim")) {
    if (key.name.size() <= 9 || !EqualsNoCase(key.name.substr(0, 9), "fallback.")) continue;
    const std::string_view value = SimulatorReading(key.value);
    if (value.empty()) continue;
    if (value[0] == '\\' || value[0] == '/' || (value.size() > 1 && value[1] == ':')) {
      ++fallbacks.unseen;
      continue;
    }
    // The folders on the way, from the aircraft's folder down.
    std::vector<std::string> parts{textureName};
    bool outside = false;
    for (std::size_t at = 0; at <= value.size() && !outside;) {
      const std::size_t end = std::min(value.find_first_of("\\/", at), value.size());
      const std::string part(value.substr(at, end - at));
      if (part == "..") {
        if (parts.empty())
          outside = true;
        else
          parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      at = end + 1;
    }
    if (outside) {
      ++fallbacks.unseen;
      continue;
    }
    std::string folder = aircraftFolder;
    bool found = true;
    for (const std::string& part : parts) {
      const Listing* listing = listings.Of(folder);
      const FolderEntry* next =
          listing == nullptr ? nullptr : listing->Find(SoughtName(part, textureConfig.encoding), true);
      if (next == nullptr) {
        found = false;
        break;
      }
      if (folder == aircraftFolder && reached) reached(next->name);
      folder = Joined(folder, next->name);
    }
    if (found)
      ++fallbacks.found;
    else
      fallbacks.missing.push_back({profile->LineAt(key.at), std::string(key.name), std::string(value)});
  }
  return fallbacks;
}

// Where a livery's textures lie one level down (unpacked so, or kept in a
// folder of their own), or its folder holds only its thumbnail: said
// beside the finding that the folder holds no texture.
std::string WhyNoImages(const std::string& folder, const std::vector<FolderEntry>& held) {
  std::string why;
  for (const FolderEntry& entry : held)
    if (!entry.isFolder && IsThumbnail(entry.name) && IsImage(entry)) {
      why += "; " + entry.name + " is the picture in the simulator's list of aircraft, not a texture";
      break;
    }
  for (const FolderEntry& entry : held) {
    std::vector<FolderEntry> below;
    if (!entry.isFolder || !ListFolder(Joined(folder, entry.name).c_str(), below) || !HoldsImages(below))
      continue;
    why += "; its images are one level down, in " + entry.name + ": move them up into the folder";
    break;
  }
  return why;
}

void CheckTextureFolder(const std::string& aircraftFolder, const FolderEntry& texture, bool own,
                        const Place& at, Listings& listings, Findings& findings, const Reached& reached) {
  const std::string folder = Joined(aircraftFolder, texture.name);
  const Listing* listing = listings.Of(folder);
  if (listing == nullptr) return NotListed(folder, "its textures were not checked", findings);
  const std::vector<FolderEntry>& held = listing->Entries();
  const bool images = HoldsImages(held);
  const Severity untextured = own ? kError : kWarning;
  const FolderEntry* config = FindPlain(held, "texture.cfg", false);
  if (config != nullptr) {
    const Fallbacks fallbacks =
        ReadFallbacks(aircraftFolder, texture.name, *config, listings, reached, findings);
    if (!fallbacks.read) return;
    // The simulator takes a texture from the first place that has it: a
    // missing fallback costs nothing where the folder or another fallback
    // may give the textures. Said by what does.
    const bool given = images || fallbacks.found > 0 || fallbacks.unseen > 0;
    std::string from;
    if (images) from = "the folder's own images";
    if (fallbacks.found > 0)
      from += (from.empty() ? "" : " and ") +
              (fallbacks.found == 1
                   ? std::string("the other fallback, which is there")
                   : "the " + std::to_string(fallbacks.found) + " other fallbacks that are there");
    const std::string givenBy =
        !from.empty() ? ": the simulator takes the textures from " + from
        : fallbacks.unseen == 1
            ? std::string(": a fallback that leads out of the aircraft's folder may give them")
            : ": the " + std::to_string(fallbacks.unseen) +
                  " fallbacks that lead out of the aircraft's folder may give them";
    for (const Fallback& fallback : fallbacks.missing)
      findings.Add(given ? kNote : untextured, fallbacks.file, fallback.line,
                   Quoted(fallback.key) + " is " + Quoted(fallback.value) +
                       ", but no such folder is there, seen from " + texture.name +
                       (given ? givenBy
                              : ": the simulator finds no textures in it, nor anywhere else, and the livery "
                                "would show without its textures"));
    if (given || !fallbacks.missing.empty()) return;
  } else if (images) {
    return;
  }
  findings.Add(untextured, at.file, at.line,
               "the folder " + texture.name +
                   " holds no image that the simulator reads (.bmp, .dds, .tga, .png, .jpg) and no "
                   "texture.cfg that sends it elsewhere: the livery would show without its textures" +
                   WhyNoImages(folder, held));
}

std::string OtherPaint(const std::string& said, const std::string& own, const std::string& theirs) {
  return "'texture' is " + Quoted(said) + ", but this livery's images are in its own folder " + own +
         ": the simulator would show it in the paint of " + theirs +
         "; did you mean texture=" + own.substr(8) + "?";
}

}  // namespace check_rules
