// The golden suite: the nine scenarios that check the rook tool against its
// recorded results, and the registry of them and of the cases read from files.
// What they stand on is the golden engine, golden/.
#include "golden_rook.hpp"

#include <algorithm>
#include <memory>
#include <system_error>

#include "golden/case_scenario.hpp"
#include "golden/documents.hpp"
#include "golden/transcript_scenario.hpp"

namespace golden {

// ---- Scenarios -------------------------------------------------------------------
//
// Each scenario makes its own sandbox home, runs the tool, and checks in a fixed
// order; every failed check is reported, the first one's text first. A
// NAME.stderr golden file, when there is one, is compared byte for byte. In update mode it may run
// twice (see run_scenario). The registry below records where each scenario's name stands: the line
// after its *_line constant, column 6.

namespace {

// __LINE__ takes the line of this constant, so the sum is right only while the function definition
// follows directly. A comment or blank line put between the two would send start_line to the wrong
// place, so notes on a scenario go above its constant.
constexpr unsigned golden_list_empty_line = __LINE__ + 1;
void golden_list_empty(scenario_checks& check) {
    const sandbox home = sandbox_home();
    const tool_run run = rook_run(home.path(), {"list"});
    check.exit_code(run, "list_empty", "exit code mismatch for list_empty");
    check.standard_output(run, "list_empty");
    check.standard_error(run, "list_empty");
    // The wanted text stands here in the code and not in a golden file, so re-recording
    // list_empty.stderr cannot change what this check asks for.
    check.stderr_contains(run, "No rooks.", "list_empty stderr should contain 'No rooks.', got: ");
}

constexpr unsigned golden_unknown_cmd_line = __LINE__ + 1;
void golden_unknown_cmd(scenario_checks& check) {
    const sandbox home = sandbox_home();
    const tool_run run = rook_run(home.path(), {"foobar"});
    // The second argument is the stem of the golden files, without the golden_ prefix of the
    // scenario's name. The same stem has to stand in code_scenario_names, from which golden_reads
    // makes the names unknown_cmd.exitcode and unknown_cmd.stderr.
    check.exit_code(run, "unknown_cmd", "exit code mismatch for unknown_cmd");
    check.standard_error(run, "unknown_cmd");
    check.stderr_contains(run, "foobar", "unknown_cmd stderr should mention 'foobar', got: ");
    // Separate from the check before it: the output must hold both the rejected word and the usage
    // text, but neither check says which comes first.
    check.stderr_contains(run, "Usage:", "unknown_cmd stderr should contain 'Usage:', got: ");
}

constexpr unsigned golden_stop_nonexistent_line = __LINE__ + 1;
void golden_stop_nonexistent(scenario_checks& check) {
    const sandbox home = sandbox_home();
    // The home is new and no set-up ran in it, so nosuchid names nothing there. The scenario pins
    // that the tool still answers with a STOPPED line for such an id.
    const tool_run run = rook_run(home.path(), {"stop", "nosuchid"});
    check.exit_code(run, "stop_nonexistent", "exit code mismatch for stop_nonexistent");
    check.standard_error(run, "stop_nonexistent");
    check.stderr_contains(run, "STOPPED:nosuchid",
                          "stop_nonexistent stderr should contain 'STOPPED:nosuchid', got: ");
}

constexpr unsigned golden_cleanup_session_empty_line = __LINE__ + 1;
void golden_cleanup_session_empty(scenario_checks& check) {
    const sandbox home = sandbox_home();
    const tool_run run = rook_run(home.path(), {"cleanup-session"});
    // No fixed text is asked for in this scenario, so the recorded files alone decide what counts
    // as right.
    check.exit_code(run, "cleanup_session_empty", "exit code mismatch for cleanup_session_empty");
    check.standard_error(run, "cleanup_session_empty");
}

constexpr unsigned golden_session_resume_empty_line = __LINE__ + 1;
void golden_session_resume_empty(scenario_checks& check) {
    const sandbox home = sandbox_home();
    const tool_run run = rook_run(home.path(), {"session-resume"});
    check.exit_code(run, "session_resume_empty", "exit code mismatch for session_resume_empty");
    check.standard_error(run, "session_resume_empty");
}

constexpr unsigned golden_setup_line = __LINE__ + 1;
void golden_setup(scenario_checks& check) {
    const sandbox home = sandbox_home();
    const tool_run run = rook_run(home.path(), {"setup", "testid"});
    check.exit_code(run, "setup", "exit code mismatch for setup");
    check.standard_error(run, "setup");
    check.stderr_contains(run, "READY:testid", "setup stderr should contain 'READY:testid', got: ");
    std::error_code unreadable;  // an entry whose metadata cannot be read does not exist
    // Looks at the disk and not at the output, since a READY line alone does not show that the
    // file was made. With the error_code overload a failed lookup gives false, hence a failed
    // check and not an exception. The raw string repeats the path as text, so a change of path has
    // to be made in both.
    check.that(run, fs::exists(home.path() / ".claude/hollowtree/rookery/testid/ready", unreadable),
               R"(home.path().join(".claude/hollowtree/rookery/testid/ready").exists())");
}

constexpr unsigned golden_deliver_line = __LINE__ + 1;
void golden_deliver(scenario_checks& check) {
    const sandbox home = sandbox_home();
    // The set-up run only prepares the receiver; its result is not judged.
    run_step(rook_command(home.path()).arg("setup").arg("recvr"), "setup recvr failed");
    // The message reaches the tool through a shell pipe, on standard input. The receiver is the id
    // set up just above, in the same home; with another home the delivery would find no receiver,
    // which is the situation of golden_deliver_no_target.
    const tool_run run =
        run_checked(shell_pipeline(home.path(), "echo 'hello world' | ", " deliver recvr senderid"),
                    "deliver failed");
    check.exit_code(run, "deliver", "exit code mismatch for deliver");
    check.standard_error(run, "deliver");
    check.stderr_contains(run, "SENT:recvr", "deliver stderr should contain 'SENT:recvr', got: ");
    // A failed check ends the scenario before the stop run.
    if (!check.passed()) return;
    // What run() returns is dropped, so the exit code of this stop is not looked at. Only
    // std::system_error is swallowed; an exception of another type would still leave the scenario.
    try {
        rook_command(home.path()).arg("stop").arg("recvr").run();
    } catch (const std::system_error&) {
        // Stopping the receiver is tidying up; it never changes the scenario's result.
    }
}

constexpr unsigned golden_deliver_no_target_line = __LINE__ + 1;
void golden_deliver_no_target(scenario_checks& check) {
    const sandbox home = sandbox_home();
    // Unlike golden_deliver there is no set-up run first, so nosuchid has no receiver in this home
    // and the tool is expected to say so.
    const tool_run run =
        run_checked(shell_pipeline(home.path(), "echo 'msg' | ", " deliver nosuchid fromid"),
                    "deliver_no_target failed");
    check.exit_code(run, "deliver_no_target", "exit code mismatch for deliver_no_target");
    check.standard_error(run, "deliver_no_target");
    check.stderr_contains(run, "NO_PERCH:nosuchid",
                          "deliver_no_target stderr should contain 'NO_PERCH:nosuchid', got: ");
}

constexpr unsigned golden_stop_all_line = __LINE__ + 1;
void golden_stop_all(scenario_checks& check) {
    const sandbox home = sandbox_home();
    // Nothing was set up in this home, so this covers --all with no receiver to stop.
    const tool_run run = rook_run(home.path(), {"stop", "--all"});
    check.exit_code(run, "stop_all", "exit code mismatch for stop_all");
    check.standard_error(run, "stop_all");
}

}  // namespace
}  // namespace golden

