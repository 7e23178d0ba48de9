#include "golden/live_registry.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

#include "golden/platform.hpp"
#include "runner/notices.hpp"
#include "runner/text.hpp"

namespace golden {
namespace {

[[noreturn]] void throw_ending() {
    throw std::system_error(std::make_error_code(std::errc::operation_canceled),
                            "the suite is ending");
}

void name_left_home(const fs::path& home, const removal_error& error) {
    runner::warn("a sandbox home could not be removed and is left: " +
                 runner::utf8_lossy(path_text(home)) + " (" + error.text() + ")");
}

}  // namespace

live_registry& live_registry::instance() {
    static live_registry registry;
    return registry;
}

void live_registry::begin_work(std::unique_lock<std::mutex>& lock, bool starting) {
    if (ending_) throw_ending();
    ++working_;
    if (starting) ++starting_;
    lock.unlock();
}

void live_registry::end_work(std::unique_lock<std::mutex>& lock) noexcept {
    lock.lock();
    --working_;
    if (working_ == 0) idle_.notify_all();
}

launch::process live_registry::start(const launch::options& what) {
    // Started outside the lock, as work the end waits for: once the end has
    // taken the running tools, none can start unknown to it.
    std::unique_lock lock(mutex_);
    running_.reserve(running_.size() + 1);
    begin_work(lock, true);
    std::optional<launch::process> tool;
    try {
        tool.emplace(launch::process::start(what));
    } catch (...) {
        end_work(lock);
        --starting_;
        throw;
    }
    end_work(lock);
    --starting_;
    running_.push_back(tool->id());
    return std::move(*tool);
}

void live_registry::forget(launch::process::id_type id) noexcept {
    std::lock_guard lock(mutex_);
    std::erase(running_, id);
}

void live_registry::let_go(launch::process::id_type id, launch::process tool) noexcept {
    std::lock_guard lock(mutex_);
    std::erase(running_, id);
    launch::process gone = std::move(tool);
}

bool live_registry::finish(launch::process::id_type id, launch::process& ended,
                           const fs::path* home) {
    const auto group_ended = [](const launch::process& tool) {
        return tool.others_in_group() == std::optional<bool>(false);
    };
    // The handle is the caller's until it is given up here: its group is looked
    // at without holding up the other scenarios.
    const bool alone = group_ended(ended);
    std::lock_guard lock(mutex_);
    std::erase(running_, id);
    const auto entry = home == nullptr
                           ? homes_.end()
                           : std::find_if(homes_.begin(), homes_.end(),
                                          [&](const home_entry& h) { return h.path == *home; });
    if (entry == homes_.end() || alone) {
        if (ended.owned()) ended.release();
        if (entry != homes_.end()) std::erase_if(entry->ended_tools, group_ended);
        return false;
    }
    // An ended tool's id stays reserved only while its group lives on.
    std::erase_if(entry->ended_tools, group_ended);
    entry->ended_tools.push_back(std::move(ended));
    return true;
}

void live_registry::adopt_orphans() {
    std::lock_guard lock(mutex_);
    adopting_ = launch::process::adopt_orphans();
}

fs::path live_registry::create_home(const std::function<fs::path()>& make, tree_remover remove) {
    // Made outside the lock, as work the end waits for, so that no home is made
    // unrecorded while the process ends.
    std::unique_lock lock(mutex_);
    homes_.reserve(homes_.size() + 1);
    begin_work(lock, false);
    fs::path path;
    try {
        path = make();
    } catch (...) {
        end_work(lock);
        throw;
    }
    end_work(lock);
    homes_.push_back({path, std::move(remove), {}, {}, {}});
    return path;
}

removal_error live_registry::stop_and_remove(const fs::path& home, const tree_remover& remove,
                                             std::vector<launch::process>& ended_tools,
                                             const launch::process::own_child& own) noexcept {
    // What the tools left running would write on into the home (or make it
    // again) while it is being removed.
    if (!ended_tools.empty()) {
        std::vector<launch::process::id_type> leaders;
        for (const auto& tool : ended_tools) leaders.push_back(tool.id());
        launch::process::stop_groups(leaders, std::chrono::milliseconds(0));
        if (adopting_) {
            // The group's members end a moment after the signal; their children
            // are adopted as they do.
            const auto until = launch::clock::now() + stop_grace;
            for (const auto& tool : ended_tools) {
                while (tool.others_in_group() == std::optional<bool>(true) &&
                       launch::clock::now() < until) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
        }
    }
    if (adopting_) {
        // So do the processes that left their tool's group (setsid) and were
        // adopted when their parents ended: those that carry this home.
        try {
            launch::process::stop_orphans(own, "HOME=" + path_text(home));
        } catch (const std::exception&) {
            // Out of memory: the end stops every orphan.
        }
    }
    return remove(home);
}

bool live_registry::known(launch::process::id_type id) const {
    if (std::find(running_.begin(), running_.end(), id) != running_.end()) return true;
    for (const home_entry& home : homes_) {
        if (std::find(home.removing.begin(), home.removing.end(), id) != home.removing.end()) {
            return true;
        }
        for (const auto& tool : home.ended_tools) {
            if (tool.id() == id) return true;
        }
    }
    return false;
}

removal_error live_registry::remove_home(const fs::path& home) noexcept {
    std::unique_lock lock(mutex_);
    const auto find = [&] {
        return std::find_if(homes_.begin(), homes_.end(),
                            [&](const home_entry& h) { return h.path == home; });
    };
    auto entry = find();
    if (entry == homes_.end()) return {};
    if (entry->failed) return entry->failed;
    if (!entry->removing.empty() || ending_) {
        // Being removed (by the end, or its scenario's thread, abandoned): the
        // end sees to it.
        return {};
    }
    // The work is done outside the lock, so that no removal waits for another;
    // the ended tools' ids stay known meanwhile, so that no scan takes one for an
    // orphan, and the end waits for it.
    std::vector<launch::process> tools = std::move(entry->ended_tools);
    entry->ended_tools.clear();
    for (const auto& tool : tools) entry->removing.push_back(tool.id());
    if (entry->removing.empty()) entry->removing.push_back(0);  // marks it as being removed
    const tree_remover remove = entry->remove;
    ++working_;
    lock.unlock();
    const auto own = [this](launch::process::id_type id, bool ended) {
        // An ended child may be a tool just started that is not recorded yet.
        const std::lock_guard held(mutex_);
        return known(id) || (ended && starting_ > 0);
    };
    removal_error failed = stop_and_remove(home, remove, tools, own);
    tools.clear();  // releases the ids
    lock.lock();
    --working_;
    entry = find();
    if (entry != homes_.end()) {
        entry->removing.clear();
        if (failed) {
            entry->failed = failed;
        } else {
            homes_.erase(entry);
        }
    }
    if (working_ == 0) idle_.notify_all();
    return failed;
}

fs::path live_registry::create_temporary(const std::function<fs::path()>& make) {
    std::lock_guard lock(mutex_);
    if (ending_) throw_ending();
    temporaries_.reserve(temporaries_.size() + 1);
    fs::path path = make();
    temporaries_.push_back(path);
    return path;
}

void live_registry::settle_temporaries(const std::vector<fs::path>& temporaries,
                                       const std::function<void()>& settle) {
    std::lock_guard lock(mutex_);
    if (ending_) throw_ending();
    settle();
    std::erase_if(temporaries_, [&](const fs::path& known) {
        return std::find(temporaries.begin(), temporaries.end(), known) != temporaries.end();
    });
}

void live_registry::drop_temporary(const fs::path& temporary) noexcept {
    std::lock_guard lock(mutex_);
    const auto entry = std::find(temporaries_.begin(), temporaries_.end(), temporary);
    if (entry == temporaries_.end()) return;
    std::error_code ignored;  // already renamed, or removed by the end
    fs::remove(temporary, ignored);
    temporaries_.erase(entry);
}

void live_registry::end() noexcept {
    std::unique_lock lock(mutex_);
    ending_ = true;
    // What is under way outside the lock (a tool starting, a home being made or
    // removed) ends first: a start then records its tool, a home is recorded or
    // gone.
    idle_.wait(lock, [&] { return working_ == 0; });
    const auto own = [this](launch::process::id_type id, bool) { return known(id); };
    // Tools still running belong to abandoned scenarios: their threads wait on
    // them without reaping, so their ids stay owned while the lock is held.
    launch::process::stop_groups(running_, stop_grace);
    for (home_entry& home : homes_) {
        // A home whose removal failed before gets one more try; any other two.
        const bool tried_before = static_cast<bool>(home.failed);
        home.failed = stop_and_remove(home.path, home.remove, home.ended_tools, own);
        home.ended_tools.clear();
        if (home.failed && !tried_before) {
            home.failed = stop_and_remove(home.path, home.remove, home.ended_tools, own);
        }
        if (home.failed) name_left_home(home.path, home.failed);
    }
    homes_.clear();
    // Whatever else was adopted goes too: nothing the tools started outlives
    // the suite. The tools still running are their scenarios' to collect.
    if (adopting_) {
        try {
            launch::process::stop_orphans(own, {});
        } catch (const std::exception&) {
        }
    }
    running_.clear();
    for (const fs::path& temporary : temporaries_) {
        std::error_code ignored;  // nothing more to do about one that cannot go
        fs::remove(temporary, ignored);
    }
    temporaries_.clear();
}

}  // namespace golden
