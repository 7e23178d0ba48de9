// The program that the collect tests start, on every system:
//   echo          copies its standard input to its standard output
//   sleep MS      sleeps MS milliseconds
//   big N         writes N bytes to its standard output
//   hold MS       starts `sleep MS` with its own standard streams, writes that
//                 process's id and a line feed, and ends at once
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

long started_sleeper(const char* self, const char* ms) {
#ifdef _WIN32
    std::string line = std::string("\"") + self + "\" sleep " + ms;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &info)) {
        return -1;
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return static_cast<long>(info.dwProcessId);
#else
    const pid_t id = ::fork();
    if (id == 0) {
        ::execl(self, self, "sleep", ms, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return id;
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
#endif
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "echo") {
        char chunk[4096];
        std::size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0)
            std::fwrite(chunk, 1, n, stdout);
        return 0;
    }
    if (mode == "sleep" && argc > 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(argv[2])));
        return 0;
    }
    if (mode == "big" && argc > 2) {
        const std::string bytes(static_cast<std::size_t>(std::atol(argv[2])), 'x');
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        return 0;
    }
    if (mode == "hold" && argc > 2) {
        const long id = started_sleeper(argv[0], argv[2]);
        if (id < 0) return 2;
        std::printf("%ld\n", id);
        return 0;
    }
    std::fprintf(stderr, "usage: collect_child echo | sleep MS | big N | hold MS\n");
    return 2;
}
