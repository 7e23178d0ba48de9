// The process handle on Windows: CreateProcessW with three redirected streams and
// a job object that holds the program and everything it starts; pipes read by
// peeking, so that a deadline needs no second thread; ends observed through the
// process handle, which is kept until the handle is released.
//
// The streams are C runtime descriptors over the system's handles, so that
// callers read and write them as on every other system.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// after windows.h, which it builds on
#include <psapi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "launch/process.hpp"

namespace launch {
namespace {

[[noreturn]] void throw_last_error(const char* what) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

std::wstring wide(std::string_view text) {
    if (text.empty()) return {};
    const int units =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        units);
    return result;
}

std::string narrow(std::wstring_view text) {
    if (text.empty()) return {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                          nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        bytes, nullptr, nullptr);
    return result;
}

// An owned system handle.
class owned_handle {
  public:
    owned_handle() = default;
    explicit owned_handle(HANDLE h) : handle_(h) {}
    owned_handle(owned_handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    owned_handle& operator=(owned_handle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    owned_handle(const owned_handle&) = delete;
    owned_handle& operator=(const owned_handle&) = delete;
    ~owned_handle() { reset(); }

    HANDLE get() const { return handle_; }
    HANDLE release() { return std::exchange(handle_, nullptr); }
    void reset() noexcept {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        handle_ = nullptr;
    }

  private:
    HANDLE handle_ = nullptr;
};

// What the system knows a started program by: its process handle and its job.
struct started_program {
    owned_handle process;
    owned_handle job;
};

// The started programs by id. Process-wide, as the ids are: the handle class
// carries only the id, and stop_groups is given ids alone.
std::mutex programs_lock;
std::map<int, started_program>& programs() {
    static std::map<int, started_program> by_id;
    return by_id;
}

HANDLE process_of(int id) {
    const std::lock_guard lock(programs_lock);
    const auto found = programs().find(id);
    return found == programs().end() ? nullptr : found->second.process.get();
}

void terminate_job(int id) {
    const std::lock_guard lock(programs_lock);
    const auto found = programs().find(id);
    if (found != programs().end()) TerminateJobObject(found->second.job.get(), 1);
}

// A start failure in the terms of the other systems.
int errno_of(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_DIRECTORY:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
            return EACCES;
        case ERROR_BAD_EXE_FORMAT:
        case ERROR_EXE_MACHINE_TYPE_MISMATCH:
            return ENOEXEC;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        default:
            return EINVAL;
    }
}

bool is_file(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring variable(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

// The executable to start: a program with a slash or backslash as it stands, a
// bare name looked up on the search path (';'-separated), with each extension
// of PATHEXT tried after the name itself.
std::string resolve_program(const std::string& program) {
    if (program.empty()) throw start_error(ENOENT, program);
    if (program.find_first_of("/\\") != std::string::npos) return program;
    std::wstring extensions = variable(L"PATHEXT");
    if (extensions.empty()) extensions = L".COM;.EXE;.BAT;.CMD";
    std::vector<std::wstring> suffixes{L""};
    for (std::size_t start = 0; start <= extensions.size();) {
        const std::size_t end = std::min(extensions.find(L';', start), extensions.size());
        if (end > start) suffixes.push_back(extensions.substr(start, end - start));
        start = end + 1;
    }
    const std::wstring name = wide(program);
    const std::wstring search = variable(L"PATH");
    for (std::size_t start = 0; start <= search.size();) {
        const std::size_t end = std::min(search.find(L';', start), search.size());
        std::wstring dir = search.substr(start, end - start);
        start = end + 1;
        if (dir.empty()) continue;
        if (dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
        for (const std::wstring& suffix : suffixes) {
            const std::wstring candidate = dir + name + suffix;
            if (is_file(candidate)) return narrow(candidate);
        }
    }
    throw start_error(ENOENT, program);
}

// One argument in the quoting that the C runtime's command-line parser undoes.
void append_argument(std::wstring& line, const std::wstring& argument) {
    if (!line.empty()) line += L' ';
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// The environment block: the inherited environment with the changes applied, a
// changed name (compared without regard to case, as the system does) keeping at
// most one entry.
std::wstring child_environment(const options& what) {
    std::vector<std::wstring> entries;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
            entries.emplace_back(entry);
        }
        FreeEnvironmentStringsW(block);
    }
    for (const auto& [name, value] : what.env) {
        const std::wstring prefix = wide(name) + L"=";
        std::erase_if(entries, [&](const std::wstring& e) {
            return e.size() >= prefix.size() &&
                   CompareStringOrdinal(e.data(), static_cast<int>(prefix.size()), prefix.data(),
                                        static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
        });
        if (value) entries.push_back(prefix + wide(*value));
    }
    std::wstring block;
    for (const std::wstring& entry : entries) {
        block += entry;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

// A descriptor of the C runtime that owns `handle`.
stream_end descriptor_of(owned_handle handle, int mode) {
    const int fd =
        ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle.get()), mode | _O_BINARY);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "_open_osfhandle");
    handle.release();
    return stream_end(fd);
}

HANDLE handle_of(int fd) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

// Handles are made inheritable only while this is held, so that a program started
// by another thread at the same moment never inherits another's pipe ends.
std::mutex start_lock;

constexpr std::size_t read_chunk = 65536;

// Reads what one pipe holds into `data`. False at the end of the stream; a read
// error ends it too, and what it held counts as empty.
enum class read_outcome { more, ended, too_large };

// Reads what is available on one pipe into `data`, straight into its room,
// keeping at most `max_bytes`.
read_outcome read_available(HANDLE pipe, byte_buffer& data, bool& read_any, std::size_t max_bytes) {
    while (true) {
        DWORD available = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
            if (GetLastError() != ERROR_BROKEN_PIPE) data.clear();
            return read_outcome::ended;
        }
        if (available == 0) return read_outcome::more;
        DWORD n = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(available, read_chunk));
        if (!ReadFile(pipe, data.reserve_more(wanted), wanted, &n, nullptr)) {
            if (GetLastError() != ERROR_BROKEN_PIPE) data.clear();
            return read_outcome::ended;
        }
        read_any = true;
        if (n > max_bytes - data.size()) {
            data.commit(max_bytes - data.size());
            return read_outcome::too_large;
        }
        data.commit(n);
    }
}

exit_status status_of(HANDLE process) {
    DWORD code = 0;
    if (!GetExitCodeProcess(process, &code)) throw_last_error("GetExitCodeProcess");
    return {static_cast<int>(code), 0};
}

}  // namespace

void stream_end::close() noexcept {
    if (handle_ >= 0) ::_close(handle_);
    handle_ = -1;
}

process process::start(const options& what) {
    const std::string path = resolve_program(what.program);
    std::wstring command_line;
    append_argument(command_line, wide(what.program));
    for (const std::string& argument : what.args) append_argument(command_line, wide(argument));
    std::wstring environment = child_environment(what);

    process child;
    std::vector<owned_handle> child_ends;  // closed in the parent once the child has them
    HANDLE targets[3] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                         GetStdHandle(STD_ERROR_HANDLE)};
    const auto wire = [&](const stream_setting& setting, int index, stream_end& parent_end) {
        switch (setting.what) {
            case stream_setting::kind::inherit:
                return;
            case stream_setting::kind::same_as_output:
                if (index == 2) targets[2] = targets[1];
                return;
            case stream_setting::kind::handle: {
                HANDLE copy = nullptr;
                if (!DuplicateHandle(GetCurrentProcess(), handle_of(setting.handle),
                                     GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
                    throw_last_error("DuplicateHandle");
                }
                targets[index] = copy;
                child_ends.emplace_back(copy);
                return;
            }
            case stream_setting::kind::null: {
                owned_handle null(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_EXISTING, 0, nullptr));
                if (null.get() == INVALID_HANDLE_VALUE) throw_last_error("CreateFileW NUL");
                targets[index] = null.get();
                child_ends.push_back(std::move(null));
                return;
            }
            case stream_setting::kind::pipe: {
                HANDLE read = nullptr;
                HANDLE write = nullptr;
                if (!CreatePipe(&read, &write, nullptr, 0)) throw_last_error("CreatePipe");
                owned_handle read_end(read);
                owned_handle write_end(write);
                const bool child_reads = index == 0;
                targets[index] = child_reads ? read : write;
                child_ends.push_back(std::move(child_reads ? read_end : write_end));
                parent_end = child_reads ? descriptor_of(std::move(write_end), _O_WRONLY)
                                         : descriptor_of(std::move(read_end), _O_RDONLY);
                return;
            }
        }
    };
    wire(what.in, 0, child.in_);
    wire(what.out, 1, child.out_);
    wire(what.err, 2, child.err_);

