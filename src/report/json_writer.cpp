/*
 * Builds JSON as one growing string: the typed writers turn a value into text and pass it to Raw,
 * which has Next set the separator and then appends. Each writer returns the object itself, so
 * calls chain. Names are appended as given, without escaping, so they must be plain text.
 */
#include "report/json_writer.h"

#include <cmath>
#include <cstdio>

namespace nimbrel {

std::string JsonFloat(float v) {
  if (!std::isfinite(v)) return "null";
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return text;
}

std::string JsonEscape(std::string_view s) {
  std::string out;
  for (char c : s) {
    // The backslash goes in first and the character follows below: a"b becomes a\"b.
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  return out;
}

JsonList::JsonList(char open, char close, const char* separator)
    : text_(1, open), close_(close), separator_(separator) {}

void JsonList::Next() {
  if (!empty_) text_ += separator_;
  empty_ = false;
}

// Works on a copy; text_ stays open, so entries can still be added afterwards.
std::string JsonList::Close() const { return text_ + close_; }

JsonObject& JsonObject::Raw(std::string_view name, std::string_view json) {
  Next();
  text_ += '"';
  text_ += name;
  text_ += "\":";
  text_ += json;
  return *this;
}

JsonObject& JsonObject::Int(std::string_view name, int64_t value) { return Raw(name, std::to_string(value)); }

JsonObject& JsonObject::Float(std::string_view name, float value) { return Raw(name, JsonFloat(value)); }

JsonObject& JsonObject::Bool(std::string_view name, bool value) { return Raw(name, value ? "true" : "false"); }

JsonObject& JsonObject::String(std::string_view name, std::string_view value) {
  return Raw(name, "\"" + JsonEscape(value) + "\"");
}

JsonArray& JsonArray::Raw(std::string_view json) {
  Next();
  text_ += json;
  return *this;
}

JsonArray& JsonArray::Int(int64_t value) { return Raw(std::to_string(value)); }

}  // namespace nimbrel