// ---- Registry --------------------------------------------------------------------

namespace {

using golden::run_record;
using golden::scenario_checks;

// Turns one scenario function into a registry entry: the description says where the function
// stands in the source, and the body runs it through run_scenario. The name has to be spelled as
// the function is, because the end column is counted from its length.
runner::test_entry scenario(std::string name, unsigned line, void (*function)(scenario_checks&),
                            const std::shared_ptr<run_record>& run) {
    runner::test_description desc;
    // Every scenario is defined as "void <name>(scenario_checks& check) {", so its
    // name starts in column 6.
    constexpr unsigned name_column = 6;
    // The end column is one past the name: golden_setup has 12 characters, fills columns 6 to 17
    // and gives 18. This must come before the next statement, which moves the name away.
    desc.end_col = name_column + static_cast<unsigned>(name.size());
    desc.name = std::move(name);
    desc.source_path = "tests/golden_rook.cpp";
    desc.start_line = line;
    desc.start_col = name_column;
    desc.end_line = line;
    desc.kind = runner::test_kind::integration;
    // The closure outlives this call, so it owns what it uses: a share of the run record and its
    // own copy of the name. The copy is taken from desc.name because the parameter has been moved
    // from, and it must be made before desc itself is moved into the entry.
    runner::test_function body = [function, run, name = desc.name]() -> runner::test_result {
        golden::run_scenario(*run, name, function);
        return runner::status_result(0);
    };
    return {std::move(desc), std::move(body)};
}

// The nine scenarios' golden files by scenario: every one reads NAME.exitcode
// and, when there is one, NAME.stderr; these read NAME.stdout too.
constexpr const char* code_scenario_names[] = {"cleanup_session_empty",
                                               "deliver",
                                               "deliver_no_target",
                                               "list_empty",
                                               "session_resume_empty",
                                               "setup",
                                               "stop_all",
                                               "stop_nonexistent",
                                               "unknown_cmd"};
// Keep in step with the scenarios that call standard_output; today that is golden_list_empty
// alone. A name here must be in the list above as well, since this one adds only the .stdout file.
constexpr const char* code_scenarios_with_stdout[] = {"list_empty"};

}  // namespace

