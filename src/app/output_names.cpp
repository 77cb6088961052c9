/*
 * Gives each driver an output file name that no other driver of the run holds. For tries the plain
 * name and then numbered ones, MayWrite checks each against the names handed out so far, and Take
 * records the chosen one. Both maps live as long as the object, so one object must serve the whole
 * run.
 */
#include "app/output_names.h"

#include "app/text_encoding.h"
#include "replay/report.h"

namespace {

#ifdef _WIN32
constexpr bool kWindowsNames = true;
#else
constexpr bool kWindowsNames = false;
#endif

std::string Folded(const std::string& name) { return kWindowsNames ? FileNameKey(name) : FoldedCase(name); }

}  // namespace

DriverFileNames::DriverFileNames(std::function<bool()> folderIgnoresCase)
    : folderIgnoresCase_(std::move(folderIgnoresCase)) {}

// The answer is cached in ignoresCase_, where -1 means not asked. An empty callback counts as a
// folder that tells capitals apart.
bool DriverFileNames::IgnoresCase() {
    if (kWindowsNames) return true;
    if (ignoresCase_ < 0) ignoresCase_ = folderIgnoresCase_ && folderIgnoresCase_() ? 1 : 0;
    return ignoresCase_ == 1;
}

// An exact match settles it by its owner. Otherwise the folded name is looked up, and IgnoresCase
// comes last in the condition so that the folder is asked only when a different driver holds that
// folded name.
bool DriverFileNames::MayWrite(const std::string& name, const std::string& driver) {
    const auto exact = exact_.find(name);
    if (exact != exact_.end()) return exact->second == driver;
    const auto folded = folded_.find(Folded(name));
    return folded == folded_.end() || folded->second == driver || !IgnoresCase();
}

std::string DriverFileNames::Take(const std::string& name, const std::string& driver) {
    // emplace leaves an existing entry alone, so a name stays with the driver who took it first.
    exact_.emplace(name, driver);
    folded_.emplace(Folded(name), driver);
    return name;
}

// If "Ann" holds "out_Ann.vcr" and the folder ignores capitals, "ANN" fails on "out_ANN.vcr" and
// gets "out_ANN_2.vcr". A second call for "ANN" fails on the plain name again and finds its own _2
// entry.
std::string DriverFileNames::For(const std::string& driver, const std::string& stem, const std::string& extension) {
    const std::string wanted = stem + extension;
    if (MayWrite(wanted, driver)) return Take(wanted, driver);
    for (int n = 2;; ++n) {
        const std::string candidate = stem + "_" + std::to_string(n) + extension;
        if (!MayWrite(candidate, driver)) continue;
        if (!exact_.count(candidate))  // said once, not again for the driver's next participant
            ReportMessage(Format("Output file name '%s' is already used by another driver; driver '%s' is written to '%s'",
                                 ShownInMessage(wanted).c_str(), Cp1252ForDisplay(driver).c_str(),
                                 ShownInMessage(candidate).c_str()));
        return Take(candidate, driver);
    }
}
