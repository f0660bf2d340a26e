// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-16 record fields as UTF-8, with iconv.
#include <cerrno>
#include <iconv.h>
#include <vector>

#include "utf8_text.h"

namespace core {

// Measures the field up to its terminator or maxUnits, then converts it with iconv, resuming after
// each unit that iconv rejects. If no converter can be opened, the result is empty.
std::string utf8FromUtf16(const uint16_t *text, std::size_t maxUnits)
{
    std::size_t units = 0;
    while (units < maxUnits && text[units] != 0) {
        ++units;
    }
    std::string result;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
#else
    iconv_t cd = iconv_open("UTF-8", "UTF-16BE");
#endif
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return result;
    }
    std::vector<char> in(reinterpret_cast<const char *>(text), reinterpret_cast<const char *>(text + units));
    // One unit takes at most 3 bytes in UTF-8, and a surrogate pair, two units, takes 4, so the
    // output has room for the whole field.
    std::vector<char> out(units * 3 + 1);
    char *inPtr = in.data();
    char *outPtr = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    while (inLeft > 0 && iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
        // iconv leaves the pointers at the rejected input, so the loop can resume there. Other
        // errors end it and keep what was converted.
        if (errno != EILSEQ && errno != EINVAL) {
            break;
        }
        // A lone surrogate: skip it and go on.
        inPtr += 2;
        inLeft = inLeft >= 2 ? inLeft - 2 : 0;
        if (outLeft > 0) {
            *outPtr++ = '?';
            --outLeft;
        }
    }
    iconv_close(cd);
    result.assign(out.data(), static_cast<std::size_t>(outPtr - out.data()));
    return result;
}

} // namespace core
