// SPDX-License-Identifier: Apache-2.0
// A program built against an installed libmorvane through pkg-config, as a user's would be:
// converts standard input with the options its arguments give (FROM TO [CHINESE]).
#include <morvane/morvane.h>

#include <cstdio>
#include <iostream>

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    morvane::Options options;
    options.from = argv[1];
    options.to = argv[2];
    options.chinese = argc > 3 ? argv[3] : "";
    try {
        morvane::Converter converter(options);
        converter.Convert(std::cin, std::cout);
    } catch (const morvane::Error& e) {
        std::fprintf(stderr, "consumer: %s\n", e.what());
        return 1;
    }
    return 0;
}
