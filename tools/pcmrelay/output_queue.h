// The output audio queue pcmrelay plays into, on the PulseAudio client API: a playback stream
// fed one block at a time from a fill thread. Every int result is 0 or a sound-server error code.
#pragma once

#include <cstddef>

struct OutputQueue;

// Connects to the sound server (never autospawning one) and makes a stream for interleaved
// little-endian signed integer PCM with the default channel map for the count.
int queue_new(OutputQueue** queue, int rate, unsigned channels, unsigned bits);
// 6 channels: FL FR FC LFE RL RR; 8 adds FLC FRC.
int queue_set_surround_layout(OutputQueue* queue);
// Connects the stream, corked, to the named sink, or to the default one when device is null.
int queue_connect(OutputQueue* queue, const char* device);

// One block, written straight into the stream's memory: begin it (once started, this waits until
// a whole block fits, so priming never waits), fill it without holding the loop lock, then commit
// or cancel it. Once started, committed blocks reach the server together, as soon as the stream
// memory lent for them is full or more_ready is false (the next read would wait for input);
// cancelling keeps the blocks committed before it.
int queue_begin_block(OutputQueue* queue, void** data, size_t* bytes);
int queue_commit_block(OutputQueue* queue, size_t bytes, bool more_ready);
void queue_cancel_block(OutputQueue* queue);

int queue_start(OutputQueue* queue);
void queue_pause(OutputQueue* queue);
void queue_resume(OutputQueue* queue);
// Starts playing out what is queued; queue_drained tells when it has all been heard.
void queue_begin_drain(OutputQueue* queue);
bool queue_drained(OutputQueue* queue);
// Discards what is queued and closes the stream and the connection.
void queue_stop_now(OutputQueue* queue);
void queue_close(OutputQueue* queue);
