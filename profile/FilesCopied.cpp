// File access for a platform whose files the layer does not map: the file
// read into a buffer of the run's own, tables in the heap, and the pieces of
// a new file gathered into the replacement's large writes.
#include "FileAccess.h"
#include "FileReplacement.h"

bool ReadWholeFile(const char* path, FileBytes& bytes, FileSnapshot& seen) {
  std::string read;
  if (!ReadWholeFile(path, read, seen)) return false;
  const auto owned = std::make_shared<const std::string>(std::move(read));
  bytes = {std::shared_ptr<const char>(owned, owned->data()), owned->size(), false};
  return true;
}

void* AllocateTable(std::size_t bytes) { return ::operator new(bytes); }

void FreeTable(void* table, std::size_t) { ::operator delete(table); }

bool WritePieces(FileReplacement& replacement, const std::vector<std::string_view>& pieces) {
  for (const std::string_view piece : pieces)
    if (!WriteReplacement(replacement, piece)) return false;
  return true;
}
