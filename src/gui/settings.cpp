#include "gui/settings.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/sstream.h>
#include <wx/tokenzr.h>

#include "gui/main_window_texts.h"
#include "replay/file_io.h"

namespace texts = main_window_texts;

namespace settings {
namespace {

// Whatever the caller holds, never created on demand here.
wxConfigBase* Config() { return wxConfigBase::Get(false); }

wxString FolderKey(Folder which) {
    switch (which) {
        case Folder::Export: return "/Folders/Export";
    }
    return "/Folders/Other";
}

long ReadLong(const wxString& key, long fallback) {
    wxConfigBase* config = Config();
    long value = fallback;
    if (config) config->Read(key, &value, fallback);
    return value;
}

// Longer lines are no setting of this program (a path is far shorter).
constexpr size_t kMaxSettingsLine = 8192;

// Names this program gives keys and groups; anything else is no setting of ours.
bool IsPlainName(const wxString& name, bool group) {
    if (name.empty()) return false;
    for (wxUniChar c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.' || (group && c == '/');
        if (!ok) return false;
    }
    // A group may be a path: "Windows/MainWindow" passes, while "/Windows", "Windows/" and
    // "Windows//X" do not.
    return !group || (name[0] != '/' && name.Last() != '/' && !name.Contains("//"));
}

// Whether the toolkit takes the text without an assertion or a message.
class CountingLog : public wxLog {
public:
    size_t count = 0;

protected:
    void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override { ++count; }
};

// A file-level counter because the toolkit's assertion handler is a plain function that carries no
// state of its own.
size_t asserts = 0;
void CountAssert(const wxString&, int, const wxString&, const wxString&, const wxString&) { ++asserts; }

// Parses the text with a throwaway config while log records and assertions are counted instead of
// shown. The inner block destroys that config before the previous handlers return, so whatever it
// reports until its end is counted too. The log target must be put back before `counting` goes out
// of scope, or the toolkit would keep a dangling pointer.
bool ToolkitTakes(const wxString& text) {
    CountingLog counting;
    wxLog* previousLog = wxLog::SetActiveTarget(&counting);
    const wxAssertHandler_t previousAssert = wxSetAssertHandler(CountAssert);
    asserts = 0;
    {
        wxStringInputStream in(text);
        wxFileConfig trial(in, wxConvUTF8);
    }
    wxSetAssertHandler(previousAssert);
    wxLog::SetActiveTarget(previousLog);
    return counting.count == 0 && asserts == 0;
}

// Settings read from a text and written back to their file when deleted.
class SettingsFile : public wxFileConfig {
public:
    // `write`: false leaves the file as it is, whatever this run changes.
    SettingsFile(wxInputStream& in, const wxString& path, bool write)
        : wxFileConfig(in, wxConvUTF8), path_(path), write_(write) {}
    ~SettingsFile() override { Flush(); }

