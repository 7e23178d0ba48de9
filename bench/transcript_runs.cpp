// Transcripts against case runs and cram: a transcript of 100 commands (50 plain
// `rook setup idNN` runs, 50 pipelines `echo 'message NN' | rook deliver idNN
// sender`), generated in a scratch project root, run by the suite program
// beside the same 100 commands as the runs of one case file (the pipelines'
// input given by `<` lines) and beside the same transcript in cram. Figures:
// the transcript's wall time against the case runs' and against cram's.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "measure.hpp"

namespace {

namespace fs = std::filesystem;

const std::string root_dir = BENCH_PROJECT_ROOT;
const std::string tool = root_dir + "/target/debug/rook.exe";
constexpr int command_count = 100;

const std::string transcript_name = "bench_transcript";
const std::string case_name = "bench_case_runs";

std::string two_digits(int i) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", i);
    return text;
}

// One command in its three forms and the output it must give (standard output
// and standard error together, in order).
struct step {
    std::string shell;   // as a transcript and cram write it
    std::string input;   // the case file's `<` lines, if any
    std::string run;     // the case file's `$ rook` line
    std::string output;  // one line, with its line feed
};

std::vector<step> steps() {
    std::vector<step> all;
    for (int i = 0; i < command_count / 2; ++i) {
        const std::string id = "id" + two_digits(i);
        all.push_back({"rook setup " + id, "", "$ rook setup " + id, "READY:" + id + "\n"});
        all.push_back({"echo 'message " + two_digits(i) + "' | rook deliver " + id + " sender",
                       "< message " + two_digits(i) + "\n", "$ rook deliver " + id + " sender",
                       "SENT:" + id + "\n"});
    }
    return all;
}

// The generated files under `dir`: a project root holding the transcript and
// the case file (`root/tests/golden/rook/cases/`), and the cram file beside a
// copy of the peers' lib.sh.
struct generated {
    fs::path dir;
    fs::path cases;
    fs::path cram_file;

    explicit generated(const fs::path& where)
        : dir(where),
          cases(where / "root/tests/golden/rook/cases"),
          cram_file(where / "transcript.t") {
        fs::create_directories(cases);
        fs::copy_file(root_dir + "/bench/peers/lib.sh", dir / "lib.sh");
        std::string transcript =
            "# A generated transcript\n\nA hundred commands in one block, each checked.\n\n"
            "```console\n";
        std::string case_file = "# The same hundred commands as case runs.\n";
        std::string cram_commands;
        for (const step& s : steps()) {
            transcript += "$ " + s.shell + "\n" + s.output;
            case_file += s.input + s.run + "\n";
            cram_commands += "  $ " + s.shell + "\n  " + s.output;
        }
        transcript += "```\n";
        bench::write_file(cases / (transcript_name + ".md"), transcript);
        bench::write_file(cases / (case_name + ".case"), case_file);
        bench::write_file(cases / (case_name + ".exitcode"), "0\n");
        bench::write_file(cases / (case_name + ".stdout"), "");
        std::string cram = bench::read_file(root_dir + "/bench/peers/transcript.t");
        const std::size_t at = cram.find("COMMANDS\n");
        if (at == std::string::npos) throw std::runtime_error("transcript.t lacks COMMANDS");
        cram.replace(at, 9, cram_commands);
        bench::write_file(cram_file, cram);
    }

    bench::command suite(const std::string& scenario) const {
        return {{"env", "GOLDEN_ROOK_PROJECT_ROOT=" + (dir / "root").native(),
                 "ROOK_BINARY=" + tool, BENCH_SUITE_PROGRAM, "--exact", "golden_" + scenario}};
    }
    bench::command transcript() const { return suite(transcript_name); }
    bench::command case_runs() const { return suite(case_name); }
    bench::command cram() const {
        return {{"env", "ROOK_BENCH_TOOL=" + tool, "ROOK_BENCH_GOLDEN=" + cases.native(), "cram3",
                 "--shell=bash", "--quiet", cram_file.native()}};
    }
};

// Replaces the first `from` in `file` by `to`.
void change(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = bench::read_file(file);
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error(file.native() + " lacks " + from);
    text.replace(at, from.size(), to);
    bench::write_file(file, text);
}

// Each side passes on the generated files and fails once one expected output is
// changed: a line in the middle of the transcript and of the cram file (the
// 51st command's), the golden exit code of the case's checked run.
void check_checkers(const fs::path& where) {
    const generated files(where);
    const bench::named_commands checkers{
        {"transcript", files.transcript()}, {"case", files.case_runs()}, {"cram", files.cram()}};
    bench::expect_all_pass(checkers, "the generated files");
    change(files.cases / (transcript_name + ".md"), "\nREADY:id25\n", "\nREADY:id25x\n");
    change(files.cases / (case_name + ".exitcode"), "0", "97");
    change(files.cram_file, "\n  READY:id25\n", "\n  READY:id25x\n");
    bench::expect_all_fail(checkers, "an expected output changed");
    std::printf(
        "checked: the transcript, the case and cram pass on the generated files and fail with "
        "one expected output changed\n");
}

}  // namespace

int main() try {
    const std::size_t rounds = bench::rounds_from_environment();
    const bench::scratch_folder scratch("transcripts", "a scratch folder for the transcript");
    check_checkers(scratch.path / "check");
    const generated files(scratch.path / "measured");
    const std::vector<bench::variant> variants{
        {"transcript", [&] { return bench::run(files.transcript()); }},
        {"case runs", [&] { return bench::run(files.case_runs()); }},
        {"cram", [&] { return bench::run(files.cram()); }},
    };
    const auto runs = bench::interleave(variants, rounds);
    const auto wall = [&](std::size_t a, std::size_t b) {
        return bench::median_seconds(runs[a]) / bench::median_seconds(runs[b]);
    };
    const auto cpu = [&](std::size_t a, std::size_t b) {
        return bench::median_cpu_seconds(runs[a]) / bench::median_cpu_seconds(runs[b]);
    };
    const std::string setting =
        "100 commands in one home, 50 plain rook runs and 50 pipelines; every command checked";
    const double wc = wall(0, 1);
    bench::print_figure(
        "8. transcript (transcript / case runs time)", wc, "<= 1.3", wc <= 1.3,
        {setting, "the case: the same runs, the pipelines' input as < lines, its last run checked",
         bench::ratio_line("transcript CPU / case runs CPU", cpu(0, 1)),
         bench::medians_text("transcript", runs[0], "case runs", runs[1])});
    const double wr = wall(0, 2);
    bench::print_figure("8b. transcript against cram (transcript / cram time)", wr, "<= 0.5",
                        wr <= 0.5,
                        {"the same transcript in one cram file, run by cram3 --shell=bash",
                         bench::ratio_line("transcript CPU / cram CPU", cpu(0, 2)),
                         bench::medians_text("transcript", runs[0], "cram", runs[2])});
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "transcripts: %s\n", error.what());
    return 1;
}
