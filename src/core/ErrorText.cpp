/*
 * Turns numeric error codes into one line of text: both entry points ask the C library for its
 * description, cut it at the first line break, and fall back to a numeric form when the library
 * has none.
 */
#include "ErrorText.h"

#include <QRegularExpression>

#include <cstdio>
#include <cstring>
#include <netdb.h>

namespace {

QString firstLine(const char* text)
{
    QString all = QString::fromLocal8Bit(text);
    const qsizetype end = all.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return end < 0 ? all : all.left(end);
}

QString unknownError(int code)
{
    char text[64];
    // The unsigned view keeps negative codes readable: -1 gives "Unknown error 0xffffffff
    // (65535)".
    std::snprintf(text, sizeof text, "Unknown error 0x%08x (%d)", unsigned(code), int(unsigned(code) & 0xFFFFu));
    return QString::fromLatin1(text);
}

} // namespace

QString FormatErrorText(int code)
{
    if (code == 0)
        return {};
    // strerrordesc_np knows only real codes and never invents "Unknown error N" itself.
    const char* description = strerrordesc_np(code);
    return description ? firstLine(description) : unknownError(code);
}

QString FormatResolverError(int code, int savedErrno)
{
    if (code == 0)
        return {};
    if (code == EAI_SYSTEM)
        return FormatErrorText(savedErrno);
    const char* description = gai_strerror(code);
    return description ? firstLine(description) : unknownError(code);
}
