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

launch::process live_registry::start(const launch::options& what) {
    // Started under the lock: once the end has taken the running tools, none can
    // start unknown to it.
    std::lock_guard lock(mutex_);
    if (ending_) throw_ending();
    running_.reserve(running_.size() + 1);
    launch::process tool = launch::process::start(what);
    running_.push_back(tool.id());
    return tool;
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

std::vector<launch::process::id_type> live_registry::known_tools() const {
    std::vector<launch::process::id_type> known = running_;
    for (const home_entry& home : homes_) {
        for (const auto& tool : home.ended_tools) known.push_back(tool.id());
    }
    return known;
}

fs::path live_registry::create_home(const std::function<fs::path()>& make, tree_remover remove) {
    std::lock_guard lock(mutex_);
    if (ending_) throw_ending();
    homes_.reserve(homes_.size() + 1);
    fs::path path = make();
    homes_.push_back({path, std::move(remove), {}, {}});
    return path;
}

bool live_registry::stop_and_remove(home_entry& home) noexcept {
    // What the tools left running would write on into the home (or make it
    // again) while it is being removed.
    if (!home.ended_tools.empty()) {
        std::vector<launch::process::id_type> leaders;
        for (const auto& tool : home.ended_tools) leaders.push_back(tool.id());
        launch::process::stop_groups(leaders, std::chrono::milliseconds(0));
        if (adopting_) {
            // The group's members end a moment after the signal; their children
            // are adopted as they do.
            const auto until = launch::clock::now() + stop_grace;
            for (const auto& tool : home.ended_tools) {
                while (tool.others_in_group() == std::optional<bool>(true) &&
                       launch::clock::now() < until) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
        }
        home.ended_tools.clear();  // releases the ids
    }
    if (adopting_) {
        // So do the processes that left their tool's group (setsid) and were
        // adopted when their parents ended: those that carry this home.
        try {
            launch::process::stop_orphans(known_tools(), "HOME=" + path_text(home.path));
        } catch (const std::exception&) {
            // Out of memory: the end stops every orphan.
        }
    }
    home.failed = home.remove(home.path);
    return !home.failed;
}

removal_error live_registry::remove_home(const fs::path& home) noexcept {
    std::lock_guard lock(mutex_);
    const auto entry = std::find_if(homes_.begin(), homes_.end(),
                                    [&](const home_entry& h) { return h.path == home; });
    if (entry == homes_.end()) return {};
    if (entry->failed) return entry->failed;
    if (!stop_and_remove(*entry)) return entry->failed;
    homes_.erase(entry);
    return {};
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

void live_registry::defer_failure(deferred_failure failure) {
    std::lock_guard lock(mutex_);
    const std::thread::id thread = std::this_thread::get_id();
    for (const auto& [owner, kept] : deferred_) {
        if (owner == thread) return;
    }
    deferred_.emplace_back(thread, std::move(failure));
}

std::optional<live_registry::deferred_failure> live_registry::take_deferred_failure() {
    std::lock_guard lock(mutex_);
    const std::thread::id thread = std::this_thread::get_id();
    for (auto entry = deferred_.begin(); entry != deferred_.end(); ++entry) {
        if (entry->first != thread) continue;
        deferred_failure taken = std::move(entry->second);
        deferred_.erase(entry);
        return taken;
    }
    return std::nullopt;
}

void live_registry::end() noexcept {
    std::lock_guard lock(mutex_);
    ending_ = true;
    // Tools still running belong to abandoned scenarios: their threads wait on
    // them without reaping, so their ids stay owned while the lock is held.
    launch::process::stop_groups(running_, stop_grace);
    for (home_entry& home : homes_) {
        // A home whose removal failed before gets one more try; any other two.
        const bool tried_before = static_cast<bool>(home.failed);
        bool removed = stop_and_remove(home);
        if (!removed && !tried_before) removed = stop_and_remove(home);
        if (!removed) name_left_home(home.path, home.failed);
    }
    homes_.clear();
    // Whatever else was adopted goes too: nothing the tools started outlives
    // the suite. The tools still running are their scenarios' to collect.
    if (adopting_) {
        try {
            launch::process::stop_orphans(running_, {});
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
