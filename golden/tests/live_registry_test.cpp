// The live registry: what a home's tools leave running goes before the home, and
// the end stops every running tool, removes every live home (a failed removal
// tried once more) and names what is left.
#include "golden/live_registry.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using golden::live_registry;
using golden::removal_error;
using namespace std::chrono_literals;

launch::options bash(const std::string& line) {
    launch::options what{"bash", {"-c", line}, {}};
    what.in = launch::stream_setting::null();
    return what;
}

// A remover that fails its first `failures` calls, counting every call.
struct flaky_remover {
    int failures = 0;
    std::shared_ptr<int> calls = std::make_shared<int>(0);

    live_registry::tree_remover get() const {
        return [failures = failures, calls = calls](const fs::path&) {
            return ++*calls <= failures ? std::make_error_code(std::errc::too_many_files_open)
                                        : std::error_code();
        };
    }
};

// False once the process is gone (it may take a moment to be collected).
bool alive(pid_t pid) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (::kill(pid, 0) != 0) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

TEST(LiveRegistry, TheEndTriesAHomeTwiceOneThatFailedBeforeOnceAndNamesWhatIsLeft) {
    const struct {
        int failures;
        bool removed_before_end;  // the scenario's own removal came first
        int calls;
        bool named;
    } cases[] = {
        {0, false, 1, false}, {1, false, 2, false}, {2, false, 2, true},
        {1, true, 2, false},  {2, true, 2, true},
    };
    for (const auto& c : cases) {
        live_registry registry;
        const flaky_remover remover{c.failures};
        const fs::path home = "/nowhere/.tmpHOME01";
        registry.create_home([&] { return home; }, remover.get());
        if (c.removed_before_end) registry.remove_home(home);
        ::testing::internal::CaptureStderr();
        registry.end();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(*remover.calls, c.calls) << c.failures << " " << c.removed_before_end;
        EXPECT_EQ(err, c.named ? "warning: a sandbox home could not be removed and is left: " +
                                     home.native() + " (Too many open files)\n"
                               : "");
    }
}

TEST(LiveRegistry, RemovingAHomeFirstStopsWhatItsToolsLeftRunning) {
    live_registry registry;
    const fs::path home = "/nowhere/.tmpHOME02";
    registry.create_home([&] { return home; }, flaky_remover{}.get());
    launch::process tool = registry.start(bash("sleep 1000 > /dev/null 2>&1 & echo $!"));
    const launch::collected output = tool.collect();
    const pid_t left = std::stoi(std::string(output.out.begin(), output.out.end()));
    ASSERT_EQ(tool.wait()->code, 0);
    ASSERT_TRUE(registry.finish(tool.id(), tool, &home));
    EXPECT_FALSE(tool.owned());
    EXPECT_EQ(::kill(left, 0), 0);
    registry.remove_home(home);
    EXPECT_FALSE(alive(left)) << "the tool's background process outlived its home";
}

TEST(LiveRegistry, AnEndedToolWhoseGroupIsEmptyIsReleasedAtOnce) {
    live_registry registry;
    const fs::path home = "/nowhere/.tmpHOME04";
    registry.create_home([&] { return home; }, flaky_remover{}.get());
    launch::process tool = registry.start(bash("exit 0"));
    tool.collect();
    ASSERT_EQ(tool.wait()->code, 0);
    const pid_t id = tool.id();
    EXPECT_FALSE(registry.finish(id, tool, &home));
    EXPECT_FALSE(tool.owned());
    EXPECT_NE(::kill(id, 0), 0) << "the ended tool was not collected";
    registry.remove_home(home);
}

