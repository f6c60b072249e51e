#pragma once

#include "models/app_error.h"

// A workbook that cannot be read or written: not a workbook, damaged, over a limit, or a
// value the format cannot hold. The message says why, in words a shop's staff can act on.
class XlsxError : public AppError {
public:
    using AppError::AppError;
};
