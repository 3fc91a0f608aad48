/*
 * Maps a file's kind, judged from its name, to a menu command, with 0 meaning none; the other two
 * functions filter or replace that one answer.
 */
#include "platform/common/file_commands.h"

#include "resources/file_kinds.h"
#include "resources/resources.h"

int32_t command_for_dropped_file(const char* path) {
    switch (file_kind_of_name(path)) {
        case FileKind::plg_object: return CMD_OPEN;
        case FileKind::model: return CMD_OPEN_MODEL;
        case FileKind::environment:
        case FileKind::picture: return CMD_OPEN_ENVIRONMENT;
        case FileKind::other: break;
    }
    return 0;
}

bool opens_when_dropped(const char* path) {
    const int32_t command = command_for_dropped_file(path);
    // A model's CMD_OPEN_MODEL fails this test just as 0 does, so both give false.
    return command == CMD_OPEN || command == CMD_OPEN_ENVIRONMENT;
}

int32_t command_for_named_file(const char* path) {
    const int32_t command = command_for_dropped_file(path);
    return command != 0 ? command : CMD_OPEN;
}
