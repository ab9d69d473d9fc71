#pragma once

#include <QString>

// Text of an errno-style system error code: empty for 0, the first line of the C library's
// description, or "Unknown error 0x%08x (%d)" (the code in hex, its low 16 bits in decimal).
QString FormatErrorText(int code);

// Text of a getaddrinfo result code (a separate, negative code space); EAI_SYSTEM gives the
// text of the errno it left.
QString FormatResolverError(int code, int savedErrno);
