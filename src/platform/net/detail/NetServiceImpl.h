#pragma once
// Inside of NetService, for the .cpp files of the net module only (Asio).
#include <utility>

#include "platform/net/NetService.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <deque>
#include <mutex>
#include <thread>

namespace velkoda::net {

struct NetService::Impl {
    boost::asio::io_context ioc{1};
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{ioc.get_executor()};
    std::thread thread;
    std::mutex mutex;
    std::deque<std::function<void()>> completions;
};

} // namespace velkoda::net