    owned_handle job(CreateJobObjectW(nullptr, nullptr));
    if (job.get() == nullptr) throw_last_error("CreateJobObjectW");

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = targets[0];
    startup.hStdOutput = targets[1];
    startup.hStdError = targets[2];
    PROCESS_INFORMATION info{};
    BOOL created = FALSE;
    DWORD error = 0;
    {
        const std::lock_guard lock(start_lock);
        for (HANDLE h : targets) SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        // Suspended until it is in its job, so that nothing it starts escapes it.
        created = CreateProcessW(
            wide(path).c_str(), command_line.data(), nullptr, nullptr, TRUE,
            CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP,
            environment.data(), what.directory.empty() ? nullptr : wide(what.directory).c_str(),
            &startup, &info);
        error = GetLastError();
        for (const owned_handle& end : child_ends) {
            SetHandleInformation(end.get(), HANDLE_FLAG_INHERIT, 0);
        }
    }
    if (!created) throw start_error(errno_of(error), path);
    owned_handle process_handle(info.hProcess);
    const owned_handle thread(info.hThread);
    if (!AssignProcessToJobObject(job.get(), info.hProcess)) {
        TerminateProcess(info.hProcess, 1);
        throw_last_error("AssignProcessToJobObject");
    }
    ResumeThread(info.hThread);
    child.id_ = static_cast<int>(info.dwProcessId);
    const std::lock_guard lock(programs_lock);
    programs()[child.id_] = {std::move(process_handle), std::move(job)};
    return child;
}

