// The stand-in tool's state: the hollowtree directory under $HOME/.claude and
// the set-up ids (perches) in its rookery.
//
// Layout under $HOME/.claude/hollowtree:
//   rookery/<id>/ready    exists while <id> is set up (holds "ready\n")
//   rookery/<id>/inbox    delivered messages, each "from <sender>\n" + the message
//   status/<id>           written by session-resume ("resumed\n")
//   pulses/, logs_latest/ transient session state, emptied by cleanup-session
//
// Inside the hollowtree directory the tool follows no symbolic link: a link in
// place of a state directory, a perch or a file makes the command fail (status
// 1) without touching what it points to, and removals take links away as links.
// Failures to read or write the state are std::filesystem::filesystem_error.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rook {

// A command line that breaks the tool's rules: exit status 2 with the usage text.
class usage_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An id names one entry directly inside the rookery, so it must be a single,
// ordinary path component; and it is written on lines of its own (a list, an
// inbox record, a marker), so it holds no control character.
bool valid_id(std::string_view id);
// `text` fit for one line of a message: each control character as \xHH.
std::string shown(std::string_view text);
// Throws usage_error naming `id` when it is not valid.
void require_valid_id(std::string_view id);

class rookery {
  public:
    // The state under `home`/.claude/hollowtree; nothing is created yet.
    explicit rookery(const std::filesystem::path& home);

    // Creates the perch of `id` with its ready entry; an existing perch is kept.
    void setup(const std::string& id) const;
    // True when `id` is set up (its ready entry exists).
    bool is_set_up(const std::string& id) const;
    // Appends `message` from `from` to the inbox of `id`, which must be set up.
    void deliver(const std::string& id, const std::string& from, std::string_view message) const;
    // Removes the perch of `id`; true when there was one.
    bool stop(const std::string& id) const;
    // The set-up ids in ascending byte order.
    std::vector<std::string> ids() const;
    // Marks every set-up id as resumed in status/; returns the ids.
    std::vector<std::string> resume() const;
    // Empties status/, pulses/ and logs_latest/; returns how many entries went.
    std::size_t cleanup_session() const;

  private:
    std::filesystem::path perch(const std::string& id) const;
    // Creates the hollowtree directory and then `parts` below it, one inside the
    // other, each a real directory.
    void make_directories(const std::vector<std::string>& parts) const;
    std::filesystem::path hollowtree_;
};

}  // namespace rook
