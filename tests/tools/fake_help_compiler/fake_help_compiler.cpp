// fake_help_compiler: a stand-in for a WinHelp compiler in the generation
// tests.  Usage: fake_help_compiler /xn <project.hpj>  (exit 2 otherwise).
//
// It reads the help project ([OPTIONS] ERRORLOG, HLP, CONTENTS; [WINDOWS];
// [FILES]; [MAP]), the topic files and the contents file beside the project
// (same name, ".cnt"), and reports one line per problem:
//   - unbalanced braces in a topic file;
//   - a "#" context defined twice, or holding a character other than a
//     letter, a digit, "_" or ".";
//   - a jump target (every run of hidden text, in "{\v ...}" groups and
//     inline "\v ... \v0" runs; window suffix cut, "!" macros skipped), a
//     [MAP] entry, CONTENTS= or a contents-file entry naming a context that
//     no "#" footnote defines;
//   - a window named by a jump or a contents entry that [WINDOWS] lacks.
// Contexts and windows compare ignoring case.  It writes ERRORLOG: four banner
// lines, its arguments, the problems, a topics line, "Created ..." and
// "Compile time: ..."; and HLP with fixed bytes.
//
// A sidecar "<project.hpj>.fake" holds blank-separated choices: ok, nolog (no
// log), nohlp (no help file), exit=N (exit code), sleep=MS (before writing),
// hang (writes part of the help file and "<project.hpj>.pid", then waits to be
// killed), readonly-log (the log is left read-only).
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Slurp(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

std::string Folder(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A file named in the project, relative to the project's folder.
std::string Beside(const std::string& project, const std::string& name) {
  std::string n = name;
  for (char& c : n)
    if (c == '\\') c = '/';
  return !n.empty() && n[0] == '/' ? n : Folder(project) + n;
}

struct Project {
  std::map<std::string, std::string> options;  // upper-case key -> value
  std::set<std::string> windows;               // lower case
  std::vector<std::string> files;
  std::vector<std::string> map;
};

Project ReadProject(const std::string& text) {
  Project p;
  std::string section;
  for (const std::string& raw : Lines(text)) {
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      section = Lower(line);
      continue;
    }
    const auto eq = line.find('=');
    if (section == "[options]" && eq != std::string::npos) {
      std::string key = line.substr(0, eq);
      for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      // ";" starts a comment ("CONTENTS=ctx;").
      p.options[Trim(key)] = Trim(line.substr(eq + 1, line.find(';', eq) - eq - 1));
    } else if (section == "[windows]" && eq != std::string::npos) {
      p.windows.insert(Lower(Trim(line.substr(0, eq))));
    } else if (section == "[files]") {
      p.files.push_back(line);
    } else if (section == "[map]") {
      p.map.push_back(Trim(line.substr(0, line.find_first_of("= \t"))));
    }
  }
  return p;
}

// The plain text of an RTF fragment: control words, braces and escapes dropped.
std::string PlainText(const std::string& rtf) {
  std::string out;
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    const char c = rtf[i];
    if (c == '{' || c == '}' || c == '\r' || c == '\n') continue;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i + 1 < rtf.size() && !std::isalpha(static_cast<unsigned char>(rtf[i + 1]))) {
      if (rtf[i + 1] == '\'') {
        i += 3;
      } else {
        out += rtf[++i];
      }
      continue;
    }
    while (i + 1 < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[i + 1]))) ++i;
    while (i + 1 < rtf.size() &&
           (rtf[i + 1] == '-' || std::isdigit(static_cast<unsigned char>(rtf[i + 1]))))
      ++i;
    if (i + 1 < rtf.size() && rtf[i + 1] == ' ') ++i;
  }
  return out;
}

// The group that starts at `open` (a "{"), up to its closing brace.
std::string Group(const std::string& rtf, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') {
      ++i;
    } else if (rtf[i] == '{') {
      ++depth;
    } else if (rtf[i] == '}' && --depth == 0) {
      return rtf.substr(open, i - open + 1);
    }
  }
  return rtf.substr(open);
}

