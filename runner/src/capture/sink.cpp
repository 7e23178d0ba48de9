#include "capture/sink.hpp"

#include <cstdio>
#include <iostream>
#include <streambuf>

namespace runner::capture {
namespace {

thread_local buffer* current = nullptr;
// The target that set_thread_target gave the thread, which the thread keeps
// alive; touched only there, so that only such threads destroy it at their end.
thread_local std::shared_ptr<buffer> adopted;

// Unbuffered: every character or block goes straight to the thread's target or
// to the console stream the hook replaced, so concurrent writers never share a
// put area.
class routing_buf final : public std::streambuf {
  public:
    routing_buf(std::streambuf* console) : console_(console) {}

  protected:
    int_type overflow(int_type ch) override {
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        const char c = traits_type::to_char_type(ch);
        return xsputn(&c, 1) == 1 ? ch : traits_type::eof();
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (buffer* target = current) {
            target->append(std::string_view(s, static_cast<std::size_t>(n)));
            return n;
        }
        return console_->sputn(s, n);
    }
    int sync() override { return current != nullptr ? 0 : console_->pubsync(); }

  private:
    std::streambuf* console_;
};

}  // namespace

buffer*& detail::current_target() {
    return current;
}

std::shared_ptr<buffer> thread_target() {
    if (current == nullptr) return nullptr;
    return current->shared_from_this();
}
void set_thread_target(std::shared_ptr<buffer> target) {
    current = target.get();
    adopted = std::move(target);
}

void install_stream_hook() {
    static const bool installed = [] {
        // Leaked on purpose: std::cout and std::cerr use them until the very end.
        static routing_buf* out = new routing_buf(std::cout.rdbuf());
        static routing_buf* err = new routing_buf(std::cerr.rdbuf());
        std::cout.rdbuf(out);
        std::cerr.rdbuf(err);
        return true;
    }();
    (void)installed;
}

void write(stream which, std::string_view bytes) {
    if (buffer* target = current) {
        target->append(bytes);
        return;
    }
    std::FILE* console = which == stream::out ? stdout : stderr;
    std::fwrite(bytes.data(), 1, bytes.size(), console);
    std::fflush(console);
}

}  // namespace runner::capture
