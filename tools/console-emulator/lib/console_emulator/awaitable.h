// The completion token of the emulator's coroutines: errors come back as the
// first value of a tuple instead of as exceptions, so every read, write and
// timer decides what an error means where it happens.
#pragma once

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace kx::console_emulator {

inline constexpr auto kTuple = boost::asio::as_tuple(boost::asio::use_awaitable);

}  // namespace kx::console_emulator
