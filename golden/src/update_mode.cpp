/*
 * Reads an update setting from its text and replaces a set of files in two passes. The first pass
 * fills a temporary file in the directory of each target; the second renames them over their
 * targets, so a failure while filling leaves the targets untouched. A rename that fails leaves the
 * targets before it replaced. The live registry makes, settles and drops the temporaries, and a
 * system error comes out as one error naming the write it struck.
 */
#include "golden/update_mode.hpp"

#include <stdexcept>
#include <system_error>

#include "golden/live_registry.hpp"
#include "golden/platform.hpp"
#include "runner/text.hpp"
#include "temporary_file.hpp"

namespace golden {

update_mode parse_update_mode(const char* value) {
    if (value == nullptr) return update_mode::off;
    const std::string_view text = value;
    if (text.empty() || text == "0") return update_mode::off;
    if (text == "1" || text == "always") return update_mode::on;
    if (text == "review") return update_mode::review;
    throw std::invalid_argument(std::string(update_variable) +
                                " must be 1 or always (re-record golden files), review (accept or "
                                "reject each change) or 0 or empty (off), not '" +
                                runner::utf8_lossy(text) + "'");
}

// Stricter than parse_update_mode: 1 also turns updating on there, but here it gives false, as do
// null and review.
bool update_allowed_in_ci(const char* value) {
    return value != nullptr && std::string_view(value) == "always";
}

void write_all_atomically(const std::vector<file_write>& writes) {
    live_registry& registry = live_registry::instance();
    // Every temporary file made so far; those not renamed go at the end of
    // the scope.
    struct made_files {
        live_registry& registry;
        std::vector<std::filesystem::path> paths;
        ~made_files() {
            for (const auto& path : paths) registry.drop_temporary(path);
        }
    } made{registry, {}};
    // With room reserved, push_back does not allocate, so it cannot throw after the temporary
    // exists and lose its path to the cleanup.
    made.paths.reserve(writes.size());
    std::size_t index = 0;
    try {
        for (; index < writes.size(); ++index) {
            const file_write& write = writes[index];
            made.paths.push_back(registry.create_temporary(
                [&] { return create_temporary_file(write.path.parent_path(), "golden"); }));
            if (const platform_error failed =
                    fill_temporary_file(made.paths.back(), write.content, write.path)) {
                throw std::system_error(failed.code, "cannot " + std::string(failed.operation) +
                                                         " " + path_text(failed.path));
            }
        }
        // The same index counts the renames: if the second of three fails, it is 1 when the
        // handler reads it.
        index = 0;
        registry.settle_temporaries(made.paths, [&] {
            for (index = 0; index < writes.size(); ++index) {
                if (const platform_error failed =
                        replace_file(made.paths[index], writes[index].path)) {
                    throw std::system_error(failed.code, "cannot rename " +
                                                             path_text(made.paths[index]) + " to " +
                                                             path_text(writes[index].path));
                }
            }
        });
    } catch (const std::system_error& error) {
        throw file_write_error(index, error);
    }
}

void write_atomically(const std::filesystem::path& path, std::string_view content) {
    write_all_atomically({{path, content}});
}

}  // namespace golden
