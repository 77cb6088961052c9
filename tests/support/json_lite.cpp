/*
 * Reads JSON text into a tree of JsonValue nodes by recursive descent, and converts UTF-8 to
 * Windows-1252 bytes. ParseJson clears the result and runs a Parser, whose Value picks a reader
 * from the next character; Array and Object call Value again for their contents. The readers share
 * one position, pos_, which only moves forward. Each returns false as soon as something fails, so
 * the first reason and the offset where reading stopped reach the caller. After a failure the tree
 * may be partly filled.
 */
#include "json_lite.h"

#include <cstdlib>

namespace qtest {

namespace {

// Holds a reference to the text, so the string must outlive the parser. The readers for strings,
// arrays and objects expect pos_ on the opening character and on success leave it just past the
// closing one.
class Parser {
public:
    explicit Parser(const std::string& text) : s_(text) {}

    bool Document(JsonValue& out, std::string& error) {
        if (!Value(out, 0)) {
            error = error_ + " at offset " + std::to_string(pos_);
            return false;
        }
        Space();
        // Whatever follows a complete value is an error of its own: "1 2" fails here at offset 2.
        if (pos_ != s_.size()) {
            error = "trailing data at offset " + std::to_string(pos_);
            return false;
        }
        return true;
    }

private:
    bool Fail(const char* why) {
        error_ = why;
        return false;
    }
    void Space() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t'))
            ++pos_;
    }
    bool Literal(const char* word) {
        const std::string w(word);
        // compare stops at the end of the text, so a short tail such as "tru" simply fails to
        // match.
        if (s_.compare(pos_, w.size(), w) != 0) return Fail("unknown literal");
        pos_ += w.size();
        return true;
    }

    bool Value(JsonValue& v, int depth) {
        // The outermost value has depth 0 and 64 is the last depth accepted, which bounds the
        // recursion on the call stack.
        if (depth > 64) return Fail("nested too deeply");
        Space();
        if (pos_ >= s_.size()) return Fail("unexpected end");
        const char c = s_[pos_];
        if (c == '{') return Object(v, depth);
        if (c == '[') return Array(v, depth);
        if (c == '"') {
            v.type = JsonValue::kString;
            return String(v.string);
        }
        if (c == 't') {
            v.type = JsonValue::kBool;
            v.boolean = true;
            return Literal("true");
        }
        if (c == 'f') {
            // boolean needs no assignment, because the node arrives freshly constructed with
            // false.
            v.type = JsonValue::kBool;
            return Literal("false");
        }
        if (c == 'n') {
            v.type = JsonValue::kNull;
            return Literal("null");
        }
        return Number(v);
    }

    bool Number(JsonValue& v) {
        // strtod relies on the terminator that c_str() guarantees. If it consumes nothing, the
        // text here is no value at all, as with the ']' after the comma in "[1,]".
        const char* begin = s_.c_str() + pos_;
        char* end = nullptr;
        v.number = std::strtod(begin, &end);
        if (end == begin) return Fail("not a value");
        v.type = JsonValue::kNumber;
        pos_ += static_cast<size_t>(end - begin);
        return true;
    }

