// Standard output and error where the streams take UTF-8 as they are.
#include "app/console.h"

void AttachParentConsole() {}

bool WriteConsoleText(std::FILE* stream, const std::string& utf8) {
    const bool written = std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
    return std::fflush(stream) == 0 && written && !std::ferror(stream);
}
