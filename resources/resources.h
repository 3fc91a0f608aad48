// The menu "PlgMenu" and the dialogs "IntInput" and "AboutBox" as data, from
// which a window backend builds its menu bar and dialogs. Positions and sizes
// are in dialog units (x: 1/4 of the font's average character width,
// y: 1/8 of its height), relative to the owner's client area.
#pragma once

#include <cstdint>

// Menu command ids.
enum : int32_t {
    CMD_OPEN = 101,
    CMD_OPEN_MODEL = 102,
    CMD_OPEN_ENVIRONMENT = 103,
    CMD_EXIT = 104,
    CMD_STEP_LEFT_RIGHT = 106,
    CMD_STEP_UP_DOWN = 107,
    CMD_STEP_ZOOM = 108,
    CMD_KEYS = 901,
    CMD_ABOUT = 900,
};

// Control ids of the dialogs (1 and 2 are ID_OK and ID_CANCEL).
enum : int32_t {
    ID_STATIC = -1,
    ID_ABOUT_GROUP = 101,
    ID_NUMBER_EDIT = 1000,
    ID_PROMPT = 1001,
};

struct MenuItem {
    int32_t id;        // 0 for a separator
    const char* text;  // nullptr for a separator; '&' marks the mnemonic
};

struct MenuPopup {
    const char* text;
    const MenuItem* items;
    int32_t item_count;
};

struct MenuTemplate {
    const char* name;
    const MenuPopup* popups;
    int32_t popup_count;
};

enum ControlKind : int32_t {
    CONTROL_BUTTON,
    CONTROL_EDIT,
    CONTROL_STATIC,
    CONTROL_GROUP_BOX,
};

// The styles that change what the user sees or does.
enum ControlStyle : uint32_t {
    STYLE_TAB_STOP = 1u << 0,
    STYLE_DEFAULT_BUTTON = 1u << 1,
    STYLE_BORDER = 1u << 2,
    STYLE_READ_ONLY = 1u << 3,
    STYLE_CENTRED = 1u << 4,
    STYLE_GROUP = 1u << 5,
    STYLE_AUTO_HSCROLL = 1u << 6,
};

struct DialogControl {
    int32_t id;
    ControlKind kind;
    const char* text;
    uint32_t style;
    int32_t x, y, width, height;
};

struct DialogTemplate {
    const char* name;
    const char* caption;
    const char* font_name;
    int32_t font_points;
    int32_t x, y, width, height;
    const DialogControl* controls;  // template order is tab order
    int32_t control_count;
};

// The controls, one row each, as the Keys box (F1, Help / Keys...) lists
// them in every edition. README, glintvale(1) and the Windows README.txt
// list the same rows; a test holds them to this table.
struct KeyHelpRow {
    const char* control;
    const char* action;
};

extern const KeyHelpRow KEY_HELP_ROWS[];
extern const int32_t KEY_HELP_ROW_COUNT;
constexpr const char* KEY_HELP_CAPTION = "Keys";

// nullptr when there is no template of that name.
const MenuTemplate* find_menu_template(const char* name);
const DialogTemplate* find_dialog_template(const char* name);
