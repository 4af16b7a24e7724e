// Turns the bytes a terminal or a pipe sends into the key codes of
// key_codes.h: plain CP437 codes, and 0 followed by a PC scan code for
// extended keys. Every key a terminal sends, however many bytes it takes,
// gives one key. A pure state machine fed bytes and time; it never reads
// anything.
#pragma once

#include <cstdint>

#include "toolkit/utf8.h"

namespace mq {

class key_decoder {
  public:
    // How long a lone ESC waits for the rest of a sequence. Over a slow link
    // or SSH the bytes of one key can arrive tens of milliseconds apart; a
    // tenth of a second still feels immediate for a lone Escape.
    static constexpr int escape_wait_ms = 100;

    // In line mode (input from a pipe or a file) there is no escape timing:
    // a lone ESC is decided by the byte after it, or by the end of input.
    explicit key_decoder(bool line_mode = false) : line_mode_(line_mode) {}

    void set_line_mode(bool line_mode) { line_mode_ = line_mode; }

    // Takes one input byte that arrived at now_ms. May queue up to three codes.
    void feed(unsigned char byte, std::int64_t now_ms);

    // Decides what waits on time once its wait has passed by now_ms.
    void advance(std::int64_t now_ms);

    // The input went quiet or ended: a lone ESC is the Escape key, ESC [ and
    // ESC O are Alt with '[' and 'O', and an unfinished sequence is dropped.
    void expire();

    // Milliseconds until something pending must be decided (0: decide on
    // what is already there), or -1 when nothing waits on time.
    int wait_ms(std::int64_t now_ms) const;

    bool has_key() const { return head_ != tail_; }
    // The oldest queued code; only call when has_key().
    int next_key();

  private:
    enum class state : std::uint8_t { ground, escape, csi, csi_linux, ss3, utf8 };

    bool waits_for_escape() const;
    void push(int code);
    void push_extended(int scan_code);
    void ground_byte(unsigned char byte, std::int64_t now_ms);
    void escape_byte(unsigned char byte, std::int64_t now_ms);
    void csi_byte(unsigned char byte, std::int64_t now_ms);
    void finish_csi(unsigned char final_byte);
    void finish_ss3(unsigned char final_byte);

    static constexpr int max_parameters = 2;  // the key and its modifier; more are ignored

    bool line_mode_;
    state state_ = state::ground;
    std::int64_t escape_time_ = 0;
    int parameters_[max_parameters] = {};
    int parameter_count_ = 0;  // parameters begun, counted past max_parameters too
    bool private_sequence_ = false;
    // CR ends a line at once, and an LF that is the next byte fed after it
    // is dropped: CR LF is one Enter. Nothing is read ahead to look for that
    // LF, so from a pipe no byte past the CR is taken before the program
    // asks for more; an LF the program never asks for stays for whatever
    // reads the input next.
    bool after_cr_ = false;
    utf8_decoder utf8_;
    int queue_[8] = {};
    unsigned head_ = 0;
    unsigned tail_ = 0;
};

}  // namespace mq
