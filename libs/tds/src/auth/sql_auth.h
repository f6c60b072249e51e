#pragma once

#include <string>

namespace tds {

// SQL Server authentication: the only kind of login the client speaks.
struct SqlAuth {
    std::u16string user;
    std::u16string password;
};

}  // namespace tds
