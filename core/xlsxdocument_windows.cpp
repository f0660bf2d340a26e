// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows build has no libxlsxwriter: workbooks are described but not written.
#include "xlsxdocument.h"

namespace core {

bool XlsxDocument::save(const std::string &, std::string *error) const
{
    if (error) {
        *error = "Excel workbooks are not in this build";
    }
    return false;
}

} // namespace core
