/*
 * Runs a program under a pseudo-terminal of its own and types keys at it as its prompts appear.
 * RunAtTerminal forks with forkpty: the child turns off the CR-to-NL input mapping, enters cwd,
 * runs prepare and execs. Meanwhile the parent reads the terminal chunk by chunk, rebuilds the
 * plain text of everything read so far through Plain after each chunk, and answers any prompt
 * whose count in that text has grown. Once reads end, it closes the terminal and reaps the child
 * for its exit code.
 */
#include "Terminal.h"

#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace {

// The text without control sequences (a console under Wine draws each
// letter between cursor switches, and a blank as a step of the cursor)
// and without CRs.
std::string Plain(const std::string& raw) {
  std::string plain;
  for (std::size_t at = 0; at < raw.size(); ++at) {
    const char c = raw[at];
    // A CSI sequence: its parameters run up to a final byte in '@'..'~', which the for's ++at then
    // steps over. "\x1b[4C" becomes four blanks, and "\x1b[C", whose atoi gives 0, becomes one.
    if (c == '\x1b' && at + 1 < raw.size() && raw[at + 1] == '[') {
      const std::size_t start = at + 2;
      at = start;
      while (at < raw.size() && !(raw[at] >= '@' && raw[at] <= '~')) ++at;
      // The cursor moved forward over blanks, as Wine's console draws them.
      if (at < raw.size() && raw[at] == 'C') plain.append(std::max(1, std::atoi(raw.c_str() + start)), ' ');
    } else if (c == '\x1b' && at + 1 < raw.size() && raw[at + 1] == ']') {
      // A window title, up to BEL or ST.
      while (at < raw.size() && raw[at] != '\a' && !(raw[at] == '\\' && raw[at - 1] == '\x1b')) ++at;
    } else if (c != '\r') {
      plain += c;
    }
  }
  return plain;
}

}  // namespace

int Occurrences(const std::string& shown, const std::string& text) {
  int count = 0;
  // Matches do not overlap: "aa" stands twice in "aaaa", not three times.
  for (std::size_t at = 0; (at = shown.find(text, at)) != std::string::npos; at += text.size()) ++count;
  return count;
}

TerminalRun RunAtTerminal(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd,
                          const std::vector<Typing>& typing, const std::function<void()>& prepare) {
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  winsize size{};
  size.ws_row = 200;
  size.ws_col = 500;
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
  if (child < 0) throw std::runtime_error("forkpty failed");
  if (child == 0) {
    termios modes{};
    if (tcgetattr(0, &modes) == 0) {
      modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
      tcsetattr(0, TCSANOW, &modes);
    }
    if (chdir(cwd.c_str()) != 0) _exit(126);
    if (prepare) prepare();
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::string raw;
  // typed[i] counts how often typing[i]'s keys were sent, so a prompt that has appeared twice in
  // all is answered twice, once per appearance.
  std::vector<int> typed(typing.size(), 0);
  TerminalRun run{};
  char chunk[4096];
  for (;;) {
    const ssize_t got = read(terminal, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EIO: no one holds the terminal any more
    raw.append(chunk, static_cast<std::size_t>(got));
    // Rebuilt from all of raw, not from the chunk alone, so that a control sequence split across
    // two reads is still dropped whole.
    run.shown = Plain(raw);
    for (std::size_t i = 0; i < typing.size(); ++i)
      if (Occurrences(run.shown, typing[i].prompt) > typed[i]) {
        ++typed[i];
        if (write(terminal, typing[i].keys.data(), typing[i].keys.size()) < 0) break;
      }
  }
  close(terminal);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  // A signal gives 128 plus its number, so SIGKILL gives 137.
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}
