// The key codes of the console: what read_key returns, what the key decoder
// produces and what the line editor takes. Plain CP437 codes for typed
// characters; an extended key is 0 followed by its PC scan code.
#pragma once

namespace mq {

inline constexpr int key_end_of_input = -1;  // the input is closed; nothing more will come
inline constexpr int key_ctrl_c = 3;
inline constexpr int key_backspace = 8;
inline constexpr int key_tab = 9;
inline constexpr int key_enter = 13;
inline constexpr int key_escape = 27;

// An extended key arrives as 0, then one of these scan codes.
inline constexpr int scan_alt_backspace = 14;
inline constexpr int scan_shift_tab = 15;
inline constexpr int scan_alt_d = 32;
inline constexpr int scan_alt_f = 33;
inline constexpr int scan_alt_b = 48;
inline constexpr int scan_f1 = 59;  // F1 to F10 are 59 to 68
inline constexpr int scan_home = 71;
inline constexpr int scan_up = 72;
inline constexpr int scan_page_up = 73;
inline constexpr int scan_left = 75;
inline constexpr int scan_centre = 76;  // the keypad's middle key
inline constexpr int scan_right = 77;
inline constexpr int scan_end = 79;
inline constexpr int scan_down = 80;
inline constexpr int scan_page_down = 81;
inline constexpr int scan_insert = 82;
inline constexpr int scan_delete = 83;
inline constexpr int scan_ctrl_left = 115;
inline constexpr int scan_ctrl_right = 116;
inline constexpr int scan_alt_1 = 120;  // Alt-1 to Alt-9, Alt-0, Alt-- and Alt-= are 120 to 131
inline constexpr int scan_f11 = 133;
inline constexpr int scan_f12 = 134;

}  // namespace mq
