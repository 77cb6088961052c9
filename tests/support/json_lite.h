#pragma once

// A small JSON reader for the sample lap tables: objects, arrays, strings
// (with \u escapes, surrogate pairs included), numbers, true, false, null.

#include <string>
#include <vector>

namespace qtest {

class JsonValue {
public:
    enum Type { kNull, kBool, kNumber, kString, kArray, kObject };

    Type type = kNull;
    bool boolean = false;
    double number = 0.0;
    std::string string;  // UTF-8
    std::vector<JsonValue> array;
    std::vector<std::pair<std::string, JsonValue>> object;  // in file order

    bool IsNull() const { return type == kNull; }
    // Member of an object; a null value when there is none.
    const JsonValue& operator[](const std::string& key) const;
    bool Has(const std::string& key) const;
};

// False (with a reason in `error`) when the text is not one JSON value.
bool ParseJson(const std::string& text, JsonValue& out, std::string& error);

// UTF-8 to Windows-1252 bytes; a character the code page lacks becomes '?'.
std::string Utf8ToCp1252(const std::string& utf8);

}  // namespace qtest
