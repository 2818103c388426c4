// The tab widths that the program accepts. The front ends refuse any other, and the conversion
// relies on them: a TAB expands to at most kMaxTabWidth SPACEs, written as one fixed copy.
#pragma once

namespace morvantel {

inline constexpr int kMinTabWidth = 1;
inline constexpr int kMaxTabWidth = 80;

}  // namespace morvantel
