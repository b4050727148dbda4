// The one writer of the JSON the headless tool reports: an object or an array
// built field by field, in the order the fields are given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nimbrel {

// A float as the reports write it (%.9g: it reads back to the same value); a
// value JSON cannot carry (a corrupt file's NaN or infinity) becomes null.
std::string JsonFloat(float v);

// The text between the quotes of a JSON string: quotes and backslashes escaped,
// control characters dropped.
std::string JsonEscape(std::string_view s);

// What objects and arrays share: the brackets and the separator between their
// entries, which is the caller's (the state dump keeps ", " inside its sections
// and "," between them and in short lists).
class JsonList {
 public:
  // The finished text, closing bracket included.
  std::string Close() const;

 protected:
  JsonList(char open, char close, const char* separator);
  void Next();  // the separator before every entry but the first
  std::string text_;

 private:
  char close_;
  const char* separator_;
  bool empty_ = true;
};

class JsonObject : public JsonList {
 public:
  explicit JsonObject(const char* separator = ", ") : JsonList('{', '}', separator) {}
  // A value already written as JSON: a nested object or array.
  JsonObject& Raw(std::string_view name, std::string_view json);
  JsonObject& Int(std::string_view name, int64_t value);
  JsonObject& Float(std::string_view name, float value);
  JsonObject& Bool(std::string_view name, bool value);
  JsonObject& String(std::string_view name, std::string_view value);
};

class JsonArray : public JsonList {
 public:
  explicit JsonArray(const char* separator = ", ") : JsonList('[', ']', separator) {}
  JsonArray& Raw(std::string_view json);
  JsonArray& Int(int64_t value);
};

}  // namespace nimbrel
