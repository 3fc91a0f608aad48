/*
 * Holds the menu bar, the two dialogs and the key list as constant tables, and looks the menu and
 * dialogs up by name. Items hang from popups and controls from dialogs through pointers, each with
 * a count beside it, so a new row must agree with its count. The ids in the rows are what the
 * window and dialog procedures in shell/ switch on.
 */
#include "resources/resources.h"

#include <cstring>
#include <iterator>

namespace {

// The row with id 0 and no text is the separator, so a reader must test for null before using the
// text.
constexpr MenuItem FILE_ITEMS[] = {
    {CMD_OPEN, "&Open PLG..."},
    {CMD_OPEN_MODEL, "Open &Model..."},
    {CMD_OPEN_ENVIRONMENT, "Open &Environment..."},
    {0, nullptr},
    {CMD_EXIT, "E&xit"},
};

constexpr MenuItem OPTIONS_ITEMS[] = {
    {CMD_STEP_LEFT_RIGHT, "Left/Right Step..."},
    {CMD_STEP_UP_DOWN, "Up/Down Step..."},
    {CMD_STEP_ZOOM, "Zoom In/Out Step..."},
};

constexpr MenuItem HELP_ITEMS[] = {
    {CMD_KEYS, "&Keys..."},
    {CMD_ABOUT, "&About..."},
};

// Only the File count follows its array; the 3 and the 2 are written by hand, and a row added to
// Options or Help stays out of the menu until they change.
constexpr MenuPopup PLG_MENU_POPUPS[] = {
    {"File", FILE_ITEMS, static_cast<int32_t>(std::size(FILE_ITEMS))},
    {"Options", OPTIONS_ITEMS, 3},
    {"&Help", HELP_ITEMS, 2},
};

constexpr MenuTemplate PLG_MENU = {"PlgMenu", PLG_MENU_POPUPS, 3};

// The number field is the first tab stop, so the dialog opens with the
// focus in it and its text selected: a typed number replaces it. The prompt
// only shows the question; Tab passes it by.
constexpr DialogControl INT_INPUT_CONTROLS[] = {
    {ID_NUMBER_EDIT, CONTROL_EDIT, "", STYLE_BORDER | STYLE_TAB_STOP | STYLE_AUTO_HSCROLL, 9, 38, 169, 13},
    {1, CONTROL_BUTTON, "OK", STYLE_TAB_STOP | STYLE_DEFAULT_BUTTON, 9, 68, 50, 14},
    {2, CONTROL_BUTTON, "Cancel", STYLE_TAB_STOP, 128, 67, 50, 14},
    {ID_PROMPT, CONTROL_EDIT, "", STYLE_READ_ONLY | STYLE_AUTO_HSCROLL, 9, 14, 169, 13},
};

constexpr uint32_t CENTRED_TEXT = STYLE_GROUP | STYLE_CENTRED;

// The frame covers y 2 to 133 (2 + 131) and the button starts at 142, below it. The button's id 1
// is ID_OK, on which about_box_procedure ends the dialog.
constexpr DialogControl ABOUT_BOX_CONTROLS[] = {
    {ID_STATIC, CONTROL_STATIC, "Glintvale", CENTRED_TEXT, 27, 11, 142, 8},
    {ID_STATIC, CONTROL_STATIC, "An environment-mapped object viewer", CENTRED_TEXT, 15, 27, 167, 8},
    {ID_STATIC, CONTROL_STATIC, "Version 1.0", CENTRED_TEXT, 61, 40, 75, 8},
    {1, CONTROL_BUTTON, "Nice &one!", STYLE_GROUP | STYLE_TAB_STOP | STYLE_DEFAULT_BUTTON, 69, 142, 56, 14},
    {ID_ABOUT_GROUP, CONTROL_GROUP_BOX, "", 0, 10, 2, 176, 131},
    {ID_STATIC, CONTROL_STATIC, "(c) 2026", CENTRED_TEXT, 73, 52, 50, 8},
    {ID_STATIC, CONTROL_STATIC, "Written by the Glintvale developers\nFree software, GPL 3 or later", CENTRED_TEXT, 13,
     103, 170, 21},
    {ID_STATIC, CONTROL_STATIC, "Move objects with cursors, zoom in/out with SPACE,V,toggle wireframe mode with W",
     CENTRED_TEXT, 24, 69, 150, 18},
    {ID_STATIC, CONTROL_STATIC, "Use the mouse, too !", CENTRED_TEXT, 33, 90, 130, 11},
};

// The last number counts the controls: too small drops the last ones, too large reads past the
// array.
constexpr DialogTemplate DIALOGS[] = {
    {"IntInput", "Input", "MS Sans Serif", 8, 0, 0, 187, 95, INT_INPUT_CONTROLS, 4},
    {"AboutBox", "Information", "MS Sans Serif", 8, 82, 35, 197, 166, ABOUT_BOX_CONTROLS, 9},
};

}  // namespace

// key_help_text joins these rows in this order, as in "F1: this list", into 2048 bytes, and longer
// text would be cut.
const KeyHelpRow KEY_HELP_ROWS[] = {
    {"Left, Right arrows", "turn the object about its upright axis"},
    {"Up, Down arrows", "turn it over, towards you or away"},
    {"Left-button drag", "turn it with the mouse, 3 pixels a degree"},
    {"SPACE, V", "nearer, farther by the Zoom step"},
    {"Mouse wheel", "nearer, farther by a tenth, at least a Zoom step"},
    {"Home", "the whole object in view, from the same side"},
    {"W", "the wireframe picture, or the solid one again"},
    {"Drop a file", "open it as the File menu would"},
    {"File / Open PLG...", "open a PLG object"},
    {"File / Open Model...", "a model of another format (OBJ, STL, glTF, ...)"},
    {"File / Open Environment...", "reflect another env.map for this session"},
    {"Options", "the steps of the arrows and of SPACE and V"},
    {"F10 or Alt", "the menu bar from the keyboard"},
    {"F1", "this list"},
};
// The division works only here, where the array's size is known; the header declares it without
// one.
const int32_t KEY_HELP_ROW_COUNT = sizeof KEY_HELP_ROWS / sizeof KEY_HELP_ROWS[0];

const MenuTemplate* find_menu_template(const char* name) {
    if (name != nullptr && std::strcmp(name, PLG_MENU.name) == 0) return &PLG_MENU;
    return nullptr;
}

// The match is exact, case included, and the result points into static data that the caller must
// not free.
const DialogTemplate* find_dialog_template(const char* name) {
    // strcmp may not be given a null pointer.
    if (name == nullptr) return nullptr;
    for (const DialogTemplate& dialog : DIALOGS) {
        if (std::strcmp(name, dialog.name) == 0) return &dialog;
    }
    return nullptr;
}
