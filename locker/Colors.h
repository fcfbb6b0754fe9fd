// The 16 colours of the DOS text screen and the number rule of the colour
// form's fields.
#pragma once
#include <cstdint>
#include <string>

namespace kel::ornaby {

// Sets name for 0 to 15; any other number leaves it as it was.
void WordColorName(std::int32_t number, std::string& name);
// Sets name for the background colours 0 to 6 only.
void BackColorName(std::int32_t number, std::string& name);

// Optional leading blanks, then an optional sign and decimal digits or "$"
// and hexadecimal digits, nothing after them, within the signed 32-bit
// range. false (value untouched) when text does not follow the rule.
bool ParseColorNumber(const std::string& text, std::int32_t* value);

}  // namespace kel::ornaby
