// The floor of check on an aircraft: its aircraft.cfg read once through one
// buffer, and its folder and each of its sub-folders listed once, the
// least that check must do to hold every entry against the folders it names.
// Usage: list_once FOLDER
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Each name in the folder; where sub is given, the sub-folders go there.
bool ListFolder(const std::string& folder, std::vector<std::string>* sub) {
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return false;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (sub == nullptr || name == "." || name == "..") continue;
    bool isFolder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st {};
      isFolder = stat((folder + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (isFolder) sub->push_back(folder + "/" + name);
  }
  return closedir(listing) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  const int in = open((folder + "/aircraft.cfg").c_str(), O_RDONLY);
  if (in < 0) return 1;
  std::vector<char> buffer(256 * 1024);
  for (;;) {
    const ssize_t got = read(in, buffer.data(), buffer.size());
    if (got < 0) return 1;
    if (got == 0) break;
  }
  if (close(in) != 0) return 1;
  std::vector<std::string> subFolders;
  if (!ListFolder(folder, &subFolders)) return 1;
  for (const std::string& sub : subFolders)
    if (!ListFolder(sub, nullptr)) return 1;
  return 0;
}
