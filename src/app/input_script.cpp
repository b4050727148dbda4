/*
 * Turns the text of a key script into a list of timed key presses, then answers for a given logic
 * frame whether a key is held. ParseInputScript cuts the text into lines, SplitWords and
 * ParseCount take each line apart, and ScriptKeyCode maps the key's name to its code.
 * ScriptKeyDown needs only the finished list, so the script text may be gone by then. The words in
 * between are views into that text and must not outlive it.
 */
#include "app/input_script.h"

#include <charconv>

#include "platform/platform.h"

namespace nimbrel {

namespace {

struct KeyName {
  const char* name;
  int virtualKey;
};

// Code 0 means "no such name" to the parser, so no entry here may carry it. Names match exactly,
// case included.
constexpr KeyName kKeyNames[] = {
    {"UP", KeyUp},         {"DOWN", KeyDown},         {"LEFT", KeyLeft},     {"RIGHT", KeyRight},
    {"Z", 'Z'},            {"X", 'X'},                {"C", 'C'},            {"V", 'V'},
    {"A", 'A'},            {"S", 'S'},                {"D", 'D'},            {"F", 'F'},
    {"Q", 'Q'},            {"W", 'W'},                {"E", 'E'},            {"R", 'R'},
    {"1", '1'},            {"2", '2'},                {"3", '3'},            {"4", '4'},
    {"ESCAPE", KeyEscape}, {"TAB", KeyTab},           {"RETURN", KeyReturn}, {"LCTRL", KeyLControl},
    {"LSHIFT", KeyLShift}, {"LALT", KeyLMenu},        {"PRINT", KeySnapshot},
    // The pad, by its buttons' numbers in the input slots.
    {"PAD_A", kScriptPadButton + 0},     {"PAD_B", kScriptPadButton + 1},    {"PAD_X", kScriptPadButton + 2},
    {"PAD_Y", kScriptPadButton + 3},     {"PAD_LB", kScriptPadButton + 4},   {"PAD_RB", kScriptPadButton + 5},
    {"PAD_BACK", kScriptPadButton + 6},  {"PAD_START", kScriptPadButton + 7}, {"PAD_LT", kScriptPadButton + 10},
    {"PAD_RT", kScriptPadButton + 11},   {"PAD_LEFT", kScriptPadLeft},       {"PAD_RIGHT", kScriptPadRight},
    {"PAD_UP", kScriptPadUp},            {"PAD_DOWN", kScriptPadDown},       {"NOFOCUS", kScriptNoFocus},
};

// '\r' counts as space so that lines ending in CRLF parse; '\n' is absent because the caller has
// already split on it.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Splits a line into at most `max` words; false when there are more.
bool SplitWords(std::string_view line, std::vector<std::string_view>* words, size_t max) {
  words->clear();
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsSpace(line[i])) ++i;
    if (i >= line.size()) break;
    size_t start = i;
    while (i < line.size() && !IsSpace(line[i])) ++i;
    // Tested only once another word is found: with max 3, trailing blanks pass but "0 Z 5 9" fails
    // at "9".
    if (words->size() == max) return false;
    words->push_back(line.substr(start, i - start));
  }
  return true;
}

bool ParseCount(std::string_view word, uint32_t* out) {
  if (word.empty()) return false;
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, *out);
  // The whole word must be decimal digits: "12x" stops short of the end, "-1" has no digits to
  // read, and 4294967296 overflows.
  return ec == std::errc() && ptr == end;
}

std::string Quoted(std::string_view word) {
  std::string out = "\"";
  for (char c : word) {
    unsigned char u = static_cast<unsigned char>(c);
    // Keeps the message printable ASCII: byte 0xC3 becomes \xc3, and quotes and backslashes are
    // escaped as well.
    if (u < 0x20 || u >= 0x7F || c == '"' || c == '\\') {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

int ScriptKeyCode(std::string_view name) {
  for (const KeyName& k : kKeyNames) {
    if (name == k.name) return k.virtualKey;
  }
  return 0;
}

bool ParseInputScript(std::string_view text, std::vector<ScriptedKey>* keys, std::string* error) {
  keys->clear();
  std::vector<std::string_view> words;
  int lineNumber = 0;
  size_t pos = 0;
  // With <=, an empty text or a final '\n' yields one more empty line, which is skipped. The last
  // line sets pos past the size and ends the loop.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);

    // A refused script leaves no keys behind, not even those of its good lines.
    auto fail = [&](const std::string& what) {
      if (error) *error = "line " + std::to_string(lineNumber) + ": " + what;
      keys->clear();
      return false;
    };
    if (!SplitWords(line, &words, 3)) return fail("expected FRAME KEY COUNT, found more words");
    if (words.empty()) continue;
    if (words.size() != 3) return fail("expected FRAME KEY COUNT");
    ScriptedKey key{};
    key.line = lineNumber;
    if (!ParseCount(words[0], &key.frame)) return fail("bad frame " + Quoted(words[0]));
    key.virtualKey = ScriptKeyCode(words[1]);
    if (key.virtualKey == 0) return fail("unknown key " + Quoted(words[1]));
    if (!ParseCount(words[2], &key.count)) return fail("bad count " + Quoted(words[2]));
    keys->push_back(key);
  }
  return true;
}

bool ScriptKeyDown(const std::vector<ScriptedKey>& keys, int virtualKey, uint32_t frame) {
  for (const ScriptedKey& k : keys) {
    // Written so that a range reaching past the last frame number cannot wrap.
    if (k.virtualKey == virtualKey && frame >= k.frame && frame - k.frame < k.count) return true;
  }
  return false;
}

}  // namespace nimbrel
