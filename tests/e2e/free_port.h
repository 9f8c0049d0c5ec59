// A loopback port for a server a test starts.
#pragma once

// A port nobody listens on now, for a server that takes it a moment later;
// 0 where none could be had.
int FreeLoopbackPort();