void process::forget() noexcept {
    in_.close();
    out_.close();
    err_.close();
    if (!owned()) return;
    terminate_job(id_);
    if (const HANDLE h = process_of(id_)) WaitForSingleObject(h, INFINITE);
    const std::lock_guard lock(programs_lock);
    programs().erase(id_);
    id_ = -1;
}

collected process::collect(std::optional<clock::time_point> deadline) {
    collect_options how;
    how.deadline = deadline;
    return collect(how);
}

collected process::collect(const collect_options& how) {
    // Anonymous pipes cannot be written without waiting: the input is written on
    // a thread of its own, which a reader that never takes it holds until the
    // job (the program and everything it started) is ended, when collecting ends.
    std::atomic<bool> written{how.input.empty()};
    std::thread writer;
    if (how.input.empty()) {
        in_.close();  // a program reading its input would wait for ever otherwise
    } else {
        writer = std::thread([this, input = how.input, &written] {
            std::string_view rest = input;
            while (!rest.empty()) {
                DWORD n = 0;
                const DWORD size = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 65536));
                if (!WriteFile(handle_of(in_.native()), rest.data(), size, &n, nullptr)) break;
                rest.remove_prefix(n);
            }
            in_.close();
            written = true;
        });
    }
    const auto finish_writer = [&] {
        if (!writer.joinable()) return;
        if (!written) terminate_job(id_);
        writer.join();
    };
    collected result;
    std::array<byte_buffer*, 2> sinks{&result.out, &result.err};
    std::array<stream_end*, 2> ends{&out_, &err_};
    auto interval = std::chrono::microseconds(200);
    std::optional<clock::time_point> ended_at;
    const auto stop = [&](collect_end why) {
        result.complete = false;
        result.end = why;
    };
    try {
        while (out_.is_open() || err_.is_open() || !written) {
            bool read_any = false;
            for (std::size_t i = 0; i < ends.size() && result.complete; ++i) {
                if (!ends[i]->is_open()) continue;
                const read_outcome outcome = read_available(handle_of(ends[i]->native()), *sinks[i],
                                                            read_any, how.max_bytes);
                if (outcome == read_outcome::ended) ends[i]->close();
                if (outcome == read_outcome::too_large) {
                    stop(collect_end::too_large);
                    result.too_large_stream = static_cast<int>(i) + 1;
                }
            }
            if (!result.complete) break;
            if (!ended_) {
                const HANDLE h = owned() ? process_of(id_) : nullptr;
                if (h != nullptr && WaitForSingleObject(h, 0) == WAIT_OBJECT_0) {
                    ended_ = status_of(h);
                    ended_at = clock::now();
                }
            }
            if (!out_.is_open() && !err_.is_open() && (written || ended_)) break;
            if (read_any) {
                interval = std::chrono::microseconds(200);
                continue;
            }
            // Anonymous pipes cannot be waited on: look again at a short and
            // growing interval.
            auto pause = std::chrono::duration_cast<clock::duration>(interval);
            const auto now = clock::now();
            if (how.deadline) {
                if (now >= *how.deadline) {
                    stop(collect_end::deadline);
                    break;
                }
                pause = std::min<clock::duration>(pause, *how.deadline - now);
            }
            if (ended_at && how.grace && (out_.is_open() || err_.is_open())) {
                if (now >= *ended_at + *how.grace) {
                    stop(collect_end::held_after_end);
                    break;
                }
            }
            std::this_thread::sleep_for(pause);
            interval = std::min(interval * 2, std::chrono::microseconds(10000));
        }
    } catch (...) {
        finish_writer();
        out_.close();
        err_.close();
        throw;
    }
    finish_writer();
    result.ended = ended_;
    out_.close();
    err_.close();
    return result;
}

