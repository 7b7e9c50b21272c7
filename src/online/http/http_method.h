// The verbs of controller-service requests.
#pragma once

#include <cstdint>
#include <string_view>

namespace kx {

enum class HttpMethod : int32_t { Get = 0, Post = 1, Put = 2, Delete = 3 };

// "GET", "POST", "PUT", "DELETE" (what the logs print); "GET" for values
// outside the enumeration, which the engines send as GET.
std::string_view HttpMethodName(HttpMethod method);

}  // namespace kx
