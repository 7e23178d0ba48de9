// What the suite has alive outside itself: the tools running now, the sandbox
// homes, and the process groups of the tools that ran in each home. Known in one
// place, so that they can be stopped and removed however the process ends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "golden/removal_error.hpp"
#include "launch/process.hpp"

namespace golden {

namespace fs = std::filesystem;

class live_registry {
  public:
    // How long a stopped tool's group gets to end on its own before it is killed.
    static constexpr std::chrono::milliseconds stop_grace{300};

    // The process's registry: the tools and homes are the process's.
    static live_registry& instance();

    // Starts a tool; it is known as running until finish() or let_go(). Throws
    // launch::start_error, and std::system_error (operation canceled) once the
    // process is ending.
    launch::process start(const launch::options& what);
    // The tool's handle is about to be released by its owner: the registry lets go
    // of its id.
    void forget(launch::process::id_type id) noexcept;
    // The tool started as `id` is given up: its id is let go of and its handle
    // destroyed (stopping what is left of its group), together, so that no
    // search for orphans takes the tool for one.
    void let_go(launch::process::id_type id, launch::process tool) noexcept;
    // An ended tool started as `id` that ran in `home` (none: in no home). While
    // its group still has members and `home` is a live home, its handle is kept
    // (so its group's id stays owned) until the home is removed, and what is left
    // of its group is stopped then, first; otherwise, or once the group is empty,
    // it is released. The tools kept with the home whose groups have emptied are
    // released too. Returns true when the handle was kept.
    bool finish(launch::process::id_type id, launch::process& ended, const fs::path* home);

    // Makes the process adopt what its tools' processes leave behind (see
    // launch::process::adopt_orphans): the processes that left their tool's group
    // are then stopped with the home they carry as HOME, and the rest before the
    // process ends. Call once, before any tool starts.
    void adopt_orphans();

    // Makes a home by `make` (which returns its path) and records it with the way
    // to remove it. Made outside the registry's lock, as work the end waits
    // for, so that no home is made unrecorded while the process ends. Throws what `make` throws,
    // and std::system_error (operation canceled) once the process is ending.
    using tree_remover = std::function<removal_error(const fs::path&)>;
    fs::path create_home(const std::function<fs::path()>& make, tree_remover remove);
    // Stops what is left of the home's tools' groups and removes the home,
    // outside the registry's lock: removals of several homes go on at once, and
    // the end waits for those under way. A failed
    // removal is tried once more at the end, and returned. Nothing when the home
    // is not live; a home whose removal failed before is not tried again until
    // the end, and that failure is returned.
    removal_error remove_home(const fs::path& home) noexcept;

    // The temporary files that golden writes make beside their targets. One is
    // made by `make` (which returns its path) under the registry's lock and
    // recorded, so that the end removes it. Throws what `make` throws, and
    // std::system_error (operation canceled) once the process is ending.
    fs::path create_temporary(const std::function<fs::path()>& make);
    // Runs `settle` (which renames `temporaries` over their targets) under the
    // lock, so that the end comes wholly before or wholly after it; once it has
    // returned, they are forgotten (their names are free again). Throws what
    // `settle` throws, and std::system_error (operation canceled), without
    // running it, once the process is ending.
    void settle_temporaries(const std::vector<fs::path>& temporaries,
                            const std::function<void()>& settle);
    // Removes the temporary file, when it is still there, and forgets it.
    void drop_temporary(const fs::path& temporary) noexcept;

    // The end of the process: no tool starts and no home or temporary file is
    // made any more; every running tool's group is stopped (SIGTERM, SIGKILL
    // after the grace), then every live home's leftovers, and every live home
    // is removed, a failed removal tried once more. A home still not removed is
    // named on standard error. Every temporary file still known is removed.
    void end() noexcept;

  private:
    struct home_entry {
        fs::path path;
        tree_remover remove;
        std::vector<launch::process> ended_tools;
        removal_error failed;  // of the removal tried, if it failed
        // While its scenario removes it outside the lock: the ids of the ended
        // tools it stops meanwhile (0 when there are none).
        std::vector<launch::process::id_type> removing;
    };

    // Stops the home's ended tools' groups, and the orphans that carry it as
    // HOME (those `own` disowns), and removes it; the failed removal, if any.
    // Needs no lock: the tools are the caller's, the orphans nobody else's.
    removal_error stop_and_remove(const fs::path& home, const tree_remover& remove,
                                  std::vector<launch::process>& ended_tools,
                                  const launch::process::own_child& own) noexcept;
    // Under the lock: whether `id` is a tool the registry knows.
    bool known(launch::process::id_type id) const;
    // Under the lock `lock` holds: counts work about to be done outside it
    // (`starting`: a tool's start), which the end waits for, and lets go of the
    // lock; throws std::system_error (operation canceled) instead once the
    // process is ending. end_work takes the lock again and counts the work done.
    void begin_work(std::unique_lock<std::mutex>& lock, bool starting);
    void end_work(std::unique_lock<std::mutex>& lock) noexcept;

    // Guards the lists and counts below, never the work they record.
    std::mutex mutex_;
    std::condition_variable idle_;  // working_ came down to 0
    std::size_t working_ = 0;       // starts, home makings and removals under way
    std::size_t starting_ = 0;      // tools being started, not recorded yet
    bool ending_ = false;
    bool adopting_ = false;
    std::vector<launch::process::id_type> running_;
    std::vector<home_entry> homes_;
    std::vector<fs::path> temporaries_;
};

}  // namespace golden