    bool Flush(bool = false) override {
        if (!write_) return false;
        wxString text;
        wxStringOutputStream out(&text, wxConvUTF8);
        if (!Save(out, wxConvUTF8)) return false;
        const wxScopedCharBuffer bytes = text.utf8_str();
        AtomicFileWriter file(std::string(path_.utf8_str()));
        return file.Open() == AtomicFileWriter::OpenResult::Opened && file.Write(bytes.data(), bytes.length()) &&
               file.Commit();
    }

private:
    wxString path_;
    bool write_;
};

}  // namespace

// Gives back the usable lines, trimmed and each ending in a newline, and counts the refused ones
// in `dropped`. For "[Sort/LapTable]", "Column=2", "Column=3" the first two lines stay and the
// repeated key is dropped, so `dropped` is 1.
wxString UsableSettingsLines(const wxString& text, size_t& dropped) {
    dropped = 0;
    wxString out;
    wxString group;
    // The toolkit check below sees one line at a time and cannot notice repeats, so these two sets
    // do; the first occurrence wins.
    std::set<std::pair<wxString, wxString>> seen;  // group, key
    std::set<wxString> groups;
    wxStringTokenizer lines(text, "\n", wxTOKEN_RET_EMPTY_ALL);
    while (lines.HasMoreTokens()) {
        wxString line = lines.GetNextToken();
        if (line.EndsWith("\r")) line.RemoveLast();
        // Trim changes the string it is called on, so a copy is trimmed and the length test below
        // still measures the line as read.
        const wxString trimmed = wxString(line).Trim(true).Trim(false);
        bool keep = false;
        bool entry = false;
        if (line.length() > kMaxSettingsLine) {
            keep = false;
        } else if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') {
            keep = trimmed.empty();  // comments are not written back anyway
            // Skips the count at the end of the loop, so a comment never adds to the number of
            // dropped lines.
            if (!keep) continue;
        } else if (trimmed[0] == '[') {
            // Without a closing bracket BeforeLast gives an empty name. The insert comes last, so
            // only a name that passed the other tests is recorded as seen.
            const wxString name = trimmed.Mid(1).BeforeLast(']');
            keep = trimmed.Last() == ']' && IsPlainName(name, true) && groups.insert(name).second;
            // The marker cannot clash with a real group, because IsPlainName refuses control
            // characters.
            if (keep) group = name;
            else group = "\x01";  // the entries of a group left out go with it
        } else {
            // "Column = 2" gives the key "Column". BeforeFirst returns the whole text when there
            // is no '=', hence the separate test for one.
            const wxString key = trimmed.BeforeFirst('=').Trim(true);
            keep = trimmed.Contains("=") && group != "\x01" && IsPlainName(key, false) &&
                   seen.insert({group, key}).second;
            entry = true;
        }
        // Each line on its own (an entry within its group) must pass the toolkit's own reading.
        if (keep && !ToolkitTakes((entry && !group.empty() ? "[" + group + "]\n" : wxString()) + trimmed)) keep = false;
        if (keep) out += trimmed + "\n";
        else ++dropped;
    }
    return out;
}

namespace {

// The lines of the file's bytes that are UTF-8, as one text; `broken`
// counts the others. One bad byte costs its line, not the file.
wxString Utf8Lines(const char* data, size_t size, size_t& broken) {
    broken = 0;
    wxString text;
    size_t start = 0;
    while (start < size) {
        const char* end = static_cast<const char*>(std::memchr(data + start, '\n', size - start));
        const size_t length = (end ? static_cast<size_t>(end - data) : size) - start;
        const wxString line = wxString::FromUTF8(data + start, length);
        if (line.empty() && length > 0)
            ++broken;
        else
            text += line + "\n";
        start += length + 1;
    }
    return text;
}

// A free name beside `path` for a settings file that is kept aside.
wxString AsideName(const wxString& path) {
    wxLogNull quiet;
    wxString aside = path + ".unreadable";
    for (int n = 2; wxFileName::Exists(aside) && n < 1000; ++n) aside = wxString::Format("%s.unreadable-%d", path, n);
    return aside;
}

// The usable lines of the settings file at `path`. `unreadable` says why the
// file as a whole cannot be used (then no line is given); `dropped` counts
// the lines left out of a file that can.
wxString ReadSettingsLines(const wxString& path, std::string& unreadable, size_t& dropped) {
    unreadable.clear();
    dropped = 0;
    bool exists = false;
    {
        wxLogNull quiet;
        exists = wxFileName::FileExists(path);
    }
    if (!exists) return wxString();
    wxStructStat st;
    if (wxStat(path, &st) == 0 && static_cast<uint64_t>(st.st_size) > kMaxSettingsBytes) {
        unreadable = texts::SettingsTooLarge(kMaxSettingsBytes / 1024);
        return wxString();
    }
    ByteBuffer bytes;
    if (ReadWholeFile(std::string(path.utf8_str()), bytes) != ReadResult::Read || bytes.size > kMaxSettingsBytes) {
        unreadable = texts::kSettingsUnreadable;
        return wxString();
    }
    size_t broken = 0;
    wxString text = Utf8Lines(reinterpret_cast<const char*>(bytes.data.get()), bytes.size, broken);
    text = UsableSettingsLines(text, dropped);
    dropped += broken;
    if (dropped && text.Strip(wxString::both).empty()) {
        unreadable = texts::kSettingsUseless;
        return wxString();
    }
    return text;
}

}  // namespace

