// The process handle on Windows: CreateProcessW with three redirected streams and
// a job object that holds the program and everything it starts; ends observed
// through the process handle, which is kept until the handle is released. The
// pipes are named pipes whose parent ends are opened for overlapped reads and
// writes, so that collecting waits for the streams and the program's end at
// once, with a deadline, on one thread; the program's ends are ordinary ones.
//
// The streams are C runtime descriptors over the system's handles, so that
// callers pass them on and close them as on every other system.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// after windows.h, which it builds on
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "collect_io.hpp"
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

HANDLE job_of(int id) {
    const std::lock_guard lock(programs_lock);
    const auto found = programs().find(id);
    return found == programs().end() ? nullptr : found->second.job.get();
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
owned_descriptor descriptor_of(owned_handle handle, int mode) {
    const int fd =
        ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle.get()), mode | _O_BINARY);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "_open_osfhandle");
    handle.release();
    return owned_descriptor(fd);
}

HANDLE handle_of(int fd) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

// Handles are made inheritable only while this is held, so that a program started
// by another thread at the same moment never inherits another's pipe ends.
std::mutex start_lock;

// A pipe: the parent's end, opened for overlapped reads and writes, and the
// program's, an ordinary one. Named uniquely within the system by this
// process's id and a count.
struct pipe_ends {
    owned_handle parent;
    owned_handle child;
};

