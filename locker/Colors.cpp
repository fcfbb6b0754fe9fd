#include "locker/Colors.h"

namespace kel::ornaby {
namespace {

const char* const kColorNames[16] = {
    "Black",    "Blue",      "Green",      "Cyan",      "Red",      "Magenta",
    "Brown",    "Lightgray", "Darkgray",   "Lightblue", "Lightgreen", "Lightcyan",
    "Lightred", "Lightmagenta", "Yellow", "White"};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void WordColorName(std::int32_t number, std::string& name) {
  if (number >= 0 && number <= 15) name = kColorNames[number];
}

void BackColorName(std::int32_t number, std::string& name) {
  if (number >= 0 && number <= 6) name = kColorNames[number];
}

bool ParseColorNumber(const std::string& text, std::int32_t* value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return false;
  std::int64_t v = 0;
  const std::int64_t limit = 0x80000000LL;  // one past the largest int32, the size of the smallest
  if (text[i] == '$') {
    if (++i == text.size()) return false;
    for (; i < text.size(); ++i) {
      int d = HexDigit(text[i]);
      if (d < 0) return false;
      v = v * 16 + d;
      if (v >= limit) return false;
    }
  } else {
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    if (i == text.size()) return false;
    for (; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      v = v * 10 + (text[i] - '0');
      if (v > limit || (v == limit && !negative)) return false;
    }
    if (negative) v = -v;
  }
  *value = static_cast<std::int32_t>(v);
  return true;
}

}  // namespace kel::ornaby
