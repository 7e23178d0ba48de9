#include "rookery.hpp"

#include "state_files.hpp"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace rook {
namespace fs = std::filesystem;

namespace {

// Whether a directory of the state exists. Anything else in its place (a file,
// a symbolic link) makes the state unusable: the tool follows no link inside
// the hollowtree directory, so that no command reads, writes or removes
// anything outside it.
bool state_directory_exists(const fs::path& dir) {
    switch (entry_at(dir)) {
        case entry::missing:
            return false;
        case entry::directory:
            return true;
        default:
            fail("not a directory (no link is followed inside the state)", dir, ENOTDIR);
    }
}

// Whether the perch `dir` is set up: a real directory holding a regular `ready`.
bool perch_is_set_up(const fs::path& dir) {
    return entry_at(dir) == entry::directory && entry_at(dir / "ready") == entry::file;
}

// Creates `dir` as a directory of the state; an existing one is kept.
void make_state_directory(const fs::path& dir) {
    if (const int error = make_directory(dir); error != 0 && error != EEXIST) {
        fail("cannot create", dir, error);
    }
    if (!state_directory_exists(dir)) fail("cannot create", dir, ENOENT);
}

// Bytes below 0x20 and 0x7F, which could break or forge a line of output.
bool is_control(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

}  // namespace

bool valid_id(std::string_view id) {
    return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
           std::none_of(id.begin(), id.end(), is_control);
}

std::string shown(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        if (is_control(c)) {
            const auto byte = static_cast<unsigned char>(c);
            out += {'\\', 'x', hex[byte >> 4], hex[byte & 0xF]};
        } else {
            out += c;
        }
    }
    return out;
}

void require_valid_id(std::string_view id) {
    if (!valid_id(id)) {
        throw usage_error("invalid id '" + shown(id) +
                          "' (ids are not empty, not '.' or '..', and hold no '/' and no control "
                          "character)");
    }
}

rookery::rookery(const fs::path& home) : hollowtree_(home / ".claude" / "hollowtree") {}

fs::path rookery::perch(const std::string& id) const {
    require_valid_id(id);
    return hollowtree_ / "rookery" / id;
}

void rookery::make_directories(const std::vector<std::string>& parts) const {
    // Above the hollowtree directory the user's own links are followed.
    fs::create_directories(hollowtree_);
    fs::path dir = hollowtree_;
    for (const auto& part : parts) make_state_directory(dir /= part);
}

void rookery::setup(const std::string& id) const {
    const fs::path dir = perch(id);
    make_directories({"rookery", id});
    write_file(dir / "ready", "ready\n", write_mode::replace);
}

bool rookery::is_set_up(const std::string& id) const {
    const fs::path dir = perch(id);
    return state_directory_exists(hollowtree_ / "rookery") && perch_is_set_up(dir);
}

void rookery::deliver(const std::string& id, const std::string& from,
                      std::string_view message) const {
    require_valid_id(from);
    const fs::path dir = perch(id);
    if (!state_directory_exists(hollowtree_ / "rookery") || !state_directory_exists(dir)) {
        fail("cannot deliver", dir, ENOENT);
    }
    std::string record = "from " + from + "\n";
    record.append(message);
    if (!message.empty() && message.back() != '\n') record += '\n';
    write_file(dir / "inbox", record, write_mode::append);
}

bool rookery::stop(const std::string& id) const {
    const fs::path dir = perch(id);
    if (!state_directory_exists(hollowtree_ / "rookery")) return false;
    // A perch that is a link goes as a link; nothing it points to is touched.
    return fs::remove_all(dir) != 0;
}

std::vector<std::string> rookery::ids() const {
    std::vector<std::string> found;
    const fs::path dir = hollowtree_ / "rookery";
    if (!state_directory_exists(dir)) return found;
    for (const auto& item : fs::directory_iterator(dir)) {
        const std::string id = item.path().filename().string();
        if (valid_id(id) && perch_is_set_up(item.path())) found.push_back(id);
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> rookery::resume() const {
    std::vector<std::string> resumed = ids();
    if (resumed.empty()) return resumed;
    make_directories({"status"});
    for (const auto& id : resumed) {
        write_file(hollowtree_ / "status" / id, "resumed\n", write_mode::replace);
    }
    return resumed;
}

std::size_t rookery::cleanup_session() const {
    // Every directory is checked before anything is removed.
    std::vector<fs::path> present;
    for (const char* name : {"status", "pulses", "logs_latest"}) {
        if (state_directory_exists(hollowtree_ / name)) present.push_back(hollowtree_ / name);
    }
    std::vector<fs::path> entries;
    for (const fs::path& dir : present) {
        for (const auto& item : fs::directory_iterator(dir)) entries.push_back(item.path());
    }
    // An entry that is a link goes as a link.
    for (const fs::path& path : entries) fs::remove_all(path);
    return entries.size();
}

}  // namespace rook