pipe_ends make_pipe(bool child_reads) {
    static std::atomic<unsigned long> made{0};
    const std::wstring name = L"\\\\.\\pipe\\launch-" + std::to_wstring(GetCurrentProcessId()) +
                              L"-" + std::to_wstring(++made);
    const DWORD direction = child_reads ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND;
    pipe_ends ends;
    ends.parent = owned_handle(CreateNamedPipeW(
        name.c_str(), direction | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr));
    if (ends.parent.get() == INVALID_HANDLE_VALUE) throw_last_error("CreateNamedPipeW");
    const DWORD access =
        child_reads ? GENERIC_READ | FILE_WRITE_ATTRIBUTES : GENERIC_WRITE | FILE_READ_ATTRIBUTES;
    ends.child =
        owned_handle(CreateFileW(name.c_str(), access, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (ends.child.get() == INVALID_HANDLE_VALUE) throw_last_error("CreateFileW pipe");
    return ends;
}

exit_status status_of(HANDLE process) {
    DWORD code = 0;
    if (!GetExitCodeProcess(process, &code)) throw_last_error("GetExitCodeProcess");
    return {static_cast<int>(code), 0};
}

}  // namespace

void owned_descriptor::close() noexcept {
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
    const auto wire = [&](const stream_setting& setting, int index, owned_descriptor& parent_end) {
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
                const bool child_reads = index == 0;
                pipe_ends ends = make_pipe(child_reads);
                targets[index] = ends.child.get();
                child_ends.push_back(std::move(ends.child));
                parent_end =
                    descriptor_of(std::move(ends.parent), child_reads ? _O_WRONLY : _O_RDONLY);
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

namespace detail {
namespace {

// A read or write that may still be under way on a pipe: its OVERLAPPED, with
// an event of its own that the system sets when it is done, or the error it
// failed with at once.
struct transfer {
    OVERLAPPED overlapped{};
    owned_handle event;
    bool under_way = false;
    DWORD failed = ERROR_SUCCESS;  // at its start: done at once, with this error

    transfer() {
        event = owned_handle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (event.get() == nullptr) throw_last_error("CreateEventW");
    }

    // Starts it through `start` (ReadFile or WriteFile with the OVERLAPPED).
    template <class Start>
    void begin(Start start) {
        overlapped = OVERLAPPED{};
        overlapped.hEvent = event.get();
        ResetEvent(event.get());
        if (start(&overlapped) || GetLastError() == ERROR_IO_PENDING) {
            under_way = true;
        } else {
            failed = GetLastError();
        }
    }

    bool done_at_once() const { return failed != ERROR_SUCCESS; }

    // Its count once it is done; none while it is under way. An error ends it
    // with `error` set.
    std::optional<DWORD> result(HANDLE pipe, DWORD& error) {
        if (done_at_once()) {
            error = std::exchange(failed, ERROR_SUCCESS);
            return DWORD{0};
        }
        DWORD count = 0;
        if (GetOverlappedResult(pipe, &overlapped, &count, FALSE)) {
            under_way = false;
            error = ERROR_SUCCESS;
            return count;
        }
        error = GetLastError();
        if (error == ERROR_IO_INCOMPLETE) return std::nullopt;
        under_way = false;
        return DWORD{0};
    }

    // Ends it if it is under way, and waits until the system is done with it.
    void cancel(HANDLE pipe) noexcept {
        failed = ERROR_SUCCESS;
        if (!under_way) return;
        CancelIoEx(pipe, &overlapped);
        DWORD count = 0;
        GetOverlappedResult(pipe, &overlapped, &count, TRUE);
        under_way = false;
    }
};

constexpr std::size_t read_chunk = 65536;
// A read takes the room the buffer has while that is at least this much, so that
// a small output does not grow its block for a read that finds the stream's end.
constexpr std::size_t least_room = 4096;
constexpr std::size_t write_chunk = 65536;

}  // namespace

// The program's process handle, and the reads and the write under way.
struct collect_io::platform {
    HANDLE process = nullptr;  // the program's, kept in the table of started programs
    transfer reads[2];
    transfer write;
};

collect_io::collect_io(process::id_type id, bool watch_end, owned_descriptor& in,
                       owned_descriptor& out, owned_descriptor& err, std::string_view input,
                       byte_buffer& out_data, byte_buffer& err_data, std::size_t max_bytes)
    : id_(id),
      in_(in),
      outputs_{&out, &err},
      input_(input),
      data_{&out_data, &err_data},
      max_bytes_(max_bytes),
      platform_(std::make_unique<platform>()) {
    if (watch_end) platform_->process = process_of(id_);
    end_wakes_ = platform_->process != nullptr;
}

collect_io::~collect_io() {
    stop();
}

std::optional<exit_status> collect_io::end_now() const {
    const HANDLE h = process_of(id_);
    if (h == nullptr) {
        throw std::system_error(std::make_error_code(std::errc::no_child_process), "wait");
    }
    if (WaitForSingleObject(h, 0) != WAIT_OBJECT_0) return std::nullopt;
    return status_of(h);
}

collect_io::readiness collect_io::wait(std::optional<clock::time_point> until, bool watch_end) {
    readiness ready;
    bool at_once = false;
    HANDLE waits[4];
    int sources[4];  // 0, 1: an output; 2: the input; 3: the end
    DWORD count = 0;
    for (int i = 0; i < 2; ++i) {
        if (!outputs_[i]->is_open()) continue;
        transfer& read = platform_->reads[i];
        if (!read.under_way && !read.done_at_once()) {
            byte_buffer& data = *data_[i];
            const std::size_t wanted = data.room() >= least_room ? data.room() : read_chunk;
            const auto size = static_cast<DWORD>(std::min<std::size_t>(wanted, MAXDWORD));
            std::uint8_t* into = data.reserve_more(size);
            const HANDLE pipe = handle_of(outputs_[i]->native());
            read.begin([&](OVERLAPPED* o) { return ReadFile(pipe, into, size, nullptr, o); });
        }
        if (read.done_at_once()) {
            ready.output[i] = at_once = true;
        } else {
            waits[count] = read.event.get();
            sources[count++] = i;
        }
    }
    if (in_.is_open()) {
        transfer& write = platform_->write;
        if (!write.under_way && !write.done_at_once()) {
            const auto size = static_cast<DWORD>(std::min(input_.size(), write_chunk));
            const HANDLE pipe = handle_of(in_.native());
            write.begin(
                [&](OVERLAPPED* o) { return WriteFile(pipe, input_.data(), size, nullptr, o); });
        }
        if (write.done_at_once()) {
            ready.input = at_once = true;
        } else {
            waits[count] = write.event.get();
            sources[count++] = 2;
        }
    }
    if (watch_end && platform_->process != nullptr) {
        waits[count] = platform_->process;
        sources[count++] = 3;
    }
    if (at_once) return ready;
    DWORD timeout = INFINITE;
    if (until) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - clock::now());
        timeout = static_cast<DWORD>(std::clamp<long long>(left.count(), 0, INFINITE - 1));
    }
    if (count == 0) {
        Sleep(timeout);
        return ready;
    }
    const DWORD waited = WaitForMultipleObjects(count, waits, FALSE, timeout);
    if (waited == WAIT_TIMEOUT) return ready;
    if (waited >= WAIT_OBJECT_0 + count) throw_last_error("WaitForMultipleObjects");
    // Every source that is ready, not only the first.
    for (DWORD k = 0; k < count; ++k) {
        if (k != waited - WAIT_OBJECT_0 && WaitForSingleObject(waits[k], 0) != WAIT_OBJECT_0) {
            continue;
        }
        switch (sources[k]) {
            case 0:
            case 1:
                ready.output[sources[k]] = true;
                break;
            case 2:
                ready.input = true;
                break;
            default:
                ready.end = true;
        }
    }
    return ready;
}

read_outcome collect_io::read(int index) {
    transfer& read = platform_->reads[index];
    byte_buffer& data = *data_[index];
    DWORD error = ERROR_SUCCESS;
    const std::optional<DWORD> count = read.result(handle_of(outputs_[index]->native()), error);
    if (!count) return read_outcome::more;  // not done yet
    if (error != ERROR_SUCCESS) {
        if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) data.clear();
        return read_outcome::ended;
    }
    if (*count > max_bytes_ - data.size()) {
        data.commit(max_bytes_ - data.size());
        return read_outcome::too_large;
    }
    data.commit(*count);
    return read_outcome::more;
}

void collect_io::write() {
    transfer& write = platform_->write;
    DWORD error = ERROR_SUCCESS;
    const std::optional<DWORD> count = write.result(handle_of(in_.native()), error);
    if (!count) return;                                // not done yet
    if (error != ERROR_SUCCESS) return close_input();  // the reader is gone: the rest is not taken
    input_.remove_prefix(*count);
    if (input_.empty()) close_input();
}

void collect_io::close_output(int index) {
    if (outputs_[index]->is_open()) {
        platform_->reads[index].cancel(handle_of(outputs_[index]->native()));
    }
    outputs_[index]->close();
}

void collect_io::close_input() {
    if (in_.is_open()) platform_->write.cancel(handle_of(in_.native()));
    in_.close();
}

std::vector<int> collect_io::holders() const {
    // The pipes' program ends were inherited by what the program started, all in
    // its job: the job's live processes are those that can hold them.
    std::vector<int> holders;
    const HANDLE job = job_of(id_);
    if (job == nullptr) return holders;
    // Room for the list's head and a thousand ids, aligned as the list is.
    std::vector<ULONG_PTR> room(1024 + sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) / sizeof(ULONG_PTR));
    auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(room.data());
    if (!QueryInformationJobObject(job, JobObjectBasicProcessIdList, list,
                                   static_cast<DWORD>(room.size() * sizeof(ULONG_PTR)), nullptr) &&
        GetLastError() != ERROR_MORE_DATA) {
        return holders;
    }
    for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i) {
        const auto member = static_cast<int>(list->ProcessIdList[i]);
        if (member != id_ && member != static_cast<int>(GetCurrentProcessId())) {
            holders.push_back(member);
        }
    }
    std::sort(holders.begin(), holders.end());
    return holders;
}

void collect_io::stop() noexcept {
    for (int i = 0; i < 2; ++i) {
        if (outputs_[i]->is_open()) platform_->reads[i].cancel(handle_of(outputs_[i]->native()));
    }
    if (in_.is_open()) platform_->write.cancel(handle_of(in_.native()));
}

}  // namespace detail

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

std::vector<int> descriptor_holders(const std::vector<int>&) {
    return {};  // a handle's holders are not listed here; a job's members are (collect_io)
}

std::string signal_name(int signal) {
    return "signal " + std::to_string(signal);
}

}  // namespace launch
