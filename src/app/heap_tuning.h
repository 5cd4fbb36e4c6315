#pragma once

namespace vev::app {

// A record's text of tens of megabytes is copied whole now and then (the editor's text taken for
// a save, a conversion's result) and dropped again. The C library would hand each such buffer
// back to the system and map a fresh one for the next, whose page faults cost more than the copy
// itself (several times so on a virtual machine). Buffers up to 64 MiB are taken from the heap
// instead, and up to 128 MiB of freed memory stays with it for the next.
void KeepLargeBuffersInTheHeap();

}  // namespace vev::app
