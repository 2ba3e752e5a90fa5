#pragma once
// Giving freed memory back to the system. The C library keeps what a program frees for its next
// allocations; glibc also raises the size from which it maps a block of its own each time such a
// block is freed, so after a few frame-sized pictures every later picture lands in the heap, and
// the heap keeps what they leave between them: resident memory that nothing uses.
namespace engine {

// Keeps blocks of 128 KiB and more mapped on their own (returned when freed) and the heap's free
// top returned past 128 KiB, whatever was freed before (glibc); nothing elsewhere. A program
// calls it once at its start.
void KeepFreedMemoryShort();

// Returns the whole free pages of every pool (glibc); nothing elsewhere. Called after a large
// amount was freed at once: a scene left, a movie ended.
void ReturnFreedMemory();

}  // namespace engine
