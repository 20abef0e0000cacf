#pragma once
// Any baud rate through termios2 and BOTHER. Kept apart because <asm/termbits.h>, which
// declares termios2, clashes with <termios.h>.

// Sets input and output rate to baud, keeping every other setting; false with error (errno).
bool SetBaudRate(int fd, unsigned baud, int& error);
// The output rate the driver holds.
bool ReadBaudRate(int fd, unsigned& baud, int& error);