wxConfigBase* OpenSettingsFile(const wxString& path, wxString& notice) {
    notice.clear();
    std::string unreadable;
    size_t dropped = 0;
    const wxString text = ReadSettingsLines(path, unreadable, dropped);
    const std::string shownPath = path.utf8_string();
    if (dropped && unreadable.empty()) notice = wxString::FromUTF8(texts::SettingsLinesDroppedText(dropped, shownPath));
    bool keepFile = true;
    if (!unreadable.empty()) {
        // Kept for the player to look at, not overwritten with the settings of this run.
        const wxString aside = AsideName(path);
        bool moved = false;
        {
            wxLogNull quiet;
            moved = wxRenameFile(path, aside, false);
        }
        keepFile = moved;
        notice = wxString::FromUTF8(moved ? texts::SettingsKeptAsideText(shownPath, unreadable, aside.utf8_string())
                                          : texts::SettingsNotKeptText(shownPath, unreadable));
    }
    wxStringInputStream in(text);
    return new SettingsFile(in, path, keepFile);
}

// A folder that has since gone gives an empty string, but its entry stays and works again once the
// folder is back.
wxString LastFolder(Folder which) {
    wxConfigBase* config = Config();
    if (!config) return wxString();
    const wxString folder = config->Read(FolderKey(which), wxString());
    return !folder.empty() && wxFileName::DirExists(folder) ? folder : wxString();
}

// `path` names a file, and only its folder is kept: "/home/replays/a.vcr" stores "/home/replays".
// A folder passed without a trailing separator would store its parent.
void RememberFolder(Folder which, const wxString& path) {
    wxConfigBase* config = Config();
    if (!config || path.empty()) return;
    wxFileName file(path);
    file.MakeAbsolute();
    config->Write(FolderKey(which), file.GetPath());
}

bool LabelCars() { return ReadLong("/Options/LabelCars", 0) == 1; }

void RememberLabelCars(bool on) {
    if (wxConfigBase* config = Config()) config->Write("/Options/LabelCars", on ? 1L : 0L);
}

// Reads the slots from File1 upwards and skips empty and repeated entries, so the list may be
// shorter than the slots in use.
std::vector<wxString> RecentFiles() {
    std::vector<wxString> files;
    wxConfigBase* config = Config();
    if (!config) return files;
    for (size_t i = 1; i <= kRecentFiles; ++i) {
        const wxString path = config->Read(wxString::Format("/RecentFiles/File%zu", i), wxString());
        if (!path.empty() && std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
    }
    return files;
}

namespace {

// Goes through every slot, not just the filled ones: when three files shrink to two, File3 must be
// deleted or the next read would bring it back.
void WriteRecentFiles(wxConfigBase* config, std::vector<wxString> files) {
    if (files.size() > kRecentFiles) files.resize(kRecentFiles);
    for (size_t i = 0; i < kRecentFiles; ++i) {
        const wxString key = wxString::Format("/RecentFiles/File%zu", i + 1);
        if (i < files.size())
            config->Write(key, files[i]);
        else
            config->DeleteEntry(key);
    }
}

}  // namespace

// The path is removed before it is put in front, so a known file moves up instead of appearing
// twice: a, b, c becomes c, a, b when c is opened. In a full list the last file falls off on
// writing.
void RememberRecentFile(const wxString& path) {
    wxConfigBase* config = Config();
    if (!config || path.empty()) return;
    wxFileName file(path);
    file.MakeAbsolute();
    const wxString full = file.GetFullPath();
    std::vector<wxString> files = RecentFiles();
    files.erase(std::remove(files.begin(), files.end(), full), files.end());
    files.insert(files.begin(), full);
    WriteRecentFiles(config, std::move(files));
}

// The path is compared as given, without being made absolute, so it has to be spelled as
// RecentFiles returned it.
void ForgetRecentFile(const wxString& path) {
    wxConfigBase* config = Config();
    if (!config) return;
    std::vector<wxString> files = RecentFiles();
    files.erase(std::remove(files.begin(), files.end(), path), files.end());
    WriteRecentFiles(config, std::move(files));
}

}  // namespace settings
