// Paths as both platforms take them apart, on the separators and the
// double-byte rule of Platform.h.
#ifndef PLATFORM_PATHS_H
#define PLATFORM_PATHS_H

#include <string>
#include <vector>

#include "Platform.h"

// The folder part of path, its last separator included; "." when it has none.
inline std::string FolderOf(const std::string& path) {
  const char* const text = path.c_str();
  const char* end = text;
  for (const char* p = text; *p != '\0'; p = NextPathChar(p))
    if (IsPathSeparator(*p)) end = p + 1;
  return end == text ? std::string(".") : std::string(text, end);
}

// path as its user knows it: each "folder" + separator + ".." dropped, as
// the system resolves them, and doubled separators made one; a leading run
// of separators (a network share's) and a drive stay as they are.
// C:\Sim\Jet\RedLivery\\..\aircraft.cfg gives C:\Sim\Jet\aircraft.cfg.
inline std::string PlainPath(const std::string& path) {
  const char* p = path.c_str();
  std::string root;
  if (p[0] != '\0' && p[1] == ':') root.append(p, 2), p += 2;
  while (IsPathSeparator(*p)) root += *p++;
  std::vector<std::string> parts;
  std::string part;
  bool trailing = false;  // the path ends in a separator: it names a folder
  for (;; p = NextPathChar(p)) {
    const bool separator = IsPathSeparator(*p);
    if (*p != '\0' && !separator) {
      part.append(p, NextPathChar(p));
      trailing = false;
      continue;
    }
    if (part == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
    if (*p == '\0') break;
    trailing = true;
  }
  std::string plain = root;
  for (std::size_t i = 0; i < parts.size(); ++i) plain += (i > 0 ? kPathSeparator : "") + parts[i];
  if (trailing && !parts.empty()) plain += kPathSeparator;
  return plain;
}

#endif