std::vector<golden::transcript_definition> load_transcripts(
    const std::vector<golden::case_definition>& cases) {
    using namespace golden;
    std::vector<transcript_definition> transcripts =
        golden::load_transcripts(golden_dir() / "cases", shown_golden_path("cases"), cases);
    std::vector<transcript_definition> documents = load_documents(
        golden_dir() / "documents", shown_golden_path("documents"), project_root(), golden_dir());
    // The documents go behind the folder's transcripts, but later code does not rely on that
    // position: golden_registry and golden_reads tell the two kinds apart by prepared_home.
    for (transcript_definition& document : documents) transcripts.push_back(std::move(document));
    return transcripts;
}

// Reads the case and transcript files from disk on each call. A caller that has them loaded
// already, as main does, passes them to the overload with both lists and avoids a second reading.
golden::golden_inventory golden_reads() {
    std::vector<golden::case_definition> cases =
        golden::load_cases(golden::golden_dir() / "cases", golden::shown_golden_path("cases"));
    return golden_reads(cases, load_transcripts(cases));
}

// With no transcripts given, their own golden files are missing from the result, while the list
// file `documents` is still named if it exists.
golden::golden_inventory golden_reads(const std::vector<golden::case_definition>& cases) {
    return golden_reads(cases, {});
}

golden::golden_inventory golden_reads(
    const std::vector<golden::case_definition>& cases,
    const std::vector<golden::transcript_definition>& transcripts) {
    using namespace golden;
    // Collects the names that the scenarios may read without asking whether each file exists. So
    // NAME.stderr is entered for all nine, although that file is optional.
    golden_inventory reads;
    for (const char* name : code_scenario_names) {
        reads.files.insert(std::string(name) + ".exitcode");
        reads.files.insert(std::string(name) + ".stderr");
    }
    for (const char* name : code_scenarios_with_stdout)
        reads.files.insert(std::string(name) + ".stdout");
    // What a scenario with these settings reads beside its own file.
    const auto setting_reads = [&](const case_definition& settings, bool prepared_home) {
        const std::string stem = "cases/" + settings.name;
        // A home folder is entered as one tree, whatever it holds. Files under NAME.files/ are
        // entered singly, as the checks name them: a file_equals check with the text out.txt in
        // the case demo gives cases/demo.files/out.txt, and a file there that no check names stays
        // out of the inventory.
        if (prepared_home) reads.trees.insert(stem + ".home");
        for (const case_check& check : settings.checks) {
            if (check.what == case_check::kind::file_equals) {
                reads.files.insert(stem + ".files/" + check.text);
            }
        }
    };
    for (const case_definition& definition : cases) {
        const std::string stem = "cases/" + definition.name;
        for (const char* suffix : {".case", ".exitcode", ".stdout", ".stderr"}) {
            reads.files.insert(stem + suffix);
        }
        setting_reads(definition, true);
    }
    for (const transcript_definition& transcript : transcripts) {
        // A document lies outside the golden folder; only the list names it.
        if (transcript.prepared_home) reads.files.insert(transcript.golden_file);
        setting_reads(transcript.settings, transcript.prepared_home);
    }
    // The list file is itself a golden input. It is entered without a look at the disk when there
    // are transcripts, and otherwise only if it exists.
    if (!transcripts.empty() || fs::exists(golden_dir() / "documents")) {
        reads.files.insert("documents");
    }
    return reads;
}

