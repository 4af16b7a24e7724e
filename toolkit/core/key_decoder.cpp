#include "toolkit/key_decoder.h"

#include "toolkit/cp437.h"
#include "toolkit/key_codes.h"

namespace mq {
namespace {

constexpr unsigned char ctrl_h = 8;
constexpr unsigned char del = 127;

// The PC scan code of the key that types an ASCII character on a US
// keyboard, for Alt with that key (ESC and the character), or 0. Shifted
// characters share their key's code; the digit row has Alt codes of its own.
int alt_scan_code(unsigned char byte) {
    static constexpr char letters[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<unsigned char>(byte - 'A' + 'a');
    if (byte >= 'a' && byte <= 'z') {
        for (int i = 0; i < static_cast<int>(sizeof letters); ++i) {
            if (letters[i] == static_cast<char>(byte)) return 16 + i;
        }
    }
    static constexpr char digit_row[] = "1234567890-=";
    static constexpr char shifted_digit_row[] = "!@#$%^&*()_+";
    for (int i = 0; i < 12; ++i) {
        if (digit_row[i] == static_cast<char>(byte) ||
            shifted_digit_row[i] == static_cast<char>(byte))
            return scan_alt_1 + i;
    }
    switch (byte) {
        case '[':
        case '{':
            return 26;
        case ']':
        case '}':
            return 27;
        case ';':
        case ':':
            return 39;
        case '\'':
        case '"':
            return 40;
        case '`':
        case '~':
            return 41;
        case '\\':
        case '|':
            return 43;
        case ',':
        case '<':
            return 51;
        case '.':
        case '>':
            return 52;
        case '/':
        case '?':
            return 53;
        case ' ':
            return 57;
        default:
            return 0;
    }
}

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
        case 'E':  // the keypad's middle key: xterm
        case 'G':  // the Linux console
            return scan_centre;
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
// F5 as 11 to 15, F6 to F10 as 17 to 21, F11 and F12 as 23 and 24. The Linux
// console and rxvt send Shift with F3 to F10 as 25 to 34; Shift is ignored.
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
        case 23:
            return scan_f11;
        case 24:
            return scan_f12;
        case 25:
        case 26:
            return scan_f1 + 2 + (parameter - 25);
        case 28:
        case 29:
            return scan_f1 + 4 + (parameter - 28);
        case 31:
        case 32:
        case 33:
        case 34:
            return scan_f1 + 6 + (parameter - 31);
        default:
            break;
    }
    if (parameter >= 11 && parameter <= 15) return scan_f1 + (parameter - 11);
    if (parameter >= 17 && parameter <= 21) return scan_f1 + 5 + (parameter - 17);
    return 0;
}

// Left and Right with Ctrl are word moves of their own; every other
// modifier is ignored, so that Shift-Up is still Up. A modifier parameter m
// holds 1 + the sum of Shift 1, Alt 2, Ctrl 4 (and Meta 8).
int with_modifier(int scan_code, int modifier) {
    const bool ctrl = modifier > 1 && ((modifier - 1) & 4) != 0;
    if (!ctrl) return scan_code;
    if (scan_code == scan_left) return scan_ctrl_left;
    if (scan_code == scan_right) return scan_ctrl_right;
    return scan_code;
}

}  // namespace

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

// ESC, ESC [ and ESC O alone may still be the start of a longer key; each
// is a key of its own once the input goes quiet after it.
bool key_decoder::waits_for_escape() const {
    if (state_ == state::escape) return true;
    return (state_ == state::csi || state_ == state::ss3) && parameter_count_ == 0 &&
           !private_sequence_;
}

int key_decoder::wait_ms(std::int64_t now_ms) const {
    if (line_mode_ || !waits_for_escape()) return -1;
    const std::int64_t left = escape_time_ + escape_wait_ms - now_ms;
    return left > 0 ? static_cast<int>(left) : 0;
}

void key_decoder::advance(std::int64_t now_ms) {
    if (!line_mode_ && waits_for_escape() && now_ms - escape_time_ >= escape_wait_ms) expire();
}

void key_decoder::expire() {
    if (waits_for_escape()) {
        if (state_ == state::escape) {
            push(key_escape);
        } else {
            push_extended(alt_scan_code(state_ == state::csi ? '[' : 'o'));
        }
    }
    utf8_.reset();  // an unfinished sequence is dropped
    state_ = state::ground;
}

void key_decoder::feed(unsigned char byte, std::int64_t now_ms) {
    switch (state_) {
        case state::ground:
            ground_byte(byte, now_ms);
            return;
        case state::escape:
            escape_byte(byte, now_ms);
            return;
        case state::csi:
        case state::csi_linux:
            csi_byte(byte, now_ms);
            return;
        case state::ss3:
            if (byte >= '0' && byte <= '9') {
                // A modifier, as older terminals send ESC O 5 D.
                parameters_[0] = (parameters_[0] % 100) * 10 + (byte - '0');
                parameter_count_ = 1;
                return;
            }
            if (byte >= 0x40 && byte <= 0x7E) {
                finish_ss3(byte);
                state_ = state::ground;
                return;
            }
            state_ = state::ground;
            ground_byte(byte, now_ms);
            return;
        case state::utf8:
            switch (utf8_.feed(byte)) {
                case utf8_decoder::step::more:
                    return;
                case utf8_decoder::step::code_point: {
                    state_ = state::ground;
                    const int cp437 = unicode_to_cp437(utf8_.code_point());
                    if (cp437 >= 0) push(cp437);
                    return;
                }
                case utf8_decoder::step::invalid:
                    state_ = state::ground;  // not UTF-8: dropped
                    return;
                case utf8_decoder::step::broken:
                    state_ = state::ground;  // broken sequence: dropped
                    ground_byte(byte, now_ms);
                    return;
            }
            return;
    }
}

