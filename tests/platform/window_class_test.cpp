// The class record the windowed backends keep: what they refuse to register
// and which names then create a window.
#include <gtest/gtest.h>

#include <string>

#include "platform/common/window_class.h"

namespace {

// Checks which window classes are acceptable, what a kept record holds of one, and which name then
// matches it. This procedure only lends its address, to be stored and compared; the tests never
// call it. They go from the acceptance check alone, through keeping a class, to registering one,
// which answers 1 or 0.
intptr_t procedure(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

TEST(KeptWindowClass, RefusesAClassWithoutProcedureOrWithANameThatDoesNotFit) {
    // The two names stand on either side of the limit: 63 characters and the terminator take 64
    // bytes, 64 characters would take 65.
    const std::string longest(63, 'c');
    const std::string too_long(64, 'c');
    struct Case {
        const char* what;
        WindowClass window_class;
        bool acceptable;
    };
    const Case cases[] = {
        {"the viewer's", {"GlintvaleMain", procedure, "MainMenu", nullptr}, true},
        {"no menu", {"GlintvaleMain", procedure, nullptr, nullptr}, true},
        {"63 bytes of name", {longest.c_str(), procedure, nullptr, nullptr}, true},
        {"64 bytes of name", {too_long.c_str(), procedure, nullptr, nullptr}, false},
        {"no name", {nullptr, procedure, nullptr, nullptr}, false},
        {"no procedure", {"GlintvaleMain", nullptr, nullptr, nullptr}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(window_class_acceptable(&c.window_class), c.acceptable) << c.what;
    EXPECT_FALSE(window_class_acceptable(nullptr));
}

TEST(KeptWindowClass, OnlyTheKeptNameCreatesAWindowAndTheNameIsACopy) {
    KeptWindowClass kept = {};
    // The empty name is the one a zeroed record could match by its text alone.
    EXPECT_FALSE(is_kept_window_class(kept, "")) << "nothing registered yet";
    std::string name = "GlintvaleMain";
    const WindowClass window_class = {name.c_str(), procedure, "MainMenu", nullptr};
    keep_window_class(&kept, &window_class);
    // Both texts have 13 characters, so the new one fits the string's existing storage; a record
    // that had kept only the pointer would now see the changed name.
    name.assign("Overwritten!!");
    EXPECT_TRUE(is_kept_window_class(kept, "GlintvaleMain"));
    EXPECT_FALSE(is_kept_window_class(kept, "GlintvaleMai"));
    EXPECT_FALSE(is_kept_window_class(kept, "glintvalemain"));
    EXPECT_FALSE(is_kept_window_class(kept, nullptr));
    EXPECT_EQ(kept.procedure, &procedure);
    EXPECT_STREQ(kept.menu_name, "MainMenu");
}

TEST(KeptWindowClass, RegisteringARefusedClassAnswersZeroAndKeepsTheOneBefore) {
    KeptWindowClass kept = {};
    const WindowClass viewer = {"GlintvaleMain", procedure, "MainMenu", nullptr};
    const WindowClass nameless = {nullptr, procedure, nullptr, nullptr};
    // Refusal is tried twice: here on an empty record, which must stay unregistered, and below
    // after a good class, which must stay in place.
    EXPECT_EQ(register_kept_window_class(&kept, &nameless), 0);
    EXPECT_FALSE(kept.registered);
    EXPECT_EQ(register_kept_window_class(&kept, &viewer), 1);
    EXPECT_EQ(register_kept_window_class(&kept, nullptr), 0);
    EXPECT_TRUE(is_kept_window_class(kept, "GlintvaleMain"));
}

}  // namespace