std::optional<exit_status> process::wait(std::optional<clock::time_point> deadline) {
    if (ended_) return ended_;
    const HANDLE h = owned() ? process_of(id_) : nullptr;
    if (h == nullptr) {
        id_ = -1;
        throw std::system_error(std::make_error_code(std::errc::no_child_process), "wait");
    }
    DWORD timeout = INFINITE;
    if (deadline) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - clock::now());
        timeout = static_cast<DWORD>(std::clamp<long long>(left.count(), 0, INFINITE - 1));
    }
    const DWORD waited = WaitForSingleObject(h, timeout);
    if (waited == WAIT_TIMEOUT) return std::nullopt;
    if (waited != WAIT_OBJECT_0) throw_last_error("WaitForSingleObject");
    ended_ = status_of(h);
    return ended_;
}

void process::stop_group(std::chrono::milliseconds grace) {
    if (owned()) stop_groups({id_}, grace);
}

exit_status process::release() {
    exit_status status = *wait();
    const HANDLE h = process_of(id_);
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    if (GetProcessTimes(h, &created, &exited, &kernel, &user)) {
        const auto seconds = [](const FILETIME& t) {
            const auto ticks =
                (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
            return static_cast<double>(ticks) / 1e7;  // 100-nanosecond units
        };
        status.cpu_seconds = seconds(kernel) + seconds(user);
    }
    PROCESS_MEMORY_COUNTERS memory{};
    if (K32GetProcessMemoryInfo(h, &memory, sizeof memory)) {
        status.max_rss_kib = static_cast<long>(memory.PeakWorkingSetSize / 1024);
    }
    {
        // Whatever the program started keeps running: only the handles go.
        const std::lock_guard lock(programs_lock);
        programs().erase(id_);
    }
    id_ = -1;
    return status;
}

void process::stop_groups(const std::vector<id_type>& leaders, std::chrono::milliseconds grace) {
    // A program without a console of its own cannot be asked to end: the job,
    // the program and everything it started, is ended at once, and the grace
    // period is only the time its end may take to be seen.
    for (const id_type id : leaders) terminate_job(id);
    const auto deadline = clock::now() + grace;
    for (const id_type id : leaders) {
        if (const HANDLE h = process_of(id)) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now());
            WaitForSingleObject(h, static_cast<DWORD>(std::max<long long>(left.count(), 0)));
        }
    }
}

std::optional<bool> process::others_in_group() const {
    return std::nullopt;  // a job's members are not counted here
}

bool process::adopt_orphans() {
    return false;  // a job holds what a program started, whatever its parent
}

std::size_t process::stop_orphans(const own_child&, std::string_view) {
    return 0;
}

std::string program_path(const std::string& program) {
    return resolve_program(program);
}

std::string signal_name(int signal) {
    return "signal " + std::to_string(signal);
}

}  // namespace launch
