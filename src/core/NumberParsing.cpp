/*
 * Parses in one pass with 64-bit arithmetic, capping the magnitude as digits arrive and applying
 * the sign last.
 */
#include "NumberParsing.h"

#include <limits>

std::int32_t ParseInt32(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // The C locale's white space for wide characters.
    while (i < n && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // This is 2147483648, one above the largest positive result, since the negative range reaches
    // that far. "2147483648" therefore gives 2147483647, while "-2147483648" comes out exactly.
    constexpr std::int64_t limit = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    std::int64_t value = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > limit)
            value = limit; // keeps the sum bounded however many digits follow
    }
    if (negative)
        return value >= limit ? std::numeric_limits<std::int32_t>::min() : std::int32_t(-value);
    return value >= limit ? std::numeric_limits<std::int32_t>::max() : std::int32_t(value);
}
