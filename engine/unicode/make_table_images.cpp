// SPDX-License-Identifier: Apache-2.0
// Writes the table images of every shipped conversion into a folder, at build time.
#include <cstdio>
#include <exception>
#include <string>

#include "engine/unicode/script_converter.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    try {
        for (const std::string& name : morvane::ScriptConversionNames())
            morvane::ScriptConverter::WriteTableImages(name, argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