void key_decoder::escape_byte(unsigned char byte, std::int64_t now_ms) {
    if (byte == '[' || byte == 'O') {
        state_ = byte == '[' ? state::csi : state::ss3;
        parameters_[0] = 0;
        parameters_[1] = 0;
        parameter_count_ = 0;
        private_sequence_ = false;
        return;
    }
    // ESC before a key is Alt with that key, as terminals send it.
    state_ = state::ground;
    if (byte == '\t') {
        push_extended(scan_shift_tab);  // the Linux console's Shift-Tab
        return;
    }
    if (byte == del || byte == ctrl_h) {
        push_extended(scan_alt_backspace);
        return;
    }
    const int alt = byte >= 0x20 && byte < 0x7F ? alt_scan_code(byte) : 0;
    if (alt != 0) {
        push_extended(alt);
        return;
    }
    // ESC then anything else is the Escape key followed by that byte.
    push(key_escape);
    ground_byte(byte, now_ms);
}

void key_decoder::csi_byte(unsigned char byte, std::int64_t now_ms) {
    const bool linux_keys = state_ == state::csi_linux;
    if (!linux_keys && byte == '[' && parameter_count_ == 0 && !private_sequence_) {
        state_ = state::csi_linux;  // the Linux console's F1 to F5
        return;
    }
    if (!linux_keys && byte >= '0' && byte <= '9') {
        if (parameter_count_ == 0) parameter_count_ = 1;
        if (parameter_count_ <= max_parameters) {
            int& value = parameters_[parameter_count_ - 1];
            if (value < 1000) value = value * 10 + (byte - '0');
        }
        return;
    }
    if (!linux_keys && byte == ';') {
        if (parameter_count_ == 0) parameter_count_ = 1;
        if (parameter_count_ < 100) ++parameter_count_;
        return;
    }
    if (!linux_keys && byte == '$' && parameter_count_ > 0 && !private_sequence_) {
        finish_csi(byte);  // rxvt ends a key with Shift in '$'
        state_ = state::ground;
        return;
    }
    if (!linux_keys && byte >= 0x20 && byte <= 0x3F) {
        private_sequence_ = true;  // '?', '<', '=' or '>' or an intermediate
        return;
    }
    if (byte >= 0x40 && byte <= 0x7E) {
        if (linux_keys) {
            if (byte >= 'A' && byte <= 'E') push_extended(scan_f1 + (byte - 'A'));
        } else {
            finish_csi(byte);
        }
        state_ = state::ground;
        return;
    }
    // A control byte breaks the sequence off; the byte counts on its own.
    state_ = state::ground;
    ground_byte(byte, now_ms);
}

void key_decoder::ground_byte(unsigned char byte, std::int64_t now_ms) {
    // Bytes are decoded when the program asks for keys, not when they came,
    // so the LF of a CR LF is told by its place alone: it is dropped when it
    // is the byte read next after the CR, however late that is.
    const bool lf_belongs_to_cr = after_cr_;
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
                if (!lf_belongs_to_cr) push(key_enter);
                return;
            case del:
                push(key_backspace);
                return;
            default:
                push(byte);
                return;
        }
    }
    // A stray continuation byte or an invalid lead is dropped.
    if (utf8_.feed(byte) == utf8_decoder::step::more) state_ = state::utf8;
}

void key_decoder::finish_csi(unsigned char final_byte) {
    if (private_sequence_) return;  // reports and mouse events: swallowed
    const int first = parameter_count_ > 0 ? parameters_[0] : 0;
    switch (final_byte) {
        case '~':
        case '$':  // rxvt: with Shift
        case '^':  // rxvt: with Ctrl
        case '@':  // rxvt: with Ctrl and Shift
            // The first parameter names the key; a modifier after it is ignored.
            if (const int scan_code = tilde_scan_code(first); scan_code != 0)
                push_extended(scan_code);
            return;
        case 'Z':
            push_extended(scan_shift_tab);
            return;
        case 'I':  // focus in and focus out: reports of the terminal, no key
        case 'O':
            return;
        case 'a':  // rxvt: the arrows with Shift
        case 'b':
        case 'c':
        case 'd':
            push_extended(letter_scan_code(static_cast<unsigned char>(final_byte - 'a' + 'A')));
            return;
        default:
            break;
    }
    const int scan_code = letter_scan_code(final_byte);
    if (scan_code == 0) return;
    // ESC [ 1 ; 5 D gives the modifier second; older terminals send ESC [ 5 D.
    const int modifier = parameter_count_ >= 2 ? parameters_[1] : first;
    push_extended(with_modifier(scan_code, modifier));
}

void key_decoder::finish_ss3(unsigned char final_byte) {
    // The keypad in application mode sends its keys as ESC O and a letter.
    static constexpr char keypad[] = "*+,-./0123456789";  // ESC O j to ESC O y
    if (final_byte >= 'j' && final_byte <= 'y') {
        push(keypad[final_byte - 'j']);
        return;
    }
    switch (final_byte) {
        case 'M':
            push(key_enter);  // keypad Enter
            return;
        case 'X':
            push('=');
            return;
        case 'I':
            push(key_tab);
            return;
        case 'a':  // rxvt: the arrows with Ctrl
        case 'b':
        case 'c':
        case 'd':
            push_extended(with_modifier(
                letter_scan_code(static_cast<unsigned char>(final_byte - 'a' + 'A')), 5));
            return;
        default:
            break;
    }
    const int scan_code = letter_scan_code(final_byte);
    if (scan_code != 0)
        push_extended(with_modifier(scan_code, parameter_count_ > 0 ? parameters_[0] : 1));
}

}  // namespace mq
