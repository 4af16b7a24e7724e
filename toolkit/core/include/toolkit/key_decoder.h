// Turns the bytes a terminal or a pipe sends into the key codes of the
// console: plain CP437 codes, and 0 followed by a PC scan code for extended
// keys. A pure state machine fed bytes and time; it never reads anything.
#pragma once

#include <cstdint>

namespace mq {

class key_decoder {
  public:
    // How long a lone ESC waits for the rest of a sequence. Over a slow link
    // or SSH the bytes of one key can arrive tens of milliseconds apart; a
    // tenth of a second still feels immediate for a lone Escape.
    static constexpr int escape_wait_ms = 100;

    // In line mode (input from a pipe or a file) there is no escape timing:
    // a lone ESC is decided by the byte after it, or by the end of input, and
    // CR LF counts as one Enter.
    explicit key_decoder(bool line_mode = false) : line_mode_(line_mode) {}

    void set_line_mode(bool line_mode) { line_mode_ = line_mode; }

    // Takes one input byte that arrived at now_ms. May queue up to three codes.
    void feed(unsigned char byte, std::int64_t now_ms);

    // Decides a lone ESC whose wait has passed by now_ms.
    void advance(std::int64_t now_ms);

    // The input went quiet or ended: a lone ESC is the Escape key, and an
    // unfinished sequence is dropped.
    void expire();

    // Milliseconds until a pending ESC must be decided, or -1 when nothing
    // waits on time.
    int wait_ms(std::int64_t now_ms) const;

    bool has_key() const { return head_ != tail_; }
    // The oldest queued code; only call when has_key().
    int next_key();

  private:
    enum class state : std::uint8_t { ground, escape, csi, csi_linux, ss3, utf8 };

    void push(int code);
    void push_extended(int scan_code);
    void ground_byte(unsigned char byte, std::int64_t now_ms);
    void finish_csi(unsigned char final_byte);
    void finish_ss3(unsigned char final_byte);

    bool line_mode_;
    state state_ = state::ground;
    std::int64_t escape_time_ = 0;
    int first_parameter_ = -1;  // first numeric parameter of a CSI, -1 when none yet
    bool private_sequence_ = false;
    bool after_cr_ = false;
    char32_t code_point_ = 0;
    int continuation_left_ = 0;
    char32_t minimum_code_point_ = 0;
    int queue_[8] = {};
    unsigned head_ = 0;
    unsigned tail_ = 0;
};

}  // namespace mq
