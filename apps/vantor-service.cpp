// The reference web service (built out in its own issue).
#include <CLI/CLI.hpp>

#include <cstdio>

int main(int argc, char** argv) {
    CLI::App app{"Vantor reference web service"};
    CLI11_PARSE(app, argc, argv);
    std::puts("vantor-service: not built yet");
    return 1;
}
