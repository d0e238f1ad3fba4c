#pragma once
// How far the reading of a file has gone, and the user's wish to stop it.
//
// A catalogue is read on a thread of its own while the window shows how far it has got
// and offers "Peruuta". The window makes a ReadControl and puts it in place on the
// reading thread with ReadControlScope; the readers, deep in their loops, report the
// bytes they have taken in with readAdvance() and stop at the next readCheckpoint()
// once the user has asked. Outside such a scope both do nothing, so the readers serve
// the tests, the benchmarks and the fuzz targets unchanged.
//
// A reader that starts threads of its own hands them currentReadControl() and opens a
// scope there too.

#include <atomic>
#include <cstdint>
#include <stdexcept>

// Thrown by readCheckpoint() once a stop was asked for: the read ends, and the grid is
// to be thrown away by whoever started it.
class ReadCancelled : public std::runtime_error {
public:
    ReadCancelled()
        : std::runtime_error("read cancelled") {}
};

class ReadControl {
public:
    // The bytes the whole read is expected to take in (0 while unknown).
    void setTotal(int64_t total) { total_.store(total, std::memory_order_relaxed); }
    void advance(int64_t bytes) { done_.fetch_add(bytes, std::memory_order_relaxed); }
    int64_t done() const { return done_.load(std::memory_order_relaxed); }
    int64_t total() const { return total_.load(std::memory_order_relaxed); }

    void requestStop() { stop_.store(true, std::memory_order_relaxed); }
    bool stopRequested() const { return stop_.load(std::memory_order_relaxed); }

private:
    std::atomic<int64_t> done_{0};
    std::atomic<int64_t> total_{0};
    std::atomic<bool> stop_{false};
};

namespace readcontrol_detail {
inline thread_local ReadControl* current = nullptr;
}

// The control of the read running on this thread, or null.
inline ReadControl* currentReadControl() {
    return readcontrol_detail::current;
}

// Puts control in place for the reads on this thread until the scope ends.
class ReadControlScope {
public:
    explicit ReadControlScope(ReadControl* control)
        : previous_(readcontrol_detail::current) {
        readcontrol_detail::current = control;
    }
    ~ReadControlScope() { readcontrol_detail::current = previous_; }
    ReadControlScope(const ReadControlScope&) = delete;
    ReadControlScope& operator=(const ReadControlScope&) = delete;

private:
    ReadControl* previous_;
};

// Counts bytes taken in by the read on this thread.
inline void readAdvance(int64_t bytes) {
    if (ReadControl* control = readcontrol_detail::current)
        control->advance(bytes);
}

// Ends the read on this thread with ReadCancelled once its user has asked to stop.
inline void readCheckpoint() {
    if (ReadControl* control = readcontrol_detail::current; control && control->stopRequested())
        throw ReadCancelled();
}
