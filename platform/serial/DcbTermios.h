#pragma once
// Line parameters to termios flags, and the check that what the driver kept is what was asked.

#include "platform/serial/CDcbRecord.h"

struct termios;

// Raw mode with the frame, parity checking and software flow control of dcb. False (and
// nothing written) for a combination no Linux driver can do: a rate of 0, data bits other
// than 5 to 8, an unknown parity, 1.5 stop bits with more than 5 data bits, 2 stop bits with
// 5 data bits (the UART gives 1.5 there), RTS toggle.
bool DcbToTermios(const CDcbRecord& dcb, termios& settings);

// Whether the driver kept the frame and flow control of wanted. A pseudo-terminal always
// carries 8 bits without parity and says so, so its data bits and parity are not compared.
bool TermiosMatches(const termios& wanted, const termios& actual, bool isPseudoTerminal);

// Whether a rate the driver reports is the one asked for, within the rounding of a baud-rate
// divisor (a UART frame tolerates a few percent); a fallback to another standard rate is not.
bool BaudRateMatches(unsigned wanted, unsigned actual);
