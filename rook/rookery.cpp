#include "rookery.hpp"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace rook {
namespace fs = std::filesystem;

namespace {

void write_file(const fs::path& path, std::string_view text, std::ios::openmode mode) {
    std::ofstream out(path, std::ios::binary | mode);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
        throw fs::filesystem_error("cannot write", path, std::make_error_code(std::errc::io_error));
    }
}

// Removes every entry of `dir` (a missing directory counts as empty).
std::size_t empty_directory(const fs::path& dir) {
    std::error_code ec;
    if (!fs::exists(dir, ec)) return 0;
    std::size_t removed = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        fs::remove_all(entry.path());
        ++removed;
    }
    return removed;
}

}  // namespace

bool valid_id(std::string_view id) {
    return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
           id.find('\0') == std::string_view::npos;
}

void require_valid_id(std::string_view id) {
    if (!valid_id(id)) {
        throw usage_error("invalid id '" + std::string(id) +
                          "' (ids are not empty, not '.' or '..', and hold no '/')");
    }
}

rookery::rookery(const fs::path& home) : hollowtree_(home / ".claude" / "hollowtree") {}

fs::path rookery::perch(const std::string& id) const {
    require_valid_id(id);
    return hollowtree_ / "rookery" / id;
}

void rookery::setup(const std::string& id) const {
    const fs::path dir = perch(id);
    fs::create_directories(dir);
    write_file(dir / "ready", "ready\n", std::ios::trunc);
}

bool rookery::is_set_up(const std::string& id) const {
    std::error_code ec;
    return fs::exists(perch(id) / "ready", ec);
}

void rookery::deliver(const std::string& id, const std::string& from,
                      std::string_view message) const {
    require_valid_id(from);
    std::string record = "from " + from + "\n";
    record.append(message);
    if (!message.empty() && message.back() != '\n') record += '\n';
    write_file(perch(id) / "inbox", record, std::ios::app);
}

bool rookery::stop(const std::string& id) const {
    return fs::remove_all(perch(id)) != 0;
}

std::vector<std::string> rookery::ids() const {
    std::vector<std::string> found;
    std::error_code ec;
    const fs::path dir = hollowtree_ / "rookery";
    if (!fs::exists(dir, ec)) return found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string id = entry.path().filename().string();
        if (valid_id(id) && is_set_up(id)) found.push_back(id);
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> rookery::resume() const {
    const std::vector<std::string> resumed = ids();
    if (resumed.empty()) return resumed;
    fs::create_directories(hollowtree_ / "status");
    for (const auto& id : resumed) {
        write_file(hollowtree_ / "status" / id, "resumed\n", std::ios::trunc);
    }
    return resumed;
}

std::size_t rookery::cleanup_session() const {
    std::size_t removed = 0;
    for (const char* dir : {"status", "pulses", "logs_latest"}) {
        removed += empty_directory(hollowtree_ / dir);
    }
    return removed;
}

}  // namespace rook