runner::test_registry golden_registry(std::shared_ptr<golden::run_record> run) {
    std::vector<golden::case_definition> cases =
        golden::load_cases(golden::golden_dir() / "cases", golden::shown_golden_path("cases"));
    // A statement of its own, because load_transcripts needs the cases intact. Inside the call
    // below, the order of the arguments is not fixed, and the cases could be moved away before
    // they were read.
    std::vector<golden::transcript_definition> transcripts = load_transcripts(cases);
    return golden_registry(std::move(run), std::move(cases), std::move(transcripts));
}

runner::test_registry golden_registry(std::shared_ptr<golden::run_record> run,
                                      std::vector<golden::case_definition> cases) {
    return golden_registry(std::move(run), std::move(cases), {});
}

runner::test_registry golden_registry(std::shared_ptr<golden::run_record> run,
                                      std::vector<golden::case_definition> cases,
                                      std::vector<golden::transcript_definition> transcripts) {
    using namespace golden;
    // Has to come before the entries are made, since each takes a share of this pointer. All the
    // scenarios thus report to one record, even when the caller gave none.
    if (!run) run = std::make_shared<run_record>(suite_settings{});
    // These entries are left out of the sort further down, so their ascending name order is kept
    // by hand here.
    runner::test_registry registry{
        scenario("golden_cleanup_session_empty", golden_cleanup_session_empty_line,
                 golden_cleanup_session_empty, run),
        scenario("golden_deliver", golden_deliver_line, golden_deliver, run),
        scenario("golden_deliver_no_target", golden_deliver_no_target_line,
                 golden_deliver_no_target, run),
        scenario("golden_list_empty", golden_list_empty_line, golden_list_empty, run),
        scenario("golden_session_resume_empty", golden_session_resume_empty_line,
                 golden_session_resume_empty, run),
        scenario("golden_setup", golden_setup_line, golden_setup, run),
        scenario("golden_stop_all", golden_stop_all_line, golden_stop_all, run),
        scenario("golden_stop_nonexistent", golden_stop_nonexistent_line, golden_stop_nonexistent,
                 run),
        scenario("golden_unknown_cmd", golden_unknown_cmd_line, golden_unknown_cmd, run),
    };
    // Taken before anything is appended: indexes below it are the scenarios written in code, which
    // check_name and the start of the sort both rely on.
    const std::size_t nine = registry.size();
    // A name is taken once: by one of the nine, a case, a transcript or a document.
    const auto check_name = [&](const case_definition& definition) {
        const std::string name = "golden_" + definition.name;
        // Compares with the entries made so far, so it must be called before the new entry is
        // appended, and before the definition is moved from, as its name and path are used. A case
        // called setup becomes golden_setup, is found at index 5, below nine, and gets the first
        // message.
        for (std::size_t i = 0; i < registry.size(); ++i) {
            if (registry[i].desc.name != name) continue;
            if (i < nine) {
                throw case_file_error(definition.path + ":1: the case is named " + name +
                                      ", as a scenario of the suite is");
            }
            throw case_file_error(definition.path + ":1: the scenario is named " + name +
                                  ", as that of " + registry[i].desc.source_path + " is");
        }
    };
    // The elements are moved out one by one, each into a shared object that its entry keeps, so
    // `cases` holds only emptied definitions afterwards.
    for (case_definition& definition : cases) {
        check_name(definition);
        registry.push_back(
            case_entry(std::make_shared<const case_definition>(std::move(definition)), run));
    }
    // The cases and transcripts of the golden folder in name order, then the documents.
    const auto add_transcripts = [&](bool documents) {  // documents: those of the list
        for (transcript_definition& transcript : transcripts) {
            // Each pass takes one kind: false adds those with a prepared home, true those without.
            // The second pass also tests elements that the first has moved from, so a move must
            // leave prepared_home as it was, or an emptied transcript would be added.
            if (transcript.prepared_home == documents) continue;
            check_name(transcript.settings);
            registry.push_back(transcript_entry(
                std::make_shared<const transcript_definition>(std::move(transcript)), run));
        }
    };
    add_transcripts(false);
    // Merges cases and folder transcripts into one name order behind the nine. It runs before the
    // documents are added, so they keep the order they were loaded in: a case b, a transcript a
    // and a document 0 end up as golden_a, golden_b, golden_0.
    std::stable_sort(registry.begin() + static_cast<std::ptrdiff_t>(nine), registry.end(),
                     [](const runner::test_entry& a, const runner::test_entry& b) {
                         return a.desc.name < b.desc.name;
                     });
    add_transcripts(true);
    return registry;
}
