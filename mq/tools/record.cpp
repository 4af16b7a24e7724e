// mq test NAME --record CASE: a consultation of NAME kept as a case of
// NAME.MQT. At a terminal each question is a prompt read with the console's
// line editor and the runner's answer rules; from a pipe or a file the
// answers come one a line, as mq run reads them. The case is appended to the
// case file in one safe append, after the file is read to refuse a case name
// it holds already; the cases already there are never touched.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "consult.h"
#include "mq/tools.h"
#include "mutate.h"
#include "quil/program_reader.h"
#include "toolkit/append_file.h"
#include "toolkit/cp437.h"
#include "toolkit/grid.h"
#include "toolkit/key_codes.h"
#include "toolkit/key_decoder.h"
#include "toolkit/line_editor.h"
#include "toolkit/line_history.h"
#include "toolkit/terminal_modes.h"
#include "toolkit/utf8.h"

namespace mq::tools {
namespace {

// ---- The prompt at a terminal ----------------------------------------------

// The terminal's modes while a prompt is in raw mode, for the signal path.
terminal_modes* raw_prompt_modes = nullptr;

extern "C" void restore_and_raise(int signal_number) {
    if (raw_prompt_modes != nullptr) raw_prompt_modes->restore();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

enum class prompt_result : std::uint8_t { line, ended, interrupted };

// Lines typed at the terminal with the console's line editor: the echo
// drawn as one line after the prompt text, the line's characters in code
// page 437, Up and Down recalling the answers typed before.
class terminal_prompt {
  public:
    terminal_prompt(int in, std::FILE* out) : in_(in), out_(out) {}

    ~terminal_prompt() { leave_raw_mode(); }
    terminal_prompt(const terminal_prompt&) = delete;
    terminal_prompt& operator=(const terminal_prompt&) = delete;

    prompt_result read(const std::string& prompt, int capacity, std::string& line) {
        line.clear();
        if (!enter_raw_mode()) return prompt_result::ended;
        grid_reset(grid_);
        editor_.start(grid_, capacity, &history_);
        prompt_ = prompt;
        paint();
        prompt_result result = prompt_result::ended;
        for (bool done = false; !done;) {
            while (decoder_.has_key() && !done) {
                const int key = decoder_.next_key();
                if (key == key_ctrl_c && !scan_code_next_) {
                    result = prompt_result::interrupted;
                    done = true;
                    break;
                }
                // Ctrl-D on an empty line ends the input, as at a shell.
                if (key == 4 && !scan_code_next_ && editor_.length() == 0) {
                    done = true;
                    break;
                }
                scan_code_next_ = key == 0 && !scan_code_next_;
                if (editor_.feed(key)) {
                    result = prompt_result::line;
                    done = true;
                }
                paint();
            }
            if (done) break;
            const int wait = decoder_.wait_ms(now_ms());
            struct pollfd ready = {in_, POLLIN, 0};
            const int polled = poll(&ready, 1, wait);
            if (polled < 0 && errno == EINTR) continue;
            if (polled == 0) {
                decoder_.expire();
                continue;
            }
            unsigned char bytes[64];
            const ssize_t got = ::read(in_, bytes, sizeof bytes);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            for (ssize_t i = 0; i < got; ++i)
                decoder_.feed(bytes[i], now_ms());
        }
        editor_.finish();
        if (result == prompt_result::line) {
            line.assign(editor_.text(), static_cast<std::size_t>(editor_.length()));
            history_.add(line);
        }
        std::fputs("\r\n", out_);
        std::fflush(out_);
        return result;
    }

    // The terminal's own modes again, and the signals' own actions.
    void leave_raw_mode() {
        if (!modes_.saved()) return;
        std::fflush(out_);
        modes_.restore();
        for (int i = 0; i < 3; ++i)
            sigaction(signals[i], &before_[i], nullptr);
        raw_prompt_modes = nullptr;
        modes_ = terminal_modes();
    }

  private:
    static constexpr int signals[3] = {SIGTERM, SIGHUP, SIGQUIT};

    // Raw mode from the first prompt to the end of the recording, so that
    // nothing typed between two prompts is echoed by the terminal or lost.
    // A signal that ends the program puts the modes back first.
    bool enter_raw_mode() {
        if (modes_.saved()) return true;
        if (!modes_.save(in_)) return false;
        struct termios raw = modes_.modes();
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
        raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON | INLCR);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        raw_prompt_modes = &modes_;
        struct sigaction handler = {};
        handler.sa_handler = restore_and_raise;
        sigemptyset(&handler.sa_mask);
        for (int i = 0; i < 3; ++i) {
            sigaction(signals[i], nullptr, &before_[i]);
            // A signal that is ignored stays ignored.
            if (before_[i].sa_handler != SIG_IGN) sigaction(signals[i], &handler, nullptr);
        }
        // TCSANOW: what was typed ahead stays to be read.
        tcsetattr(in_, TCSANOW, &raw);
        return true;
    }

    // The prompt and the line as the editor holds it, the cursor where the
    // editor has it; a refused key rings the bell.
    void paint() {
        std::string shown =
            "\r" + prompt_ +
            shown_text({editor_.text(), static_cast<std::size_t>(editor_.length())});
        shown += "\x1b[K\r";
        const int column = static_cast<int>(count_columns(prompt_)) + editor_.cursor();
        if (column > 0) shown += "\x1b[" + std::to_string(column) + "C";
        for (; grid_.pending_bells > 0; --grid_.pending_bells)
            shown += '\a';
        std::fwrite(shown.data(), 1, shown.size(), out_);
        std::fflush(out_);
    }
    static std::size_t count_columns(std::string_view utf8) {
        std::size_t columns = 0;
        for (std::size_t at = 0; at < utf8.size();) {
            char32_t code_point = 0;
            next_utf8(utf8, at, code_point);
            ++columns;
        }
        return columns;
    }

    int in_;
    std::FILE* out_;
    terminal_modes modes_;
    struct sigaction before_[3] = {};
    std::string prompt_;
    screen_grid grid_;
    key_decoder decoder_;
    bool scan_code_next_ = false;
    line_editor editor_;
    line_history history_;
};

// ---- The consultation --------------------------------------------------------

// Each PRINT shown, each question asked: at the terminal's prompt or from
// the answers one a line.
class recording_events final : public quil::screenless_events {
  public:
    recording_events(std::FILE* in, std::FILE* out, terminal_prompt* prompt)
        : in_(in), out_(out), prompt_(prompt) {}
    ~recording_events() { std::free(buffer_); }
    recording_events(const recording_events&) = delete;
    recording_events& operator=(const recording_events&) = delete;

