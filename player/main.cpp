// brightkeep: boots the game's boot scene as a phone would, in a window or
// headless, and writes the run's report at exit.
#include <cstdio>
#include <string>
#include <vector>

#include "player/Options.h"
#include "player/Play.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Player::ParseResult parsed = Player::ParseOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "brightkeep: %s\n%s", parsed.error.c_str(), Player::Usage());
        return 2;
    }
    Player::Options options = parsed.options;
    if (options.help) {
        std::fputs(Player::Usage(), stdout);
        return 0;
    }
    return Player::Play(options);
}
