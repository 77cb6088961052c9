#pragma once

// UTF-8 texts (the sample tables, test sources) as the Windows-1252 bytes a
// replay holds, through the program's own code-page table (replay/text.h).

#include <string>

namespace qtest {

// A character the code page lacks, or a broken UTF-8 sequence, becomes '?'.
std::string Utf8ToCp1252(const std::string& utf8);

}  // namespace qtest