    void print(const quil::program_line& message) override {
        std::fprintf(out_, "%s\n", shown_text(text_of(message)).c_str());
    }

    bool ask(const quil::program_line& question, char* answer) override {
        std::string taken;
        const std::string shown(without_trailing_spaces(shown_text(text_of(question))));
        std::fprintf(out_, "%s\n", shown.c_str());
        if (prompt_ != nullptr) {
            const prompt_result got = prompt_->read("> ", quil::typed_answer_size, taken);
            if (got == prompt_result::interrupted) interrupted = true;
            if (got != prompt_result::line) return false;
        } else {
            std::fflush(out_);
            std::string line;
            if (!read_answer_line(in_, buffer_, capacity_, line)) return false;
            // What the runner's line input takes: no control characters.
            for (const char c : line) {
                if (quil::typable_answer_byte(static_cast<unsigned char>(c))) taken += c;
            }
            std::fprintf(out_, "> %s\n", cp437_text_to_utf8(taken).c_str());
        }
        std::memcpy(answer, taken.c_str(), taken.size() + 1);
        asked.push_back({text_of(question), taken});
        return true;
    }

    struct question_answer {
        std::string_view question;  // the question line as stored, without its newline
        std::string answer;         // code page 437
    };
    std::vector<question_answer> asked;
    bool interrupted = false;

