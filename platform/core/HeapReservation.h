#pragma once
// Room made on the heap before a large document is built. Building one allocates hundreds of megabytes
// in small objects; touched a 4 KiB page at a time, the kernel's page faults cost as much as the reading
// itself. The reservation grows the calling thread's heap (the main heap, or a worker's own arena) once
// by the expected size and asks for transparent huge pages there, so the same memory arrives in a few
// thousand faults: it must be made on the thread that builds the document. It sets no allocator option,
// so the library's own tuning and other threads' allocations go on as before. When it ends, the heap
// trims what was not used as it always does. The huge pages are faulted in by a thread of
// the reservation's own while the document is built, on another processor, rather than by the thread
// that builds it. With a sanitizer's allocator it does nothing.

#include <cstddef>
#include <thread>

namespace vl {

class HeapReservation
{
public:
    explicit HeapReservation(std::size_t bytes);
    ~HeapReservation();
    HeapReservation(const HeapReservation&) = delete;
    HeapReservation& operator=(const HeapReservation&) = delete;

    // Bytes given huge-page advice (0 when nothing was reserved).
    std::size_t advisedBytes() const { return m_advised; }

private:
    void* m_pin = nullptr;
    std::size_t m_advised = 0;
    // Readies the advised memory while the reservation lives.
    std::jthread m_populating;
};

} // namespace vl
