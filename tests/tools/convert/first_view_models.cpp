// Writes the first view test's ten models into a folder, for the editions'
// drivers, which open them through their windows:
//
//   first_view_models FOLDER   the ten files in FOLDER (made if need be)
//   first_view_models --list   their names, one a line
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/tools/convert/first_view_models.h"

int main(int argc, char** argv) {
    const std::string usage = "usage: first_view_models FOLDER | --list\n";
    if (argc != 2) {
        std::fputs(usage.c_str(), stderr);
        return 2;
    }
    const std::string where = argv[1];
    if (where == "--help") {
        std::fputs(usage.c_str(), stdout);
        return 0;
    }
    if (where == "--list") {
        for (const convert_test::FirstViewModel& model : convert_test::first_view_models())
            std::printf("%s\n", model.file);
        return 0;
    }
    std::error_code error;
    std::filesystem::create_directories(where, error);
    if (error) {
        std::fprintf(stderr, "first_view_models: cannot make %s: %s\n", where.c_str(), error.message().c_str());
        return 1;
    }
    for (const convert_test::FirstViewModel& model : convert_test::first_view_models()) {
        const std::string path = where + "/" + model.file;
        model.write(path);
        if (!std::filesystem::exists(path)) {
            std::fprintf(stderr, "first_view_models: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