  private:
    std::FILE* in_;
    std::FILE* out_;
    terminal_prompt* prompt_;
    char* buffer_ = nullptr;
    std::size_t capacity_ = 0;
};

// Why a case name cannot stand on a test: line; empty when it can.
std::string name_fault(std::string_view name) {
    if (trimmed(name).empty()) return "the case name is empty";
    if (name != trimmed(name)) return "the case name begins or ends with a space";
    for (std::size_t at = 0; at < name.size();) {
        char32_t code_point = 0;
        if (!next_utf8(name, at, code_point)) return "the case name is not UTF-8 text";
        if (code_point < 0x20 || code_point == 0x7F)
            return "the case name holds a control character";
    }
    return {};
}

}  // namespace

int record_command(const char* name, const char* case_name, std::FILE* in, std::FILE* out,
                   std::FILE* err) {
    if (const std::string fault = name_fault(case_name); !fault.empty()) {
        std::fprintf(err, "mq: %s\n", fault.c_str());
        return 2;
    }
    std::string file;
    if (!load_named_program(name, file, err)) return 2;
    quil::consultation& run = loaded_program();
    // The file is read as mq test reads it: a case it could not run, or a
    // second case of one name, would be kept for nothing.
    program_cases existing;
    std::string bytes;
    if (!existing.read_to_append(file, bytes, err)) return 2;
    const std::string& case_file = existing.case_file();
    for (std::size_t i = 0; i < existing.size(); ++i) {
        if (existing.name(i) != case_name) continue;
        std::fprintf(err, "mq: %s:%d: a case is named \"%s\" already\n", case_file.c_str(),
                     existing.line(i), case_name);
        return 2;
    }

    const bool at_terminal = isatty(fileno(in)) != 0;
    // The prompts and their echo go to the terminal: standard error when
    // the output goes elsewhere.
    terminal_prompt prompt(fileno(in), isatty(fileno(out)) != 0 ? out : err);
    recording_events events(in, out, at_terminal ? &prompt : nullptr);
    const run_ending how = consult_to_end(run, events);
    if (events.interrupted) {
        std::fprintf(err, "mq: interrupted: nothing kept\n");
        return 130;
    }
    if (how == run_ending::out_of_answers) {
        std::fprintf(err, "mq: the answers ended before the run did: nothing kept\n");
        return 1;
    }
    if (std::ferror(in) != 0) {
        std::fprintf(err, "mq: cannot read the answers: nothing kept\n");
        return 2;
    }

    // A blank line between the cases; the append itself ends a last line
    // that lacks its line end.
    std::string text = bytes.empty() ? "" : "\n";
    text += case_line("test", case_name);
    for (const recording_events::question_answer& qa : events.asked) {
        text += case_line("ask", without_trailing_spaces(shown_text(qa.question)));
        text += case_line("answer", cp437_text_to_utf8(qa.answer));
    }
    std::fprintf(out, how == run_ending::conclusions ? "Conclusions:\n"
                                                     : "The run ended past its last line.\n"
                                                       "Conclusions recorded:\n");
    for (std::int32_t j = 1; j < run.next_conclusion; ++j) {
        const std::string shown(without_trailing_spaces(shown_text(text_of(run.conclusions[j]))));
        std::fprintf(out, "    %s\n", shown.c_str());
        if (existing.ignores_blanks() && shown.empty()) continue;
        text += case_line("expect", shown);
    }
    if (how == run_ending::past_end) text += "outcome: ended\n";

    if (at_terminal) {
        std::string yes;
        const std::string question =
            "Keep this as the case \"" + std::string(case_name) + "\" in " + case_file + "? (y/n) ";
        const prompt_result got = prompt.read(question, 4, yes);
        if (got == prompt_result::interrupted) {
            std::fprintf(err, "mq: interrupted: nothing kept\n");
            return 130;
        }
        if (got != prompt_result::line || (yes != "y" && yes != "Y" && yes != "yes")) {
            std::fprintf(out, "Nothing kept.\n");
            return 1;
        }
    }
    if (!append_whole(case_file.c_str(), text.data(), text.size())) {
        std::fprintf(err, "mq: %s: cannot append the case: %s; the file is as it was\n",
                     case_file.c_str(), std::strerror(errno));
        return 2;
    }
    std::fprintf(out, "Kept as \"%s\" in %s.\n", case_name, case_file.c_str());
    return std::fflush(out) == 0 ? 0 : 2;
}

}  // namespace mq::tools
