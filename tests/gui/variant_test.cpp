// The texts that name the simulator, in the windows of each program (the table
// behind them, for every variant: variant_texts_test.cpp).

#include <gtest/gtest.h>

#include <wx/statbox.h>

#include "gui/add_dialog.h"
#include "gui/main_dialog.h"
#include "gui_test_app.h"

namespace qtestgui {
namespace {

// Opens the main window and the add dialog and compares their title and box captions with the
// table row matching gameVariant, so a run covers only the variant linked in.
struct VariantTexts {
    int variant;
    const char* title;
    const char* sourceBox;
};
constexpr VariantTexts kTexts[] = {
    {0, "Quorvel - rFactor 1", "Source file (rFactor or ARCA)"},
    {1, "Quorvel - Game Stock Car", "Source file (Game Stock Car)"},
};

TEST(VariantTexts, TitlesNameTheSimulatorOfTheBuild) {
    const VariantTexts* expected = nullptr;
    for (const VariantTexts& t : kTexts)
        if (t.variant == gameVariant) expected = &t;
    // A variant without a row leaves the pointer null; stopping here keeps the later reads from
    // dereferencing it.
    ASSERT_NE(expected, nullptr) << "no texts for variant " << gameVariant;

    auto* window = new MainDialog;
    EXPECT_EQ(Utf8(window->GetTitle()), expected->title);
    {
        // The inner scope ends the dialog before its parent window is destroyed.
        AddDialog dialog(window, window->Held());
        std::vector<std::string> boxes;
        for (wxWindow* child : dialog.GetChildren())
            if (auto* box = dynamic_cast<wxStaticBox*>(child)) boxes.push_back(Utf8(box->GetLabel()));
        // The order of the boxes counts too.
        EXPECT_EQ(boxes, (std::vector<std::string>{expected->sourceBox, "File summary"}));
    }
    window->Destroy();
    DeletePendingWindows();
}

}  // namespace
}  // namespace qtestgui
