// Asio's and Beast's own compiled code (sockets, TLS engine, HTTP parser,
// WebSocket handshake, deflate), built once here. Everything that links
// kx_asio is compiled with BOOST_ASIO_SEPARATE_COMPILATION and
// BOOST_BEAST_SEPARATE_COMPILATION, so those headers declare this code instead
// of compiling it again in every source that includes them.
#include <boost/asio/impl/src.hpp>
#include <boost/asio/ssl/impl/src.hpp>
#include <boost/beast/src.hpp>