bool BracesBalance(const std::string& rtf) {
  int depth = 0;
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == '\\')
      ++i;
    else if (rtf[i] == '{')
      ++depth;
    else if (rtf[i] == '}' && --depth < 0)
      return false;
  }
  return depth == 0;
}

struct Topics {
  std::map<std::string, int> contexts;  // lower case -> definitions
  std::vector<std::string> jumps;       // as written
  int topics = 0;
};

// The hidden-text runs of a topic file, read with a tokenizer of its own:
// groups carry the hidden state (\v on, \v0 off), and a run ends where the
// state turns off, by \v0 or at the end of the group that turned it on, so
// both "{\v target}" and the inline "\v target\v0" forms are found.  Text
// inside footnotes is not a jump.
void ReadHiddenRuns(const std::string& rtf, std::vector<std::string>& runs) {
  struct State {
    bool hidden = false;
    bool footnote = false;
  };
  std::vector<State> stack;
  State cur;
  std::string run;
  const auto flush = [&] {
    std::string target = Trim(run);
    run.clear();
    while (!target.empty() && (target[0] == '%' || target[0] == '*')) target.erase(0, 1);
    if (!target.empty()) runs.push_back(target);
  };
  const auto text = [&](char c) {
    if (cur.hidden && !cur.footnote) run += c;
  };
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    const char c = rtf[i];
    if (c == '{') {
      stack.push_back(cur);
    } else if (c == '}') {
      const State outer = stack.empty() ? State{} : stack.back();
      if (!stack.empty()) stack.pop_back();
      if (cur.hidden && !outer.hidden) flush();
      cur = outer;
    } else if (c == '\r' || c == '\n') {
    } else if (c != '\\') {
      text(c);
    } else if (i + 1 < rtf.size() && !std::isalpha(static_cast<unsigned char>(rtf[i + 1]))) {
      const char sym = rtf[++i];
      if (sym == '\'' && i + 2 < rtf.size()) {
        text(static_cast<char>(std::stoi(rtf.substr(i + 1, 2), nullptr, 16)));
        i += 2;
      } else if (sym == '~') {
        text(' ');
      } else if (sym == '\\' || sym == '{' || sym == '}') {
        text(sym);
      }
    } else {
      std::size_t j = i + 1;
      while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
      const std::string word = rtf.substr(i + 1, j - i - 1);
      std::size_t k = j;
      if (k < rtf.size() && rtf[k] == '-') ++k;
      while (k < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[k]))) ++k;
      const std::string param = rtf.substr(j, k - j);
      if (k < rtf.size() && rtf[k] == ' ') ++k;
      i = k - 1;
      if (word == "v") {
        const bool on = param.empty() || param != "0";
        if (cur.hidden && !on) flush();
        cur.hidden = on;
      } else if (word == "footnote") {
        cur.footnote = true;
      }
    }
  }
  flush();
}

void ReadTopics(const std::string& rtf, Topics& t) {
  for (std::size_t at = rtf.find("{\\footnote"); at != std::string::npos;
       at = rtf.find("{\\footnote", at + 1)) {
    const std::string text = Trim(PlainText(Group(rtf, at)));
    if (!text.empty() && text[0] == '#') {
      ++t.contexts[Lower(Trim(text.substr(1)))];
      ++t.topics;
    }
  }
  ReadHiddenRuns(rtf, t.jumps);
}

// A context string holds only letters, digits, "_" and ".".
bool ValidContext(const std::string& context) {
  if (context.empty()) return false;
  for (const char c : context)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') return false;
  return true;
}

