// Boot to first frame of the executable, headless: a fresh process loads the
// content, starts every system, loads the boot scene and the battle scene and
// steps one frame. Each run is its own process, so nothing built once per
// process (models, clips, atlases) is shared between runs.
//
//   BM_BootToFirstFrame   wall time of `brightkeep --headless --scene
//                         TestBattle --frames 1`, process start to exit
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

void BM_BootToFirstFrame(benchmark::State& state) {
    const std::string dataDir =
        (std::filesystem::temp_directory_path() / ("brightkeep-boot-" + std::to_string(::getpid()))).string();
    std::vector<std::string> args = {BRIGHTKEEP_PLAYER, "--headless", "--scene", "TestBattle",
                                     "--frames",        "1",          "--data-dir", dataDir};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot start the executable");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the executable failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&quiet);
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
}
BENCHMARK(BM_BootToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
