/*
 * Creates a new hidden file under a random name and returns its path; removing it is left to the
 * caller. Only a name already taken leads to another try.
 */
#include "temporary_file.hpp"

#include <string>
#include <system_error>

#include "common/random_names.hpp"
#include "golden/platform.hpp"

namespace golden {

std::filesystem::path create_temporary_file(const std::filesystem::path& dir,
                                            std::string_view stem) {
    common::random_names names;
    const std::string prefix = "." + std::string(stem);
    std::error_code error;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path temporary = dir / (prefix + names.next(8) + ".tmp");
        error = create_new_file(temporary).code;
        if (!error) return temporary;
        // Another name cannot cure a different error, such as a missing folder.
        if (error != std::errc::file_exists) break;
    }
    throw std::system_error(error, "cannot create a temporary file in " + path_text(dir));
}

}  // namespace golden
