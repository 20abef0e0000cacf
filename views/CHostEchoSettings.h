#pragma once
// What a terminal answers back to the device in host-echo mode: the received bytes at once, or
// gathered until a number of them arrived or a given character came.

struct CHostEchoSettings {
    static constexpr int kMinCount = 1;
    static constexpr int kMaxCount = 5000;
    static constexpr int kMaxChar = 255;

    bool m_bAfterCount = false;
    bool m_bAfterChar = false;
    int m_count = 100;
    // A byte value, carriage return unless changed.
    int m_char = 0x0D;
};
