#include "live_threads.hpp"

#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

unsigned threads_that_start(unsigned most)
{
    std::mutex mutex;
    std::condition_variable released;
    bool all_started = false;
    std::vector<std::thread> trial;
    try {
        trial.reserve(most);
        while (trial.size() < most)
            trial.emplace_back([&] {
                std::unique_lock<std::mutex> lock(mutex);
                released.wait(lock, [&] { return all_started; });
            });
    } catch (const std::system_error&) {
        // The system would start no more: those that did are the answer,
    } catch (const std::bad_alloc&) {
        // or there was no memory for another.
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        all_started = true;
    }
    released.notify_all();
    for (std::thread& thread : trial)
        thread.join();
    return static_cast<unsigned>(trial.size());
}
