#include "golden/obsolete_goldens.hpp"

#include <algorithm>
#include <limits>
#include <system_error>
#include <utility>

#include "golden/diff.hpp"
#include "golden/platform.hpp"

namespace golden {

namespace {

namespace fs = std::filesystem;

// True when something under the folder `folder` is read.
bool read_inside(const std::string& folder, const golden_inventory& reads) {
    const std::string prefix = folder + "/";
    const auto under = [&](const std::set<std::string>& names) {
        const auto next = names.lower_bound(prefix);
        return next != names.end() && next->starts_with(prefix);
    };
    return under(reads.files) || under(reads.trees);
}

// The names of `path` joined by '/', each as its bytes stand: what the
// inventory names it by. A name that holds a '\' keeps it (on a system where
// that is no separator), so that it never matches a path of a case.
std::string inventory_key(const fs::path& path) {
    std::string key;
    for (const fs::path& name : path) {
        if (!key.empty()) key += '/';
        key += path_text(name);
    }
    return key;
}

// True when `path`, relative and lexical, goes no higher than where it starts
// and names something below it.
bool strictly_below(const fs::path& relative) {
    if (relative.empty()) return false;
    return std::none_of(relative.begin(), relative.end(), [](const fs::path& name) {
        return name.empty() || name == "." || name == "..";
    });
}

}  // namespace

std::string shown_relative_path(const fs::path& path) {
    std::string shown;
    for (const fs::path& name : path) {
        if (!shown.empty()) shown += '/';
        shown += visible_line(path_text(name), std::numeric_limits<std::size_t>::max());
    }
    return shown;
}

std::vector<obsolete_entry> obsolete_golden_files(const fs::path& dir,
                                                  const golden_inventory& reads) {
    std::vector<std::pair<std::string, obsolete_entry>> obsolete;
    std::error_code error;
    fs::recursive_directory_iterator entry(dir, error);
    for (const fs::recursive_directory_iterator end; !error && entry != end;
         entry.increment(error)) {
        const fs::path relative = entry->path().lexically_relative(dir);
        const std::string key = inventory_key(relative);
        if (key == "cases" && entry.depth() == 0) {
            // Where the suite looks for case files, read or empty; loading the
            // cases refuses any other kind of entry there.
            continue;
        }
        if (reads.trees.contains(key)) {
            entry.disable_recursion_pending();
        } else if (std::error_code unread;
                   entry->symlink_status(unread).type() == fs::file_type::directory) {
            // An entry whose kind cannot be read is listed as an entry, never
            // walked into; a removal then says why it stays.
            if (!read_inside(key, reads)) {
                obsolete.push_back({key + "/", {relative, shown_relative_path(relative) + "/"}});
                entry.disable_recursion_pending();
            }
        } else if (!reads.files.contains(key)) {
            obsolete.push_back({key, {relative, shown_relative_path(relative)}});
        }
    }
    std::sort(obsolete.begin(), obsolete.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<obsolete_entry> entries;
    entries.reserve(obsolete.size());
    for (auto& [key, found] : obsolete) entries.push_back(std::move(found));
    return entries;
}

bool lies_inside(const fs::path& dir, const fs::path& path) {
    if (!strictly_below(path.lexically_relative(dir))) return false;
    std::error_code error;
    const fs::path root = fs::canonical(dir, error);
    if (error) return false;
    const fs::path holder = fs::canonical(path.parent_path(), error);
    if (error) return false;
    const fs::path below = holder.lexically_relative(root);
    return below == "." || strictly_below(below);
}

}  // namespace golden
