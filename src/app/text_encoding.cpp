#include "app/text_encoding.h"

#include <clocale>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "replay/report.h"

namespace {

// Strict decoding: no overlong forms, no surrogates, nothing above U+10FFFF.
bool NextUtf8(const std::string& s, size_t& i, char32_t& cp) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    size_t extra;
    char32_t min;
    if (lead < 0x80) { cp = lead; ++i; return true; }
    if (lead >= 0xC2 && lead <= 0xDF) { extra = 1; cp = lead & 0x1F; min = 0x80; }
    else if (lead >= 0xE0 && lead <= 0xEF) { extra = 2; cp = lead & 0x0F; min = 0x800; }
    else if (lead >= 0xF0 && lead <= 0xF4) { extra = 3; cp = lead & 0x07; min = 0x10000; }
    else return false;
    if (s.size() - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
        const unsigned char c = byte(i + k);
        if ((c & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
    return true;
}


// Takes arguments as UTF-8: the C locale's ASCII is a subset of it, and on
// Windows main() hands the arguments over in UTF-8.
bool ArgumentsAreUtf8() {
#ifdef _WIN32
    return true;
#else
    const char* name = std::setlocale(LC_CTYPE, nullptr);
    return !name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
#endif
}

// Decodes with the locale's multibyte conversion. False on bytes that are no
// text in that encoding.
bool DecodeLocale(const std::string& text, std::u32string& out) {
    std::mbstate_t state{};
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        wchar_t wc = 0;
        const size_t n = std::mbrtowc(&wc, p, left, &state);
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) return false;
        const size_t used = n == 0 ? 1 : n;  // an embedded zero byte
        out += static_cast<char32_t>(static_cast<uint32_t>(wc));
        p += used;
        left -= used;
    }
    return true;
}

// One case for the letters a file name can differ in by capitals alone.
char32_t FoldedLetter(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 0x20;
    if (c < 0xC0) return c;
    if (c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c == 0x178) return 0xFF;
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A pairs its capitals with the next code point, with
        // the pairs shifted by one from U+0139 to U+0148 and from U+0179.
        const bool shifted = (c >= 0x139 && c <= 0x148) || c >= 0x179;
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        return ((c & 1) == (shifted ? 1u : 0u)) ? c + 1 : c;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;  // Greek
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;                 // Cyrillic
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

}  // namespace

namespace {

std::u32string FoldedCodePoints(const std::string& utf8Name) {
    std::u32string folded;
    for (size_t i = 0; i < utf8Name.size();) {
        char32_t cp;
        if (!NextUtf8(utf8Name, i, cp)) cp = 0xDC00 + static_cast<unsigned char>(utf8Name[i++]);  // kept apart
        folded += FoldedLetter(cp);
    }
    return folded;
}

std::string Utf8Of(const std::u32string& codePoints) {
    std::string text;
    for (char32_t cp : codePoints) AppendUtf8(text, cp);
    return text;
}

}  // namespace

std::string FoldedCase(const std::string& utf8Name) { return Utf8Of(FoldedCodePoints(utf8Name)); }

std::string FileNameKey(const std::string& utf8Name) {
    std::u32string folded = FoldedCodePoints(utf8Name);
    // Windows drops trailing dots and spaces of the last part of a path.
    while (!folded.empty() && (folded.back() == U'.' || folded.back() == U' ')) folded.pop_back();
    return Utf8Of(folded);
}

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

bool Utf8ToCp1252(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size();) {
        char32_t cp;
        char c;
        if (!NextUtf8(text, i, cp) || !CodePointToCp1252(cp, c)) return false;
        out += c;
    }
    return true;
}

bool LocaleToCp1252(const std::string& text, std::string& out) {
    std::u32string decoded;
    if (ArgumentsAreUtf8()) {
        size_t i = 0;
        bool valid = true;
        while (i < text.size() && valid) {
            char32_t cp;
            valid = NextUtf8(text, i, cp);
            if (valid) decoded += cp;
        }
        if (!valid) {
            out = text;
            return true;
        }
    } else if (!DecodeLocale(text, decoded)) {
        out = text;
        return true;
    }
    out.clear();
    for (char32_t cp : decoded) {
        char c;
        if (!CodePointToCp1252(cp, c)) return false;
        out += c;
    }
    return true;
}

std::string DriverNameForFileName(const std::string& cp1252Name) {
    std::string safe;
    safe.reserve(cp1252Name.size());
#ifdef _WIN32
    bool onlyDots = true;
    for (unsigned char c : cp1252Name) {
        const bool forbidden = std::strchr("/\\:*?\"<>|", c) != nullptr;
        safe += (c == 0 || forbidden || IsControl(Cp1252CodePoint(c))) ? '_' : static_cast<char>(c);
        if (c != '.') onlyDots = false;
    }
    if (onlyDots) return "_";  // also the empty name
#else
    // The name follows "<base>_", so it never makes a part of a path that is
    // "." or "..".
    for (char c : cp1252Name) safe += (c == '/' || c == '\0') ? '_' : c;
#endif
    return Cp1252ToUtf8(safe);
}

std::string Cp1252ForDisplay(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        const char32_t cp = Cp1252CodePoint(c);
        AppendUtf8(out, IsControl(cp) ? U'?' : cp);
    }
    return out;
}

std::string ArgumentForDisplay(const std::string& text) {
    // Read as LocaleToCp1252 reads it: in the locale's encoding, or, where
    // the bytes are no text in it, as Windows-1252; the log is UTF-8 either way.
    std::u32string decoded;
    bool valid = true;
    if (ArgumentsAreUtf8()) {
        for (size_t i = 0; i < text.size() && valid;) {
            char32_t cp;
            valid = NextUtf8(text, i, cp);
            if (valid) decoded += cp;
        }
    } else {
        valid = DecodeLocale(text, decoded);
    }
    if (!valid) return Cp1252ForDisplay(text);
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : decoded) AppendUtf8(out, IsControl(cp) ? U'?' : cp);
    return out;
}
