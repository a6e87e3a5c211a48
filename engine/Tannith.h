/* Tannith: the inter-process receive library, as far as the gateway uses it: a
   look at a recovery queue for waiting messages before the engine starts. This
   stand-in works over the local POSIX queues and only looks: RecvIPCData counts
   the messages and never takes one off the queue, so a pending recovery message
   survives the check. Queue names map through MapQueueName. A handle is used by
   one thread at a time; different handles may be used on different threads. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* An open look at one queue. */
typedef struct TannithQueue TannithQueue;

/* The longest queue path InitializeIPC takes. */
#define TANNITH_QUEUE_PATH_MAX 256

/* Results of RecvIPCData. */
#define TANNITH_MESSAGE_WAITING 0
#define TANNITH_NO_MESSAGE 1
#define TANNITH_RECEIVE_FAILED (-1)

/* Opens a look at the queue with the given path or format name (at most
   TANNITH_QUEUE_PATH_MAX characters). The gateway passes 1, 99 and 1 for the three
   options; this library needs none of them. Null when the name does not map to a
   queue or the queue cannot be opened; otherwise CloseIPC releases the handle. */
TannithQueue* InitializeIPC(const char* queuePath, int32_t option1, int32_t option2,
                            int32_t option3);

/* Reports whether a message waits in the queue: TANNITH_MESSAGE_WAITING,
   TANNITH_NO_MESSAGE, or TANNITH_RECEIVE_FAILED when the queue could not be looked
   at (a null handle among them), which callers must not take for an empty queue.
   No message is taken: the buffers are left as they are and both lengths set to 0.
   The queue is looked at once, whatever the wait in milliseconds. */
int32_t RecvIPCData(TannithQueue* queue, char* data, uint32_t* dataLength, char* label,
                    uint32_t* labelLength, int32_t waitMilliseconds);

/* Closes and releases a handle from InitializeIPC; a null handle is ignored. */
void CloseIPC(TannithQueue* queue);

#ifdef __cplusplus
}
#endif
