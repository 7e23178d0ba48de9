// Writing for the junit form: an element builder, and the escaping under it
// for attribute values and captured output as character data, neither of which
// may ever contain a line break.
#pragma once

#include <string>
#include <string_view>

namespace runner::report {

// Appends `value` for a double-quoted attribute: "&", "<" and `"` become
// references, and so do line feed, carriage return and tab ("&#xA;", "&#xD;",
// "&#x9;"), which a reader would otherwise turn into blanks.
void append_attribute(std::string& document, std::string_view value);

// Turns captured output into character data: CDATA blocks split so that none
// holds "]]>" or "<?", each line break written as "&#xA;" (a carriage return
// as "&#xD;") between blocks, and empty blocks dropped except at the very start
// or end.
std::string character_data(std::string_view output);

// Both decode their input as UTF-8 (ill-formed sequences become U+FFFD) and
// replace the characters that XML 1.0 does not allow anywhere in a document
// (control characters other than tab, line feed and carriage return, and
// U+FFFE, U+FFFF) by U+FFFD, so that no output of a test can make the
// document unreadable.

// One element being written to the end of a document: the constructor writes
// "<NAME", attributes follow until the first content, and the element closes
// itself when it goes out of scope, as "/>" when it got no content and with
// "</NAME>" otherwise. A child is itself an element, so it must end before its
// parent does and before the parent gets any other content; nothing else may
// write to the document while an element is open.
class xml_element {
  public:
    xml_element(std::string& document, std::string_view name);
    ~xml_element();
    xml_element(const xml_element&) = delete;
    xml_element& operator=(const xml_element&) = delete;

    // ` NAME="VALUE"`, the value escaped by append_attribute. Only before the
    // first content.
    xml_element& attribute(std::string_view name, std::string_view value);

    // Ends the start tag with " >" instead of ">" once content comes, as the
    // suite element of the junit form has always been written. Only before the
    // first content.
    xml_element& blank_before_end();

    // A child element, after whatever content came before it.
    [[nodiscard]] xml_element child(std::string_view name);

    // Captured output as character_data.
    void text(std::string_view output);

  private:
    void start_content();

    std::string& document_;
    std::string name_;
    bool has_content_ = false;
    bool blank_before_end_ = false;
};

}  // namespace runner::report
