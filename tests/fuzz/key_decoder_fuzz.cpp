// Arbitrary terminal bytes, with arbitrary timing, through the key decoder
// and its UTF-8 to CP437 conversion: every code is a byte, and an extended
// key's 0 is always followed by a scan code.
#include <cstdint>
#include <cstdlib>

#include "toolkit/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    mq::key_decoder decoder((data[0] & 1) != 0);
    std::int64_t now = 0;
    bool expect_scan = false;
    auto drain = [&] {
        while (decoder.has_key()) {
            const int key = decoder.next_key();
            if (key < 0 || key > 255) std::abort();
            if (expect_scan) {
                if (key < 1 || key > 255) std::abort();
                expect_scan = false;
            } else if (key == 0) {
                expect_scan = true;
            }
        }
    };
    for (std::size_t i = 1; i < size; ++i) {
        // A byte of 0xFE followed by n lets the input go quiet for n milliseconds.
        if (data[i] == 0xFE && i + 1 < size) {
            now += data[++i];
            decoder.advance(now);
            if (decoder.wait_ms(now) < -1) std::abort();
        } else {
            decoder.feed(data[i], now);
        }
        drain();
    }
    decoder.expire();
    drain();
    if (expect_scan || decoder.wait_ms(now) != -1) std::abort();
    return 0;
}
