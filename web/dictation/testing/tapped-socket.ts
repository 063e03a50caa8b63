import type { LinkSocket, SocketFactory } from "../transcription-link";

export type SocketTap =
  { kind: "close"; code: number; at: number } | { kind: "ack"; seq: number; at: number };

/** The sockets of `inner`, with every close and acknowledgement told to `tap` as it comes. */
export function tappedSockets(
  inner: SocketFactory,
  tap: (event: SocketTap) => void,
): SocketFactory {
  return (url) => {
    const ws = inner(url);
    const socket: LinkSocket = {
      get readyState() {
        return ws.readyState;
      },
      onopen: null,
      onclose: null,
      onerror: null,
      onmessage: null,
      send: (data) => ws.send(data),
      close: (code, reason) => ws.close(code, reason),
    };
    ws.onopen = (event) => socket.onopen?.(event);
    ws.onerror = (event) => socket.onerror?.(event);
    ws.onclose = (event) => {
      tap({ kind: "close", code: Number(event.code), at: performance.now() });
      socket.onclose?.(event);
    };
    ws.onmessage = (event) => {
      const at = performance.now();
      socket.onmessage?.(event);
      try {
        const message = JSON.parse(String(event.data));
        if (message.type === "audio_received")
          tap({ kind: "ack", seq: Number(message.data.sequence_number), at });
      } catch {
        // the link reports what it cannot read
      }
    };
    return socket;
  };
}