// The registry's lock guards its lists, not the work: while one home's removal
// is held up, another home is made and removed, a tool starts, and the end
// waits for the removal under way instead of taking the home for left.
TEST(LiveRegistry, AHomeBeingRemovedHoldsUpNeitherOtherHomesNorToolsAndTheEndWaitsForIt) {
    live_registry registry;
    std::promise<void> entered;
    std::promise<void> go_on;
    std::shared_future<void> may_go_on = go_on.get_future().share();
    bool let_go = false;
    const auto release = [&] {
        if (!std::exchange(let_go, true)) go_on.set_value();
    };
    const fs::path slow = "/nowhere/.tmpHOME05";
    registry.create_home([&] { return slow; },
                         [&](const fs::path&) {
                             entered.set_value();
                             may_go_on.wait();
                             return removal_error{};
                         });
    auto slow_removal = std::async(std::launch::async, [&] { return registry.remove_home(slow); });
    entered.get_future().wait();

    auto others = std::async(std::launch::async, [&] {
        const fs::path quick = "/nowhere/.tmpHOME06";
        registry.create_home([&] { return quick; }, flaky_remover{}.get());
        launch::process tool = registry.start(bash("exit 0"));
        tool.collect();
        registry.finish(tool.id(), tool, &quick);
        return registry.remove_home(quick);
    });
    // Lets the held-up removal go on however the test ends (destroyed before the
    // futures above, which wait for their threads), so that no thread waits for ever.
    const std::unique_ptr<bool, std::function<void(bool*)>> guard(&let_go,
                                                                  [&](bool*) { release(); });
    ASSERT_EQ(others.wait_for(20s), std::future_status::ready)
        << "another home waited for the removal under way";
    EXPECT_FALSE(others.get());

    auto ending = std::async(std::launch::async, [&] { registry.end(); });
    EXPECT_EQ(ending.wait_for(200ms), std::future_status::timeout)
        << "the end did not wait for the removal under way";
    ::testing::internal::CaptureStderr();
    release();
    EXPECT_FALSE(slow_removal.get());
    ending.get();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the end took the home for left";
}

// A signal or a run decided early ends the process while a scenario writes its
// golden files: the end removes every temporary file still known, and the
// renames, which run under the registry's lock, are refused after it.
TEST(LiveRegistry, TheEndRemovesTemporaryFilesAndRefusesToSettleThemAfterwards) {
    std::string pattern = (fs::temp_directory_path() / "registry_XXXXXX").native();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    live_registry registry;
    const fs::path kept = registry.create_temporary([&] { return dir / ".kept.tmp"; });
    const fs::path dropped = registry.create_temporary([&] { return dir / ".dropped.tmp"; });
    std::ofstream(kept) << "written";
    std::ofstream(dropped) << "written";
    registry.drop_temporary(dropped);
    EXPECT_FALSE(fs::exists(dropped));
    // A settled one is forgotten: its name, free again, may be taken anew.
    const fs::path renamed = registry.create_temporary([&] { return dir / ".settled.tmp"; });
    std::ofstream(renamed) << "written";
    registry.settle_temporaries({renamed}, [&] { fs::rename(renamed, dir / "target"); });
    std::ofstream(renamed) << "another writer's";
    registry.drop_temporary(renamed);
    EXPECT_TRUE(fs::exists(renamed)) << "a settled temporary file's name was removed again";
    std::ofstream(dir / "not_known.tmp") << "not the registry's";

    registry.end();

    EXPECT_FALSE(fs::exists(kept)) << "a temporary file outlived the end";
    EXPECT_TRUE(fs::exists(dir / "not_known.tmp"));
    bool settled = false;
    try {
        registry.settle_temporaries({kept}, [&] { settled = true; });
        ADD_FAILURE() << "settled after the end";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::operation_canceled);
    }
    EXPECT_FALSE(settled);
    fs::remove_all(dir);
}

TEST(LiveRegistry, TheEndStopsRunningToolsAndThenStartsAndMakesNothing) {
    live_registry registry;
    launch::process tool = registry.start(bash("sleep 1000"));
    registry.end();
    EXPECT_EQ(tool.wait(launch::clock::now() + 10s)->signal, SIGTERM);
    registry.forget(tool.id());
    const auto refused = [](const auto& attempt) {
        try {
            attempt();
        } catch (const std::system_error& error) {
            return error.code() == std::errc::operation_canceled;
        }
        return false;
    };
    EXPECT_TRUE(refused([&] { registry.start(bash("true")); }));
    EXPECT_TRUE(refused([&] {
        registry.create_home([] { return fs::path("/nowhere/.tmpHOME03"); }, flaky_remover{}.get());
    }));
}

}  // namespace