    bool Hex4(unsigned& out) {
        if (pos_ + 4 > s_.size()) return Fail("short \\u escape");
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s_[pos_++];
            out <<= 4;
            if (c >= '0' && c <= '9') out |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f') out |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') out |= unsigned(c - 'A' + 10);
            else return Fail("bad \\u escape");
        }
        return true;
    }

    // Picks the shortest form for the code point; 0x20AC takes the three-byte branch and gives E2
    // 82 AC.
    static void PutUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | cp >> 6);
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | cp >> 12);
            out += char(0x80 | (cp >> 6 & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | cp >> 18);
            out += char(0x80 | (cp >> 12 & 0x3F));
            out += char(0x80 | (cp >> 6 & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    // Appends to out and serves both values and object keys. Bytes outside escapes, UTF-8
    // sequences included, are copied unchanged.
    bool String(std::string& out) {
        ++pos_;  // opening quote
        while (pos_ < s_.size()) {
            const char c = s_[pos_++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= s_.size()) break;
            const char e = s_[pos_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned cp;
                    if (!Hex4(cp)) return false;
                    if (cp >= 0xD800 && cp < 0xDC00 && s_.compare(pos_, 2, "\\u") == 0) {
                        pos_ += 2;
                        unsigned low;
                        if (!Hex4(low)) return false;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    PutUtf8(out, cp);
                    break;
                }
                default: return Fail("bad escape");
            }
        }
        return Fail("unterminated string");
    }

    bool Array(JsonValue& v, int depth) {
        v.type = JsonValue::kArray;
        ++pos_;
        Space();
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            // The element is parsed in place. The recursion grows only the child's own vectors, so
            // the reference from back() stays valid.
            v.array.emplace_back();
            if (!Value(v.array.back(), depth + 1)) return false;
            Space();
            if (pos_ >= s_.size()) return Fail("unterminated array");
            if (s_[pos_] == ',') { ++pos_; continue; }
            if (s_[pos_] == ']') { ++pos_; return true; }
            return Fail("expected , or ]");
        }
    }

    bool Object(JsonValue& v, int depth) {
        v.type = JsonValue::kObject;
        ++pos_;
        Space();
        if (pos_ < s_.size() && s_[pos_] == '}') {
            ++pos_;
            return true;
        }
        for (;;) {
            Space();
            if (pos_ >= s_.size() || s_[pos_] != '"') return Fail("expected a key");
            std::string key;
            if (!String(key)) return false;
            Space();
            if (pos_ >= s_.size() || s_[pos_] != ':') return Fail("expected :");
            ++pos_;
            // Members are appended without a check for repeated keys, so duplicates stay in the
            // vector and a lookup finds the first one.
            v.object.emplace_back(key, JsonValue());
            if (!Value(v.object.back().second, depth + 1)) return false;
            Space();
            if (pos_ >= s_.size()) return Fail("unterminated object");
            if (s_[pos_] == ',') { ++pos_; continue; }
            if (s_[pos_] == '}') { ++pos_; return true; }
            return Fail("expected , or }");
        }
    }

    const std::string& s_;
    size_t pos_ = 0;
    std::string error_;
};

// Windows-1252 bytes 0x80-0x9F; 0 where the code page has no character.
const unsigned kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Below 0x80 and from 0xA0 to 0xFF the code point equals the byte; the rest is searched in the
// table, where 0x2122 at index 25 gives 0x99. The zero entries can't match, since code point 0 has
// already returned.
char ToCp1252(unsigned cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (unsigned i = 0; i < 32; ++i)
        if (kCp1252High[i] == cp) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

const JsonValue& JsonValue::operator[](const std::string& key) const {
    // One shared null serves each failed lookup, so the reference stays valid and lookups can be
    // chained through absent members. Values that aren't objects have no members and end here too.
    static const JsonValue null;
    for (const auto& member : object)
        if (member.first == key) return member.second;
    return null;
}

// Tells an absent member from one that is present with the value null, which operator[] alone
// can't do.
bool JsonValue::Has(const std::string& key) const {
    for (const auto& member : object)
        if (member.first == key) return true;
    return false;
}

bool ParseJson(const std::string& text, JsonValue& out, std::string& error) {
    // The readers append to arrays and objects and leave unused fields alone, so a reused value
    // must be reset first.
    out = JsonValue();
    return Parser(text).Document(out, error);
}

std::string Utf8ToCp1252(const std::string& utf8) {
    std::string out;
    // The lead byte sets the length n. A byte that can't start a sequence costs one '?' and a step
    // of one, so decoding resumes at the next byte.
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        unsigned cp;
        size_t n;
        if (c < 0x80) { cp = c; n = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 4; }
        else { out += '?'; ++i; continue; }
        if (i + n > utf8.size()) { out += '?'; break; }
        for (size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += ToCp1252(cp);
        i += n;
    }
    return out;
}

}  // namespace qtest
