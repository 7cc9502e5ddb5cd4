#include "UnifiedDiff.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::size_t kContext = 3;

// A stretch of whole lines that the edit left as they were: at oldAt in
// the file before, at newAt in the file after, size bytes in both.
struct Block {
  std::size_t oldAt;
  std::size_t newAt;
  std::size_t size;
  std::size_t lines = 0;
  std::size_t oldLine = 0;  // the line it starts on, from 1, in each file
  std::size_t newLine = 0;
};

// The lines in text, which starts at a line's start: each ended by LF, and
// a last one without.
std::size_t LinesIn(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) +
         (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// Each line of text, which starts at a line's start, behind mark; a last
// line without its line end is said so.
void AddLines(std::string& diff, std::string_view text, char mark) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    diff += mark;
    if (end == std::string_view::npos) {
      diff.append(text.substr(at)).append("\n\\ No newline at end of file\n");
      return;
    }
    diff.append(text.substr(at, end + 1 - at));
    at = end + 1;
  }
}

// The first count lines of text, and the last.
std::string_view FirstLines(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t n = 0; n < count && end < text.size(); ++n) {
    const std::size_t found = text.find('\n', end);
    end = found == std::string_view::npos ? text.size() : found + 1;
  }
  return text.substr(0, end);
}
std::string_view LastLines(std::string_view text, std::size_t count) {
  std::size_t begin = text.size();
  for (std::size_t n = 0; n < count && begin > 0; ++n) {
    const std::size_t found = begin >= 2 ? text.rfind('\n', begin - 2) : std::string_view::npos;
    begin = found == std::string_view::npos ? 0 : found + 1;
  }
  return text.substr(begin);
}

// A hunk's range: "start,count", where a range of no lines names the line before it.
std::string Range(std::size_t start, std::size_t count) {
  return std::to_string(count == 0 ? start - 1 : start) + "," + std::to_string(count);
}

}  // namespace

FileEdit DiffOfEdit(std::string_view before, const std::vector<std::string_view>& pieces,
                    const std::string& shown) {
  FileEdit edit;
  std::size_t total = 0;
  for (const std::string_view piece : pieces) total += piece.size();
  edit.after.reserve(total);

  // The bytes kept, in runs: a piece that lies in the file as it was, past
  // what was kept before it (the edits never move a byte back).
  std::vector<Block> runs;
  const auto base = reinterpret_cast<std::uintptr_t>(before.data());
  std::size_t oldPos = 0;
  for (const std::string_view piece : pieces) {
    const auto at = reinterpret_cast<std::uintptr_t>(piece.data());
    if (!piece.empty() && at >= base && at + piece.size() <= base + before.size() && at - base >= oldPos) {
      const std::size_t off = at - base;
      if (!runs.empty() && runs.back().oldAt + runs.back().size == off &&
          runs.back().newAt + runs.back().size == edit.after.size())
        runs.back().size += piece.size();
      else
        runs.push_back({off, edit.after.size(), piece.size()});
      oldPos = off + piece.size();
    }
    edit.after.append(piece);
  }
  if (edit.after == before) return edit;
  const std::string_view after = edit.after;

  // The whole lines within each run that start and end a line in both files.
  std::vector<Block> blocks;
  for (const Block& run : runs) {
    std::size_t begin = run.oldAt;
    const std::size_t end = run.oldAt + run.size;
    const bool startsLine =
        (begin == 0 || before[begin - 1] == '\n') && (run.newAt == 0 || after[run.newAt - 1] == '\n');
    if (!startsLine) {
      const std::size_t found = before.find('\n', begin);
      if (found == std::string_view::npos || found + 1 >= end) continue;
      begin = found + 1;
    }
    std::size_t last = end;
    const bool bothEnd = end == before.size() && run.newAt + run.size == after.size();
    if (before[end - 1] != '\n' && !bothEnd) {
      const std::size_t found = before.rfind('\n', end - 1);
      if (found == std::string_view::npos || found + 1 <= begin) continue;
      last = found + 1;
    }
    const std::size_t newAt = run.newAt + (begin - run.oldAt);
    if (!blocks.empty() && blocks.back().oldAt + blocks.back().size == begin &&
        blocks.back().newAt + blocks.back().size == newAt)
      blocks.back().size += last - begin;
    else
      blocks.push_back({begin, newAt, last - begin});
  }

  // Each block's lines and where it starts; the changes lie between them.
  std::size_t oldLine = 1;
  std::size_t newLine = 1;
  std::size_t oldEnd = 0;
  std::size_t newEnd = 0;
  for (Block& block : blocks) {
    oldLine += LinesIn(before.substr(oldEnd, block.oldAt - oldEnd));
    newLine += LinesIn(after.substr(newEnd, block.newAt - newEnd));
    block.oldLine = oldLine;
    block.newLine = newLine;
    block.lines = LinesIn(before.substr(block.oldAt, block.size));
    oldLine += block.lines;
    newLine += block.lines;
    oldEnd = block.oldAt + block.size;
    newEnd = block.newAt + block.size;
  }
  // The bounds of both files, as empty blocks, so that every change lies
  // between two blocks.
  blocks.insert(blocks.begin(), Block{0, 0, 0, 0, 1, 1});
  blocks.push_back({before.size(), after.size(), 0, 0, oldLine + LinesIn(before.substr(oldEnd)),
                    newLine + LinesIn(after.substr(newEnd))});

  // A change lies between two blocks where they do not meet in both files.
  const auto changedAfter = [&blocks](std::size_t i) {
    return blocks[i].oldAt + blocks[i].size != blocks[i + 1].oldAt ||
           blocks[i].newAt + blocks[i].size != blocks[i + 1].newAt;
  };
  edit.diff = "--- " + shown + "\n+++ " + shown + "\n";
  for (std::size_t next = 0; next + 1 < blocks.size();) {
    if (!changedAfter(next)) {
      ++next;
      continue;
    }
    // A hunk: context from the block before, then each change with the
    // block after it, whole while another change follows within twice the
    // context, else its first lines.
    const Block& start = blocks[next];
    const std::string_view lead = LastLines(before.substr(start.oldAt, start.size), kContext);
    const std::size_t leadLines = LinesIn(lead);
    std::string body;
    AddLines(body, lead, ' ');
    std::size_t oldCount = leadLines;
    std::size_t newCount = leadLines;
    for (;;) {
      const Block& prior = blocks[next];
      const Block& following = blocks[next + 1];
      const std::string_view removed =
          before.substr(prior.oldAt + prior.size, following.oldAt - prior.oldAt - prior.size);
      const std::string_view added =
          after.substr(prior.newAt + prior.size, following.newAt - prior.newAt - prior.size);
      AddLines(body, removed, '-');
      AddLines(body, added, '+');
      oldCount += LinesIn(removed);
      newCount += LinesIn(added);
      ++next;
      const std::string_view kept = before.substr(following.oldAt, following.size);
      if (next + 1 < blocks.size() && changedAfter(next) && following.lines <= 2 * kContext) {
        AddLines(body, kept, ' ');
        oldCount += following.lines;
        newCount += following.lines;
        continue;
      }
      const std::string_view trail = FirstLines(kept, kContext);
      AddLines(body, trail, ' ');
      oldCount += LinesIn(trail);
      newCount += LinesIn(trail);
      break;
    }
    const std::size_t oldStart = start.oldLine + start.lines - leadLines;
    const std::size_t newStart = start.newLine + start.lines - leadLines;
    edit.diff += "@@ -" + Range(oldStart, oldCount) + " +" + Range(newStart, newCount) + " @@\n" + body;
  }
  return edit;
}
