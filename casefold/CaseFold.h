// Unicode's simple case folding: one code point to one, the lines of status
// C and S of CaseFolding.txt. Names that fold alike are one name to a
// case-insensitive file system, whatever their script: "A" and "a", "Α" and
// "α", "А" and "а", "Ａ" and "ａ". Full foldings are not taken, so "ß" stays
// apart from "ss"; neither are the Turkic ones, so "I" folds to "i".
#pragma once

#include <string>

namespace d88 {

// The simple folding of a code point, or the code point itself when it has none.
unsigned foldCodePoint(unsigned code);

// UTF-8 text with every code point folded. Bytes that are not well-formed
// UTF-8 (a stray continuation byte, an overlong form, a surrogate) are kept
// as they are.
std::string foldCase(const std::string& text);

}  // namespace d88
