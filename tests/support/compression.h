#pragma once

// zlib wrappers for building compressed fixtures and reading saved output.

#include <string>

namespace qtest {

// A gzip member (window bits 15 + 16).
std::string Gzip(const std::string& bytes, int level = 9);
// A zlib stream (compress2).
std::string Zlib(const std::string& bytes, int level = 6);
// Deflate data without any wrapper (window bits -15).
std::string RawDeflate(const std::string& bytes);

// Inflates a zlib or gzip stream (detected from its first bytes) up to the
// end of its first member. False when the stream is damaged or incomplete;
// out then holds what could be inflated.
bool Inflate(const std::string& compressed, std::string& out);

}  // namespace qtest
