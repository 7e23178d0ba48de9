#include "report/json_writer.hpp"

#include <utility>

namespace runner::report {

void append_json_string(std::string& line, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    line += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
            case '"':
                line += "\\\"";
                break;
            case '\\':
                line += "\\\\";
                break;
            case 0x08:
                line += "\\b";
                break;
            case 0x09:
                line += "\\t";
                break;
            case 0x0A:
                line += "\\n";
                break;
            case 0x0C:
                line += "\\f";
                break;
            case 0x0D:
                line += "\\r";
                break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    line += "\\u00";
                    line += hex[byte >> 4];
                    line += hex[byte & 0x0F];
                } else {
                    line += c;
                }
        }
    }
    line += '"';
}

void json_line::key(std::string_view name) {
    if (!first_) text_ += ", ";
    first_ = false;
    append_json_string(text_, name);
    text_ += ": ";
}

json_line& json_line::raw(std::string_view name, std::string_view value) {
    key(name);
    text_ += value;
    return *this;
}

json_line& json_line::string(std::string_view name, std::string_view value) {
    key(name);
    append_json_string(text_, value);
    return *this;
}

std::string json_line::finish() {
    text_ += first_ ? "}\n" : " }\n";
    first_ = true;
    return std::exchange(text_, "{ ");
}

}  // namespace runner::report
