#include "toolkit/key_decoder.h"

#include "toolkit/console.h"
#include "toolkit/cp437.h"

namespace mq {

void key_decoder::push(int code) {
    queue_[tail_ % 8] = code;
    ++tail_;
}

void key_decoder::push_extended(int scan_code) {
    push(0);
    push(scan_code);
}

int key_decoder::next_key() {
    const int code = queue_[head_ % 8];
    ++head_;
    return code;
}

int key_decoder::wait_ms(std::int64_t now_ms) const {
    if (line_mode_ || state_ != state::escape) return -1;
    const std::int64_t left = escape_time_ + escape_wait_ms - now_ms;
    return left > 0 ? static_cast<int>(left) : 0;
}

void key_decoder::advance(std::int64_t now_ms) {
    if (state_ == state::escape && !line_mode_ && now_ms - escape_time_ >= escape_wait_ms) {
        expire();
    }
}

void key_decoder::expire() {
    if (state_ == state::escape) push(key_escape);
    state_ = state::ground;
}

void key_decoder::feed(unsigned char byte, std::int64_t now_ms) {
    switch (state_) {
        case state::ground:
            ground_byte(byte, now_ms);
            return;
        case state::escape:
            if (byte == '[') {
                state_ = state::csi;
                first_parameter_ = -1;
                private_sequence_ = false;
            } else if (byte == 'O') {
                state_ = state::ss3;
                first_parameter_ = -1;
            } else {
                // ESC then anything else is the Escape key followed by that byte.
                push(key_escape);
                state_ = state::ground;
                ground_byte(byte, now_ms);
            }
            return;
        case state::csi:
        case state::csi_linux:
            if (state_ == state::csi && byte == '[' && first_parameter_ < 0 && !private_sequence_) {
                state_ = state::csi_linux;  // the Linux console's F1 to F5
                return;
            }
            if (state_ == state::csi && byte >= '0' && byte <= '9') {
                if (first_parameter_ < 0) first_parameter_ = 0;
                if (first_parameter_ < 1000)
                    first_parameter_ = first_parameter_ * 10 + (byte - '0');
                return;
            }
            if (state_ == state::csi && byte == ';') {
                if (first_parameter_ < 0) first_parameter_ = 1;
                // Later parameters are modifiers: read but ignored.
                first_parameter_ += 10000;
                return;
            }
            if (state_ == state::csi && byte >= 0x20 && byte <= 0x3F) {
                private_sequence_ = true;  // '?', '<', '=' or '>' or an intermediate
                return;
            }
            if (byte >= 0x40 && byte <= 0x7E) {
                if (state_ == state::csi_linux) {
                    if (byte >= 'A' && byte <= 'E') push_extended(59 + (byte - 'A'));
                } else {
                    finish_csi(byte);
                }
                state_ = state::ground;
                return;
            }
            // A control byte breaks the sequence off; the byte counts on its own.
            state_ = state::ground;
            ground_byte(byte, now_ms);
            return;
        case state::ss3:
            if (byte >= '0' && byte <= '9') return;  // a modifier, ignored
            if (byte >= 0x40 && byte <= 0x7E) {
                finish_ss3(byte);
                state_ = state::ground;
                return;
            }
            state_ = state::ground;
            ground_byte(byte, now_ms);
            return;
        case state::utf8:
            if ((byte & 0xC0) != 0x80) {
                state_ = state::ground;  // broken sequence: dropped
                ground_byte(byte, now_ms);
                return;
            }
            code_point_ = (code_point_ << 6) | (byte & 0x3F);
            if (--continuation_left_ > 0) return;
            state_ = state::ground;
            if (code_point_ >= minimum_code_point_ && code_point_ <= 0x10FFFF) {
                const int cp437 = unicode_to_cp437(code_point_);
                if (cp437 >= 0) push(cp437);
            }
            return;
    }
}

void key_decoder::ground_byte(unsigned char byte, std::int64_t now_ms) {
    const bool was_after_cr = after_cr_;
    after_cr_ = false;
    if (byte < 0x80) {
        switch (byte) {
            case 0:
                // NUL (Ctrl-Space) would read as the first half of an
                // extended key, so it is dropped.
                return;
            case 27:
                state_ = state::escape;
                escape_time_ = now_ms;
                return;
            case '\r':
                after_cr_ = true;
                push(key_enter);
                return;
            case '\n':
                if (!(line_mode_ && was_after_cr)) push(key_enter);
                return;
            case 127:
                push(key_backspace);
                return;
            default:
                push(byte);
                return;
        }
    }
    if (byte >= 0xC2 && byte <= 0xDF) {
        continuation_left_ = 1;
        code_point_ = byte & 0x1F;
        minimum_code_point_ = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        continuation_left_ = 2;
        code_point_ = byte & 0x0F;
        minimum_code_point_ = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        continuation_left_ = 3;
        code_point_ = byte & 0x07;
        minimum_code_point_ = 0x10000;
    } else {
        return;  // a stray continuation byte or an invalid lead: dropped
    }
    state_ = state::utf8;
}

namespace {

// The scan code of a key named by the final letter of ESC [ or ESC O, or 0.
int letter_scan_code(unsigned char final_byte) {
    switch (final_byte) {
        case 'A':
            return scan_up;
        case 'B':
            return scan_down;
        case 'C':
            return scan_right;
        case 'D':
            return scan_left;
        case 'H':
            return scan_home;
        case 'F':
            return scan_end;
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            return scan_f1 + (final_byte - 'P');
        default:
            return 0;
    }
}

// The scan code of ESC [ n ~, or 0. Home and End come as 1/4 and 7/8, F1 to
// F5 as 11 to 15 and F6 to F10 as 17 to 21.
int tilde_scan_code(int parameter) {
    switch (parameter) {
        case 1:
        case 7:
            return scan_home;
        case 2:
            return scan_insert;
        case 3:
            return scan_delete;
        case 4:
        case 8:
            return scan_end;
        case 5:
            return scan_page_up;
        case 6:
            return scan_page_down;
        default:
            break;
    }
    if (parameter >= 11 && parameter <= 15) return scan_f1 + (parameter - 11);
    if (parameter >= 17 && parameter <= 21) return scan_f1 + 5 + (parameter - 17);
    return 0;
}

}  // namespace

void key_decoder::finish_csi(unsigned char final_byte) {
    if (private_sequence_) return;  // reports and mouse events: swallowed
    // Only the first parameter names the key; a modifier after ';' is ignored.
    const int parameter = first_parameter_ < 0 ? -1 : first_parameter_ % 10000;
    const int scan_code =
        final_byte == '~' ? tilde_scan_code(parameter) : letter_scan_code(final_byte);
    if (scan_code != 0) push_extended(scan_code);
}

void key_decoder::finish_ss3(unsigned char final_byte) {
    if (final_byte == 'M') {
        push(key_enter);  // keypad Enter in application mode
        return;
    }
    const int scan_code = letter_scan_code(final_byte);
    if (scan_code != 0) push_extended(scan_code);
}

}  // namespace mq
