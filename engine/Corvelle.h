/* Corvelle: the TCP client library of the monitoring-agent link. The gateway hands
   it an initialise request, then a connect request that names the agent's IPv4
   address and port; the library connects and from then on delivers every text the
   gateway sends. On the wire each request and text is one frame: a 4-byte
   little-endian length, then that many bytes exactly as the gateway passed them.
   After connecting, the first frame is the initialise request, the second the
   connect request; every later frame is one status text. Nothing comes back.

   Every call answers 1 for success and -1 for failure. Connect and send have
   time-outs (SetTCPConnectTimeouts); a send that fails or runs out of time closes
   the link, and every later send fails at once until the gateway connects again.
   Sends never raise SIGPIPE. The library is process-wide; any thread may call it,
   one call at a time is served. Callbacks run on the library's own thread, never
   inside a call of the gateway. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A callback of the library: the data (a copy owned by the library, valid for the
   call) and its length. The answer is ignored. */
typedef int16_t (*CorvelleCallback)(char* data, int16_t length);

/* Default time-outs in milliseconds. */
#define CORVELLE_CONNECT_TIMEOUT_MS 3000
#define CORVELLE_SEND_TIMEOUT_MS 1000

/* Takes the initialise request (code 10000, its header length equal to `length`) and
   keeps it for the next connect. */
int16_t InitializeHost(char* request, int16_t length);
/* 1 while a connection to the agent is up, else 0. */
int16_t GetTCPConnectChannelStatus(void);
/* Register the callbacks for connection changes, errors and received data; -1 for a
   null callback. Connection texts are "Connected" and "Disconnected"; error texts
   say what failed. Received data is never delivered: the agent sends nothing. */
int16_t SetCallbackConnMsg(CorvelleCallback callback);
int16_t SetCallbackErrorMsg(CorvelleCallback callback);
int16_t SetCallbackRecvMsg(CorvelleCallback callback);
/* Takes the 43-byte connect request (code 10002): the address text at byte 8, at
   most 32 characters, and the little-endian port at byte 41. Needs a prior
   initialise. Closes any open link, connects, and sends the initialise and connect
   frames. */
int16_t ConnectToHost(char* request, int16_t length);
/* Sends one frame of `length` bytes (at least 1). */
int16_t SendToHost(char* data, int16_t length);
/* Closes the link and forgets the initialise request; the arguments are ignored.
   The callbacks stay registered. */
int16_t DeinitializeHost(char* request, int16_t length);
/* Sets the connect and send time-outs in milliseconds; -1 for a value below 1. */
int16_t SetTCPConnectTimeouts(int32_t connectMilliseconds, int32_t sendMilliseconds);

#ifdef __cplusplus
}
#endif
