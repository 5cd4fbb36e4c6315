#pragma once

namespace vev::app {

// A record's text of tens of megabytes is copied whole now and then (the editor's text taken for
// a save, a conversion's result) and dropped again, while the editor's own arrays grow with it.
// The C library would map each such buffer afresh and fault in its pages 4 KiB at a time, which
// costs more than the copy itself (several times so on a virtual machine). Buffers up to 64 MiB
// are taken from the heap instead, which keeps freed memory for the next, and the heap reserves
// room ahead that the kernel may back with huge pages.
void KeepLargeBuffersInTheHeap();

}  // namespace vev::app
