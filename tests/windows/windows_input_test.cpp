// The Windows edition's mouse buttons and keys as X delivers them under
// Wine: a release without its press is no drag, and a key acts on its press.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/viewer_session.h"
#include "tests/windows/windows_session.h"

namespace windows_test {

// A press on a window that goes away before its release, as the second
// click of a double click that closes the file dialog: X then sends the
// release to the window under the pointer, the main window. The About box
// closed by Enter with the button held makes the same sequence every time.
// Taken as the end of a drag, that release would turn the object as a drag
// from (0, 0).
TEST_F(WindowsEditionTest, AReleaseWithoutAPressInTheClientAreaIsNoDrag) {
    const Window window = start_on_torus();
    ASSERT_NE(window, 0u) << read_file(file("viewer.err"));
    ASSERT_NO_FATAL_FAILURE(release_after_a_press_on_the_about_box(window));
    EXPECT_EQ(mismatches(window, reference_frame("torus.plg", {0, 60, TORUS_DISTANCE, true})), 0u)
        << "the release turned the object";
    exit_by_menu();
}

// The same after a drag of the viewer's own has ended: its release ends
// the press too, so a later stray release is no drag either.
TEST_F(WindowsEditionTest, AReleaseAfterADragHasEndedIsNoDragEither) {
    const Window window = start_on_torus();
    ASSERT_NE(window, 0u) << read_file(file("viewer.err"));
    // 30 frame pixels right and up: -10 yaw, +10 pitch.
    xdotool("mousemove " + screen_at(window, CLIENT_HEIGHT, 300, 200) +
            " sleep 0.05 mousedown 1 sleep 0.05 mousemove " + screen_at(window, CLIENT_HEIGHT, 315, 185) +
            " sleep 0.05 mousemove " + screen_at(window, CLIENT_HEIGHT, 330, 170) + " sleep 0.05 mouseup 1");
    EXPECT_EQ(mismatches(window, reference_frame("torus.plg", {350, 70, TORUS_DISTANCE, false})), 0u)
        << "after the drag";
    ASSERT_NO_FATAL_FAILURE(release_after_a_press_on_the_about_box(window));
    EXPECT_EQ(mismatches(window, reference_frame("torus.plg", {350, 70, TORUS_DISTANCE, true})), 0u)
        << "the stray release turned the object";
    exit_by_menu();
}

// Presses the button on the About box, closes the box by Enter with the
// button held, lets the button go over the client area, then presses W.
void WindowsEditionTest::release_after_a_press_on_the_about_box(Window window) {
    xdotool("key alt+h sleep 0.2 key a");
    const Window box = wait_for_box("^Information$");
    ASSERT_NE(box, 0u) << "no About box";
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(x().display(), box, &attributes));
    int box_x = 0, box_y = 0;
    Window child = 0;
    XTranslateCoordinates(x().display(), box, DefaultRootWindow(x().display()), 0, 0, &box_x, &box_y, &child);
    // Inside its frame of text, above its button.
    const std::string on_box =
        std::to_string(box_x + attributes.width / 2) + " " + std::to_string(box_y + attributes.height * 2 / 5);
    xdotool("mousemove " + on_box + " sleep 0.2 mousedown 1 sleep 0.2 key Return");
    ASSERT_TRUE(x().wait_until_gone("^Information$", WINDOW_TIMEOUT_MS));
    xdotool("sleep 0.2 mousemove " + screen_at(window, CLIENT_HEIGHT, 450, 330) + " sleep 0.2 mouseup 1");
    // W comes after the release: once the wireframe shows, the release has
    // been handled.
    xdotool("sleep 0.2 key w");
}

// A key acts when it goes down; its release does nothing. Auto-repeat is
// off meanwhile, so a held key is one press.
TEST_F(WindowsEditionTest, AKeyActsOnItsPressNotItsRelease) {
    const Window window = start_on_torus();
    ASSERT_NE(window, 0u) << read_file(file("viewer.err"));
    XAutoRepeatOff(x().display());
    XFlush(x().display());
    struct RepeatOn {
        Display* display;
        ~RepeatOn() {
            XAutoRepeatOn(display);
            XFlush(display);
        }
    } repeat_on{x().display()};
    xdotool("keydown Right");
    View view = {2, 60, TORUS_DISTANCE, false};
    EXPECT_EQ(mismatches(window, reference_frame("torus.plg", view)), 0u) << "the press did nothing";
    xdotool("keyup Right sleep 0.2 key w");
    view.wireframe = true;
    EXPECT_EQ(mismatches(window, reference_frame("torus.plg", view)), 0u) << "the release acted too";
    exit_by_menu();
}

}  // namespace windows_test
