#pragma once

// The public face of the SQL Server client.
#include "connection.h"
#include "exception.h"
#include "result.h"
#include "value.h"