// Context and window of a target "ctx>win" or "ctx@file>win"; false for a
// macro or a target in another help file.
bool SplitTarget(const std::string& target, std::string& context, std::string& window) {
  if (target.empty() || target[0] == '!') return false;
  const auto gt = target.find('>');
  context = target.substr(0, gt);
  window = gt == std::string::npos ? std::string() : target.substr(gt + 1);
  return context.find('@') == std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "/xn") return 2;
  const std::string project = argv[2];
  bool ok = false;
  const std::string hpjText = Slurp(project, ok);
  if (!ok) return 2;

  bool nolog = false, nohlp = false, hang = false, readonlyLog = false;
  int exitCode = 0, sleepMs = 0;
  bool sidecar = false;
  std::istringstream choices(Slurp(project + ".fake", sidecar));
  for (std::string w; choices >> w;) {
    if (w == "nolog") nolog = true;
    if (w == "nohlp") nohlp = true;
    if (w == "hang") hang = true;
    if (w == "readonly-log") readonlyLog = true;
    if (w.rfind("exit=", 0) == 0) exitCode = std::stoi(w.substr(5));
    if (w.rfind("sleep=", 0) == 0) sleepMs = std::stoi(w.substr(6));
  }

  const Project p = ReadProject(hpjText);
  const auto opt = [&p](const std::string& key) {
    const auto it = p.options.find(key);
    return it == p.options.end() ? std::string() : it->second;
  };
  const std::string hlp = Beside(project, opt("HLP"));

  if (hang) {
    std::ofstream(hlp, std::ios::binary) << "partial";
    std::ofstream(project + ".pid") << ::getpid();
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  if (sleepMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));

  std::vector<std::string> problems;
  Topics t;
  for (const std::string& file : p.files) {
    bool read = false;
    const std::string rtf = Slurp(Beside(project, file), read);
    if (!read) {
      problems.push_back("Error: cannot open topic file: " + file);
      continue;
    }
    if (!BracesBalance(rtf)) problems.push_back("Error: unbalanced braces in " + file);
    ReadTopics(rtf, t);
  }
  for (const auto& [context, count] : t.contexts) {
    if (count > 1) problems.push_back("Error: duplicate context string: " + context);
    if (!ValidContext(context)) problems.push_back("Error: invalid context string: " + context);
  }
  const auto defined = [&t](const std::string& context) {
    return t.contexts.count(Lower(Trim(context))) != 0;
  };
  const auto checkTarget = [&](const std::string& target, const std::string& where) {
    std::string context, window;
    if (!SplitTarget(target, context, window)) return;
    if (!ValidContext(context))
      problems.push_back("Error: " + where + " to invalid context string: " + context);
    else if (!defined(context))
      problems.push_back("Warning: " + where + " to undefined context: " + context);
    if (!window.empty() && p.windows.count(Lower(window)) == 0)
      problems.push_back("Error: undefined window: " + window);
  };
  for (const std::string& jump : t.jumps) checkTarget(jump, "jump");
  for (const std::string& entry : p.map)
    if (!entry.empty() && !defined(entry))
      problems.push_back("Warning: [MAP] entry for undefined context: " + entry);
  if (!opt("CONTENTS").empty() && !defined(opt("CONTENTS")))
    problems.push_back("Warning: CONTENTS names undefined context: " + opt("CONTENTS"));

  const std::string cnt = project.substr(0, project.size() - 4) + ".cnt";
  bool haveCnt = false;
  const std::string cntText = Slurp(cnt, haveCnt);
  for (const std::string& line : Lines(cntText)) {
    if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\') {
        ++i;
      } else if (line[i] == '=') {
        checkTarget(line.substr(i + 1), "contents entry");
        break;
      }
    }
  }

  if (!nolog) {
    const std::string log = Beside(project, opt("ERRORLOG"));
    std::ofstream out(log, std::ios::binary);
    out << "Fake Help Compiler\r\nA stand-in for tests\r\n\r\nCompiling " << project << "\r\n";
    out << "Arguments: " << argv[1] << " " << argv[2] << "\r\n";
    for (const std::string& problem : problems) out << problem << "\r\n";
    out << t.topics << "\tTopics\r\n";
    out << "Created " << hlp << "\r\nCompile time: 0 minutes, 0 seconds\r\n";
    out.close();
    if (readonlyLog) ::chmod(log.c_str(), 0444);
  }
  if (!nohlp) {
    static const char kHelpBytes[] = "?_\x03\0 fake help file";
    std::ofstream(hlp, std::ios::binary).write(kHelpBytes, sizeof kHelpBytes - 1);
  }
  return exitCode;
}
